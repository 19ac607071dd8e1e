// Shared set-up of the encoder tests: error mode 1, big-endian orders, and a
// small leap-second table of our own (one inserted second at the end of 2016)
// so that record times do not depend on the machine's files.
#ifndef V0SEED_TESTS_ENCODER_SUPPORT_H
#define V0SEED_TESTS_ENCODER_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "leap_table.h"
#include "times.h"
#include "v0seed/mseed.h"
#include "v0seed/timescale.h"

namespace v0seed_test {

inline void use_test_time_scale() {
  // One table file per test process, written once and kept until the process
  // ends: ctest runs the tests as parallel processes, and one rewriting a
  // shared file while another reads it would leave the reader an empty
  // table. A death test's child that ends first leaves the file to the
  // parent, which still needs it (TempDir).
  static const LeapTable table = LeapTable::written(
      "# VALID TO 2100/01/01\n"
      "Leap 2016 Dec 31 23:59:60 + S\n");
  table.reload();
  ASSERT_EQ(init_wavepack(1), 1);
  ASSERT_EQ(lstable.nleapseconds, 1);
  set_hdr_wordorder(1);
  set_data_wordorder(1);
}

// A header as the channel writer fills it.
inline DataHdrPtr channel_header(const char* sta, const char* net, const char* cha, const char* loc,
                                 int rate, INT_TIME start, int data_type = STEIM2) {
  DataHdrPtr hdr(new_data_hdr());
  if (!hdr) return hdr;
  std::snprintf(hdr->station_id, sizeof hdr->station_id, "%s", sta);
  std::snprintf(hdr->network_id, sizeof hdr->network_id, "%s", net);
  std::snprintf(hdr->channel_id, sizeof hdr->channel_id, "%s", cha);
  std::snprintf(hdr->location_id, sizeof hdr->location_id, "%s", loc);
  hdr->sample_rate = rate;
  hdr->sample_rate_mult = 1;
  hdr->begtime = start;
  hdr->hdrtime = start;
  hdr->data_type = data_type;
  hdr->blksize = 512;
  return hdr;
}

// The result of one ms_pack_data call, its buffer owned.
struct PackResult {
  int result = 0;
  int nblocks = -1;
  MsBufferPtr buffer;
  std::string message;
  const unsigned char* record(int i) const {
    return reinterpret_cast<const unsigned char*>(buffer.get()) + 512 * i;
  }
};

inline PackResult pack(DATA_HDR* hdr, std::vector<int> samples, BS* extra = nullptr) {
  PackResult r;
  char* buffer = nullptr;
  char message[MS_PACK_MESSAGE_SIZE];
  r.result = ms_pack_data(hdr, extra, static_cast<int>(samples.size()), samples.data(), &r.nblocks,
                          &buffer, 0, message);
  r.buffer.reset(buffer);
  r.message = message;
  return r;
}

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_ENCODER_SUPPORT_H
