// Walking one input file: its entries, one after another, each checked and
// handed to an action; malformed entries and unreadable files are reported
// and cost the rest of that file only. v0seed's action writes the entry's
// miniSEED file; v0stationxml's describes its channel.
#ifndef V0SEED_WALK_FILE_H
#define V0SEED_WALK_FILE_H

#include <functional>

#include "v0seed/v0_cosmos.h"

// What is done with an entry that has samples of stage V0; file_name is the
// input file's name as the list gave it. 0: go on with the next entry.
// Anything else is a failure that the action has reported: the walk ends.
using EntryAction = std::function<int(v0_cosmos* entry, char* file_name)>;

// Whether the entry has samples of stage V0. A dataless entry, an entry of
// another processing stage and an entry without samples are reported on
// standard error with the input file's name, and give false.
bool entry_has_samples(v0_cosmos* entry, const char* file_name);

// Walks every entry of the named V0 file and hands each one that has samples
// to the action. Returns 0 when the file was walked to its end or skipped (a
// file that cannot be opened, a malformed entry: both reported); otherwise
// the action's failure result, after "error handling %s; quitting\n": the
// caller ends the run.
int walk_file(char* file_name, const EntryAction& action);

#endif  // V0SEED_WALK_FILE_H
