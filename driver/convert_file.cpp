// One input file through the V0 reader and the channel writer.
#include "convert_file.h"

#include "v0seed/channel_writer.h"
#include "walk_file.h"

namespace v0seed {

FileConversion::FileConversion(char* file_name, ChannelWriter& writer, RunSummary* summary)
    : file_name_(file_name), writer_(writer), summary_(summary) {
  if (summary_ != nullptr) summary_->begin_file(file_name);
}

void FileConversion::entry_begins(int n) {
  entry_ = n;
  if (summary_ != nullptr) summary_->begin_entry(n);
}

void FileConversion::entry_passed_over(v0_cosmos* entry) {
  if (summary_ != nullptr) summary_->passed_over(entry_codes(entry));
}

void FileConversion::passed_over(const StreamCodes& codes) {
  if (summary_ != nullptr) summary_->passed_over(codes);
}

void FileConversion::entry_malformed() {
  if (summary_ != nullptr) summary_->malformed();
}

void FileConversion::file_unreadable() {
  if (summary_ != nullptr) summary_->unreadable();
}

int FileConversion::channel(v0_cosmos* entry, const RecordsAhead* ahead) {
  const int written = writer_.write(entry, file_name_, entry_, &report_, ahead);
  // Lines held for their outcome that this write settled come first, as
  // their entries came first.
  settle(writer_, summary_);
  // A failure's line follows the walk's own message about it (failed()).
  if (written == 0 && summary_ != nullptr) summary_->channel(report_);
  return written;
}

void FileConversion::failed() {
  if (summary_ != nullptr) summary_->channel(report_);
}

void settle(ChannelWriter& writer, RunSummary* summary) {
  for (const Settled& s : writer.take_settled()) {
    if (summary != nullptr) summary->settle(s);
  }
}

int convert_entry(v0_cosmos* entry, char* file_name) {
  if (!entry_has_samples(entry, file_name)) return 0;
  return entry_to_mseed(entry, file_name);
}

int convert_file(char* file_name) {
  return walk_file(file_name,
                   [](v0_cosmos* entry, char* name) { return entry_to_mseed(entry, name); });
}

int convert_file(char* file_name, v0seed::ChannelWriter& writer, v0seed::RunSummary* summary) {
  FileConversion conversion(file_name, writer, summary);
  const int status = walk_file(
      file_name, [&](v0_cosmos* entry, char*) { return conversion.channel(entry); }, &conversion);
  if (status != 0) conversion.failed();
  return status;
}

}  // namespace v0seed
