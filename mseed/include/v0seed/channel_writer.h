// The channel writer: one V0 entry into one miniSEED file in the working directory.
#ifndef V0SEED_CHANNEL_WRITER_H
#define V0SEED_CHANNEL_WRITER_H

#include "v0seed/v0_cosmos.h"

// Writes the entry's samples as 512-byte Steim2 records to
// STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms. Returns 0 when the file was written
// completely, -1 when the output file cannot be created, 1 on every other
// failure (each after its message on standard error).
int entry_to_mseed(v0_cosmos* entry);

#endif  // V0SEED_CHANNEL_WRITER_H
