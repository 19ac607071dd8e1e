// v0seed::merge_records: which earlier records stay beside a channel's new
// records, and in which order the file holds them. Records are written here
// byte by byte (record_bytes.h); each has its own fill byte, so a record is
// known by its bytes.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "leap_file_fixture.h"
#include "record_bytes.h"
#include "v0seed/record_index.h"
#include "v0seed/record_merge.h"
#include "v0seed/timescale.h"

namespace {

using writer_test::concat;
using writer_test::make_record;
using writer_test::RecordFields;
using Bytes = std::vector<unsigned char>;

class RecordMerge : public LeapFileTest {
 protected:
  void SetUp() override {
    LeapFileTest::SetUp();
    load_empty_table();
  }
};

// A record of XX.STA.00.HNZ at 2014-007 04:05:second.fraction, 100 samples at
// 100 per second (one second) unless changed.
RecordFields at_second(int second, unsigned char fill, int fraction = 0) {
  RecordFields s;
  s.second = second;
  s.fraction = fraction;
  s.fill = fill;
  return s;
}

INT_TIME time_at(int second, int usec = 0) {
  EXT_TIME e{};
  e.year = 2014;
  e.doy = 7;
  e.hour = 4;
  e.minute = 5;
  e.second = second;
  e.usec = usec;
  return ext_to_int(e);
}

// XX.STA.00.HNZ over [from, to) seconds of the minute.
v0seed::MergeChannel channel(int from, int to) {
  v0seed::MergeChannel c;
  c.network = "XX";
  c.station = "STA";
  c.location = "00";
  c.channel = "HNZ";
  c.from = time_at(from);
  c.to = time_at(to);
  return c;
}

// The records of a merged file, each as its bytes, in file order.
std::vector<Bytes> records_of(const Bytes& file) {
  std::vector<v0seed::RecordSpan> spans;
  std::string why;
  EXPECT_TRUE(v0seed::index_records(file.data(), file.size(), &spans, &why)) << why;
  std::vector<Bytes> out;
  for (const auto& r : spans) {
    out.emplace_back(file.begin() + static_cast<std::ptrdiff_t>(r.offset),
                     file.begin() + static_cast<std::ptrdiff_t>(r.offset + r.length));
  }
  return out;
}

bool starts_in_order(const Bytes& file) {
  std::vector<v0seed::RecordSpan> spans;
  std::string why;
  if (!v0seed::index_records(file.data(), file.size(), &spans, &why)) return false;
  for (std::size_t i = 1; i < spans.size(); ++i) {
    if (v0seed::earlier(spans[i].start, spans[i - 1].start)) return false;
  }
  return true;
}

struct EarlierRecord {
  const char* name;
  RecordFields fields;
  bool kept;  // beside new records over [10 s, 20 s) of the same channel
};

RecordFields changed(RecordFields s, void (*change)(RecordFields&)) {
  change(s);
  return s;
}

TEST_F(RecordMerge, AnEarlierRecordGoesOnlyWhenTheNewRecordingCoversItsWholeSpan) {
  const EarlierRecord earlier[] = {
      {"before_the_new_span", at_second(5, 1), true},
      {"starting_with_it", at_second(10, 2), false},
      {"inside_it", at_second(12, 3), false},
      {"ending_with_it", at_second(19, 4), false},
      {"reaching_past_its_end", at_second(19, 5, 5000), true},
      {"starting_before_it", at_second(9, 6, 5000), true},
      {"other_location", changed(at_second(12, 7), [](RecordFields& s) { s.location = "01"; }),
       true},
      {"other_network", changed(at_second(12, 8), [](RecordFields& s) { s.network = "YY"; }), true},
      {"other_station", changed(at_second(12, 9), [](RecordFields& s) { s.station = "OTH"; }),
       true},
      {"other_channel", changed(at_second(12, 10), [](RecordFields& s) { s.channel = "HNE"; }),
       true},
      {"header_inside_but_a_time_correction_moves_it_out",
       changed(at_second(12, 11), [](RecordFields& s) { s.correction = 300000; }), true},
      {"header_inside_and_its_correction_applied_already",
       changed(at_second(12, 12),
               [](RecordFields& s) {
                 s.correction = 300000;
                 s.activity = 0x02;
               }),
       false},
      {"another_rate_covering_the_whole_span",
       changed(at_second(10, 13),
               [](RecordFields& s) {
                 s.factor = 50;
                 s.samples = 500;
               }),
       false},
      {"one_sample_longer_than_the_span",
       changed(at_second(10, 14), [](RecordFields& s) { s.samples = 1001; }), true},
  };
  std::vector<Bytes> fresh_records;
  for (int s = 10; s < 20; ++s)
    fresh_records.push_back(make_record(at_second(s, static_cast<unsigned char>(100 + s))));
  const Bytes fresh = concat(fresh_records);

  // Each earlier record alone, and all of them in one file.
  std::vector<Bytes> all_earlier, all_expected = fresh_records;
  int all_kept = 0;
  for (const EarlierRecord& e : earlier) {
    SCOPED_TRACE(e.name);
    const Bytes record = make_record(e.fields);
    all_earlier.push_back(record);
    if (e.kept) {
      all_expected.push_back(record);
      ++all_kept;
    }
    Bytes merged;
    v0seed::MergeCounts counts;
    std::string why;
    ASSERT_TRUE(v0seed::merge_records(record, fresh, channel(10, 20), &merged, &counts, &why))
        << why;
    EXPECT_EQ(counts.added, 10);
    EXPECT_EQ(counts.kept, e.kept ? 1 : 0);
    EXPECT_EQ(counts.replaced, e.kept ? 0 : 1);
    const std::vector<Bytes> got = records_of(merged);
    EXPECT_EQ(std::count(got.begin(), got.end(), record), e.kept ? 1 : 0);
    EXPECT_EQ(got.size(), e.kept ? 11u : 10u);
    EXPECT_TRUE(starts_in_order(merged));
  }

  Bytes merged;
  v0seed::MergeCounts counts;
  std::string why;
  ASSERT_TRUE(
      v0seed::merge_records(concat(all_earlier), fresh, channel(10, 20), &merged, &counts, &why))
      << why;
  EXPECT_EQ(counts.kept, all_kept);
  EXPECT_EQ(counts.replaced, static_cast<int>(all_earlier.size()) - all_kept);
  std::vector<Bytes> got = records_of(merged);
  EXPECT_TRUE(starts_in_order(merged));
  std::sort(got.begin(), got.end());
  std::sort(all_expected.begin(), all_expected.end());
  EXPECT_TRUE(got == all_expected);
}

// The file's order is by start time, then codes, then bytes: never by which
// records were there first, and never the order of the earlier file.
TEST_F(RecordMerge, RecordsAreOrderedByStartThenCodesWhicheverCameFirst) {
  const Bytes late = make_record(at_second(30, 1));
  const Bytes early = make_record(at_second(5, 2));
  const Bytes hne =
      make_record(changed(at_second(10, 3), [](RecordFields& s) { s.channel = "HNE"; }));
  const Bytes hnz = make_record(at_second(10, 4));
  const Bytes loc01 =
      make_record(changed(at_second(10, 5), [](RecordFields& s) { s.location = "01"; }));
  const Bytes expected = concat({early, hne, hnz, loc01, late});

  Bytes a, b;
  v0seed::MergeCounts counts;
  std::string why;
  // The new record is HNZ; the earlier file holds the others, out of order.
  ASSERT_TRUE(v0seed::merge_records(concat({late, loc01, hne, early}), hnz, channel(10, 11), &a,
                                    &counts, &why))
      << why;
  EXPECT_TRUE(a == expected);
  // The new record is HNE; HNZ was there before it.
  v0seed::MergeChannel hne_channel = channel(10, 11);
  hne_channel.channel = "HNE";
  ASSERT_TRUE(
      v0seed::merge_records(concat({hnz, late, early, loc01}), hne, hne_channel, &b, &counts, &why))
      << why;
  EXPECT_TRUE(b == expected);
}

// Merging the same records again changes nothing; two recordings of one
// channel merged in either order give the same file.
TEST_F(RecordMerge, MergingIsRepeatableAndOrderFree) {
  const Bytes first = concat(
      {make_record(at_second(1, 1)), make_record(at_second(2, 2)), make_record(at_second(3, 3))});
  const Bytes second = concat({make_record(at_second(3, 4, 5000)), make_record(at_second(4, 5))});
  const v0seed::MergeChannel first_span = channel(1, 4);
  v0seed::MergeChannel second_span = channel(3, 5);
  second_span.from = time_at(3, 500000);
  // first ends at 4 s and second starts at 3.5 s: no record of either lies
  // wholly inside the other's span, so both orders keep all five.
  Bytes one, both_a, both_b, again;
  v0seed::MergeCounts counts;
  std::string why;
  ASSERT_TRUE(v0seed::merge_records({}, first, first_span, &one, &counts, &why)) << why;
  EXPECT_EQ(counts.kept + counts.replaced, 0);
  EXPECT_TRUE(one == first);
  ASSERT_TRUE(v0seed::merge_records(one, second, second_span, &both_a, &counts, &why)) << why;
  EXPECT_EQ(counts.kept, 3);
  EXPECT_EQ(counts.replaced, 0);
  ASSERT_TRUE(v0seed::merge_records(second, first, first_span, &both_b, &counts, &why)) << why;
  EXPECT_TRUE(both_a == both_b);
  EXPECT_EQ(records_of(both_a).size(), 5u);

  ASSERT_TRUE(v0seed::merge_records(both_a, second, second_span, &again, &counts, &why)) << why;
  EXPECT_TRUE(again == both_a);
  EXPECT_EQ(counts.replaced, 2);
  EXPECT_EQ(counts.kept, 3);
  EXPECT_EQ(counts.added, 2);
}

// A file holds the new recording only when it holds each of its records
// byte for byte: an earlier version of a record, or another recording over
// its time, does not stand in for it. A copy of a new record is replaced by
// it even where its time lies outside the new span (a header that cannot
// hold the recording's time), so merging a file into itself never doubles
// a record.
TEST_F(RecordMerge, HeldOnlyWhenEveryNewRecordIsThereByteForByte) {
  const Bytes a = make_record(at_second(10, 1));
  const Bytes b = make_record(at_second(11, 2));
  const Bytes b_corrected = make_record(at_second(11, 3));  // same time, other samples
  const Bytes c = make_record(at_second(12, 4));
  const Bytes other_recording = make_record(changed(at_second(10, 5), [](RecordFields& s) {
    s.samples = 300;  // 10 s to 13 s
  }));
  const Bytes outside = make_record(at_second(40, 6));
  const struct {
    const char* name;
    Bytes earlier;
    Bytes fresh;
    v0seed::MergeChannel span;
    bool held;
    std::size_t records_after;
  } cases[] = {
      {"every_record_there", concat({a, b, c}), concat({a, b, c}), channel(10, 13), true, 3},
      {"every_record_there_and_more", concat({outside, a, b, c}), concat({a, b, c}),
       channel(10, 13), true, 4},
      {"an_earlier_version_of_one", concat({a, b_corrected, c}), concat({a, b, c}), channel(10, 13),
       false, 3},
      {"one_missing_under_another_recording", concat({a, other_recording}), concat({a, b, c}),
       channel(10, 13), false, 3},
      // Starts on the file's records but runs past them: its last record
      // would be lost if the file were taken to hold it.
      {"running_past_the_records_there", concat({a, b}), concat({a, b, c}), channel(10, 13), false,
       3},
      {"one_copy_for_two_equal_records", a, concat({a, a}), channel(10, 11), false, 2},
      {"none_there", outside, concat({a, b}), channel(10, 12), false, 3},
      // The copy lies outside the span the channel gives: still replaced.
      {"a_copy_outside_the_span", concat({a, outside}), outside, channel(20, 21), true, 2},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    Bytes merged;
    v0seed::MergeCounts counts;
    std::string why;
    ASSERT_TRUE(v0seed::merge_records(k.earlier, k.fresh, k.span, &merged, &counts, &why)) << why;
    EXPECT_EQ(counts.already_held, k.held);
    EXPECT_EQ(records_of(merged).size(), k.records_after);
    EXPECT_EQ(counts.matched.size(), records_of(k.earlier).size());
  }
}

TEST_F(RecordMerge, BytesThatAreNotRecordsAreNotMergedInto) {
  const Bytes fresh = make_record(at_second(10, 1));
  const std::string words = "not a miniSEED file at all, only words for a merge to trip on";
  const Bytes text(words.begin(), words.end());
  Bytes merged = {7};
  v0seed::MergeCounts counts;
  std::string why;
  EXPECT_FALSE(v0seed::merge_records(text, fresh, channel(10, 11), &merged, &counts, &why));
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_FALSE(
      v0seed::merge_records(concat({fresh, text}), fresh, channel(10, 11), &merged, &counts, &why));
  EXPECT_FALSE(why.empty());
  why.clear();
  EXPECT_FALSE(v0seed::merge_records(fresh, text, channel(10, 11), &merged, &counts, &why));
  EXPECT_EQ(why.rfind("the new records: ", 0), 0u) << why;
}

}  // namespace
