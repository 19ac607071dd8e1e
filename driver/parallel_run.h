// A run's input files converted on several threads: reader threads walk the
// files ahead of time (open, read, parse), while the run's own thread packs
// and writes their channels one after another in the list's order, saying
// every message and writing every summary line as a serial run does.
#ifndef V0SEED_PARALLEL_RUN_H
#define V0SEED_PARALLEL_RUN_H

#include <cstdint>

#include "convert_file.h"
#include "filelist.h"
#include "v0seed/channel_writer.h"

namespace v0seed {

// The processors this process may run on (its CPU affinity), at least 1.
int available_cores();

// The most jobs --jobs accepts.
constexpr int kMaxJobs = 256;

// A whole number written in decimal digits only, at most max: --jobs N and
// V0SEED_JOBS_FROM. False for anything else (empty, a sign, a blank, more).
bool whole_number(const char* text, std::uint64_t max, std::uint64_t* value);

// Converts every file of list through writer, one after another in the list's
// order, as convert_file does: the same files, messages, summary lines and
// result. jobs 1 walks each file on the calling thread; with more, names
// are taken from the list ahead (a few at a time) until their files come to
// 2 MiB, those of fewer bytes being walked on the calling thread; once they
// reach it, jobs - 1 reader threads walk the files ahead from the first name
// taken on, entry by entry, while the calling thread writes. Returns 0 when every file was walked
// to its end or skipped, otherwise the result of the channel that could not be written (after the
// walk's last line and the summary's line of it): the run ends there, and nothing of a later file
// has been written. A run that keeps going (account.keep_going) goes on past such a channel, and
// ends early only when it can no longer keep its summary (result 1).
int convert_files(FileList& list, ChannelWriter& writer, RunAccount& account, int jobs);

}  // namespace v0seed

#endif  // V0SEED_PARALLEL_RUN_H
