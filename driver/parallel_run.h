// A run's input files converted on several threads: reader threads walk the
// files ahead of time (open, read, parse: file_reader.h) and hand what they
// met over (handoff_queue.h), while the run's own thread plays each file's
// events back in the list's order (playback.h), writing every file, saying
// every message and writing every summary line as a serial run does.
#ifndef V0SEED_PARALLEL_RUN_H
#define V0SEED_PARALLEL_RUN_H

#include <deque>
#include <optional>

#include "convert_file.h"
#include "filelist.h"
#include "taken_name.h"
#include "v0seed/channel_writer.h"

namespace v0seed {

// Converts the files named in taken (each taken out as its turn comes), then
// those of the rest of the list, with readers reader threads, as
// convert_files does. Nothing when not even one thread could be made:
// nothing was taken or written then.
std::optional<int> convert_on_threads(FileList& list, std::deque<TakenName>& taken, int readers,
                                      ChannelWriter& writer, RunAccount& account);

}  // namespace v0seed

#endif  // V0SEED_PARALLEL_RUN_H
