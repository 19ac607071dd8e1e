// The channel writer: names the output file after the entry's stream codes
// and start time, fills a record header, has the encoder pack every sample
// into 512-byte Steim2 records in one buffer, and writes that buffer through
// an output file that takes the final name only when complete.
#include "v0seed/channel_writer.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "v0seed/large_block.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/output_file.h"
#include "v0seed/owners.h"
#include "v0seed/stream_codes.h"
#include "v0seed/timescale.h"

namespace {

constexpr const char* kCannotOpen = "Can't open %s for writing\n";
constexpr const char* kNoHeader = "Unable to alloc DATA_HDR\n";
constexpr const char* kPackError = "Error packing data into miniSEED\n";
constexpr const char* kWriteError = "Error writing MiniSEED data.\n";
// The line after kCannotOpen and kWriteError: the output name and the
// system's reason, such as "No space left on device" or "File too large".
constexpr const char* kReason = "%s: %s\n";
constexpr const char* kUnnamedInput = "(unnamed input)";

constexpr int kRecordLength = 512;

using RecordBuffer = v0seed::MallocPtr<char>;

// The record buffer of the channel written last, kept for the next one
// (the converter writes one channel at a time). capacity is the number of
// bytes it is known to hold, 0 when there is no buffer.
struct RecordStore {
  RecordBuffer buffer;
  int capacity = 0;
};

RecordStore& record_store() {
  static RecordStore store;
  return store;
}

// Copies at most n characters of src into a zeroed header field of n + 1 bytes.
template <size_t N>
void copy_code(char (&field)[N], const char* src, size_t n) {
  static_assert(N >= 1, "field holds at least its terminator");
  if (n > N - 1) n = N - 1;
  const size_t len = ::strnlen(src, n);
  std::memcpy(field, src, len);
}

}  // namespace

int entry_to_mseed(v0_cosmos* entry) {
  return entry_to_mseed(entry, nullptr);
}

int entry_to_mseed(v0_cosmos* entry, const char* file_name) {
  const char* input = file_name != nullptr ? file_name : kUnnamedInput;

  // Codes, sample rate, start time and file name; a refused channel has
  // been reported.
  StreamCodes name;
  if (!stream_codes(entry, input, &name)) return 1;
  const char* station = name.station.c_str();
  const char* network = name.network.c_str();
  const char* channel = name.channel.c_str();
  const std::string& location = name.location;
  const int samples_per_second = name.samples_per_second;
  const std::string& filename = name.file_name;

  v0seed::OutputFile out(filename);
  if (!out.ok()) {
    v0seed::message(kCannotOpen, filename.c_str());
    v0seed::message(kReason, filename.c_str(), std::strerror(out.error()));
    return -1;
  }

  DataHdrPtr hdr(new_data_hdr());
  if (!hdr) {
    v0seed::message("%s", kNoHeader);
    return 1;
  }

  // The rate is a whole number of at least 1 here, so the SEED rate factor
  // is the rate itself (only a rate below 1 would be written as a negative
  // period). A rate that a float rounds up to 2^31 saturates instead.
  const float rate = static_cast<float>(samples_per_second);
  hdr->sample_rate = rate < 2147483648.0f ? roundoff(rate) : INT_MAX;
  hdr->sample_rate_mult = 1;

  hdr->begtime = name.start;
  hdr->hdrtime = hdr->begtime;

  copy_code(hdr->station_id, station, kRecordStationWidth);
  copy_code(hdr->network_id, network, kRecordNetworkWidth);
  copy_code(hdr->channel_id, channel, kRecordChannelWidth);
  copy_code(hdr->location_id, location.c_str(), kRecordLocationWidth);

  const int npts = entry->getNumSamples();
  int* data = entry->getData();
  hdr->data_type = STEIM2;
  hdr->blksize = kRecordLength;

  // The encoder packs into the record buffer kept from the channel before
  // (it grows it as needed and hands it back), so the records of one channel
  // after another do not each claim new memory.
  RecordStore& store = record_store();
  // Room for records of at least 64 samples each (a Steim2 record of 512
  // bytes holds over a hundred) is set aside in one large block, so the
  // encoder need not grow it; it would, should a record hold fewer.
  const size_t room = (npts > 0 ? static_cast<size_t>(npts) / 64 + 1 : 1) * kRecordLength;
  if (static_cast<size_t>(store.capacity) < room) {
    size_t got = 0;
    store.buffer.reset();
    store.capacity = 0;
    store.buffer.reset(static_cast<char*>(v0seed::large_block_alloc(room, &got)));
    // The encoder takes the size as an int: whole records up to INT_MAX.
    const size_t usable = got < static_cast<size_t>(INT_MAX) ? got : static_cast<size_t>(INT_MAX);
    store.capacity = static_cast<int>(usable / kRecordLength * kRecordLength);
  }
  int nblocks = 0;
  char* const lent = store.buffer.release();
  const int lent_capacity = store.capacity;
  store.capacity = 0;
  char* packed = lent;
  const int packed_samples =
      ms_pack_data(hdr.get(), nullptr, npts, data, &nblocks, &packed, lent_capacity, nullptr);
  store.buffer.reset(packed);
  if (packed_samples != npts || nblocks < 0 || (nblocks > 0 && !store.buffer)) {
    store.buffer.reset();
    v0seed::message("%s", kPackError);
    return 1;
  }
  // The buffer holds at least the records packed into it, and what it held
  // before when the encoder did not have to move it.
  store.capacity = nblocks <= INT_MAX / kRecordLength ? nblocks * kRecordLength : 0;
  if (packed == lent && lent_capacity > store.capacity) store.capacity = lent_capacity;

  const size_t bytes = static_cast<size_t>(nblocks) * kRecordLength;
  const v0seed::OutputFile::Commit done = out.write_all(store.buffer.get(), bytes)
                                              ? out.commit()
                                              : v0seed::OutputFile::Commit::write_failed;
  if (done == v0seed::OutputFile::Commit::write_failed) {
    v0seed::message("%s", kWriteError);
    v0seed::message(kReason, filename.c_str(), std::strerror(out.error()));
    return 1;
  }
  if (done == v0seed::OutputFile::Commit::name_failed) {
    // The final name cannot take the file (a directory of that name, a
    // working directory that is gone): as for a file that cannot be opened.
    v0seed::message(kCannotOpen, filename.c_str());
    v0seed::message(kReason, filename.c_str(), std::strerror(out.error()));
    return -1;
  }
  return 0;
}
