// Records packed ahead, as the samples come in, against the records the
// channel writer packs itself: the same files, messages and outcome in the
// flat layout; records that could not all be packed, or an SDS tree, leave
// the writer to pack them, with its own messages.
#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "leap_table.h"
#include "temp_dir.h"
#include "v0_test_entry.h"
#include "v0seed/channel_writer.h"
#include "v0seed/timescale.h"

namespace {

namespace fs = std::filesystem;
using v0seed::ChannelReport;
using v0seed::ChannelWriter;
using v0seed::Layout;
using v0seed::OutputSettings;
using v0seed::RecordsAhead;

std::map<std::string, std::string> files_in(const fs::path& root) {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(root)) {
    if (!e.is_regular_file()) continue;
    std::ifstream in(e.path(), std::ios::binary);
    files[fs::relative(e.path(), root).string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

struct Written {
  int status = 0;
  std::string messages;
  v0seed::Outcome outcome = v0seed::Outcome::failed;
  std::map<std::string, std::string> files;
};

Written write_entry(v0_cosmos* entry, Layout layout, const RecordsAhead* ahead) {
  v0seed_test::TempDir dir;
  OutputSettings settings;
  settings.folder = dir.path().string();
  settings.layout = layout;
  ChannelWriter writer(settings);
  Written w;
  ChannelReport report;
  {
    v0seed_test::CapturedMessages captured;
    w.status = writer.write(entry, "input.v0", 1, &report, ahead);
    w.messages = captured.text();
  }
  w.outcome = report.outcome;
  w.files = files_in(dir.path());
  return w;
}

// Records of the entry packed ahead as its samples come in, a step at a
// time; null when start() refuses the entry.
std::unique_ptr<RecordsAhead> packed_ahead(v0_cosmos* entry, std::size_t step, bool* packing) {
  const std::size_t n = static_cast<std::size_t>(entry->getNumSamples());
  std::unique_ptr<RecordsAhead> ahead = RecordsAhead::start(entry, "input.v0");
  *packing = true;
  for (std::size_t there = 0; ahead && there < n;) {
    there = std::min(n, there + step);
    *packing = ahead->advance(there) && *packing;
  }
  return ahead;
}

class RecordsAheadTest : public ::testing::Test {
 protected:
  void SetUp() override { init_leap_second_table(); }
  v0seed_test::LeapTable table_{v0seed_test::kEmptyLeapTable};
};

EntryLayout walk(std::size_t n, int wide_at) {
  EntryLayout s;
  s.sample_width = 12;
  s.samples.assign(n, 0);
  std::mt19937 rng(5);
  int value = 0;
  for (std::size_t i = 0; i < n; ++i) {
    value += static_cast<int>(rng() % 2001) - 1000;
    s.samples[i] = value;
  }
  // A difference of more than 30 bits: Steim2 cannot pack it.
  if (wide_at >= 0) s.samples[static_cast<std::size_t>(wide_at)] = 900000000;
  s.ints[0] = 0;  // stage 0
  return s;
}

TEST_F(RecordsAheadTest, WrittenAsTheWriterWouldPackThem) {
  for (std::size_t step : {std::size_t{1000}, std::size_t{8192}, std::size_t{30000}}) {
    SCOPED_TRACE(step);
    std::unique_ptr<v0_cosmos> entry = v0seed_test::parse_ok(walk(30000, -1));
    bool packing = false;
    const std::unique_ptr<RecordsAhead> ahead = packed_ahead(entry.get(), step, &packing);
    ASSERT_TRUE(ahead);
    EXPECT_TRUE(packing);
    EXPECT_TRUE(ahead->ready_for(entry->getData(), 30000));
    const Written own = write_entry(entry.get(), Layout::flat, nullptr);
    const Written given = write_entry(entry.get(), Layout::flat, ahead.get());
    EXPECT_EQ(own.status, 0) << own.messages;
    EXPECT_EQ(given.status, own.status);
    EXPECT_EQ(given.messages, own.messages);
    EXPECT_EQ(given.outcome, own.outcome);
    ASSERT_EQ(own.files.size(), 1u);
    EXPECT_TRUE(given.files == own.files);
    EXPECT_EQ(ahead->size(), own.files.begin()->second.size());
  }
}

TEST_F(RecordsAheadTest, WhatCannotBePackedAheadIsPackedByTheWriter) {
  // A difference too wide: packing ahead stops, and the writer says why.
  std::unique_ptr<v0_cosmos> wide = v0seed_test::parse_ok(walk(30000, 20000));
  bool packing = true;
  std::unique_ptr<RecordsAhead> ahead = packed_ahead(wide.get(), 4096, &packing);
  ASSERT_TRUE(ahead);
  EXPECT_FALSE(packing);
  EXPECT_FALSE(ahead->ready_for(wide->getData(), 30000));
  const Written own = write_entry(wide.get(), Layout::flat, nullptr);
  const Written given = write_entry(wide.get(), Layout::flat, ahead.get());
  EXPECT_NE(own.status, 0);
  EXPECT_NE(own.messages.find("Unable to represent difference"), std::string::npos) << own.messages;
  EXPECT_EQ(given.status, own.status);
  EXPECT_EQ(given.messages, own.messages);
  EXPECT_TRUE(given.files == own.files);

  // An SDS tree has a file per day, each numbered from 1: the records
  // packed ahead for one file are not used.
  std::unique_ptr<v0_cosmos> entry = v0seed_test::parse_ok(walk(30000, -1));
  ahead = packed_ahead(entry.get(), 30000, &packing);
  ASSERT_TRUE(ahead && packing);
  const Written sds = write_entry(entry.get(), Layout::sds, nullptr);
  const Written sds_given = write_entry(entry.get(), Layout::sds, ahead.get());
  EXPECT_EQ(sds.status, 0) << sds.messages;
  EXPECT_TRUE(sds_given.files == sds.files);
  EXPECT_EQ(sds_given.messages, sds.messages);
}

}  // namespace
