// What a walk of one input file meets, in its order, kept by a reader thread
// for the writing thread to play back (playback.h): one alternative for each
// thing a WalkObserver hears, the messages said on the way, the channel
// entries the walk hands over, and what the walk threw.
#ifndef V0SEED_FILE_EVENTS_H
#define V0SEED_FILE_EVENTS_H

#include <cstddef>
#include <exception>
#include <memory>
#include <string>
#include <variant>

#include "v0seed/stream_codes.h"
#include "v0seed/v0_cosmos.h"

namespace v0seed {
namespace file_event {

// A message said on the reader's thread, as the message sink got it.
struct Said {
  std::string text;
};
// An input of the file begins (the file itself, or a member of an archive):
// its name, which the file keeps for as long as it lives (InputFile).
struct InputBegins {
  char* name = nullptr;
};
// Entry n (from 1) is about to be read (WalkObserver::entry_begins).
struct EntryBegins {
  int n = 0;
};
// An entry passed over, by the codes it carries; without_samples: for want
// of samples.
struct PassedOver {
  StreamCodes codes;
  bool without_samples = false;
};
// The entry could not be read; the rest of the file is skipped.
struct Malformed {};
// The file could not be opened or read; error is the errno value, 0 if unknown.
struct Unreadable {
  int error = 0;
};
// The file held no entry at all.
struct WithoutEntries {};
// An entry with samples of stage V0, to be written; samples: how many it
// holds, counted while it is held ahead.
struct Channel {
  std::unique_ptr<v0_cosmos> entry;
  std::size_t samples = 0;
};
// What the walk threw, thrown again on the writing thread in its turn.
struct Failed {
  std::exception_ptr error;
};

}  // namespace file_event

using FileEvent =
    std::variant<file_event::Said, file_event::InputBegins, file_event::EntryBegins,
                 file_event::PassedOver, file_event::Malformed, file_event::Unreadable,
                 file_event::WithoutEntries, file_event::Channel, file_event::Failed>;

}  // namespace v0seed

#endif  // V0SEED_FILE_EVENTS_H
