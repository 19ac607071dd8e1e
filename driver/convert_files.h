// A run's input files converted one after another in the list's order, on
// the calling thread or, for inputs large enough to pay for them, with reader
// threads walking the files ahead (parallel_run.h): the same files, messages,
// summary lines and result either way.
#ifndef V0SEED_CONVERT_FILES_H
#define V0SEED_CONVERT_FILES_H

#include <cstdint>
#include <deque>
#include <functional>
#include <optional>

#include "convert_file.h"
#include "filelist.h"
#include "taken_name.h"
#include "v0seed/channel_writer.h"

namespace v0seed {

// Converts every file of list through writer, one after another in the list's
// order, as convert_file does: the same files, messages, summary lines and
// result. jobs 1 walks each file on the calling thread; with more, names
// are taken from the list ahead (a few at a time) until their files come to
// 2 MiB (V0SEED_JOBS_FROM bytes when set), those of fewer bytes being walked
// on the calling thread; once they reach it, jobs - 1 reader threads walk the
// files ahead from the first name taken on, entry by entry, while the calling
// thread writes. Returns 0 when every file was walked to its end or skipped,
// otherwise the result of the channel that could not be written (after the
// walk's last line and the summary's line of it): the run ends there, and
// nothing of a later file has been written. A run that keeps going
// (account.keep_going) goes on past such a channel, and ends early only when
// it can no longer keep its summary (result 1).
int convert_files(FileList& list, ChannelWriter& writer, RunAccount& account, int jobs);

// What converts the files from the taken names on with reader threads
// (convert_on_threads with the run's list, writer and account): the run's
// result, or nothing when no thread could be made.
using ThreadedRun = std::function<std::optional<int>(std::deque<TakenName>& taken, int readers)>;

// The same with the threshold in bytes and the threaded run given.
int convert_files(FileList& list, ChannelWriter& writer, RunAccount& account, int jobs,
                  std::uint64_t threads_from, const ThreadedRun& threaded);

}  // namespace v0seed

#endif  // V0SEED_CONVERT_FILES_H
