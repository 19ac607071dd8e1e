// A miniSEED file read back record by record with libmseed, the independent
// reader the output is checked with.
#ifndef V0SEED_TESTS_E2E_MSEED_FILE_H
#define V0SEED_TESTS_E2E_MSEED_FILE_H

#include <cstdint>
#include <string>
#include <vector>

namespace e2e {

struct DecodedRecord {
  int sequence_number = 0;
  std::string network, station, location, channel;
  int64_t start_us = 0;  // record start, microseconds since 1970 (no leap seconds)
  double samprate = 0;
  int encoding = 0;
  int byteorder = 0;
  int reclen = 0;
  std::vector<int32_t> samples;
};

struct DecodedFile {
  size_t size = 0;  // bytes in the file
  std::vector<DecodedRecord> records;
  std::string problems;  // whatever libmseed or the walk complained about
};

DecodedFile decode_mseed_file(const std::string& path);

// Microseconds since 1970 of a UTC day of year and time, without leap seconds.
int64_t epoch_us(int year, int doy, int hour, int minute, int second, int usec);

}  // namespace e2e

#endif  // V0SEED_TESTS_E2E_MSEED_FILE_H
