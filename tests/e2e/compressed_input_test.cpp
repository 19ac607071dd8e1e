// Inputs as they are downloaded: zip archives read member by member and
// gzip files read decompressed, by v0seed, v0stationxml and v0quakeml. The
// archives are written here, at run time, with minizip and zlib, and damaged
// by hand where a case needs it (the offsets of the zip format's headers).
// What is held: the same outputs as from the plain files (files, documents,
// summary lines and messages, the names apart), members that are not V0 text
// passed over, damaged inputs failed as inputs (status 2 with --keep-going,
// the other members converted, no file of a cut entry), member names that
// never become paths, --jobs 2 as --jobs 1, and a member that inflates to
// 200 MB read in little memory.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <functional>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "address_sanitizer.h"
#include "archive_writer.h"
#include "recordings.h"
#include "run_v0seed.h"
#include "third_party_skip.h"
#include "v0_test_entry.h"

namespace e2e {
namespace {

using v0seed_test::recordings;

// ---------------------------------------------------------------------------
// Archives' bytes.

using Member = v0seed_test::ZipMember;
using v0seed_test::gzip_of;

void write_zip(const fs::path& path, const std::vector<Member>& members) {
  v0seed_test::write_zip(path.string(), members);
}

std::uint32_t le16(const std::string& b, std::size_t at) {
  return static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8;
}
std::uint32_t le32(const std::string& b, std::size_t at) {
  return le16(b, at) | le16(b, at + 2) << 16;
}
void put_le16(std::string* b, std::size_t at, std::uint32_t v) {
  (*b)[at] = static_cast<char>(v & 0xff);
  (*b)[at + 1] = static_cast<char>(v >> 8 & 0xff);
}
void put_le32(std::string* b, std::size_t at, std::uint32_t v) {
  put_le16(b, at, v & 0xffff);
  put_le16(b, at + 2, v >> 16);
}

// Where a member's headers and data are in the archive's bytes.
struct MemberPlace {
  std::size_t local = 0;    // its local header
  std::size_t data = 0;     // its compressed data
  std::size_t size = 0;     // of the compressed data
  std::size_t central = 0;  // its entry in the list of members
};

MemberPlace place_of(const std::string& zip, const std::string& name) {
  MemberPlace p;
  for (std::size_t at = zip.find("PK\x03\x04"); at != std::string::npos;
       at = zip.find("PK\x03\x04", at + 1)) {
    const std::size_t n = le16(zip, at + 26), extra = le16(zip, at + 28);
    if (zip.compare(at + 30, n, name) == 0) {
      p.local = at;
      p.data = at + 30 + n + extra;
      p.size = le32(zip, at + 18);
      break;
    }
  }
  for (std::size_t at = zip.find("PK\x01\x02"); at != std::string::npos;
       at = zip.find("PK\x01\x02", at + 1)) {
    if (zip.compare(at + 46, le16(zip, at + 28), name) == 0) p.central = at;
  }
  EXPECT_NE(p.data, 0u) << name;
  EXPECT_NE(p.central, 0u) << name;
  return p;
}

// ---------------------------------------------------------------------------
// The programs and what a run left.

const std::string kStationxml = V0STATIONXML_BINARY;
const std::string kQuakeml = V0QUAKEML_BINARY;

// A file's bytes as their length and a 64-bit FNV-1a digest, which a
// failure prints instead of the bytes.
std::string digest(const std::string& bytes) {
  std::uint64_t h = 14695981039346656037ull;
  for (const char c : bytes) h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ull;
  char text[40];
  std::snprintf(text, sizeof text, "%zu bytes, %016llx", bytes.size(),
                static_cast<unsigned long long>(h));
  return text;
}

struct Left {
  RunResult run;
  std::map<std::string, std::string> files;  // output files by name: their digests
  std::string summary;
};

// Runs a program in cwd; the summary (v0seed) is written into summary.jsonl
// beside it and the inputs are found there by their names.
Left run_in(const fs::path& cwd, const std::string& program, std::vector<std::string> args) {
  fs::create_directories(cwd / "out");
  RunOptions o;
  o.cwd = cwd / "out";
  o.program = program;
  o.env = {"SOURCE_DATE_EPOCH=1700000000", "V0SEED_JOBS_FROM=0"};
  if (program.empty()) args.insert(args.begin(), {"--summary", "../summary.jsonl"});
  Left left;
  left.run = run_v0seed(args, o);
  for (const std::string& name : files_in(cwd / "out")) {
    left.files[name] = digest(read_file(cwd / "out" / name));
  }
  if (fs::exists(cwd / "summary.jsonl")) left.summary = read_file(cwd / "summary.jsonl");
  return left;
}

// Text with each pair's first replaced by its second, and the run member of
// summary lines (the run's start and process) taken out.
std::string renamed(std::string text,
                    const std::vector<std::pair<std::string, std::string>>& names) {
  for (const auto& [from, to] : names) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
      text.replace(at, from.size(), to);
    }
  }
  return std::regex_replace(text, std::regex("\\{\"run\":\"[^\"]*\","), "{");
}

// Small fixtures and the recordings of real size and shape (the real ones
// when real, which the caller has made sure of).
std::vector<std::pair<std::string, std::string>> inputs(bool real = false) {
  std::vector<std::pair<std::string, std::string>> in;  // name, bytes
  for (const char* f : {"event_american_canyon.v0", "dataless_then_valid.v0",
                        "small_two_channels.v0", "second_entry_malformed.v0"}) {
    in.emplace_back(f, read_file(fixture(f)));
  }
  for (const auto& r : recordings(real)) in.emplace_back(r.file, read_file(r.path()));
  return in;
}

// ---------------------------------------------------------------------------
// The same outputs as from the plain files.

struct ProgramCase {
  std::string label;
  std::string program;  // empty: v0seed
  std::vector<std::string> options;
  bool real = false;  // the real recordings in place of the generated ones
};

class SameOutputs : public ::testing::TestWithParam<ProgramCase> {};

TEST_P(SameOutputs, ZipAndGzipGiveThePlainFilesOutputs) {
  const ProgramCase& c = GetParam();
  if (c.real) {
    for (const auto& r : recordings(true)) V0SEED_NEED_RECORDING(r);
  }
  TempDir tmp;
  const auto in = inputs(c.real);
  std::vector<std::string> plain_args = c.options, gz_args = c.options, zip_args = c.options;
  std::vector<Member> members;
  std::vector<std::pair<std::string, std::string>> zip_names, gz_names;
  fs::create_directories(tmp.path() / "plain");
  fs::create_directories(tmp.path() / "gz");
  fs::create_directories(tmp.path() / "zip");
  for (const auto& [name, bytes] : in) {
    write_file(tmp.path() / "plain" / name, bytes);
    write_file(tmp.path() / "gz" / (name + ".gz"), gzip_of(bytes));
    plain_args.push_back("../" + name);
    gz_args.push_back("../" + name + ".gz");
    members.push_back({"event/" + name, bytes});
    zip_names.emplace_back("../event.zip:event/" + name, "../" + name);
    gz_names.emplace_back("../" + name + ".gz", "../" + name);
  }
  write_zip(tmp.path() / "zip" / "event.zip", members);
  zip_args.push_back("../event.zip");

  const Left plain = run_in(tmp.path() / "plain", c.program, plain_args);
  const Left zip = run_in(tmp.path() / "zip", c.program, zip_args);
  const Left gz = run_in(tmp.path() / "gz", c.program, gz_args);
  ASSERT_TRUE(plain.run.exited);
  EXPECT_FALSE(plain.files.empty() && plain.run.out.empty());
  const std::pair<const Left*, const std::vector<std::pair<std::string, std::string>>*> kinds[] = {
      {&zip, &zip_names}, {&gz, &gz_names}};
  for (const auto& [left, names] : kinds) {
    SCOPED_TRACE(left == &zip ? "zip" : "gzip");
    EXPECT_EQ(left->run.status, plain.run.status);
    EXPECT_EQ(left->files, plain.files);
    EXPECT_EQ(left->run.out, plain.run.out);
    EXPECT_EQ(renamed(left->run.err, *names), renamed(plain.run.err, {}));
    EXPECT_EQ(renamed(left->summary, *names), renamed(plain.summary, {}));
  }
}

INSTANTIATE_TEST_SUITE_P(
    Programs, SameOutputs,
    ::testing::Values(ProgramCase{"v0seed", "", {"--keep-going"}},
                      ProgramCase{"v0seed_sds", "", {"--layout", "sds", "--jobs", "2"}},
                      ProgramCase{"stationxml", kStationxml, {}},
                      ProgramCase{"station_text", kStationxml, {"--format", "text"}},
                      ProgramCase{"quakeml", kQuakeml, {}},
                      ProgramCase{"event_text", kQuakeml, {"--format", "text"}},
                      ProgramCase{"v0seed_real", "", {"--keep-going"}, true},
                      ProgramCase{"stationxml_real", kStationxml, {}, true},
                      ProgramCase{"quakeml_real", kQuakeml, {}, true}),
    [](const auto& info) { return info.param.label; });

// ---------------------------------------------------------------------------
// Members that are not V0 text, and names that are not paths.

TEST(CompressedInput, MembersThatAreNotV0TextArePassedOver) {
  TempDir tmp;
  const std::string v0 = read_file(fixture("event_american_canyon.v0"));
  write_zip(tmp.path() / "event.zip", {{"event/", ""},
                                       {"event/README.txt", "Strong-motion records\n"},
                                       {"event/plot.png", std::string("\x89PNG\r\n\x1a\n", 8)},
                                       {"event/empty.v0", ""},
                                       {"event/a.v0", v0}});
  const Left left = run_in(tmp.path(), "", {"--keep-going", "../event.zip"});
  EXPECT_EQ(left.run.status, 0) << left.run.err;
  EXPECT_EQ(left.run.err, lines({"../event.zip:event/ is a folder; skipped",
                                 "../event.zip:event/README.txt is not V0 text; skipped",
                                 "../event.zip:event/plot.png is not V0 text; skipped",
                                 "../event.zip:event/empty.v0 is not V0 text; skipped"}));
  ASSERT_EQ(left.files.size(), 1u);
  // One summary line, the V0 member's.
  EXPECT_EQ(std::count(left.summary.begin(), left.summary.end(), '\n'), 1) << left.summary;
  EXPECT_NE(left.summary.find("\"file\":\"../event.zip:event/a.v0\""), std::string::npos);
}

TEST(CompressedInput, AnArchiveWithoutV0TextHoldsNothing) {
  TempDir tmp;
  write_zip(tmp.path() / "notes.zip", {{"notes.txt", "nothing here\n"}});
  write_zip(tmp.path() / "empty.zip", {});
  const Left left = run_in(tmp.path(), "", {"--keep-going", "../empty.zip", "../notes.zip"});
  EXPECT_EQ(left.run.status, 2);
  EXPECT_EQ(left.run.err, lines({"../empty.zip holds no channel entry",
                                 "../notes.zip:notes.txt is not V0 text; skipped",
                                 "../notes.zip holds no channel entry",
                                 "v0seed: 2 of 2 input files and 0 of 0 entries failed"}));
  EXPECT_TRUE(left.files.empty());
}

TEST(CompressedInput, MemberNamesNeverBecomePaths) {
  TempDir tmp;
  const std::string v0 = read_file(fixture("small_two_channels.v0"));
  write_zip(tmp.path() / "hostile.zip",
            {{"../../escaped.v0", v0}, {"/tmp/absolute.v0", v0}, {"a/../../b.v0", v0}});
  const Left left = run_in(tmp.path(), "", {"--keep-going", "../hostile.zip"});
  EXPECT_EQ(left.run.status, 0) << left.run.err;
  // Named by their codes, in the output folder, as from the plain file.
  const Left plain = [&] {
    fs::create_directories(tmp.path() / "plain");
    write_file(tmp.path() / "plain" / "p.v0", v0);
    return run_in(tmp.path() / "plain", "", {"../p.v0"});
  }();
  EXPECT_EQ(left.files, plain.files);
  EXPECT_EQ(std::set<std::string>({"hostile.zip", "out", "plain", "summary.jsonl"}),
            files_in(tmp.path()));
  EXPECT_FALSE(fs::exists("/tmp/absolute.v0") &&
               fs::last_write_time("/tmp/absolute.v0") > fs::last_write_time(tmp.path() / "out"));
  for (const char* name : {"../../escaped.v0", "/tmp/absolute.v0", "a/../../b.v0"}) {
    EXPECT_NE(left.summary.find(std::string("\"file\":\"../hostile.zip:") + name + "\""),
              std::string::npos)
        << name << "\n"
        << left.summary;
  }
}

// ---------------------------------------------------------------------------
// Damaged inputs: failed as inputs, the rest converted.

struct Damage {
  std::string label;
  // Writes the damaged input into the folder and gives its name there. The
  // good files good1.v0 and good2.v0 are there already; an archive holds
  // them too, the damaged member between them.
  std::function<std::string(const fs::path&, const std::string& v0)> make;
  std::string failed;             // the failed input's name, as the messages give it
  std::string said;               // a line the run says of it
  bool members_converted = true;  // the good members of the archive converted
  // The line for it in the summary: no entry (the input is not read).
};

std::vector<Member> three_members(const fs::path& dir, const std::string& bad,
                                  bool deflated = true) {
  return {{"good1.v0", read_file(dir / "good1.v0")},
          {"bad.v0", bad, deflated},
          {"good2.v0", read_file(dir / "good2.v0")}};
}

std::string zip_damaged(const fs::path& dir, const std::string& v0, bool deflated,
                        const std::function<void(std::string*, const MemberPlace&)>& damage) {
  write_zip(dir / "d.zip", three_members(dir, v0, deflated));
  std::string zip = read_file(dir / "d.zip");
  damage(&zip, place_of(zip, "bad.v0"));
  write_file(dir / "d.zip", zip);
  return "d.zip";
}

const std::vector<Damage>& damages() {
  static const std::vector<Damage> cases = {
      {"zip_cut_short",
       [](const fs::path& dir, const std::string& v0) {
         write_zip(dir / "d.zip", three_members(dir, v0));
         const std::string zip = read_file(dir / "d.zip");
         write_file(dir / "d.zip", zip.substr(0, zip.size() / 2));
         return std::string("d.zip");
       },
       "../d.zip", "../d.zip: damaged zip archive: its list of members is missing or damaged",
       false},
      {"deflate_data_corrupted",
       [](const fs::path& dir, const std::string& v0) {
         return zip_damaged(dir, v0, true, [](std::string* zip, const MemberPlace& p) {
           for (std::size_t i = p.size / 3; i < p.size / 3 + 64; ++i) (*zip)[p.data + i] ^= 0x5a;
         });
       },
       "../d.zip:bad.v0", "../d.zip:bad.v0: damaged archive member: "},
      {"stored_data_changed",
       [](const fs::path& dir, const std::string& v0) {
         return zip_damaged(dir, v0, false, [](std::string* zip, const MemberPlace& p) {
           (*zip)[p.data + p.size - 40] ^= 1;  // a digit of a sample
         });
       },
       "../d.zip:bad.v0", "../d.zip:bad.v0: damaged archive member: check sum does not match"},
      {"check_sum_wrong",
       [](const fs::path& dir, const std::string& v0) {
         return zip_damaged(dir, v0, true, [](std::string* zip, const MemberPlace& p) {
           put_le32(zip, p.local + 14, le32(*zip, p.local + 14) ^ 1);
           put_le32(zip, p.central + 16, le32(*zip, p.central + 16) ^ 1);
         });
       },
       "../d.zip:bad.v0", "../d.zip:bad.v0: damaged archive member: check sum does not match"},
      {"member_cut_short",
       [](const fs::path& dir, const std::string& v0) {
         // The list says more bytes than the deflate data give.
         return zip_damaged(dir, v0, true, [](std::string* zip, const MemberPlace& p) {
           put_le32(zip, p.local + 22, le32(*zip, p.local + 22) + 1000);
           put_le32(zip, p.central + 24, le32(*zip, p.central + 24) + 1000);
         });
       },
       "../d.zip:bad.v0", "../d.zip:bad.v0: damaged archive member: cut short"},
      {"compression_method_unknown",
       [](const fs::path& dir, const std::string& v0) {
         return zip_damaged(dir, v0, true, [](std::string* zip, const MemberPlace& p) {
           put_le16(zip, p.local + 8, 12);
           put_le16(zip, p.central + 10, 12);
         });
       },
       "../d.zip:bad.v0",
       "../d.zip:bad.v0: archive member that cannot be read: compression method 12 (only stored "
       "and deflated members are read)"},
      {"encrypted_member",
       [](const fs::path& dir, const std::string& v0) {
         std::vector<Member> members = three_members(dir, v0);
         members[1].password = "secret";
         write_zip(dir / "d.zip", members);
         return std::string("d.zip");
       },
       "../d.zip:bad.v0", "../d.zip:bad.v0: archive member that cannot be read: encrypted"},
      {"gzip_cut_short",
       [](const fs::path& dir, const std::string& v0) {
         const std::string gz = gzip_of(v0);
         write_file(dir / "d.v0.gz", gz.substr(0, gz.size() * 2 / 3));
         return std::string("d.v0.gz");
       },
       "../d.v0.gz", "../d.v0.gz: damaged gzip data: cut short"},
      {"gzip_check_sum_wrong",
       [](const fs::path& dir, const std::string& v0) {
         std::string gz = gzip_of(v0);
         gz[gz.size() - 8] ^= 1;  // the trailer's CRC-32
         write_file(dir / "d.v0.gz", gz);
         return std::string("d.v0.gz");
       },
       "../d.v0.gz", "../d.v0.gz: damaged gzip data: incorrect data check"},
      {"gzip_bytes_after_zero_padding",
       [](const fs::path& dir, const std::string& v0) {
         // The byte that is no padding comes in a later read than the zeros.
         write_file(dir / "d.v0.gz", gzip_of(v0) + std::string(70000, '\0') + "x");
         return std::string("d.v0.gz");
       },
       "../d.v0.gz", "../d.v0.gz: damaged gzip data: bytes after the end of the compressed data"},
  };
  return cases;
}

void PrintTo(const Damage& d, std::ostream* os) {
  *os << d.label;
}

class DamagedInput : public ::testing::TestWithParam<Damage> {};

TEST_P(DamagedInput, FailsAsAnInputAndTheRestIsConverted) {
  const Damage& d = GetParam();
  TempDir tmp;
  // The damaged member: a recording of real size, so that damage in its
  // middle falls inside the samples of an entry after others.
  const v0seed_test::Recording r = recordings(false).front();
  const std::string v0 = read_file(r.path());
  write_file(tmp.path() / "good1.v0", read_file(fixture("event_american_canyon.v0")));
  write_file(tmp.path() / "good2.v0", read_file(fixture("small_two_channels.v0")));
  const std::string damaged = d.make(tmp.path(), v0);
  const bool archive = damaged == "d.zip";
  std::vector<std::string> args = {"--keep-going"};
  if (!archive) args.push_back("../good1.v0");
  args.push_back("../" + damaged);
  if (!archive) args.push_back("../good2.v0");

  const Left left = run_in(tmp.path(), "", args);
  ASSERT_TRUE(left.run.exited) << left.run.err;
  EXPECT_EQ(left.run.status, 2) << left.run.err;
  EXPECT_NE(left.run.err.find(d.said), std::string::npos) << left.run.err;
  // Its summary line failed, with no entry, and it is the only failed line.
  std::istringstream summary(left.summary);
  int failed = 0;
  for (std::string line; std::getline(summary, line);) {
    if (line.find("\"outcome\":\"failed\"") == std::string::npos) continue;
    ++failed;
    EXPECT_NE(line.find("\"file\":\"" + d.failed + "\",\"entry\":null"), std::string::npos) << line;
  }
  EXPECT_EQ(failed, 1) << left.summary;
  // Said as an input that cannot be read is, with the reason.
  EXPECT_NE(left.run.err.find("Problem attempting to read from file " + d.failed + "\n"),
            std::string::npos)
      << left.run.err;

  // The good files' outputs, byte for byte, and nothing of the damaged
  // input: its data are checked whole before any entry of it is read.
  const Left good = run_in(tmp.path() / "plain", "", {"../../good1.v0", "../../good2.v0"});
  ASSERT_FALSE(good.files.empty());
  if (d.members_converted || !archive) {
    EXPECT_EQ(left.files, good.files);
  } else {
    EXPECT_TRUE(left.files.empty());
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DamagedInput, ::testing::ValuesIn(damages()),
                         [](const auto& info) { return info.param.label; });

// Zero bytes that pad gzip data to a block (as tapes and some servers leave
// them) are passed over, as gzip -d passes over them: the file is read, not
// failed as damaged.
TEST(CompressedInput, GzipDataPaddedWithZeroBytesAreRead) {
  TempDir tmp;
  const std::string v0 = read_file(fixture("small_two_channels.v0"));
  write_file(tmp.path() / "p.v0", v0);
  // More zeros than one read of the compressed file takes.
  write_file(tmp.path() / "p.v0.gz", gzip_of(v0) + gzip_of(v0) + std::string(70000, '\0'));
  const Left plain = run_in(tmp.path() / "plain", "", {"../../p.v0", "../../p.v0"});
  const Left gz = run_in(tmp.path() / "gz", "", {"../../p.v0.gz"});
  ASSERT_FALSE(plain.files.empty()) << plain.run.err;
  ASSERT_TRUE(gz.run.exited) << gz.run.err;
  EXPECT_EQ(gz.run.status, 0) << gz.run.err;
  EXPECT_EQ(gz.files, plain.files) << gz.run.err;
}

// An archive the system will not open again says the system's reason, not
// that its list is damaged. With one descriptor free beyond the standard
// streams, the archive held open while its members are listed takes it, so
// every reader that opens the archive for its member is refused (EMFILE).
TEST(CompressedInput, AnArchiveTheSystemWillNotOpenSaysWhy) {
  if (wrapped() || v0seed_test::kUnderAddressSanitizer) {
    GTEST_SKIP() << "a checker's runtime needs descriptors of its own";
  }
  TempDir tmp;
  const std::string v0 = read_file(fixture("small_two_channels.v0"));
  std::vector<Member> members;
  for (int i = 0; i < 6; ++i) members.push_back({"m" + std::to_string(i) + ".v0", v0});
  write_zip(tmp.path() / "a.zip", members);
  RunOptions o;
  o.cwd = tmp.path();
  o.env = {"V0SEED_JOBS_FROM=0"};
  o.open_files = 4;
  const RunResult r = run_v0seed({"--jobs", "4", "--keep-going", "a.zip"}, o);
  ASSERT_TRUE(r.exited) << r.err;
  EXPECT_EQ(r.status, 2) << r.err;
  EXPECT_NE(r.err.find("a.zip: zip archive that cannot be read: Too many open files"),
            std::string::npos)
      << r.err;
  EXPECT_EQ(r.err.find("damaged zip archive"), std::string::npos) << r.err;
}

// ---------------------------------------------------------------------------
// --jobs 2 as --jobs 1.

TEST(CompressedInput, SeveralJobsLeaveWhatJobsOneLeaves) {
  TempDir tmp;
  std::vector<Member> members = {{"docs/", ""}, {"docs/readme.txt", "read me\n"}};
  for (const auto& [name, bytes] : inputs()) members.push_back({name, bytes});
  write_zip(tmp.path() / "event.zip", members);
  write_file(tmp.path() / "one.v0.gz", gzip_of(read_file(fixture("small_two_channels.v0"))));
  // A damaged member among them.
  std::string zip = read_file(tmp.path() / "event.zip");
  const MemberPlace p = place_of(zip, recordings(false).front().file);
  for (std::size_t i = p.size / 2; i < p.size / 2 + 32; ++i) zip[p.data + i] ^= 0x33;
  write_file(tmp.path() / "damaged.zip", zip);
  // A list of members that cannot be read past its fourth entry.
  zip = read_file(tmp.path() / "event.zip");
  zip[place_of(zip, members[4].name).central] = 'X';
  write_file(tmp.path() / "damaged_list.zip", zip);
  // Members that are all passed over: the archive holds nothing.
  write_zip(tmp.path() / "notes.zip", {{"notes/", ""}, {"notes/a.txt", "a\n"}});
  const std::vector<std::string> in = {
      "--keep-going",      "../../event.zip",        "../../one.v0.gz", "../../notes.zip",
      "../../damaged.zip", "../../damaged_list.zip", "../../event.zip"};
  std::vector<std::string> one = in;
  one.insert(one.begin(), {"--jobs", "1"});
  const Left a = run_in(tmp.path() / "one", "", one);
  EXPECT_EQ(a.run.status, 2);
  EXPECT_FALSE(a.files.empty()) << a.run.err;
  for (const char* needle : {"../../notes.zip holds no channel entry",
                             "../../damaged_list.zip: damaged zip archive: its list of members is "
                             "damaged"}) {
    EXPECT_NE(a.run.err.find(needle), std::string::npos) << a.run.err;
  }
  // The members of one archive are walked by several readers at once.
  for (const char* jobs : {"2", "4"}) {
    SCOPED_TRACE(jobs);
    std::vector<std::string> several = in;
    several.insert(several.begin(), {"--jobs", jobs});
    const Left b = run_in(tmp.path() / (std::string("jobs") + jobs), "", several);
    EXPECT_EQ(b.run.status, a.run.status);
    EXPECT_EQ(b.run.err, a.run.err);
    EXPECT_EQ(b.files, a.files);
    EXPECT_EQ(renamed(b.summary, {}), renamed(a.summary, {}));
  }
}

// ---------------------------------------------------------------------------
// A member that inflates to 200 MB: read as it inflates, in little memory.

TEST(CompressedInput, AMemberOfTwoHundredMegabytesIsReadInLittleMemory) {
  if (wrapped()) GTEST_SKIP() << "a memory checker's own memory says nothing here";
  if (v0seed_test::kUnderAddressSanitizer) {
    GTEST_SKIP() << "AddressSanitizer reserves terabytes of address space and cannot run under "
                    "a limit of 160 MiB";
  }
  TempDir tmp;
  {
    // An entry of 2^20 samples (8.5 MB of text that deflate packs small),
    // over and over, then another earthquake's: that one is in the document
    // only if the member was read to its end.
    v0seed_test::EntryLayout layout;
    layout.samples.resize(std::size_t{1} << 20);
    for (std::size_t i = 0; i < layout.samples.size(); ++i) {
      layout.samples[i] = static_cast<int>(i % 100) - 50;
    }
    const std::string entry = v0seed_test::join_lines(v0seed_test::entry_lines(layout));
    write_file(tmp.path() / "one.v0", entry);
    const std::uint64_t copies = (std::uint64_t{200} << 20) / entry.size() + 1;
    write_zip(tmp.path() / "bomb.zip",
              {{"bomb.v0", entry, true, nullptr, copies},
               {"last.v0", read_file(fixture("event_american_canyon.v0"))}});
    // The same as gzip data, the other earthquake's entry last.
    gzFile gz = gzopen((tmp.path() / "bomb.v0.gz").c_str(), "wb1");
    ASSERT_NE(gz, nullptr);
    for (std::uint64_t i = 0; i < copies; ++i) {
      ASSERT_EQ(gzwrite(gz, entry.data(), static_cast<unsigned>(entry.size())),
                static_cast<int>(entry.size()));
    }
    const std::string last = read_file(fixture("event_american_canyon.v0"));
    ASSERT_EQ(gzwrite(gz, last.data(), static_cast<unsigned>(last.size())),
              static_cast<int>(last.size()));
    ASSERT_EQ(gzclose(gz), Z_OK);
  }
  ASSERT_LT(fs::file_size(tmp.path() / "bomb.zip"), std::uintmax_t{4} << 20);
  ASSERT_LT(fs::file_size(tmp.path() / "bomb.v0.gz"), std::uintmax_t{4} << 20);
  // Less address space than the member inflates to: a program that held it
  // would fail.
  const auto limited = [&](const std::string& input) {
    RunOptions o;
    o.cwd = tmp.path();
    o.program = kQuakeml;
    o.address_space = std::uint64_t{160} << 20;
    o.env = {"SOURCE_DATE_EPOCH=1700000000"};
    return run_v0seed({"--format", "text", input}, o);
  };
  const RunResult one = limited("one.v0");
  ASSERT_EQ(one.status, 0) << one.err;
  EXPECT_GT(one.max_rss_kb, 0);
  for (const char* input : {"bomb.zip", "bomb.v0.gz"}) {
    SCOPED_TRACE(input);
    const RunResult bomb = limited(input);
    ASSERT_EQ(bomb.status, 0) << bomb.err;
    EXPECT_NE(bomb.out.find("|Test Hills"), std::string::npos) << bomb.out;
    EXPECT_NE(bomb.out.find("|American Canyon"), std::string::npos) << bomb.out;
    // Near the peak of the one entry read plain: room for the decompressor,
    // the data held while they fit (16 MiB) and the allocator's slack, far
    // below the 200 MB of the data.
    EXPECT_LT(bomb.max_rss_kb, one.max_rss_kb + 48 * 1024) << "peak resident sets in KiB";
  }
}

}  // namespace
}  // namespace e2e
