// A reader thread's walk of the files the hand-off queue lists: the messages
// said on the thread and what the walk tells are kept as the file's events,
// handed over with each channel entry and at the end of the file.
#ifndef V0SEED_FILE_READER_H
#define V0SEED_FILE_READER_H

#include <functional>
#include <vector>

#include "file_events.h"
#include "handoff_queue.h"
#include "taken_name.h"
#include "walk_file.h"

namespace v0seed {

class FileReader : public WalkObserver {
 public:
  // The thread's messages go to the file being walked from here on, until
  // the reader is gone.
  explicit FileReader(HandOffQueue& queue);
  ~FileReader() override;
  FileReader(const FileReader&) = delete;
  FileReader& operator=(const FileReader&) = delete;

  // Walks the next file the queue lists (names taken through take); false
  // once the list or the run has ended.
  bool walk_next(const std::function<TakenName()>& take);

  void entry_begins(int n) override;
  void entry_passed_over(v0_cosmos* entry) override;
  void entry_malformed() override;
  void file_unreadable(int error) override;
  void file_without_entries() override;

 private:
  static void hear(const char* text, void* context);

  HandOffQueue& queue_;
  InputFile* file_ = nullptr;
  std::vector<FileEvent> batch_;  // events not yet handed over
};

}  // namespace v0seed

#endif  // V0SEED_FILE_READER_H
