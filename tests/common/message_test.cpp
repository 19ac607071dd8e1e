// Every message of the libraries goes through one sink: standard error by
// default, or whatever a program using the libraries installs.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "filelist.h"
#include "v0seed/isa.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/v0_cosmos.h"
#include "v0seed/v0_multiplexor.h"

namespace {

struct Collected {
  std::vector<std::string> texts;
};

void collect(const char* text, void* context) {
  static_cast<Collected*>(context)->texts.emplace_back(text);
}

// Installs the collecting sink for its lifetime, then restores standard error.
class Redirected {
 public:
  Redirected() { v0seed::set_message_sink(collect, &got_); }
  ~Redirected() { v0seed::set_message_sink(nullptr, nullptr); }
  Redirected(const Redirected&) = delete;
  Redirected& operator=(const Redirected&) = delete;
  const std::vector<std::string>& texts() const { return got_.texts; }

 private:
  Collected got_;
};

constexpr char kMissing[] = "/nonexistent/v0seed-message-test.v0";

// Messages of the V0 reader, the input list and the encoder, each with its
// text and in order, reach the installed sink and nothing reaches standard
// error; once the sink is removed they go to standard error again.
TEST(MessageSink, EveryLibrarysMessagesReachTheInstalledSink) {
  char missing[sizeof kMissing];
  std::copy(std::begin(kMissing), std::end(kMissing), missing);
  testing::internal::CaptureStderr();
  std::vector<std::string> texts;
  {
    Redirected sink;
    v0_cosmos entry(missing);  // the file-name constructor reports the file
    try {
      v0_multiplexor reader(missing);
    } catch (const v0_multiplexor::file_io_exception&) {
    }
    FileList list(missing);  // a list file that cannot be opened
    DATA_HDR hdr;
    hdr.data_type = 99;  // an encoding the encoder refuses
    int one = 1;
    int nblocks = 0;
    char* buffer = nullptr;
    const int saved_mode = wavepack_op_mode;
    wavepack_op_mode = 1;
    EXPECT_EQ(ms_pack_data(&hdr, nullptr, 1, &one, &nblocks, &buffer, 0, nullptr), -2);
    wavepack_op_mode = saved_mode;
    v0_cosmos::format_exception("Error: a malformed entry").display();
    texts = sink.texts();
  }
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(
      texts,
      (std::vector<std::string>{
          std::string("Could not open V0 file ") + kMissing + "\n",
          "file IO exception: Read problem\n",
          std::string("Could not open list file ") + kMissing + ": No such file or directory\n",
          "ms_pack_data: Unimplemented data format: 99\n", "Error: a malformed entry\n"}));

  testing::internal::CaptureStderr();
  v0_cosmos::format_exception("Error: after the sink").display();
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: after the sink\n");
}

// A message longer than the sink's stack buffer arrives whole.
TEST(MessageSink, LongMessagesArriveWhole) {
  const std::string name(5000, 'n');
  std::vector<std::string> texts;
  {
    Redirected sink;
    v0seed::message("Could not open V0 file %s\n", name.c_str());
    texts = sink.texts();
  }
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0], "Could not open V0 file " + name + "\n");
}

TEST(InstructionSets, ThePortableSetRunsEverywhereAndTheChosenOnesAreAvailable) {
  EXPECT_TRUE(v0seed::isa_available(v0seed::Isa::portable));
  EXPECT_TRUE(v0seed::isa_available(v0seed::fastest_isa()));
  EXPECT_TRUE(v0seed::isa_available(v0seed::active_isa()));
  EXPECT_STREQ(v0seed::isa_name(v0seed::Isa::portable), "portable");
  EXPECT_STREQ(v0seed::isa_name(v0seed::Isa::sse2), "sse2");
  EXPECT_STREQ(v0seed::isa_name(v0seed::Isa::avx2), "avx2");
  // A more demanding set is never available where a lesser one is not.
  if (v0seed::isa_available(v0seed::Isa::avx2)) {
    EXPECT_TRUE(v0seed::isa_available(v0seed::Isa::sse2));
  }
}

}  // namespace
