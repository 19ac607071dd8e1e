// The channel writer: one V0 entry into one miniSEED file in the working directory.
#ifndef V0SEED_CHANNEL_WRITER_H
#define V0SEED_CHANNEL_WRITER_H

#include "v0seed/v0_cosmos.h"

// Writes the entry's samples as 512-byte Steim2 records to
// STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms. Returns 0 when the file was written
// completely, -1 when the output file cannot be created ("Can't open %s for
// writing": the temporary file cannot be made, or cannot be renamed to the
// final name, as when a directory has that name), 1 on every other failure
// (each after its message on standard error).
//
// The file is replaced atomically: the records go to a temporary file in the
// working directory, which is renamed over the final name only after every
// record was written and is removed on any failure. A failed channel thus
// leaves no file of its own and an earlier file of the same name intact.
// An entry whose station, network, channel or location code contains '/'
// (the name would leave the working directory), or whose sampling interval
// gives no positive sample rate, is refused before anything is created:
// result 1 after a message naming the input file.
int entry_to_mseed(v0_cosmos* entry);

// The same, with the name of the input file the entry came from, which the
// refusal messages name. (Addition: the entry does not hand out its file name.)
int entry_to_mseed(v0_cosmos* entry, const char* file_name);

#endif  // V0SEED_CHANNEL_WRITER_H
