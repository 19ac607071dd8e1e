// Reading back the records of a miniSEED file: where each record lies, whose
// channel it holds and the time span its samples cover. The channel writer
// uses it to merge new records into a file that already holds some (an SDS
// day file, a name written twice in one run) without decoding any sample.
#ifndef V0SEED_RECORD_INDEX_H
#define V0SEED_RECORD_INDEX_H

#include <cstddef>
#include <string>
#include <vector>

#include "v0seed/timescale.h"

namespace v0seed {

// One record of a file.
struct RecordSpan {
  std::size_t offset = 0;  // where the record starts in the file
  std::size_t length = 0;  // its length, from blockette 1000
  // The codes of its fixed header, without the blanks that pad them.
  std::string network, station, location, channel;
  INT_TIME start{};  // its first sample, time correction and blockette 1001 applied
  // start plus the duration of its samples; equal to start for a record
  // without samples or without a sample rate.
  INT_TIME end{};
  bool has_samples = false;  // holds samples at a known rate
};

// Splits size bytes of a miniSEED file into its records: SEED 2.x data
// records with blockette 1000 (any record length from 128 bytes to 1 MiB,
// either byte order). Returns false, with the reason in *why, when the bytes
// are not such records from end to end; *records is then incomplete.
bool index_records(const unsigned char* data, std::size_t size, std::vector<RecordSpan>* records,
                   std::string* why);

}  // namespace v0seed

#endif  // V0SEED_RECORD_INDEX_H
