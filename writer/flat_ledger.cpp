// The records of an earlier run that a flat file keeps until the run ends.
#include "flat_ledger.h"

#include <string_view>
#include <utility>

namespace v0seed {

// Keeps, per flat file, private copies of earlier records that still wait, so they can be
// recognised by their bytes when the file is read again. A hold stores a file's account, later
// claims shrink it, and take_all hands over what is left, from which drop_from filters a file's
// contents.
WaitingRecords::WaitingRecords(const std::vector<unsigned char>& bytes, const MergeCounts& counts) {
  // Every waiting record is copied before the first view into the copies is
  // taken: the buffer never moves under them.
  std::size_t size = 0;
  for (std::size_t k = 0; k < counts.earlier_records.size(); ++k) {
    if (!counts.matched[k]) size += counts.earlier_records[k].second;
  }
  bytes_.reserve(size);
  for (std::size_t k = 0; k < counts.earlier_records.size(); ++k) {
    if (counts.matched[k]) continue;
    const auto& [offset, length] = counts.earlier_records[k];
    bytes_.insert(bytes_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(offset + length));
  }
  // This pass must skip the same records as the copying pass, since offsets are now into the
  // packed copies: of three 512-byte records with the middle one matched, the views start at 0 and
  // 512.
  std::size_t at = 0;
  for (std::size_t k = 0; k < counts.earlier_records.size(); ++k) {
    if (counts.matched[k]) continue;
    const std::size_t length = counts.earlier_records[k].second;
    records_.add(std::string_view(bytes_.data() + at, length));
    at += length;
  }
}

bool WaitingRecords::claim(const std::vector<unsigned char>& bytes, const MergeCounts& counts) {
  for (std::size_t k = 0; k < counts.earlier_records.size() && !records_.empty(); ++k) {
    if (!counts.claimed[k]) continue;
    const auto& [offset, length] = counts.earlier_records[k];
    // The result is ignored: a claimed record that isn't waiting changes nothing here.
    records_.take(record_bytes(bytes, offset, length));
  }
  return records_.empty();
}

std::vector<unsigned char> WaitingRecords::drop_from(const std::vector<unsigned char>& bytes,
                                                     const std::vector<RecordSpan>& records) {
  std::vector<unsigned char> kept;
  kept.reserve(bytes.size());
  for (const RecordSpan& r : records) {
    // Each hit uses up a waiting copy, so with A, A, B in the file and one A waiting, the first A
    // goes and A, B are kept.
    if (records_.take(record_bytes(bytes, r.offset, r.length))) continue;
    kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r.offset),
                bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + r.length));
  }
  return kept;
}

bool FlatLedger::hold(const std::string& path, const std::vector<unsigned char>& bytes,
                      const MergeCounts& counts) {
  WaitingRecords waiting(bytes, counts);
  if (waiting.records().empty()) {
    // An account with nothing waiting is never stored, so a path in the map has at least one
    // waiting record.
    waiting_.erase(path);
    return false;
  }
  waiting_.insert_or_assign(path, std::move(waiting));
  return true;
}

bool FlatLedger::claim(const std::string& path, const std::vector<unsigned char>& bytes,
                       const MergeCounts& counts) {
  const auto file = waiting_.find(path);
  // False covers both a path without an account and one whose records still partly wait.
  if (file == waiting_.end() || !file->second.claim(bytes, counts)) return false;
  waiting_.erase(file);
  return true;
}

std::map<std::string, WaitingRecords> FlatLedger::take_all() {
  std::map<std::string, WaitingRecords> all;
  // The swap leaves the ledger empty, so a second call returns nothing.
  all.swap(waiting_);
  return all;
}

}  // namespace v0seed
