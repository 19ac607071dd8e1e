// The progress line of a run (--progress): one status line on standard error,
// when that is a terminal, rewritten in place at most ten times a second:
// input files done of all, megabytes read of all, entries written, failures,
// the time since the start and an estimate of the time left. Every message
// of the run prints above it: the line is cleared, the message printed, and
// the line drawn again at the next redraw.
//
// All of it happens on the thread that writes, as the run goes (a file or an
// entry done, a message said), with no thread of its own: a run that is
// otherwise on one thread stays so, and pays for the line only a look at the
// clock per entry between two redraws.
#ifndef V0SEED_PROGRESS_H
#define V0SEED_PROGRESS_H

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "v0seed/message.h"
#include "v0seed/owners.h"

namespace v0seed {

// What the run will read, for the totals: the operands, or the -F list file
// (read once more for its names when it is a regular file; a list read from a
// pipe gives no totals).
struct ProgressInputs {
  std::vector<std::string> names;
  const char* list_file = nullptr;  // when not null, instead of names
};

class Progress {
 public:
  // Whether standard error is a terminal, the only place the line is drawn.
  static bool wanted();

  // Draws the first line and sends this thread's messages above it.
  // program: the name the line begins with.
  Progress(const char* program, ProgressInputs inputs);
  ~Progress();
  Progress(const Progress&) = delete;
  Progress& operator=(const Progress&) = delete;

  // Clears the line; the messages after it are printed as they would be
  // without it. Later calls do nothing.
  void finish();

  // Told by the writing thread as the run goes; each may redraw the line.
  void file_begins(const char* name);  // the file's size is counted as read when done
  void file_done();
  void entry_written();
  void failure();

  // The line for these counts, cut to width characters (0: not cut).
  struct Counts {
    std::uint64_t files = 0, files_total = 0;
    std::uint64_t bytes = 0, bytes_total = 0;
    std::uint64_t written = 0, failed = 0;
    double elapsed_s = 0;
    bool totals_known = false;  // files_total and bytes_total are the run's
  };
  static std::string line(const char* program, const Counts& c, std::size_t width);

 private:
  static void say(const char* text, void* context);
  // Redraws the line when the last redraw is long enough ago.
  void tick();
  void draw(std::chrono::steady_clock::time_point now);
  // Counting the totals: still going, done, or not to be had (a list file
  // that is not a regular file).
  enum class Totals { counting, known, unknown };
  // Counts the totals for at most budget, on from where it stopped, and in
  // any case until the sizes of the first needed inputs are known.
  Totals count_totals(std::chrono::steady_clock::duration budget, std::size_t needed = 0);

  std::string program_;
  ProgressInputs inputs_;
  std::chrono::steady_clock::time_point start_;
  std::chrono::steady_clock::time_point drawn_at_;
  MessageSink passed_on_ = nullptr;
  void* passed_on_context_ = nullptr;

  Counts counts_;
  std::uint64_t current_size_ = 0;  // of the file being converted
  // Counting the totals: the next operand, the list file read once more.
  std::size_t count_next_ = 0;
  FilePtr count_list_;
  std::vector<std::uint64_t> sizes_;  // of the inputs counted, in the list's order
  Totals totals_ = Totals::counting;

  bool shown_ = false;  // the line stands on the terminal now
  bool finished_ = false;
};

}  // namespace v0seed

#endif  // V0SEED_PROGRESS_H
