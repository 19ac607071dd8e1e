// The records of an earlier run that a flat file keeps until the run ends.
#include "flat_ledger.h"

#include <utility>

namespace v0seed {
namespace {

std::string record_at(const std::vector<unsigned char>& bytes,
                      const std::pair<std::size_t, std::size_t>& where) {
  return std::string(reinterpret_cast<const char*>(bytes.data() + where.first), where.second);
}

}  // namespace

bool FlatLedger::hold(const std::string& path, const std::vector<unsigned char>& bytes,
                      const MergeCounts& counts) {
  Records waiting;
  for (std::size_t k = 0; k < counts.earlier_records.size(); ++k) {
    if (!counts.matched[k]) ++waiting[record_at(bytes, counts.earlier_records[k])];
  }
  if (waiting.empty()) {
    waiting_.erase(path);
    return false;
  }
  waiting_[path] = std::move(waiting);
  return true;
}

bool FlatLedger::claim(const std::string& path, const std::vector<unsigned char>& bytes,
                       const MergeCounts& counts) {
  const auto file = waiting_.find(path);
  if (file == waiting_.end()) return false;
  Records& waiting = file->second;
  for (std::size_t k = 0; k < counts.earlier_records.size() && !waiting.empty(); ++k) {
    if (!counts.claimed[k]) continue;
    const auto at = waiting.find(record_at(bytes, counts.earlier_records[k]));
    if (at == waiting.end()) continue;
    if (--at->second == 0) waiting.erase(at);
  }
  if (!waiting.empty()) return false;
  waiting_.erase(file);
  return true;
}

std::map<std::string, FlatLedger::Records> FlatLedger::take_all() {
  std::map<std::string, Records> all;
  all.swap(waiting_);
  return all;
}

}  // namespace v0seed
