// Merging a channel's new records into a file's earlier records.
#include "v0seed/record_merge.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>

#include "v0seed/record_index.h"

namespace v0seed {
namespace {

struct Piece {
  const unsigned char* bytes;
  const RecordSpan* span;
};

bool same_channel(const RecordSpan& r, const MergeChannel& c) {
  return r.network == c.network && r.station == c.station && r.location == c.location &&
         r.channel == c.channel;
}

bool inside(const RecordSpan& r, const MergeChannel& c) {
  return r.has_samples && !earlier(r.start, c.from) && !earlier(c.to, r.end);
}

bool before(const Piece& a, const Piece& b) {
  const RecordSpan& x = *a.span;
  const RecordSpan& y = *b.span;
  if (earlier(x.start, y.start)) return true;
  if (earlier(y.start, x.start)) return false;
  const auto kx = std::tie(x.network, x.station, x.location, x.channel);
  const auto ky = std::tie(y.network, y.station, y.location, y.channel);
  if (kx != ky) return kx < ky;
  const std::size_t n = std::min(x.length, y.length);
  const int c = std::memcmp(a.bytes, b.bytes, n);
  if (c != 0) return c < 0;
  return x.length < y.length;
}

}  // namespace

std::string_view record_bytes(const std::vector<unsigned char>& file, std::size_t offset,
                              std::size_t length) {
  return std::string_view(reinterpret_cast<const char*>(file.data() + offset), length);
}

bool merge_records(const std::vector<unsigned char>& earlier_bytes,
                   const std::vector<unsigned char>& fresh, const MergeChannel& channel,
                   std::vector<unsigned char>* merged, MergeCounts* counts, std::string* why) {
  std::vector<RecordSpan> old_spans, new_spans;
  if (!index_records(earlier_bytes.data(), earlier_bytes.size(), &old_spans, why)) return false;
  std::string own_why;
  if (!index_records(fresh.data(), fresh.size(), &new_spans, &own_why)) {
    *why = "the new records: " + own_why;
    return false;
  }

  MergeCounts c;
  // The new records by their bytes, each to be matched with one copy among
  // the earlier ones.
  RecordCopies unmatched;
  for (const RecordSpan& r : new_spans) unmatched.add(record_bytes(fresh, r.offset, r.length));
  std::size_t matches = 0;
  std::vector<Piece> pieces;
  pieces.reserve(old_spans.size() + new_spans.size());
  c.claimed.assign(old_spans.size(), false);
  c.matched.assign(old_spans.size(), false);
  c.earlier_records.reserve(old_spans.size());
  for (std::size_t k = 0; k < old_spans.size(); ++k) {
    const RecordSpan& r = old_spans[k];
    c.earlier_records.emplace_back(r.offset, r.length);
    const bool same = same_channel(r, channel);
    if (same && unmatched.take(record_bytes(earlier_bytes, r.offset, r.length))) {
      ++matches;
      c.matched[k] = true;
      c.claimed[k] = true;
    }
    // The file's copy of a new record goes with the rest of the new span,
    // even where the time its header can hold is not the recording's (a
    // start year a record cannot name): the new copy takes its place.
    if (same && (c.matched[k] || inside(r, channel))) {
      ++c.replaced;
      c.claimed[k] = true;
      continue;
    }
    ++c.kept;
    pieces.push_back({earlier_bytes.data() + r.offset, &r});
  }
  c.already_held = matches == new_spans.size();
  for (const RecordSpan& r : new_spans) {
    ++c.added;
    pieces.push_back({fresh.data() + r.offset, &r});
  }
  std::sort(pieces.begin(), pieces.end(), before);

  merged->clear();
  merged->reserve(earlier_bytes.size() + fresh.size());
  for (const Piece& p : pieces) merged->insert(merged->end(), p.bytes, p.bytes + p.span->length);
  *counts = c;
  return true;
}

}  // namespace v0seed
