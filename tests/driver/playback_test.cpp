// A file walked by a reader into events (FileReader through the hand-off
// queue) and played back (play) gives what converting it on one thread gives
// (convert_file): the same messages in the same order, the same files byte
// for byte, the same counts and the same result, with and without
// --keep-going, for files that end in every way a walk can end.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "captured_messages.h"
#include "convert_file.h"
#include "file_events.h"
#include "file_reader.h"
#include "handoff_queue.h"
#include "leap_table.h"
#include "playback.h"
#include "taken_name.h"
#include "temp_dir.h"
#include "v0seed/channel_writer.h"

namespace fs = std::filesystem;

namespace {

// What one conversion leaves behind, held as plain values so that the test can compare two of them
// member by member. Both ways of converting fill it through converted(), so a difference comes
// from the way of converting and not from the set-up.
struct Converted {
  int status = 0;
  std::string messages;
  std::map<std::string, std::string> files;  // name: bytes
  int files_met = 0, files_failed = 0, entries = 0, entries_failed = 0;
};

// Reads in binary mode, so the bytes compare exactly, and keys them by bare file name. The map's
// order makes the result independent of the order in which the folder is listed.
std::map<std::string, std::string> files_in(const fs::path& dir) {
  std::map<std::string, std::string> files;
  for (const fs::directory_entry& e : fs::directory_iterator(dir)) {
    std::ifstream in(e.path(), std::ios::binary);
    files[e.path().filename().string()] =
        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return files;
}

void keep_counts(const v0seed::RunAccount& account, Converted* c) {
  c->files_met = account.files;
  c->files_failed = account.files_failed;
  c->entries = account.entries;
  c->entries_failed = account.entries_failed;
}

// Converts through a writer into out: how converts, gives the result.
Converted converted(const fs::path& out, bool keep_going,
                    const std::function<int(v0seed::ChannelWriter&, v0seed::RunAccount&)>& how) {
  v0seed::OutputSettings settings;
  settings.folder = out.string();
  v0seed::ChannelWriter writer(settings);
  v0seed::RunAccount account;
  account.keep_going = keep_going;
  Converted c;
  {
    // Messages are captured only while how runs, and their text has to be taken before the capture
    // goes out of scope.
    v0seed_test::CapturedMessages messages;
    c.status = how(writer, account);
    c.messages = messages.text();
  }
  keep_counts(account, &c);
  // The writer still exists here, so this sees what is on disk once how has returned, not anything
  // its destruction might add.
  c.files = files_in(out);
  return c;
}

// The input is taken by value because convert_file is given a pointer to writable characters; it
// gets this function's own copy.
Converted on_one_thread(std::string input, const fs::path& out, bool keep_going) {
  return converted(out, keep_going,
                   [&](v0seed::ChannelWriter& writer, v0seed::RunAccount& account) {
                     return v0seed::convert_file(&input[0], writer, account);
                   });
}

// Both halves run on the calling thread, the walk to its end before playback starts. The queue
// therefore has to take in all events of a file without waiting for a consumer, or the test would
// hang.
Converted walked_and_played(const std::string& input, const fs::path& out, bool keep_going) {
  v0seed::HandOffQueue queue(v0seed::HandOffQueue::Limits{}, false);
  bool listed = false;
  // Stands for a list of one input: the first call gives listed as true, the second gives it as
  // false, which walk_next reports as the end.
  const auto take = [&] {
    v0seed::TakenName t;
    t.listed = !listed;
    t.name = input;
    listed = true;
    return t;
  };
  {
    // Its messages are kept as events meanwhile.
    v0seed::FileReader reader(queue);
    EXPECT_TRUE(reader.walk_next(take));
    EXPECT_FALSE(reader.walk_next(take)) << "the list's end";
  }
  return converted(out, keep_going,
                   [&](v0seed::ChannelWriter& writer, v0seed::RunAccount& account) {
                     v0seed::InputFile* file = queue.front();
                     v0seed::PlayedFile played(writer, account);
                     std::deque<v0seed::FileEvent> events;
                     // Hands each finished channel's entry and sample count back to the queue
                     // under the file it came from.
                     const v0seed::ChannelDone done = [&](v0seed::file_event::Channel&& channel) {
                       queue.written(file, std::move(channel.entry), channel.samples);
                     };
                     for (;;) {
                       // The last batch can arrive together with walked being true, so the events
                       // are played before walked is looked at; the other order would drop them.
                       const bool walked = queue.take_events(file, &events);
                       // The test is on whether a status is present, not on its value: a status of
                       // 0 ends the loop too.
                       if (std::optional<int> ends = v0seed::play(events, played, done)) {
                         return *ends;
                       }
                       if (walked) return 0;
                     }
                   });
}

// A non-null content wins over fixture. So {"without_entries", "", ""} writes an empty file, while
// {"unreadable", "", nullptr} names a path that is never created.
struct Case {
  const char* name;
  const char* fixture;  // in the fixtures folder; "" for a missing file
  const char* content;  // written instead, when not null
};

class PlaybackTest : public ::testing::TestWithParam<Case> {};

TEST_P(PlaybackTest, GivesWhatAWalkOnOneThreadGives) {
  const Case& c = GetParam();
  // A table that loads silently: otherwise only the first conversion of the
  // process would warn of a missing one.
  const v0seed_test::LeapTable leap(v0seed_test::kEmptyLeapTable);
  const v0seed_test::TempDir dir;
  std::string input;
  if (c.content != nullptr) {
    input = dir.write(std::string(c.name) + ".v0", c.content).string();
  } else if (*c.fixture == '\0') {
    input = (dir.path() / "missing.v0").string();
  } else {
    input = std::string(V0SEED_TEST_FIXTURES) + "/" + c.fixture;
  }
  for (bool keep_going : {false, true}) {
    SCOPED_TRACE(keep_going ? "keep going" : "stop at a failure");
    // Each of the four conversions has its own new folder, so that none meets the output of
    // another.
    const fs::path serial = dir.path() / (keep_going ? "serial_keep" : "serial");
    const fs::path played = dir.path() / (keep_going ? "played_keep" : "played");
    fs::create_directories(serial);
    fs::create_directories(played);
    const Converted want = on_one_thread(input, serial, keep_going);
    const Converted got = walked_and_played(input, played, keep_going);
    EXPECT_EQ(got.status, want.status);
    EXPECT_EQ(got.messages, want.messages);
    // Compared inside EXPECT_TRUE so that a failure prints the two file counts instead of dumping
    // binary records.
    EXPECT_TRUE(got.files == want.files)
        << got.files.size() << " files against " << want.files.size();
    EXPECT_EQ(got.files_met, want.files_met);
    EXPECT_EQ(got.files_failed, want.files_failed);
    EXPECT_EQ(got.entries, want.entries);
    EXPECT_EQ(got.entries_failed, want.entries_failed);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Files, PlaybackTest,
    ::testing::Values(Case{"two_channels", "small_two_channels.v0", nullptr},
                      Case{"dataless_then_valid", "dataless_then_valid.v0", nullptr},
                      Case{"other_stage_then_valid", "other_stage_then_valid.v0", nullptr},
                      Case{"second_entry_malformed", "second_entry_malformed.v0", nullptr},
                      Case{"channel_not_written", "first_sample_overflows_30_bits.v0", nullptr},
                      Case{"refused_codes", "station_code_with_slash.v0", nullptr},
                      Case{"unreadable", "", nullptr}, Case{"without_entries", "", ""},
                      Case{"not_v0", "", "not a recording\n"}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

}  // namespace
