// The channel writer: names the output file after the entry's stream codes
// and start time, fills a record header, has the encoder pack the samples
// into 512-byte Steim2 records a batch at a time, and writes each batch
// through an output file that takes the final name only when complete.
#include "v0seed/channel_writer.h"

#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/output_file.h"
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
  const int* data = entry->getData();
  hdr->data_type = STEIM2;
  hdr->blksize = kRecordLength;

  // The records are packed a batch at a time and each batch written before
  // the next is packed: the batch buffer stays in the processor's caches and
  // no memory grows with the channel's length. The file takes its name only
  // when every record is written, so a channel that fails leaves nothing.
  v0seed::RecordBatches batches(hdr.get(), nullptr, npts, data);
  int packed = batches.status();
  bool written = true;
  if (packed == 0) {
    while (written && (packed = batches.next()) > 0) {
      written = out.write_all(batches.records(),
                              static_cast<size_t>(packed) * static_cast<size_t>(kRecordLength));
    }
  }
  if (packed < 0) {
    v0seed::message("%s", kPackError);
    return 1;
  }
  const v0seed::OutputFile::Commit done =
      written ? out.commit() : v0seed::OutputFile::Commit::write_failed;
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
