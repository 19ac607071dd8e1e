// v0seed::FlatLedger counts an earlier run's records by their bytes, so a
// file that holds two copies of a record (concatenated by another program,
// say) has each copy wait, be claimed and go on its own. Files v0seed writes
// never hold two copies (a merge drops the copy of a new record), so the runs
// of tests/e2e/versions_test.cpp do not meet this; here the ledger is given
// the merge's counts directly.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>
#include <vector>

#include "flat_ledger.h"

namespace {

using v0seed::FlatLedger;
using v0seed::MergeCounts;

// A file of four-byte "records", and the merge's counts for it: which of its
// records are copies of new records (matched) and which the new recording
// claims.
struct File {
  std::vector<unsigned char> bytes;
  MergeCounts counts;
};

File file_of(const std::vector<std::string>& records, const std::vector<bool>& matched,
             const std::vector<bool>& claimed) {
  File f;
  for (const std::string& r : records) {
    f.counts.earlier_records.emplace_back(f.bytes.size(), r.size());
    f.bytes.insert(f.bytes.end(), r.begin(), r.end());
  }
  f.counts.matched = matched;
  f.counts.claimed = claimed;
  return f;
}

File held(const std::vector<std::string>& records, const std::vector<bool>& matched) {
  return file_of(records, matched, std::vector<bool>(records.size(), false));
}

File claiming(const std::vector<std::string>& records, const std::vector<bool>& claimed) {
  return file_of(records, std::vector<bool>(records.size(), false), claimed);
}

// Every file's waiting records with their copies, counted among the records
// a test made; a file holding anything else fails.
using Waiting = std::map<std::string, std::map<std::string, int>>;
Waiting counted(const std::map<std::string, v0seed::WaitingRecords>& all,
                const std::vector<std::string>& made) {
  Waiting waiting;
  for (const auto& [path, records] : all) {
    std::map<std::string, int>& file = waiting[path];
    std::size_t copies = 0;
    for (const std::string& r : made) {
      const int n = records.records().count(r);
      if (n == 0) continue;
      file[r] = n;
      copies += static_cast<std::size_t>(n);
    }
    EXPECT_EQ(copies, records.records().size()) << path << " holds records no test made";
  }
  return waiting;
}

// A file's records as the index gives them, where each is.
std::vector<v0seed::RecordSpan> spans_of(const File& f) {
  std::vector<v0seed::RecordSpan> spans;
  for (const auto& [offset, length] : f.counts.earlier_records) {
    v0seed::RecordSpan r;
    r.offset = offset;
    r.length = length;
    spans.push_back(r);
  }
  return spans;
}

TEST(FlatLedger, EachCopyOfARecordWaitsAndIsClaimedOnItsOwn) {
  FlatLedger ledger;
  // The run's recording is AAAA; the file holds it and two copies of XXXX.
  const File first = held({"XXXX", "AAAA", "XXXX", "BBBB"}, {false, true, false, false});
  EXPECT_TRUE(ledger.hold("f", first.bytes, first.counts));

  // A later write claims one copy of XXXX, then BBBB: the other copy still
  // waits.
  const File one = claiming({"XXXX", "AAAA", "XXXX"}, {true, false, false});
  EXPECT_FALSE(ledger.claim("f", one.bytes, one.counts));
  const File b = claiming({"BBBB"}, {true});
  EXPECT_FALSE(ledger.claim("f", b.bytes, b.counts));
  // Claiming a record that does not wait (AAAA was the recording's own) or
  // that the file never held changes nothing.
  const File others = claiming({"AAAA", "CCCC"}, {true, true});
  EXPECT_FALSE(ledger.claim("f", others.bytes, others.counts));

  // The other copy: the last waiting record of the file.
  const File last = claiming({"XXXX"}, {true});
  EXPECT_TRUE(ledger.claim("f", last.bytes, last.counts));
  EXPECT_TRUE(ledger.take_all().empty());
}

TEST(FlatLedger, TakeAllGivesEveryFileWithEachCopyCountedAndEmptiesTheLedger) {
  FlatLedger ledger;
  const File g = held({"XXXX", "XXXX", "XXXX", "AAAA"}, {false, false, false, true});
  const File f = held({"BBBB", "AAAA"}, {false, true});
  EXPECT_TRUE(ledger.hold("g", g.bytes, g.counts));
  EXPECT_TRUE(ledger.hold("f", f.bytes, f.counts));
  const File some = claiming({"XXXX", "XXXX"}, {true, true});
  EXPECT_FALSE(ledger.claim("g", some.bytes, some.counts));

  const Waiting expected = {{"f", {{"BBBB", 1}}}, {"g", {{"XXXX", 1}}}};
  EXPECT_EQ(counted(ledger.take_all(), {"AAAA", "BBBB", "XXXX"}), expected);
  EXPECT_TRUE(ledger.take_all().empty());
  // Nothing waits for the files any more: a claim finds nothing to settle.
  const File b = claiming({"BBBB"}, {true});
  EXPECT_FALSE(ledger.claim("f", b.bytes, b.counts));
}

TEST(FlatLedger, AFileHoldingNothingElseLeavesNothingWaiting) {
  FlatLedger ledger;
  const File all_matched = held({"AAAA", "AAAA"}, {true, true});
  EXPECT_FALSE(ledger.hold("f", all_matched.bytes, all_matched.counts));
  EXPECT_TRUE(ledger.take_all().empty());

  // Held again with nothing else in it, a name that had records waiting
  // has none.
  const File before = held({"XXXX", "AAAA"}, {false, true});
  EXPECT_TRUE(ledger.hold("f", before.bytes, before.counts));
  const File now = held({"AAAA"}, {true});
  EXPECT_FALSE(ledger.hold("f", now.bytes, now.counts));
  EXPECT_TRUE(ledger.take_all().empty());

  // A claim for a name that holds nothing waiting settles nothing.
  const File claim = claiming({"XXXX"}, {true});
  EXPECT_FALSE(ledger.claim("never_held", claim.bytes, claim.counts));
}

TEST(FlatLedger, EachWaitingCopyDropsOneRecordOfTheFileAtTheEnd) {
  FlatLedger ledger;
  const File first = held({"XXXX", "AAAA", "XXXX", "BBBB"}, {false, true, false, false});
  EXPECT_TRUE(ledger.hold("f", first.bytes, first.counts));
  const File one = claiming({"XXXX"}, {true});
  EXPECT_FALSE(ledger.claim("f", one.bytes, one.counts));

  // One copy of XXXX and BBBB still wait: at the end the file loses the
  // first XXXX it holds and BBBB, and keeps its own records and the other
  // copy, in their order. Once none waits, a file keeps every record.
  std::map<std::string, v0seed::WaitingRecords> all = ledger.take_all();
  ASSERT_EQ(all.size(), 1u);
  v0seed::WaitingRecords& waiting = all.at("f");
  const File now = held({"AAAA", "XXXX", "CCCC", "XXXX", "BBBB"}, {});
  const std::vector<unsigned char> kept = waiting.drop_from(now.bytes, spans_of(now));
  EXPECT_EQ(std::string(kept.begin(), kept.end()), "AAAACCCCXXXX");
  EXPECT_TRUE(waiting.records().empty());
  const std::vector<unsigned char> again = waiting.drop_from(now.bytes, spans_of(now));
  EXPECT_EQ(again, now.bytes);
}

}  // namespace
