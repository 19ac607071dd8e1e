// The progress line of a run (--progress): one status line on standard error,
// when that is a terminal, rewritten in place at most ten times a second:
// input files done of all, megabytes read of all, entries written, failures,
// the time since the start and an estimate of the time left. Every message
// of the run prints above it: the line is cleared, the message printed, and
// the line drawn again at the next redraw.
#ifndef V0SEED_PROGRESS_H
#define V0SEED_PROGRESS_H

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "v0seed/message.h"
#include "v0seed/owners.h"

namespace v0seed {

// What the run will read, for the totals: the operands, or the -F list file
// (read once more for its names when it is a regular file; a list read from a
// pipe gives no totals).
struct ProgressInputs {
  std::vector<std::string> names;
  const char* list_file = nullptr;  // used when names is empty
};

class Progress {
 public:
  // Whether standard error is a terminal, the only place the line is drawn.
  static bool wanted();

  // Starts drawing (on a thread of its own, which also counts the totals)
  // and sends this thread's messages above the line. program: the name the
  // line begins with.
  Progress(const char* program, ProgressInputs inputs);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Stops drawing, clears the line and gives the messages back to the sink
  // that was in place; later calls do nothing.
  void finish();

  // Told by the writing thread as the run goes.
  void file_begins(const char* name);  // the file's size is counted as read when done
  void file_done();
  void entry_written();
  void failure();

  // The line for these counts, cut to width characters (0: not cut); for tests.
  struct Counts {
    std::uint64_t files = 0, files_total = 0;  // files_total 0: not known
    std::uint64_t bytes = 0, bytes_total = 0;
    std::uint64_t written = 0, failed = 0;
    double elapsed_s = 0;
    bool totals_known = false;
  };
  static std::string line(const char* program, const Counts& c, std::size_t width);

 private:
  static void say(const char* text, void* context);
  void draw_loop();
  void count_totals();
  // Under mutex_: writes text to standard error at once.
  static void put(const std::string& text);

  std::string program_;
  ProgressInputs inputs_;
  std::chrono::steady_clock::time_point start_;
  MessageSink passed_on_ = nullptr;
  void* passed_on_context_ = nullptr;

  std::atomic<std::uint64_t> files_{0}, bytes_{0}, written_{0}, failed_{0};
  std::atomic<std::uint64_t> files_total_{0}, bytes_total_{0};
  std::atomic<bool> totals_known_{false};
  std::uint64_t current_size_ = 0;  // of the file being converted (writing thread)
  // Counting the totals (drawing thread): the next operand, the list file.
  std::size_t count_next_ = 0;
  FilePtr count_list_;

  std::mutex mutex_;  // standard error, shown_, stop_
  std::condition_variable wake_;
  bool shown_ = false;  // the line stands on the terminal now
  bool stop_ = false;
  bool finished_ = false;
  std::thread drawer_;
};

}  // namespace v0seed

#endif  // V0SEED_PROGRESS_H
