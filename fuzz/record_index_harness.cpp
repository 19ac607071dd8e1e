// The existing-file target: the bytes as a miniSEED file that a channel is
// merged into (an SDS day file from any writer), through the record index
// and the merge of new records.
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "harness.h"
#include "scratch_dir.h"
#include "v0seed/mseed.h"
#include "v0seed/record_index.h"
#include "v0seed/record_merge.h"
#include "v0seed/timescale.h"

namespace {

using v0seed_fuzz::fuzz_check;

// The records of a short channel XX.FZ.00.HNZ at 100 samples per second,
// starting at a time taken from the input's first bytes, so that the merge
// meets the input's records before, inside and after its span.
std::vector<unsigned char> fresh_records(const std::uint8_t* data, std::size_t size,
                                         v0seed::MergeChannel* channel) {
  std::uint32_t seed = 0;
  for (std::size_t i = 0; i < size && i < 4; ++i) seed = seed << 8 | data[i];
  EXT_TIME e{};
  e.year = 2000 + static_cast<int>(seed % 40);
  e.doy = 1 + static_cast<int>((seed >> 6) % 365);
  e.hour = static_cast<int>((seed >> 15) % 24);
  e.minute = static_cast<int>((seed >> 20) % 60);
  const INT_TIME start = ext_to_int(e);
  const int n = 300 + static_cast<int>(seed % 1200);
  std::vector<int> samples(static_cast<std::size_t>(n));
  for (int i = 0; i < n; ++i) samples[static_cast<std::size_t>(i)] = (i * 37) % 1001 - 500;

  DataHdrPtr hdr(new_data_hdr());
  fuzz_check(hdr != nullptr, "new_data_hdr failed");
  std::strcpy(hdr->station_id, "FZ");
  std::strcpy(hdr->network_id, "XX");
  std::strcpy(hdr->channel_id, "HNZ");
  std::strcpy(hdr->location_id, "00");
  hdr->sample_rate = 100;
  hdr->sample_rate_mult = 1;
  hdr->begtime = start;
  hdr->hdrtime = start;
  hdr->data_type = STEIM2;
  hdr->blksize = 512;
  std::vector<unsigned char> out;
  v0seed::RecordBatches batches(hdr.get(), nullptr, n, samples.data());
  fuzz_check(batches.status() == 0, "the fresh records cannot be packed");
  int made;
  while ((made = batches.next()) > 0) {
    const char* p = batches.records();
    out.insert(out.end(), p, p + static_cast<std::size_t>(made) * 512);
  }
  fuzz_check(made == 0, "packing the fresh records failed");

  channel->network = "XX";
  channel->station = "FZ";
  channel->location = "00";
  channel->channel = "HNZ";
  channel->from = start;
  channel->to = v0seed::sample_time(start, 100, 1, n);
  return out;
}

}  // namespace

void fuzz_record_index_one(const std::uint8_t* data, std::size_t size) {
  v0seed_fuzz::ensure_default_table();
  const std::vector<unsigned char> earlier(data, data + size);

  // The index covers the bytes from end to end, record after record, or says
  // why not.
  std::vector<v0seed::RecordSpan> spans;
  std::string why;
  const bool records = v0seed::index_records(earlier.data(), earlier.size(), &spans, &why);
  fuzz_check(records || !why.empty(), "a refused file without a reason");
  std::size_t next = 0;
  for (const v0seed::RecordSpan& r : spans) {
    fuzz_check(r.offset == next, "records not back to back");
    fuzz_check(r.length >= 128 && r.length <= (std::size_t{1} << 20), "record length out of range");
    fuzz_check((r.length & (r.length - 1)) == 0, "record length not a power of two");
    fuzz_check(r.offset + r.length <= size, "a record past the end of the file");
    fuzz_check(!v0seed::earlier(r.end, r.start), "a record ending before it starts");
    next = r.offset + r.length;
  }
  if (records) fuzz_check(next == size, "an indexed file not covered to its end");

  // The merge keeps or drops each earlier record whole and adds every new one.
  v0seed::MergeChannel channel;
  const std::vector<unsigned char> fresh = fresh_records(data, size, &channel);
  std::vector<unsigned char> merged;
  v0seed::MergeCounts counts;
  const bool ok = v0seed::merge_records(earlier, fresh, channel, &merged, &counts, &why);
  fuzz_check(ok == records, "the merge and the index disagree on the file");
  if (!ok) return;
  fuzz_check(counts.kept + counts.replaced == static_cast<int>(spans.size()),
             "earlier records neither kept nor replaced");
  fuzz_check(counts.claimed.size() == spans.size() && counts.matched.size() == spans.size(),
             "claims not one per earlier record");
  std::size_t kept_bytes = 0;
  std::size_t replaced = 0;
  for (std::size_t k = 0; k < spans.size(); ++k) {
    const bool same = spans[k].network == "XX" && spans[k].station == "FZ" &&
                      spans[k].location == "00" && spans[k].channel == "HNZ";
    const bool inside = spans[k].has_samples && !v0seed::earlier(spans[k].start, channel.from) &&
                        !v0seed::earlier(channel.to, spans[k].end);
    if (same && inside) {
      ++replaced;
    } else {
      kept_bytes += spans[k].length;
    }
  }
  fuzz_check(replaced == static_cast<std::size_t>(counts.replaced), "replaced records miscounted");
  fuzz_check(merged.size() == kept_bytes + fresh.size(), "merged file of the wrong size");

  // The merged file is records again, ordered by start time.
  std::vector<v0seed::RecordSpan> after;
  fuzz_check(v0seed::index_records(merged.data(), merged.size(), &after, &why),
             "the merged file is not records");
  for (std::size_t k = 1; k < after.size(); ++k) {
    fuzz_check(!v0seed::earlier(after[k].start, after[k - 1].start), "merged records out of order");
  }
}
