// A file's events, kept by a reader thread, played back on the writing
// thread through the FileConversion a serial run uses: the same messages,
// summary lines and files, in the same order, as the walk on one thread.
#ifndef V0SEED_PLAYBACK_H
#define V0SEED_PLAYBACK_H

#include <deque>
#include <functional>
#include <memory>
#include <optional>

#include "convert_file.h"
#include "file_events.h"

namespace v0seed {

// What becomes of a channel entry once written (its record goes back to the
// readers).
using ChannelDone = std::function<void(file_event::Channel&& channel)>;

// The conversions of one listed file's inputs, made as their events come:
// each member of an archive has one of its own, as in a serial run.
struct PlayedFile {
  PlayedFile(ChannelWriter& w, RunAccount& a) : writer(w), account(a) {}
  ChannelWriter& writer;
  RunAccount& account;
  std::unique_ptr<FileConversion> conversion;  // of the input in hand
  const char* input_name = nullptr;
  int inputs = 0;  // inputs begun
};

// Plays the events in order through the conversion of each input of the
// file (played), each channel entry handed to done once written. Returns
// nothing while the run goes on with the file's later events; otherwise the
// run's result, as the walk on one thread ends it: the status of a channel
// that could not be written (after "error handling %s; quitting"), unless the
// run keeps going, or 1 when the run must end. A walk's exception (a Failed
// event) is thrown again in its turn.
std::optional<int> play(std::deque<FileEvent>& events, PlayedFile& played, const ChannelDone& done);

}  // namespace v0seed

#endif  // V0SEED_PLAYBACK_H
