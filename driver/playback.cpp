// Playing a file's events back through its conversion.
#include "playback.h"

#include <exception>
#include <utility>

#include "v0seed/message.h"
#include "walk_file.h"

namespace v0seed {

namespace {

// One event played: nothing while the run goes on, else its result.
struct Player {
  PlayedFile& played;
  const ChannelDone& done;

  // Dereferences without a check: an InputBegins must be played before an event that uses the
  // conversion, though it may have come in an earlier batch, as played outlives each call of play.
  FileConversion& conversion() const { return *played.conversion; }

  std::optional<int> operator()(file_event::Said& e) const {
    message("%s", e.text.c_str());
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::InputBegins& e) const {
    // Emptied first because the assignment alone would construct the new conversion while the old
    // one still existed.
    played.conversion.reset();
    played.conversion = std::make_unique<FileConversion>(e.name, played.writer, played.account);
    // Only the pointer is kept, so the name must stay valid for a channel failing in a later
    // batch.
    played.input_name = e.name;
    ++played.inputs;
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::EntryBegins& e) const {
    conversion().entry_begins(e.n);
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::PassedOver& e) const {
    conversion().passed_over(e.codes, e.without_samples);
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::Malformed&) const {
    conversion().entry_malformed();
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::Unreadable& e) const {
    conversion().file_unreadable(e.error);
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::WithoutEntries&) const {
    conversion().file_without_entries();
    return std::nullopt;
  }
  std::optional<int> operator()(file_event::Channel& e) const {
    const int status = conversion().channel(e.entry.get());
    // Runs on failure too, so the record is handed back either way; e may be moved from here on,
    // hence the status taken beforehand.
    done(std::move(e));
    if (status == 0) return std::nullopt;
    // As the walk on one thread ends or goes on (walk_file).
    if (!conversion().keeps_going()) report_quitting(played.input_name);
    conversion().channel_failed();
    if (!conversion().keeps_going()) return status;
    return std::nullopt;
  }
  // Needs no return value, since rethrow_exception never returns.
  std::optional<int> operator()(file_event::Failed& e) const { std::rethrow_exception(e.error); }
};

}  // namespace

std::optional<int> play(std::deque<FileEvent>& events, PlayedFile& played,
                        const ChannelDone& done) {
  const Player player{played, done};
  for (FileEvent& e : events) {
    if (std::optional<int> ends = std::visit(player, e)) return ends;
    // The conversion is still null when messages precede the first input. Checking after each
    // event leaves the rest of the batch unplayed once the run ends.
    if (played.conversion && played.conversion->run_ends()) return 1;
  }
  return std::nullopt;
}

}  // namespace v0seed
