// Records packed a batch at a time equal ms_pack_data's records of the same
// header and samples, byte for byte, whatever batch a record falls in; the
// failures give ms_pack_data's codes and messages.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "encoder_test_support.h"

namespace {

using v0seed_test::channel_header;
using v0seed_test::make_time;
using v0seed_test::pack;
using v0seed_test::PackResult;

struct Batched {
  int status = 0;     // status(), or the failing next()'s code
  std::string bytes;  // every record of every batch, in order
  std::string messages;
};

Batched pack_in_batches(DATA_HDR* hdr, const std::vector<int>& samples, BS* extra = nullptr) {
  Batched b;
  v0seed_test::CapturedMessages captured;
  {
    v0seed::RecordBatches batches(hdr, extra, static_cast<int>(samples.size()), samples.data());
    b.status = batches.status();
    int made = 0;
    while (b.status == 0 && (made = batches.next()) > 0) {
      b.bytes.append(batches.records(), static_cast<std::size_t>(made) *
                                            static_cast<std::size_t>(batches.record_length()));
    }
    if (made < 0) b.status = made;
  }
  b.messages = captured.text();
  return b;
}

class RecordBatchesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    v0seed_test::use_test_time_scale();
    // Near the inserted second at the end of 2016, so record times step
    // through it and into the next year.
    start_ = make_time(2016, 366, 23, 50, 0, 187530);
  }
  INT_TIME start_{};
};

TEST_F(RecordBatchesTest, SameRecordsAsOneBufferForEveryLengthAndScheme) {
  std::mt19937 rng(17);
  // Lengths around one record and around whole batches (128 records of
  // 512 bytes), with differences of every Steim width.
  const int lengths[] = {1, 2, 3, 721, 722, 128 * 721, 128 * 721 + 1, 300000};
  std::uniform_int_distribution<int> width(0, 28);
  for (int data_type : {STEIM2, STEIM1}) {
    for (int n : lengths) {
      SCOPED_TRACE(testing::Message() << "type " << data_type << " n " << n);
      std::vector<int> samples(static_cast<std::size_t>(n));
      int value = 0;
      for (int& s : samples) {
        const int w = width(rng) % (data_type == STEIM2 ? 28 : 31);
        value += static_cast<int>(rng() % (2u << w)) - (1 << w);
        // Kept within 2^27 of zero, so no difference is wider than 29 bits.
        if (value > (1 << 27) || value < -(1 << 27)) value /= 2;
        s = value;
      }
      DataHdrPtr one = channel_header("C031", "NC", "HNE", "01", 200, start_, data_type);
      DataHdrPtr batched = channel_header("C031", "NC", "HNE", "01", 200, start_, data_type);
      const PackResult want = pack(one.get(), samples);
      ASSERT_EQ(want.result, n);
      const Batched got = pack_in_batches(batched.get(), samples);
      EXPECT_EQ(got.status, 0);
      EXPECT_EQ(got.messages, "");
      ASSERT_EQ(got.bytes.size(), static_cast<std::size_t>(want.nblocks) * 512);
      EXPECT_EQ(std::memcmp(got.bytes.data(), want.buffer.get(), got.bytes.size()), 0);
      EXPECT_EQ(batched->x0, one->x0);
      EXPECT_EQ(batched->xn, one->xn);
      EXPECT_EQ(batched->xm1, one->xm1);
      EXPECT_EQ(batched->xm2, one->xm2);
    }
  }
}

TEST_F(RecordBatchesTest, FailuresGiveTheCodesAndMessagesOfOneBuffer) {
  struct Case {
    const char* what;
    int data_type;
    int blksize;
    int n;
    int wide_at;  // a sample 2^29 above its neighbours (0) at this index, or -1
    int status;
    const char* message;
  };
  const Case cases[] = {
      {"unknown format", 12, 512, 10, -1, -2, "ms_pack_data: Unimplemented data format: 12\n"},
      {"record length", STEIM2, 500, 10, -1, -2, "Warning: invalid blksize: 500\n"},
      {"no samples", STEIM2, 512, 0, -1, -2, ""},
      // The wide difference falls in the second batch: the first batch was
      // handed out, the failure comes from the next.
      {"wide difference", STEIM2, 512, 200 * 721, 130 * 721, -5,
       "Error: Unable to represent difference in <= 30 bits\nError packing STEIM2 data\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<int> samples(static_cast<std::size_t>(c.n), 0);
    if (c.wide_at >= 0) samples[static_cast<std::size_t>(c.wide_at)] = 536870912;
    DataHdrPtr hdr = channel_header("C031", "NC", "HNE", "01", 200, start_, c.data_type);
    hdr->blksize = c.blksize;
    const Batched got = pack_in_batches(hdr.get(), samples);
    EXPECT_EQ(got.status, c.status);
    EXPECT_EQ(got.messages, c.message);
    DataHdrPtr again = channel_header("C031", "NC", "HNE", "01", 200, start_, c.data_type);
    again->blksize = c.blksize;
    std::vector<int> copy = samples;
    if (c.n > 0) {
      const PackResult want = pack(again.get(), copy);
      EXPECT_EQ(want.result, c.status);
      EXPECT_EQ(want.message, c.message);
    }
  }
}

TEST_F(RecordBatchesTest, ExtraBlocketteAndLongRecordsAsInOneBuffer) {
  BS extra;
  extra.type = 2000;
  extra.len = 20;
  extra.pb.assign(20, 0x5A);
  std::vector<int> samples(40000);
  for (std::size_t i = 0; i < samples.size(); ++i) samples[i] = static_cast<int>(i * i % 9973);
  for (int blksize : {256, 4096, 1 << 17}) {
    SCOPED_TRACE(blksize);
    DataHdrPtr one = channel_header("C031", "NC", "HNE", "01", 200, start_);
    DataHdrPtr batched = channel_header("C031", "NC", "HNE", "01", 200, start_);
    one->blksize = batched->blksize = blksize;
    const PackResult want = pack(one.get(), samples, &extra);
    ASSERT_EQ(want.result, static_cast<int>(samples.size()));
    const Batched got = pack_in_batches(batched.get(), samples, &extra);
    EXPECT_EQ(got.status, 0);
    ASSERT_EQ(got.bytes.size(), static_cast<std::size_t>(want.nblocks) * blksize);
    EXPECT_EQ(std::memcmp(got.bytes.data(), want.buffer.get(), got.bytes.size()), 0);
  }
}

}  // namespace
