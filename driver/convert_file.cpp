// One input file through the V0 reader and the channel writer.
#include "convert_file.h"

#include "v0seed/channel_writer.h"
#include "walk_file.h"

namespace v0seed {

namespace {

// Numbers the entries for the writer's messages and tells the summary.
class EntryCount : public WalkObserver {
 public:
  explicit EntryCount(v0seed::RunSummary* summary) : summary_(summary) {}
  int current() const { return n_; }

  void entry_begins(int n) override {
    n_ = n;
    if (summary_ != nullptr) summary_->begin_entry(n);
  }
  void entry_passed_over(v0_cosmos* entry) override {
    if (summary_ != nullptr) summary_->passed_over(entry);
  }
  void entry_malformed() override {
    if (summary_ != nullptr) summary_->malformed();
  }
  void file_unreadable() override {
    if (summary_ != nullptr) summary_->unreadable();
  }

 private:
  v0seed::RunSummary* summary_;
  int n_ = 0;
};

}  // namespace

int convert_entry(v0_cosmos* entry, char* file_name) {
  if (!entry_has_samples(entry, file_name)) return 0;
  return entry_to_mseed(entry, file_name);
}

int convert_file(char* file_name) {
  return walk_file(file_name,
                   [](v0_cosmos* entry, char* name) { return entry_to_mseed(entry, name); });
}

int convert_file(char* file_name, v0seed::ChannelWriter& writer, v0seed::RunSummary* summary) {
  if (summary != nullptr) summary->begin_file(file_name);
  EntryCount count(summary);
  v0seed::ChannelReport report;
  const int status = walk_file(
      file_name,
      [&](v0_cosmos* entry, char* name) {
        const int written = writer.write(entry, name, count.current(), &report);
        // A failure's line follows the walk's own message about it.
        if (written == 0 && summary != nullptr) summary->channel(report);
        return written;
      },
      &count);
  if (status != 0 && summary != nullptr) summary->channel(report);
  return status;
}

}  // namespace v0seed
