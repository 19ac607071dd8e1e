// The progress line: drawn by a thread of its own from counts the writing
// thread keeps, under one lock with every message printed above it.
#include "progress.h"

#include <pthread.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <utility>

#include "v0seed/owners.h"

namespace v0seed {

namespace {

// The line, with and without the estimate of the time left (not known before
// the first file is done, nor without the totals).
constexpr const char* kMsgProgress =
    "%s: %s files, %s MB, %s entries written, %s failed, %s elapsed, %s left";
constexpr const char* kMsgProgressNoEstimate =
    "%s: %s files, %s MB, %s entries written, %s failed, %s elapsed";
// Back to the start of the line, and the line erased from there.
constexpr char kClearLine[] = "\r\033[K";
// At most ten redraws a second.
constexpr auto kRedraw = std::chrono::milliseconds(100);
// Time given to counting the totals between two redraws.
constexpr auto kCountSlice = std::chrono::milliseconds(20);

std::string number(std::uint64_t n) {
  return std::to_string(n);
}

std::string of_total(const std::string& done, const std::string& total, bool known) {
  return known ? done + "/" + total : done;
}

std::string megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f", static_cast<double>(bytes) / 1e6);
  return text;
}

// m:ss, or h:mm:ss from an hour on.
std::string duration(double seconds) {
  if (seconds < 0) seconds = 0;
  const auto s = static_cast<unsigned long long>(seconds + 0.5);
  char text[48];
  if (s >= 3600) {
    std::snprintf(text, sizeof text, "%llu:%02llu:%02llu", s / 3600, s / 60 % 60, s % 60);
  } else {
    std::snprintf(text, sizeof text, "%llu:%02llu", s / 60, s % 60);
  }
  return text;
}

std::uint64_t regular_size(const char* name) {
  struct stat st {};
  if (::stat(name, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
  return static_cast<std::uint64_t>(st.st_size);
}

// Columns of the terminal on standard error, 0 when not known.
std::size_t terminal_width() {
  struct winsize ws {};
  if (::ioctl(STDERR_FILENO, TIOCGWINSZ, &ws) != 0) return 0;
  return ws.ws_col;
}

}  // namespace

bool Progress::wanted() {
  return ::isatty(STDERR_FILENO) == 1;
}

std::string Progress::line(const char* program, const Counts& c, std::size_t width) {
  const std::string files = of_total(number(c.files), number(c.files_total), c.totals_known);
  const std::string mb = of_total(megabytes(c.bytes), megabytes(c.bytes_total), c.totals_known);
  const std::string written = number(c.written);
  const std::string failed = number(c.failed);
  const std::string elapsed = duration(c.elapsed_s);
  // The time left at the pace so far, by bytes (by files when the inputs
  // hold none).
  double done = 0;
  if (c.totals_known && c.bytes_total > 0) {
    done = static_cast<double>(c.bytes) / static_cast<double>(c.bytes_total);
  } else if (c.totals_known && c.files_total > 0) {
    done = static_cast<double>(c.files) / static_cast<double>(c.files_total);
  }
  char text[512];
  if (done > 0 && done <= 1) {
    const std::string left = duration(c.elapsed_s * (1 - done) / done);
    std::snprintf(text, sizeof text, kMsgProgress, program, files.c_str(), mb.c_str(),
                  written.c_str(), failed.c_str(), elapsed.c_str(), left.c_str());
  } else {
    std::snprintf(text, sizeof text, kMsgProgressNoEstimate, program, files.c_str(), mb.c_str(),
                  written.c_str(), failed.c_str(), elapsed.c_str());
  }
  std::string s = text;
  // A line as wide as the terminal would wrap, and then no longer be
  // rewritten in place.
  if (width > 1 && s.size() > width - 1) s.resize(width - 1);
  return s;
}

Progress::Progress(const char* program, ProgressInputs inputs)
    : program_(program), inputs_(std::move(inputs)), start_(std::chrono::steady_clock::now()) {
  passed_on_ = message_sink(&passed_on_context_);
  set_message_sink(say, this);
  // The drawing thread takes no signals: those that end the run are handled
  // on the writing thread, which owns the files being written.
  sigset_t all, old;
  sigfillset(&all);
  pthread_sigmask(SIG_BLOCK, &all, &old);
  try {
    drawer_ = std::thread([this] { draw_loop(); });
  } catch (const std::system_error&) {
    // No thread: no line; the run goes on.
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
}

Progress::~Progress() {
  finish();
  void* context = nullptr;
  if (message_sink(&context) == say && context == this) {
    set_message_sink(passed_on_, passed_on_context_);
  }
}

void Progress::finish() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    if (finished_) return;
    stop_ = true;
  }
  wake_.notify_all();
  if (drawer_.joinable()) drawer_.join();
  std::lock_guard<std::mutex> lock(mutex_);
  if (shown_) put(kClearLine);
  shown_ = false;
  finished_ = true;
}

void Progress::put(const std::string& text) {
  std::fputs(text.c_str(), stderr);
  std::fflush(stderr);
}

void Progress::say(const char* text, void* context) {
  auto* self = static_cast<Progress*>(context);
  std::lock_guard<std::mutex> lock(self->mutex_);
  if (self->shown_) {
    put(kClearLine);
    self->shown_ = false;
  }
  self->passed_on_(text, self->passed_on_context_);
}

void Progress::file_begins(const char* name) {
  current_size_ = regular_size(name);
}

void Progress::file_done() {
  bytes_.fetch_add(current_size_, std::memory_order_relaxed);
  current_size_ = 0;
  files_.fetch_add(1, std::memory_order_relaxed);
}

void Progress::entry_written() {
  written_.fetch_add(1, std::memory_order_relaxed);
}

void Progress::failure() {
  failed_.fetch_add(1, std::memory_order_relaxed);
}

void Progress::count_totals() {
  // A slice at a time, between redraws: a long list on a slow file system
  // does not hold up the line.
  const auto until = std::chrono::steady_clock::now() + kCountSlice;
  std::uint64_t files = files_total_.load(std::memory_order_relaxed);
  std::uint64_t bytes = bytes_total_.load(std::memory_order_relaxed);
  bool done = false;
  if (!inputs_.names.empty()) {
    while (count_next_ < inputs_.names.size() && std::chrono::steady_clock::now() < until) {
      bytes += regular_size(inputs_.names[count_next_++].c_str());
      ++files;
    }
    done = count_next_ == inputs_.names.size();
  } else if (inputs_.list_file != nullptr) {
    if (!count_list_) {
      // Only a regular file can be read twice; a pipe's names go to the run.
      struct stat st {};
      if (::stat(inputs_.list_file, &st) == 0 && S_ISREG(st.st_mode)) {
        count_list_.reset(std::fopen(inputs_.list_file, "r"));
      }
      if (!count_list_) {
        inputs_.list_file = nullptr;  // no totals
        return;
      }
    }
    char* buf = nullptr;
    std::size_t cap = 0;
    while (std::chrono::steady_clock::now() < until) {
      const ssize_t len = ::getline(&buf, &cap, count_list_.get());
      if (len < 0) {
        done = true;
        break;
      }
      if (len > 0 && buf[len - 1] == '\n') buf[len - 1] = '\0';
      bytes += regular_size(buf);
      ++files;
    }
    MallocPtr<char> release(buf);
    if (done) count_list_.reset();
  } else {
    done = true;
  }
  files_total_.store(files, std::memory_order_relaxed);
  bytes_total_.store(bytes, std::memory_order_relaxed);
  if (done) {
    inputs_.names.clear();
    inputs_.list_file = nullptr;
    totals_known_.store(true, std::memory_order_release);
  }
}

void Progress::draw_loop() {
  std::string drawn;
  std::unique_lock<std::mutex> lock(mutex_);
  bool counting = true;
  while (!stop_) {
    if (counting) {
      lock.unlock();
      count_totals();
      counting = !totals_known_.load(std::memory_order_acquire) &&
                 (!inputs_.names.empty() || inputs_.list_file != nullptr);
      lock.lock();
      if (stop_) break;
    }
    Counts c;
    c.files = files_.load(std::memory_order_relaxed);
    c.bytes = bytes_.load(std::memory_order_relaxed);
    c.written = written_.load(std::memory_order_relaxed);
    c.failed = failed_.load(std::memory_order_relaxed);
    c.totals_known = totals_known_.load(std::memory_order_acquire);
    c.files_total = files_total_.load(std::memory_order_relaxed);
    c.bytes_total = bytes_total_.load(std::memory_order_relaxed);
    c.elapsed_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count();
    const std::string text = line(program_.c_str(), c, terminal_width());
    if (!shown_ || text != drawn) {
      put(std::string(kClearLine) + text);
      drawn = text;
      shown_ = true;
    }
    wake_.wait_for(lock, kRedraw, [this] { return stop_; });
  }
}

}  // namespace v0seed
