// The channel writer: one V0 entry into one miniSEED file in the working directory.
#ifndef V0SEED_CHANNEL_WRITER_H
#define V0SEED_CHANNEL_WRITER_H

#include "v0seed/v0_cosmos.h"

// Writes the entry's samples as 512-byte Steim2 records to
// STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms. Returns 0 when the file was written
// completely, -1 when the output file cannot be created ("Can't open %s for
// writing": the file cannot be made, or cannot take the final name, as when a
// directory has that name), 1 on every other failure (each after its message
// on standard error). "Can't open" and "Error writing MiniSEED data." are
// followed by a line with the output name and the system's reason.
//
// The file is replaced atomically (v0seed/output_file.h): the records go to a
// file in the working directory that takes the final name only after every
// record was written, and is removed on any failure and on any signal that
// ends the process. A failed or interrupted channel thus leaves no file of
// its own and an earlier file of the same name intact.
// An entry whose station, network, channel or location code contains '/'
// (the name would leave the working directory), or whose sampling interval
// gives no positive sample rate, is refused before anything is created:
// result 1 after a message naming the input file.
int entry_to_mseed(v0_cosmos* entry);

// The same, with the name of the input file the entry came from, which the
// refusal messages name. (Addition: the entry does not hand out its file name.)
int entry_to_mseed(v0_cosmos* entry, const char* file_name);

#endif  // V0SEED_CHANNEL_WRITER_H
