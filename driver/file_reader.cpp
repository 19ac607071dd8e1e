// A reader thread's walk, kept as events.
#include "file_reader.h"

#include <cstddef>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "convert_file.h"
#include "v0seed/message.h"
#include "v0seed/stream_codes.h"

namespace v0seed {

namespace {

// The events since the last channel entry stay in the batch up to this many:
// the writing thread needs none of them to write the entries it has.
constexpr std::size_t kBatchEvents = 256;

// Thrown into a reader's walk when the run has ended: the walk stops there.
struct RunEnded {};

// What a taken name holds as inputs: the whole file's, or those of its part.
int walk_part(const TakenName& taken, const std::function<int(Input&)>& each) {
  switch (taken.part) {
    case TakenName::Part::member:
      return for_member(taken.name.c_str(), taken.place, each);
    case TakenName::Part::damaged_list:
      return for_damaged_list(taken.name.c_str(), each);
    case TakenName::Part::archive_end:
      return 0;  // the writing thread knows whether it holds anything
    case TakenName::Part::whole:
      break;
  }
  return for_each_input(taken.name.c_str(), each);
}

}  // namespace

FileReader::FileReader(HandOffQueue& queue) : queue_(queue) {
  set_message_sink(hear, this);
}

FileReader::~FileReader() {
  set_message_sink(nullptr, nullptr);
}

bool FileReader::walk_next(const std::function<TakenName()>& take) {
  file_ = queue_.list_next(take);
  if (file_ == nullptr) return false;
  try {
    walk_part(*file_, [this](Input& input) {
      file_->input_names.push_back(input.name);
      char* name = &file_->input_names.back()[0];
      batch_.emplace_back(file_event::InputBegins{name});
      return walk_input(
          name, input,
          [this](std::unique_ptr<v0_cosmos> entry, char*) {
            file_event::Channel e;
            e.samples = static_cast<std::size_t>(entry->getNumSamples());
            e.entry = std::move(entry);
            batch_.emplace_back(std::move(e));
            queue_.hand_over(file_, &batch_, false);
            return queue_.ended() ? 1 : 0;
          },
          this, [this] { return queue_.spare(); });
    });
  } catch (const RunEnded&) {
    return false;
  } catch (...) {
    batch_.emplace_back(file_event::Failed{std::current_exception()});
    queue_.hand_over(file_, &batch_, true);
    return false;
  }
  queue_.hand_over(file_, &batch_, true);
  return true;
}

void FileReader::entry_begins(int n) {
  batch_.emplace_back(file_event::EntryBegins{n});
  // Before the next entry is read into memory.
  if (batch_.size() >= kBatchEvents) queue_.hand_over(file_, &batch_, false);
  if (!queue_.wait_for_room(file_)) throw RunEnded();
}

void FileReader::entry_passed_over(v0_cosmos* entry) {
  batch_.emplace_back(
      file_event::PassedOver{entry_codes(entry), passed_over_without_samples(entry)});
}

void FileReader::entry_malformed() {
  batch_.emplace_back(file_event::Malformed{});
}

void FileReader::file_unreadable(int error) {
  batch_.emplace_back(file_event::Unreadable{error});
}

void FileReader::file_without_entries() {
  batch_.emplace_back(file_event::WithoutEntries{});
}

void FileReader::hear(const char* text, void* context) {
  static_cast<FileReader*>(context)->batch_.emplace_back(file_event::Said{text});
}

}  // namespace v0seed
