// The progress line: drawn on the writing thread from the counts it keeps,
// each message clearing it first.
#include "progress.h"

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
// Time given to counting the totals at each redraw: the first line comes at
// once however long the list, and a slow file system costs the run a small
// share of its time until they are counted.
constexpr auto kCountSlice = std::chrono::milliseconds(2);

// Writes text to standard error at once.
void put(const char* text) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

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
  draw(start_);
}

Progress::~Progress() {
  finish();
  void* context = nullptr;
  if (message_sink(&context) == say && context == this) {
    set_message_sink(passed_on_, passed_on_context_);
  }
}

void Progress::finish() {
  if (finished_) return;
  finished_ = true;
  if (shown_) put(kClearLine);
  shown_ = false;
}

void Progress::say(const char* text, void* context) {
  auto* self = static_cast<Progress*>(context);
  if (self->shown_) {
    put(kClearLine);
    self->shown_ = false;
  }
  self->passed_on_(text, self->passed_on_context_);
  self->tick();
}

void Progress::file_begins(const char* name) {
  // The files come in the list's order: the size counted for the totals is
  // this file's. A count that has not come so far goes on to it now, so
  // that no file is looked up twice (on a slow file system each look-up
  // costs the run).
  const std::uint64_t n = counts_.files;
  if (totals_ == Totals::counting && n >= sizes_.size()) {
    totals_ = count_totals(std::chrono::steady_clock::duration::zero(), n + 1);
    counts_.totals_known = totals_ == Totals::known;
  }
  current_size_ = n < sizes_.size() ? sizes_[n] : regular_size(name);
}

void Progress::file_done() {
  counts_.bytes += current_size_;
  current_size_ = 0;
  ++counts_.files;
  tick();
}

void Progress::entry_written() {
  ++counts_.written;
  tick();
}

void Progress::failure() {
  ++counts_.failed;
  tick();
}

void Progress::tick() {
  if (finished_) return;
  const auto now = std::chrono::steady_clock::now();
  if (now - drawn_at_ >= kRedraw) draw(now);
}

Progress::Totals Progress::count_totals(std::chrono::steady_clock::duration budget,
                                        std::size_t needed) {
  const auto until = std::chrono::steady_clock::now() + budget;
  const auto go_on = [&] {
    return sizes_.size() < needed || std::chrono::steady_clock::now() < until;
  };
  if (inputs_.list_file == nullptr) {
    while (count_next_ < inputs_.names.size()) {
      if (!go_on()) return Totals::counting;
      sizes_.push_back(regular_size(inputs_.names[count_next_++].c_str()));
      counts_.bytes_total += sizes_.back();
      ++counts_.files_total;
    }
    return Totals::known;
  }
  if (!count_list_) {
    // Only a regular file can be read twice; a pipe's names go to the run.
    struct stat st {};
    if (::stat(inputs_.list_file, &st) == 0 && S_ISREG(st.st_mode)) {
      count_list_.reset(std::fopen(inputs_.list_file, "r"));
    }
    if (!count_list_) return Totals::unknown;
  }
  char* buf = nullptr;
  std::size_t cap = 0;
  Totals totals = Totals::counting;
  while (go_on()) {
    const ssize_t len = ::getline(&buf, &cap, count_list_.get());
    if (len < 0) {
      totals = std::ferror(count_list_.get()) ? Totals::unknown : Totals::known;
      break;
    }
    if (len > 0 && buf[len - 1] == '\n') buf[len - 1] = '\0';
    sizes_.push_back(regular_size(buf));
    counts_.bytes_total += sizes_.back();
    ++counts_.files_total;
  }
  MallocPtr<char> release(buf);
  if (totals != Totals::counting) count_list_.reset();
  return totals;
}

void Progress::draw(std::chrono::steady_clock::time_point now) {
  if (totals_ == Totals::counting) {
    totals_ = count_totals(kCountSlice);
    counts_.totals_known = totals_ == Totals::known;
  }
  counts_.elapsed_s = std::chrono::duration<double>(now - start_).count();
  const std::string text = kClearLine + line(program_.c_str(), counts_, terminal_width());
  put(text.c_str());
  shown_ = true;
  drawn_at_ = now;
}

}  // namespace v0seed
