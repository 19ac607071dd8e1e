// Output files that get their final name only when complete: unnamed files
// linked into place, or hidden temporary files that a signal handler removes.
#include "v0seed/output_file.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "signal_guard.h"
#include "v0seed/write_all.h"

namespace v0seed {

const char* const kMsgCannotOpen = "Can't open %s for writing\n";
const char* const kMsgReason = "%s: %s\n";

namespace {

using detail::SignalsHeld;

bool prepared = false;
// Unnamed files (O_TMPFILE) are used until the environment or the working
// directory's file system says no.
bool use_unnamed = true;

// O_TMPFILE is refused by file systems without unnamed files (EOPNOTSUPP),
// and by kernels that predate it (EISDIR, or EINVAL for the flag).
bool unnamed_refused(int err) {
  return err == EOPNOTSUPP || err == EISDIR || err == EINVAL;
}

// Whether linkat with AT_EMPTY_PATH links unnamed files here: kernels allow it
// to privileged processes only (or to none). Unknown until first tried.
enum class EmptyPath { unknown, works, refused };
EmptyPath empty_path = EmptyPath::unknown;

// Links the unnamed file open at fd to name: with AT_EMPTY_PATH where the
// kernel allows it (one call, no lookup through /proc), else through its
// /proc/self/fd entry, which anyone may do for a file made without O_EXCL.
// errno tells why not, EEXIST when the name is taken.
bool link_unnamed(int fd, const char* name) {
  if (empty_path != EmptyPath::refused) {
    if (::linkat(fd, "", AT_FDCWD, name, AT_EMPTY_PATH) == 0) {
      empty_path = EmptyPath::works;
      return true;
    }
    // Refused, rather than a reason of the name's own (EEXIST, ENOSPC, ...):
    // ENOENT or EPERM where the folder exists is the kernel's no.
    if ((errno != ENOENT && errno != EPERM) || empty_path == EmptyPath::works) return false;
    empty_path = EmptyPath::refused;
  }
  char proc_path[40];
  std::snprintf(proc_path, sizeof proc_path, "/proc/self/fd/%d", fd);
  return ::linkat(AT_FDCWD, proc_path, AT_FDCWD, name, AT_SYMLINK_FOLLOW) == 0;
}

// Six characters of a temporary name, from a generator that differs from
// process to process and from call to call.
void random_suffix(char* out) {
  static const char kChars[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
  static std::uint64_t state = 0;
  if (state == 0) {
    struct timespec now = {};
    ::clock_gettime(CLOCK_REALTIME, &now);
    state = (static_cast<std::uint64_t>(::getpid()) << 32) ^
            static_cast<std::uint64_t>(now.tv_nsec) ^ static_cast<std::uint64_t>(now.tv_sec);
    state |= 1;
  }
  for (int i = 0; i < 6; ++i) {
    state ^= state >> 12;
    state ^= state << 25;
    state ^= state >> 27;
    out[i] = kChars[((state * 0x2545F4914F6CDD1Dull) >> 33) % (sizeof kChars - 1)];
  }
}

}  // namespace

void prepare_output_files() {
  if (prepared) return;
  prepared = true;
  // Any value but empty and "0" asks for named temporary files.
  const char* no_tmpfile = std::getenv("V0SEED_NO_TMPFILE");
  if (no_tmpfile != nullptr && no_tmpfile[0] != '\0' && std::strcmp(no_tmpfile, "0") != 0)
    use_unnamed = false;
#ifndef O_TMPFILE
  use_unnamed = false;
#endif
  // An unnamed file is linked through /proc; without it, named files.
  if (use_unnamed && ::access("/proc/self/fd", X_OK) != 0) use_unnamed = false;

  detail::install_signal_handlers();
}

OutputFile::OutputFile(const std::string& final_name) : final_name_(final_name) {
  const std::size_t slash = final_name.rfind('/');
  folder_ = slash == std::string::npos ? "." : final_name.substr(0, slash + 1);
  base_ = slash == std::string::npos ? final_name : final_name.substr(slash + 1);
  prepare_output_files();
#ifdef O_TMPFILE
  if (use_unnamed) {
    // The mode is taken with the process's umask, as for any new file.
    fd_ = ::open(folder_.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd_ >= 0) {
      unnamed_ = true;
      return;
    }
    // The working directory stays the same for the run: where its file
    // system has no unnamed files, named files from now on. Any other failure
    // is tried once more the named way, whose reason reads more plainly
    // (O_TMPFILE in a deleted directory fails with EPERM, mkstemp ENOENT).
    if (unnamed_refused(errno)) use_unnamed = false;
  }
#endif
  create_named();
}

void OutputFile::create_named() {
  {
    SignalsHeld held;
    slot_ = detail::claim_temporary(temp_name("XXXXXX"));
    if (slot_ < 0) {
      error_ = errno;
      return;
    }
    fd_ = ::mkstemp(detail::temporary_path(slot_));
    if (fd_ < 0) {
      error_ = errno;
      detail::release_temporary(slot_);
      slot_ = -1;
      return;
    }
    detail::publish_temporary(slot_);
  }
  // mkstemp makes the file private to its owner; give it the permissions any
  // newly created file of this process would have.
  const mode_t mask = ::umask(0);
  ::umask(mask);
  ::fchmod(fd_, 0666 & ~mask);
}

std::string OutputFile::temp_name(const std::string& suffix) const {
  const std::string hidden = "." + base_ + "." + suffix;
  return folder_ == "." ? hidden : folder_ + hidden;
}

OutputFile::~OutputFile() {
  if (fd_ >= 0) ::close(fd_);  // an unnamed file goes with its descriptor
  discard_name();
}

bool OutputFile::write_all(const char* p, std::size_t n) {
  const int error = v0seed::write_all(fd_, p, n);
  if (error != 0) error_ = error;
  return error == 0;
}

OutputFile::Commit OutputFile::commit() {
  return unnamed_ ? commit_unnamed() : commit_named();
}

OutputFile::Commit OutputFile::commit_unnamed() {
  // A free final name takes the complete file in one step, which a signal
  // cannot split. A taken one is replaced atomically by a temporary name
  // renamed over it; from that name made to its rename no signal is taken,
  // so the process ends, if it must, without leaving the temporary name.
  std::optional<SignalsHeld> held;
  std::string temp;
  if (!link_unnamed(fd_, final_name_.c_str())) {
    if (errno != EEXIST) {
      error_ = errno;
      return Commit::name_failed;
    }
    held.emplace();
    for (int attempt = 0;; ++attempt) {
      char suffix[6];
      random_suffix(suffix);
      temp = temp_name(std::string(suffix, sizeof suffix));
      if (link_unnamed(fd_, temp.c_str())) break;
      if (errno != EEXIST || attempt == 100) {
        error_ = errno;
        return Commit::name_failed;
      }
    }
  }
  const int closed = ::close(fd_);
  fd_ = -1;
  const std::string& made = temp.empty() ? final_name_ : temp;
  if (closed != 0) {
    error_ = errno;
    ::unlink(made.c_str());
    return Commit::write_failed;
  }
  if (!temp.empty() && ::rename(temp.c_str(), final_name_.c_str()) != 0) {
    error_ = errno;
    ::unlink(temp.c_str());
    return Commit::name_failed;
  }
  return Commit::done;
}

OutputFile::Commit OutputFile::commit_named() {
  const int closed = ::close(fd_);
  fd_ = -1;
  if (closed != 0) {
    error_ = errno;
    discard_name();
    return Commit::write_failed;
  }
  SignalsHeld held;
  const char* temp = detail::temporary_path(slot_);
  const bool renamed = ::rename(temp, final_name_.c_str()) == 0;
  if (!renamed) {
    error_ = errno;
    ::unlink(temp);
  }
  detail::release_temporary(slot_);
  slot_ = -1;
  return renamed ? Commit::done : Commit::name_failed;
}

void OutputFile::discard_name() {
  if (slot_ < 0) return;
  SignalsHeld held;
  ::unlink(detail::temporary_path(slot_));
  detail::release_temporary(slot_);
  slot_ = -1;
}

}  // namespace v0seed
