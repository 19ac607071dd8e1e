// Signal handlers that remove temporary names before the process ends by a
// signal, and the table of those names.
#include "signal_guard.h"

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

namespace v0seed {
namespace detail {
namespace {

// The signals whose default action ends the process and that come from
// outside it: a terminal (SIGHUP, SIGINT, SIGQUIT), a batch scheduler or
// kill (SIGTERM, SIGUSR1, SIGUSR2, SIGALRM), a reader that went away
// (SIGPIPE) and the resource limits (SIGXCPU, SIGXFSZ).
constexpr int kEndingSignals[] = {SIGHUP,  SIGINT,  SIGQUIT, SIGPIPE, SIGALRM,
                                  SIGTERM, SIGUSR1, SIGUSR2, SIGXCPU, SIGXFSZ};

// A slot's name is written only while it is claimed and unpublished; the
// handler reads the names of published slots only. The states are
// lock-free atomics, which a signal handler may read.
enum SlotState : int { kFree = 0, kClaimed = 1, kPublished = 2 };
char paths[kTemporarySlots][PATH_MAX];
std::atomic<int> states[kTemporarySlots];
static_assert(std::atomic<int>::is_always_lock_free, "handlers read the slot states");

// The kernel sends SIGXFSZ for a write past the file-size limit as if this
// process had sent it (or with no sender at all); kill from another process
// names that process.
bool from_file_size_limit(const siginfo_t* info) {
  if (info == nullptr) return false;
  if (info->si_code == SI_KERNEL) return true;
  return info->si_code == SI_USER && (info->si_pid == 0 || info->si_pid == ::getpid());
}

// Only async-signal-safe calls: unlink, sigaction, raise, sigprocmask.
extern "C" void end_by_signal(int sig, siginfo_t* info, void*) {
  // Past the file-size limit the write fails with EFBIG, which the writer
  // reports like any other write error; the run ends with status 1.
  if (sig == SIGXFSZ && from_file_size_limit(info)) return;
  for (int i = 0; i < kTemporarySlots; ++i) {
    if (states[i].load(std::memory_order_acquire) == kPublished) ::unlink(paths[i]);
  }
  struct sigaction dfl = {};
  dfl.sa_handler = SIG_DFL;
  ::sigemptyset(&dfl.sa_mask);
  ::sigaction(sig, &dfl, nullptr);
  ::raise(sig);  // held back while the handler runs ...
  sigset_t just;
  ::sigemptyset(&just);
  ::sigaddset(&just, sig);
  ::sigprocmask(SIG_UNBLOCK, &just, nullptr);  // ... and ends the process here
}

}  // namespace

void install_signal_handlers() {
  struct sigaction sa = {};
  sa.sa_sigaction = end_by_signal;
  sa.sa_flags = SA_SIGINFO | SA_RESTART;
  ::sigfillset(&sa.sa_mask);  // nothing interrupts the handler
  for (int sig : kEndingSignals) {
    struct sigaction old = {};
    if (::sigaction(sig, nullptr, &old) != 0) continue;
    // A signal ignored from the start (nohup, a background job's SIGINT) stays
    // ignored; one with a handler of its own keeps it.
    if ((old.sa_flags & SA_SIGINFO) != 0 || old.sa_handler != SIG_DFL) continue;
    ::sigaction(sig, &sa, nullptr);
  }
}

SignalsHeld::SignalsHeld() {
  sigset_t all;
  ::sigfillset(&all);
  ::pthread_sigmask(SIG_BLOCK, &all, &saved_);
}

SignalsHeld::~SignalsHeld() {
  ::pthread_sigmask(SIG_SETMASK, &saved_, nullptr);
}

int claim_temporary(const std::string& name) {
  if (name.size() >= PATH_MAX) {
    errno = ENAMETOOLONG;
    return -1;
  }
  for (int i = 0; i < kTemporarySlots; ++i) {
    int expected = kFree;
    if (states[i].compare_exchange_strong(expected, kClaimed, std::memory_order_acq_rel)) {
      std::memcpy(paths[i], name.c_str(), name.size() + 1);
      return i;
    }
  }
  errno = EBUSY;
  return -1;
}

char* temporary_path(int slot) {
  return paths[slot];
}

void publish_temporary(int slot) {
  states[slot].store(kPublished, std::memory_order_release);
}

void release_temporary(int slot) {
  states[slot].store(kFree, std::memory_order_release);
}

}  // namespace detail
}  // namespace v0seed
