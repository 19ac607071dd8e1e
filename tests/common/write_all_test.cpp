// write_all: every byte reaches the descriptor in order, whatever interrupts
// the writes, and a failure comes back as the system's reason.
#include "v0seed/write_all.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <sys/time.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <string>
#include <thread>

namespace {

std::atomic<int> alarms{0};

void count_alarm(int) {
  alarms.fetch_add(1, std::memory_order_relaxed);
}

// Fires SIGALRM every interval_us microseconds for its lifetime, with a
// handler that lets the interrupted call fail with EINTR (no SA_RESTART).
class Alarms {
 public:
  explicit Alarms(long interval_us) {
    struct sigaction sa {};
    sa.sa_handler = count_alarm;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;
    sigaction(SIGALRM, &sa, &saved_);
    const itimerval every{{0, interval_us}, {0, interval_us}};
    setitimer(ITIMER_REAL, &every, nullptr);
  }
  ~Alarms() {
    const itimerval off{};
    setitimer(ITIMER_REAL, &off, nullptr);
    sigaction(SIGALRM, &saved_, nullptr);
  }
  Alarms(const Alarms&) = delete;
  Alarms& operator=(const Alarms&) = delete;

 private:
  struct sigaction saved_ {};
};

std::string pattern(std::size_t n) {
  std::string s(n, '\0');
  for (std::size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i * 7 + i / 251);
  return s;
}

// A pipe that a slow reader drains while signals keep interrupting the
// writer: the writes come back short (part written) or with EINTR (nothing
// written), and the bytes must still all arrive, in order.
TEST(WriteAll, InterruptedAndShortWritesStillDeliverEveryByte) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  const std::string text = pattern(4 << 20);
  std::string got;

  // Only this thread takes SIGALRM, so that it is the writer that is
  // interrupted.
  sigset_t alarm_only;
  sigemptyset(&alarm_only);
  sigaddset(&alarm_only, SIGALRM);
  pthread_sigmask(SIG_BLOCK, &alarm_only, nullptr);
  std::thread reader([&] {
    char block[1 << 16];
    for (;;) {
      const ssize_t n = read(fds[0], block, sizeof block);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      got.append(block, static_cast<std::size_t>(n));
      std::this_thread::sleep_for(std::chrono::microseconds(300));
    }
  });
  pthread_sigmask(SIG_UNBLOCK, &alarm_only, nullptr);

  int result = -1;
  {
    alarms = 0;
    Alarms ticking(200);
    result = v0seed::write_all(fds[1], text.data(), text.size());
  }
  close(fds[1]);
  reader.join();
  close(fds[0]);

  EXPECT_EQ(result, 0);
  EXPECT_GT(alarms.load(), 0) << "no signal came while writing: nothing was interrupted";
  ASSERT_EQ(got.size(), text.size());
  EXPECT_TRUE(got == text) << "the bytes arrived changed or out of order";
}

TEST(WriteAll, AFailedWriteGivesTheSystemsReason) {
  const int full = open("/dev/full", O_WRONLY | O_CLOEXEC);
  ASSERT_GE(full, 0) << "/dev/full";
  const std::string text = pattern(100);
  errno = 0;
  EXPECT_EQ(v0seed::write_all(full, text.data(), text.size()), ENOSPC);
  EXPECT_EQ(errno, ENOSPC);
  close(full);

  // A pipe without a reader: EPIPE (SIGPIPE ignored meanwhile, as a program
  // writing to a closed pipe would see it).
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  struct sigaction ignore {
  }, saved{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &saved);
  EXPECT_EQ(v0seed::write_all(fds[1], text.data(), text.size()), EPIPE);
  sigaction(SIGPIPE, &saved, nullptr);
  close(fds[1]);

  EXPECT_EQ(v0seed::write_all(-1, text.data(), text.size()), EBADF);
  // Nothing to write is no write at all, even on a descriptor that is not open.
  EXPECT_EQ(v0seed::write_all(-1, text.data(), 0), 0);
}

}  // namespace
