#include "catalogue.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdint>
#include <map>
#include <sstream>
#include <stdexcept>
#include <utility>

#include "mseed_file.h"

namespace catalogue {

using e2e::fixture;
using e2e::write_file;
using v0seed_test::read_fixture;

namespace {

const std::string kIn = "in.v0";
const std::string kDup = "DUP.XX.HNZ.00.D.2014.007.0405.ms";

Lines operator+(Lines a, const Lines& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

Lines format_exception(const std::string& file, const std::string& text) {
  return {"Format Exception Caught with file " + file, text, "Skipping this file."};
}

Lines unreadable(const std::string& file) {
  return {"file IO exception: Read problem", "Problem attempting to read from file " + file,
          "Skipping this file."};
}

Lines quitting(const std::string& file) {
  return {"error handling " + file + "; quitting"};
}

const Lines kNoHeaderMatch = {"Error executing data header regexp: No match"};
const Lines kOverflow = {"Error: Unable to represent difference in <= 30 bits",
                         "Error packing STEIM2 data", "Error packing data into miniSEED"};

// The lines of a file, each without its newline.
Lines split_lines(const std::string& text) {
  Lines ls;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t nl = text.find('\n', start);
    if (nl == std::string::npos) nl = text.size();
    ls.push_back(text.substr(start, nl - start));
    start = nl + 1;
  }
  return ls;
}

std::string join(const Lines& ls, const std::string& eol = "\n") {
  std::string s;
  for (const auto& l : ls) s += l + eol;
  return s;
}

// One well-formed entry of 51 lines: 13 text lines (0-12), the integer array
// (count line 13), the real array (count line 24), two comments (count line
// 45, SCNL tag DUP.HNZ.XX.00), the data header (48), three samples 21 22 23
// (49) and End-of-data (50). It converts to kDup. Read when a case runs, never
// while the cases are listed.
Lines base_entry() {
  Lines ls = split_lines(read_fixture(fixture("duplicate_channel.v0")));
  ls.resize(51);
  if (ls[48].find("Format=(10I8)") == std::string::npos || ls[50].rfind("End-of-data", 0) != 0)
    throw std::runtime_error("duplicate_channel.v0 no longer has the expected layout");
  return ls;
}

Lines with_line(std::size_t i, const std::string& text) {
  Lines ls = base_entry();
  ls.at(i) = text;
  return ls;
}

// The lines that carry the numbers, with a number or format of the case's own.
std::string first_line(const std::string& n_text) {
  return "Raw acceleration counts   (Format v01.20 with " + n_text + " text lines)";
}
std::string integer_count_line(const std::string& n, const std::string& format = "(10I8)") {
  return " 100 Integer-header values follow on  " + n + " lines, Format = " + format;
}
// The format letter is searched from column 53: the text is kept short enough
// that the F of "Format" stays before it whatever the count.
std::string real_count_line(const std::string& n) {
  return " 100 Real-header values follow on " + n + " lines,Format =(5F15.6)";
}
std::string comment_count_line(const std::string& n) {
  return "   " + n + " Comment line(s) follow, each starting with a |";
}
std::string data_header_line(const std::string& n, const std::string& format = "(10I8)") {
  return "       " + n + " raw accel.   pts, approx    1 secs, units=counts (50),Format=" + format;
}

Step write(const std::string& name, const std::string& content) {
  return [=](const fs::path& cwd) { write_file(cwd / name, content); };
}
Step copy_fixture(const std::string& name) {
  return [=](const fs::path& cwd) { write_file(cwd / kIn, read_fixture(fixture(name))); };
}
// The base entry into in.v0 with line i (from 0) replaced by text.
Step base_with_line(std::size_t i, const std::string& text) {
  return [=](const fs::path& cwd) { write_file(cwd / kIn, join(with_line(i, text))); };
}

Step holds_samples(const std::string& name, const std::vector<int32_t>& expected) {
  return [=](const fs::path& cwd) {
    const e2e::DecodedFile f = e2e::decode_mseed_file((cwd / name).string());
    EXPECT_EQ(f.problems, "");
    std::vector<int32_t> samples;
    for (const auto& r : f.records)
      samples.insert(samples.end(), r.samples.begin(), r.samples.end());
    EXPECT_EQ(samples, expected) << name;
  };
}

// A malformed entry in in.v0: the format exception's lines, status 0, the
// input alone left behind.
BadInput malformed(const std::string& name, Step setup, const std::string& text,
                   bool absurd = false) {
  return {name, std::move(setup), {kIn}, format_exception(kIn, text), 0, {kIn}, nullptr, absurd};
}

// Bytes that are neither digits, blanks nor signs: no number can be read
// from them. A fixed generator keeps the case the same on every run.
std::string binary_bytes(std::size_t n) {
  std::string s;
  uint32_t x = 2463534242u;
  while (s.size() < n) {
    x ^= x << 13;
    x ^= x >> 17;
    x ^= x << 5;
    const unsigned char c = static_cast<unsigned char>(x);
    if (c >= 0x20 && c < 0x7f) continue;  // printable text could read as a number
    s.push_back(static_cast<char>(c));
  }
  return s;
}

}  // namespace

std::vector<BadInput> bad_inputs() {
  const std::string first_line_error =
      "Error: First line of in.v0 did not indicate number of text lines.";
  std::vector<BadInput> cases = {
      // Files that hold nothing or cannot be read.
      {"empty_file", write(kIn, ""), {kIn}, {}, 0, {kIn}, nullptr},
      {"directory_as_input",
       [](const fs::path& cwd) { fs::create_directory(cwd / "adir"); },
       {"adir"},
       unreadable("adir"),
       0,
       {"adir"},
       nullptr},
      // Permission bits do not stop root, who may run these tests; these two
      // fail for root too: a link that points at itself cannot be opened, and
      // /proc/self/mem opens but every read at its start fails.
      {"link_to_itself_cannot_be_opened",
       [](const fs::path& cwd) { fs::create_symlink("loop.v0", cwd / "loop.v0"); },
       {"loop.v0"},
       unreadable("loop.v0"),
       0,
       {"loop.v0"},
       nullptr},
      {"file_whose_reads_fail",
       nullptr,
       {"/proc/self/mem"},
       unreadable("/proc/self/mem"),
       0,
       {},
       nullptr},
      {"binary_bytes",
       write(kIn, binary_bytes(4096)),
       {kIn},
       format_exception(kIn, first_line_error),
       0,
       {kIn},
       nullptr},

      // Lines the reader cuts or ends differently.
      // Text line 2 of 300 characters is read as two lines, so every later
      // line comes one late: text line 7 holds no serial numbers and the
      // integer count line read is the last text line, which gives no count.
      {"text_line_of_300_characters",
       base_with_line(1, std::string(300, 'x')),
       {kIn},
       Lines{"recorder serial number not found in char header line 7",
             "sensor serial number not found in char header line 7"} +
           format_exception(kIn,
                            "Error: Integer array count line declares 0 lines, which "
                            "leaves no field layout."),
       0,
       {kIn},
       nullptr},
      // A comment of 400 characters counts as two comment lines: the SCNL
      // tag is then read as the data header.
      {"comment_line_of_400_characters",
       base_with_line(46, "| " + std::string(398, 'c')),
       {kIn},
       kNoHeaderMatch,
       0,
       {kIn},
       nullptr},
      {"crlf_line_ends_convert",
       [](const fs::path& cwd) { write_file(cwd / kIn, join(base_entry(), "\r\n")); },
       {kIn},
       {},
       0,
       {kIn, kDup},
       holds_samples(kDup, {21, 22, 23})},

      // Absurd counts in a small file.
      malformed("text_lines_0", base_with_line(0, first_line("0")), first_line_error),
      malformed("text_lines_negative", base_with_line(0, first_line("-13")), first_line_error),
      malformed("text_lines_1000000", base_with_line(0, first_line("1000000")),
                "Error: Text Line# 52 of in.v0 was blank.", true),
      {"samples_0",
       base_with_line(48, data_header_line("0")),
       {kIn},
       // The message ends in a newline of its own: an empty line follows it.
       {"Format Exception Caught with file in.v0",
        "Error: Data description line of in.v0  for channel 5 indicated number of samples as 0", "",
        "Skipping this file."},
       0,
       {kIn},
       nullptr},
      // The pattern takes only digits for the count: a sign leaves no match.
      {"samples_negative",
       base_with_line(48, data_header_line("-3")),
       {kIn},
       kNoHeaderMatch,
       0,
       {kIn},
       nullptr,
       true},
      malformed("samples_2000000000", base_with_line(48, data_header_line("2000000000")),
                "Error: Problem reading Data Array, short read.", true),
      malformed("integer_lines_2000000000", base_with_line(13, integer_count_line("2000000000")),
                "Error: Problem reading Integer Array, short read.", true),
      malformed("real_lines_2000000000", base_with_line(24, real_count_line("2000000000")),
                "Error: Problem reading Real Array, short read.", true),
      malformed("comment_lines_1000000", base_with_line(45, comment_count_line("1000000")),
                "Error: Problem comment lines; short read.", true),
      // No comment line is read: the first comment is taken for the data
      // header.
      {"comment_lines_negative",
       base_with_line(45, comment_count_line("-2")),
       {kIn},
       kNoHeaderMatch,
       0,
       {kIn},
       nullptr,
       true},

      // Counts and widths whose fields do not fit a line.
      malformed("integer_fields_do_not_fit",
                base_with_line(13, integer_count_line("10", "(10I30)")),
                "Error: Integer array count line gives 10 fields of width 30, which do not fit a "
                "line of 257 characters."),
      malformed("integer_lines_0", base_with_line(13, integer_count_line("0")),
                "Error: Integer array count line declares 0 lines, which leaves no field "
                "layout."),
      malformed("data_fields_do_not_fit", base_with_line(48, data_header_line("3", "(10I80)")),
                "Error: Data header line gives 10 fields of width 80, which do not fit a line of "
                "257 characters."),
      malformed("data_width_0", base_with_line(48, data_header_line("3", "(10I0)")),
                "Error: Data header line gives a field width of 0; fields must be at least 1 "
                "character wide."),
      malformed("data_values_per_line_0", base_with_line(48, data_header_line("3", "(0I8)")),
                "Error: Data header line declares 0 values per line, which leaves no field "
                "layout."),
      {"data_header_without_match",
       base_with_line(48, "       3 raw accel.   pts, approx    1 secs, units=counts"),
       {kIn},
       kNoHeaderMatch,
       0,
       {kIn},
       nullptr},

      // Entries that parse but cannot or must not be written.
      {"station_code_with_slash",
       copy_fixture("station_code_with_slash.v0"),
       {kIn},
       Lines{kIn + ": station code \"../ab\" contains '/' and would place the output outside the "
                   "working directory; channel not written"} +
           quitting(kIn),
       1,
       {kIn},
       nullptr},
      {"sample_interval_0",
       copy_fixture("sample_interval_zero.v0"),
       {kIn},
       Lines{kIn + ": sampling interval 0 s gives 0 samples per second, no positive sample rate; "
                   "channel not written"} +
           quitting(kIn),
       1,
       {kIn},
       nullptr},
      {"sample_interval_2_s",
       copy_fixture("sample_interval_two_seconds.v0"),
       {kIn},
       Lines{kIn + ": sampling interval 2 s gives 0 samples per second, no positive sample rate; "
                   "channel not written"} +
           quitting(kIn),
       1,
       {kIn},
       nullptr},
      {"difference_wider_than_30_bits",
       copy_fixture("first_sample_overflows_30_bits.v0"),
       {kIn},
       kOverflow + quitting(kIn),
       1,
       {kIn},
       nullptr},
      {"duplicate_channel_both_recordings_kept",
       copy_fixture("duplicate_channel.v0"),
       {kIn},
       {kDup + ": merged 1 new records; 1 earlier records kept, 0 replaced"},
       0,
       {kIn, kDup},
       holds_samples(kDup, {21, 22, 23, 31, 32, 33, 34})},
  };
  return cases;
}

namespace {

// What the reader reports when line `missing` (counted from 0) of a
// recording in the layout of NCC031-n.711.v0c is the first one it cannot
// read: 13 text lines, the integer array (count line 13), the real array in
// (5F15.6) (count line 24), two comments (count line 45), the data header
// (48) and the samples from line 49 on.
std::string missing_line(std::size_t missing, const std::string& file) {
  static const char* const fixed[] = {
      nullptr,
      "Error: Second line of this V0 entry was empty.",
      "Error: Third line of this V0 entry was empty.",
      "Error: Fourth line of this V0 entry was empty.",
      "Error: Fifth line of this V0 entry was empty.",
      "Error: 6th line of this V0 entry was empty.",
      "Error: 7th line of this V0 entry was empty.",
  };
  if (missing >= 1 && missing <= 6) return fixed[missing];
  if (missing <= 11)
    return "Error: Text Line# " + std::to_string(missing + 1) + " of " + file + " was blank.";
  if (missing == 12) return "Error: 13th line (unkown values line) of this V0 entry was empty.";
  if (missing == 13) return "Error: 14th line (integer count) of this V0 entry was empty.";
  if (missing <= 23) return "Error: Problem reading Integer Array, short read.";
  if (missing == 24) return "Error:  Line holding real array count of this V0 entry was empty.";
  if (missing <= 44) return "Error: Problem reading Real Array, short read.";
  if (missing == 45) return "Error:  Line holding comments of this V0 entry was empty.";
  if (missing <= 47) return "Error: Problem comment lines; short read.";
  if (missing == 48) return "Error: Problem reading Data Header, short read.";
  return "Error: Problem reading Data Array, short read.";
}

// Text line 7 of the recording names no sensor serial number: once it is
// read, the warning comes first.
const std::string kNoSensorSerial = "sensor serial number not found in char header line 7";

// A recording and where each of its first 61 lines starts; read once per
// file, by the first cut case that runs.
struct RecordingLines {
  std::string text;
  std::vector<std::size_t> line_start;
};

const RecordingLines& lines_of(const std::string& path) {
  static std::map<std::string, RecordingLines> read;
  const auto found = read.find(path);
  if (found != read.end()) return found->second;
  RecordingLines rec{read_fixture(path), {0}};
  for (std::size_t i = 0; i < rec.text.size() && rec.line_start.size() <= 61; ++i)
    if (rec.text[i] == '\n') rec.line_start.push_back(i + 1);
  if (rec.line_start.size() <= 61) throw std::runtime_error(path + " has fewer than 61 lines");
  return read.emplace(path, std::move(rec)).first->second;
}

// Writes the start of the recording into name, up to the offset that end
// gives.
Step cut_recording(const std::string& path, const std::string& name,
                   std::function<std::size_t(const RecordingLines&)> end) {
  return [=](const fs::path& cwd) {
    const RecordingLines& r = lines_of(path);
    write_file(cwd / name, r.text.substr(0, end(r)));
  };
}

}  // namespace

std::vector<BadInput> cut_recordings(const std::string& recording) {
  const std::string cut = "cut.v0";

  std::vector<BadInput> cases;
  for (std::size_t n = 1; n <= 60; ++n) {
    // The first n whole lines.
    Lines err = format_exception(cut, missing_line(n, cut));
    if (n >= 7) err.insert(err.begin(), kNoSensorSerial);
    cases.push_back(
        {"after_line_" + std::to_string(n),
         cut_recording(recording, cut, [n](const RecordingLines& r) { return r.line_start[n]; }),
         {cut},
         err,
         0,
         {cut},
         nullptr});
  }
  for (std::size_t m = 0; m < 60; ++m) {
    // Line m (from 0) cut in its middle: the half line is read as a line of
    // its own and the line after it is missing, except where the half line
    // lacks the number or format the reader needs.
    Lines err;
    if (m == 0) {
      err = format_exception(cut,
                             "Error: First line of cut.v0 did not indicate number of text "
                             "lines.");
    } else if (m == 13) {
      err = format_exception(cut,
                             "Error: Integer array count line declares 0 lines, which "
                             "leaves no field layout.");
    } else if (m == 24) {
      err = format_exception(cut,
                             "Error: Real array count line declares 0 lines, which leaves "
                             "no field layout.");
    } else if (m == 48) {
      err = kNoHeaderMatch;
    } else {
      err = format_exception(cut, missing_line(m + 1, cut));
    }
    if (m >= 6) err.insert(err.begin(), kNoSensorSerial);
    cases.push_back({"in_the_middle_of_line_" + std::to_string(m + 1),
                     cut_recording(recording, cut,
                                   [m](const RecordingLines& r) {
                                     const std::size_t len =
                                         r.line_start[m + 1] - 1 - r.line_start[m];
                                     return r.line_start[m] + len / 2;
                                   }),
                     {cut},
                     err,
                     0,
                     {cut},
                     nullptr});
  }
  return cases;
}

e2e::RunResult run_and_check(const BadInput& c, e2e::RunOptions options) {
  e2e::TempDir root;
  const fs::path cwd = root.path() / "work";
  fs::create_directory(cwd);
  if (c.setup) c.setup(cwd);

  options.cwd = cwd;
  const e2e::RunResult r = e2e::run_v0seed(c.args, options);

  EXPECT_FALSE(r.timed_out) << "v0seed hung";
  EXPECT_TRUE(r.exited) << "v0seed ended by signal " << r.signal << "; standard error:\n" << r.err;
  EXPECT_EQ(r.err, e2e::lines(c.err));
  EXPECT_EQ(r.status, c.status);
  EXPECT_EQ(r.out, "") << "nothing goes to standard output";
  // Nothing beside the working directory; exactly these files in it, so no
  // partial or temporary file either.
  EXPECT_EQ(e2e::files_in(root.path()), std::set<std::string>{"work"});
  EXPECT_EQ(e2e::files_in(cwd), c.files);
  if (c.check) c.check(cwd);
  return r;
}

}  // namespace catalogue
