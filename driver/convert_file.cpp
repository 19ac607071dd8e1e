// One input file through the V0 reader and the channel writer.
#include "convert_file.h"

#include "v0seed/channel_writer.h"
#include "walk_file.h"

int convert_entry(v0_cosmos* entry, char* file_name) {
  if (!entry_has_samples(entry, file_name)) return 0;
  return entry_to_mseed(entry, file_name);
}

int convert_file(char* file_name) {
  return walk_file(file_name,
                   [](v0_cosmos* entry, char* name) { return entry_to_mseed(entry, name); });
}
