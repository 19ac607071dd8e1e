// The flat layout's account of the records an earlier run left in files
// that this run's first write of their name did not rewrite.
#ifndef V0SEED_WRITER_FLAT_LEDGER_H
#define V0SEED_WRITER_FLAT_LEDGER_H

#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "v0seed/record_merge.h"

namespace v0seed {

// The first write of a flat name in a run replaces what an earlier run left
// there. When the file holds every record of the new recording already, it
// is left as it is instead, and its other records wait here: they go when
// the run ends (finish) unless a later write of the same name in the run
// claims them. So the file always holds the run's records plus the waiting
// ones, and converting the same inputs again rewrites nothing.
//
// Records are counted by their bytes: a file may hold two copies of one
// record, and each copy waits, is claimed or goes on its own.
class FlatLedger {
 public:
  using Records = std::unordered_map<std::string, int>;

  // The first write of path left the file (bytes) as it was: every earlier
  // record that is not the file's copy of a new record waits. Whether any
  // does.
  bool hold(const std::string& path, const std::vector<unsigned char>& bytes,
            const MergeCounts& counts);
  // A later write of path merged into the file (bytes): the earlier records
  // it claims wait no more; they stay or go with it. Whether this claimed
  // the last of the file's waiting records.
  bool claim(const std::string& path, const std::vector<unsigned char>& bytes,
             const MergeCounts& counts);
  // Removes and returns every file's waiting records, by path in name order.
  std::map<std::string, Records> take_all();

 private:
  std::map<std::string, Records> waiting_;
};

}  // namespace v0seed

#endif  // V0SEED_WRITER_FLAT_LEDGER_H
