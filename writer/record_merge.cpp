// Merging a channel's new records into a file's earlier records.
#include "v0seed/record_merge.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <tuple>
#include <unordered_set>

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

struct Interval {
  INT_TIME from, to;
};

// The union of the spans of the file's records of the channel, as disjoint
// intervals in time order.
std::vector<Interval> covered_by(const std::vector<RecordSpan>& spans, const MergeChannel& c) {
  std::vector<Interval> all;
  for (const RecordSpan& r : spans) {
    if (r.has_samples && same_channel(r, c)) all.push_back({r.start, r.end});
  }
  std::sort(all.begin(), all.end(),
            [](const Interval& a, const Interval& b) { return earlier(a.from, b.from); });
  std::vector<Interval> joined;
  for (const Interval& i : all) {
    if (!joined.empty() && !earlier(joined.back().to, i.from)) {
      if (earlier(joined.back().to, i.to)) joined.back().to = i.to;
    } else {
      joined.push_back(i);
    }
  }
  return joined;
}

// Whether [from, to) lies within one of the intervals.
bool covered(const std::vector<Interval>& joined, const INT_TIME& from, const INT_TIME& to) {
  auto after =
      std::upper_bound(joined.begin(), joined.end(), from,
                       [](const INT_TIME& t, const Interval& i) { return earlier(t, i.from); });
  if (after == joined.begin()) return false;
  const Interval& i = *(after - 1);
  return !earlier(to, from) && !earlier(i.to, to) && !earlier(from, i.from);
}

}  // namespace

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
  // The new records by their bytes, to find them among the earlier ones.
  std::unordered_set<std::string_view> fresh_records;
  for (const RecordSpan& r : new_spans) {
    fresh_records.emplace(reinterpret_cast<const char*>(fresh.data() + r.offset), r.length);
  }
  std::unordered_set<std::string_view> held;
  std::vector<Piece> pieces;
  pieces.reserve(old_spans.size() + new_spans.size());
  c.claimed.assign(old_spans.size(), false);
  c.same_bytes.assign(old_spans.size(), false);
  c.earlier_records.reserve(old_spans.size());
  for (std::size_t k = 0; k < old_spans.size(); ++k) {
    const RecordSpan& r = old_spans[k];
    c.earlier_records.emplace_back(r.offset, r.length);
    const std::string_view bytes(reinterpret_cast<const char*>(earlier_bytes.data() + r.offset),
                                 r.length);
    const bool same = same_channel(r, channel);
    if (same && fresh_records.count(bytes) != 0) {
      held.insert(bytes);
      c.same_bytes[k] = true;
      c.claimed[k] = true;
    }
    if (same && inside(r, channel)) {
      ++c.replaced;
      c.claimed[k] = true;
      continue;
    }
    ++c.kept;
    pieces.push_back({earlier_bytes.data() + r.offset, &r});
  }

  // Held already: some of the new records are in the file byte for byte,
  // and where the others are not, the file's records of the channel cover
  // their time (a recording written after this one won there). A file that
  // holds none of them never holds the recording, whatever covers its time.
  const std::vector<Interval> joined = covered_by(old_spans, channel);
  c.already_held = !held.empty();
  for (const RecordSpan& r : new_spans) {
    const std::string_view bytes(reinterpret_cast<const char*>(fresh.data() + r.offset), r.length);
    if (held.count(bytes) != 0) continue;
    if (r.has_samples && covered(joined, r.start, r.end)) continue;
    c.already_held = false;
    break;
  }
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
