// One input file through the V0 reader and the channel writer.
#include "convert_file.h"

#include <cstring>
#include <string>

#include "v0seed/channel_writer.h"
#include "v0seed/message.h"
#include "v0seed/output_file.h"
#include "walk_file.h"

namespace v0seed {

namespace {

// An input that was read to its end and held no channel entry.
constexpr const char* kMsgNoEntry = "%s holds no channel entry\n";
// The last line about a channel that could not be written, when the run
// keeps going (in place of "error handling %s; quitting").
constexpr const char* kMsgGoingOn = "error handling %s; going on\n";

std::string formatted(const char* format, const char* a, const char* b = nullptr) {
  const int n = std::snprintf(nullptr, 0, format, a, b);
  std::string text(n > 0 ? static_cast<std::size_t>(n) : 0, '\0');
  if (n > 0) std::snprintf(&text[0], text.size() + 1, format, a, b);
  return text;
}

}  // namespace

bool passed_over_without_samples(v0_cosmos* entry) {
  return !entry->isDataless() && entry->getStageIndex() == 0;
}

FileConversion::FileConversion(char* file_name, ChannelWriter& writer, RunAccount& account)
    : file_name_(file_name), writer_(writer), account_(account) {
  ++account_.files;
  if (account_.summary != nullptr) account_.summary->begin_file(file_name);
}

FileConversion::~FileConversion() = default;

ListedFile::ListedFile(const char* file_name, Progress* progress) : progress_(progress) {
  if (progress_ != nullptr) progress_->file_begins(file_name);
}

ListedFile::~ListedFile() {
  if (progress_ != nullptr) progress_->file_done();
}

void FileConversion::account_line(const std::string& text) {
  if (account_.keep_going) {
    message("%s", text.c_str());
  } else if (account_.summary != nullptr) {
    account_.summary->note(text);
  }
}

void FileConversion::file_failed() {
  if (failed_) return;
  failed_ = true;
  ++account_.files_failed;
}

void FileConversion::entry_failed() {
  ++account_.entries_failed;
  file_failed();
  if (account_.progress != nullptr) account_.progress->failure();
}

void FileConversion::entry_begins(int n) {
  entry_ = n;
  if (account_.summary != nullptr) account_.summary->begin_entry(n);
}

void FileConversion::entry_passed_over(v0_cosmos* entry) {
  passed_over(entry_codes(entry), passed_over_without_samples(entry));
}

void FileConversion::passed_over(const StreamCodes& codes, bool without_samples) {
  ++account_.entries;
  if (without_samples) entry_failed();
  if (account_.summary != nullptr) account_.summary->passed_over(codes, without_samples);
}

void FileConversion::entry_malformed() {
  ++account_.entries;
  entry_failed();
  if (account_.summary != nullptr) account_.summary->malformed();
}

void FileConversion::file_unreadable(int error) {
  file_failed();
  if (account_.progress != nullptr) account_.progress->failure();
  // After the reader's own lines: "INPUT: No such file or directory".
  if (error != 0) account_line(formatted(kMsgReason, file_name_, std::strerror(error)));
  if (account_.summary != nullptr) account_.summary->unreadable();
}

void FileConversion::file_without_entries() {
  file_failed();
  if (account_.progress != nullptr) account_.progress->failure();
  account_line(formatted(kMsgNoEntry, file_name_));
  if (account_.summary != nullptr) account_.summary->unreadable();
}

int FileConversion::channel(v0_cosmos* entry) {
  const int written = writer_.write(entry, file_name_, entry_, &report_);
  // Lines held for their outcome that this write settled come first, as
  // their entries came first.
  settle(writer_, account_.summary);
  // A failure's line follows the walk's own message about it (channel_failed()).
  if (written != 0) return written;
  ++account_.entries;
  if (report_.outcome == Outcome::failed) {
    entry_failed();  // refused, and the run goes on in any case
  } else if (account_.progress != nullptr) {
    account_.progress->entry_written();
  }
  if (account_.summary != nullptr) account_.summary->channel(report_);
  return 0;
}

void FileConversion::channel_failed() {
  if (account_.keep_going) message(kMsgGoingOn, file_name_);
  ++account_.entries;
  entry_failed();
  report_.outcome = Outcome::failed;
  if (account_.summary != nullptr) account_.summary->channel(report_);
}

void settle(ChannelWriter& writer, RunSummary* summary) {
  for (const Settled& s : writer.take_settled()) {
    if (summary != nullptr) summary->settle(s);
  }
}

// A result of 0 covers both a skipped and a written entry; the caller can't tell them apart.
int convert_entry(v0_cosmos* entry, char* file_name) {
  if (!entry_has_samples(entry, file_name)) return 0;
  return entry_to_mseed(entry, file_name);
}

int convert_input(Input& input, ChannelWriter& writer, RunAccount& account) {
  char* name = &input.name[0];
  FileConversion conversion(name, writer, account);
  return walk_input(
      name, input, [&](v0_cosmos* entry, char*) { return conversion.channel(entry); }, &conversion);
}

int convert_file(char* file_name, ChannelWriter& writer, RunAccount& account) {
  const ListedFile listed(file_name, account.progress);
  return for_each_input(file_name,
                        [&](Input& input) { return convert_input(input, writer, account); });
}

}  // namespace v0seed
