// v0seed::EntryLayout: the files each layout plans for an entry, the header
// their records start from, what becomes of the records a file holds
// already, and the lock its rewriting holds.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "entry_layout.h"
#include "leap_file_fixture.h"
#include "times.h"
#include "v0seed/channel_writer.h"
#include "v0seed/record_index.h"

namespace {

using v0seed::EarlierRecords;
using v0seed::EntryLayout;
using v0seed::PartPlan;

class EntryLayoutTest : public LeapFileTest {
 protected:
  void SetUp() override {
    LeapFileTest::SetUp();
    // Must come before make_time, which converts with the loaded table; the empty one has no leap
    // seconds, so midnight is one second after 23:59:59.
    load_empty_table();
    name_.station = "SY31";
    name_.network = "CE";
    name_.channel = "HNN";
    name_.location = "01";
    name_.samples_per_second = 100;
    // One second before midnight at 100 samples a second: of the 300 samples the tests plan, 100
    // fall on day 73 and 200 on day 74.
    name_.start = v0seed_test::make_time(2021, 73, 23, 59, 59, 0);
    name_.file_name = "SY31.CE.HNN.01.D.2021.073.2359.ms";
    channel_ = v0seed::record_header(name_);
    // Stops SetUp before the next line would dereference a null header.
    ASSERT_TRUE(channel_);
    // A number other than 1 lets the tests tell a header that keeps the channel's number (flat, 5)
    // from one that starts again (SDS, 1).
    channel_->seq_no = 5;
  }

  // The folder given here is the "out/" that the expected paths begin with.
  std::unique_ptr<EntryLayout> layout(v0seed::Layout layout, bool replace_at_finish) {
    v0seed::OutputSettings settings;
    settings.folder = "out";
    settings.layout = layout;
    settings.replace_at_finish = replace_at_finish;
    return EntryLayout::make(settings);
  }

  v0seed::StreamCodes name_;
  DataHdrPtr channel_;
};

TEST_F(EntryLayoutTest, FlatPlansOneFileThatItsFirstWriteOfTheRunReplaces) {
  for (const bool at_finish : {false, true}) {
    SCOPED_TRACE(at_finish ? "replaced at finish" : "replaced at once");
    // The setting decides what becomes of an existing file at the first write: it waits for the
    // finish or is replaced at once. Both modes merge after that.
    const EarlierRecords first = at_finish ? EarlierRecords::waiting : EarlierRecords::replaced;
    const std::unique_ptr<EntryLayout> flat = layout(v0seed::Layout::flat, at_finish);

    const std::vector<PartPlan> plans = flat->plan(name_, *channel_, 300);
    // Asserted because the next line takes the first plan.
    ASSERT_EQ(plans.size(), 1u);
    const PartPlan& part = plans[0];
    EXPECT_EQ(part.relative, name_.file_name);
    EXPECT_EQ(part.path, "out/" + name_.file_name);
    EXPECT_TRUE(part.lock_folder.empty());
    EXPECT_EQ(part.earlier, first);
    EXPECT_EQ(part.first, 0);
    EXPECT_EQ(part.count, 300);
    EXPECT_EQ(v0seed_test::time_text(part.header.begtime), v0seed_test::time_text(name_.start));
    EXPECT_EQ(part.header.seq_no, 5);

    // A write that failed is not written: the next is still the first.
    EXPECT_EQ(flat->plan(name_, *channel_, 300)[0].earlier, first);
    // Planning alone leaves the state as it was; this call is what turns the following plan for
    // the file into a merge, so later records of the run join those already written.
    flat->written(part);
    EXPECT_EQ(flat->plan(name_, *channel_, 300)[0].earlier, EarlierRecords::merged);
  }
}

TEST_F(EntryLayoutTest, SdsPlansADayFileForEachUtcDayMergedUnderItsChannelFolder) {
  // Made with replace_at_finish on, yet the plans below expect a merge: the setting does not
  // change how a day file treats earlier records.
  const std::unique_ptr<EntryLayout> sds = layout(v0seed::Layout::sds, true);

  // One second of the channel before midnight, two after it.
  const std::vector<PartPlan> plans = sds->plan(name_, *channel_, 300);
  ASSERT_EQ(plans.size(), 2u);
  // The second part begins at sample 100, exactly on midnight, so its file carries day 074 and its
  // header starts at 00:00:00, not at the channel's start.
  const struct {
    const char* relative;
    int first, count;
    INT_TIME start;
  } expected[] = {
      {"2021/CE/SY31/HNN.D/CE.SY31.01.HNN.D.2021.073", 0, 100, name_.start},
      {"2021/CE/SY31/HNN.D/CE.SY31.01.HNN.D.2021.074", 100, 200,
       v0seed_test::make_time(2021, 74, 0, 0, 0, 0)},
  };
  for (std::size_t k = 0; k < plans.size(); ++k) {
    SCOPED_TRACE(expected[k].relative);
    const PartPlan& part = plans[k];
    EXPECT_EQ(part.relative, expected[k].relative);
    EXPECT_EQ(part.path, std::string("out/") + expected[k].relative);
    // Both day files name the channel folder they share as the place of the lock.
    EXPECT_EQ(part.lock_folder, "out/2021/CE/SY31/HNN.D");
    EXPECT_EQ(part.earlier, EarlierRecords::merged);
    EXPECT_EQ(part.first, expected[k].first);
    EXPECT_EQ(part.count, expected[k].count);
    EXPECT_EQ(v0seed_test::time_text(part.header.begtime),
              v0seed_test::time_text(expected[k].start));
    // Each day file numbers its records from 1.
    EXPECT_EQ(part.header.seq_no, 1);
  }
  // Written or not, a day file always merges.
  sds->written(plans[0]);
  // Unlike the flat layout, where written changes the next plan, the answer here is the same
  // before and after.
  EXPECT_EQ(sds->plan(name_, *channel_, 300)[0].earlier, EarlierRecords::merged);
}

}  // namespace
