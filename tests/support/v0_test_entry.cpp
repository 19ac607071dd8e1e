/*
 * Turns a layout of editable fields into the text of a V0 entry and feeds text to the library's
 * parser. entry_lines puts the lines in file order, and join_lines, first_lines and line_number
 * work on its list, so a changed field shows in all three. parse_text passes the text through a
 * temporary stream and records result, exception and messages; parse_ok builds on it and throws
 * unless the entry parsed.
 */
#include "v0_test_entry.h"

#include <algorithm>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "captured_messages.h"
#include "temp_dir.h"

namespace v0seed_test {

char kTestFileName[] = "test.v0";

// Keys are zero-based slots counted along the printed rows: integer 40 is row 4, column 0 (ten to
// a row), real 29 is row 7, column 1 (four to a row).
EntryLayout::EntryLayout() {
  ints = {{0, 0},  {1, 1},   {3, 120}, {7, 24601}, {39, 2024}, {40, 75},
          {41, 3}, {42, 15}, {43, 8},  {44, 31},   {49, 1},    {53, 90}};
  reals = {{29, "7.25"}, {33, "0.01"}};
}

namespace {
// The format must take exactly one int; text past 255 characters is cut by the buffer.
std::string printf_string(const char* fmt, int v) {
  char buf[256];
  std::snprintf(buf, sizeof buf, fmt, v);
  return buf;
}
}  // namespace

std::vector<std::string> entry_lines(const EntryLayout& s) {
  std::vector<std::string> l;
  l.push_back(s.line1);
  l.push_back(s.line2);
  l.push_back(s.line3);
  l.push_back(s.line4);
  l.push_back(s.line5);
  l.push_back(s.line6);
  l.push_back(s.line7);
  l.push_back("Rcrd start time: 2024/03/15 08:31:07.250 UTC (Q=5) RcrdId: (see comment)");
  l.push_back("Sta Chan   1:  90 Deg (Rcrdr Chan  1) Location:Ground");
  l.push_back("Raw record length =    0.120 sec, Uncor max =   1341624 counts, at   0.040 sec.");
  l.push_back("Processed: 2024/03/15 09:00:00 UTC (test)");
  // Seven lines of the layout and four fixed ones precede this loop and two follow it, which makes
  // 13 text lines plus the extra ones.
  for (int i = 0; i < s.extra_text_lines; ++i) l.push_back("Extra text line");
  l.push_back("No filtering!");
  l.push_back(s.unknown_line);
  l.push_back(s.int_count);
  for (int r = 0; r < 10; ++r) {
    std::string line;
    for (int c = 0; c < 10; ++c) {
      auto it = s.ints.find(r * 10 + c);
      line += printf_string("%8d", it == s.ints.end() ? -999 : it->second);
    }
    l.push_back(line);
  }
  l.push_back(s.real_count);
  for (int r = 0; r < 25; ++r) {
    std::string line;
    for (int c = 0; c < 4; ++c) {
      auto it = s.reals.find(r * 4 + c);
      const std::string v = it == s.reals.end() ? "-999.0" : it->second;
      // Right-aligns the text in 20 columns. The min keeps the unsigned subtraction from wrapping
      // when a value is longer; such a value is written whole and widens its line.
      line += std::string(20 - std::min<std::size_t>(20, v.size()), ' ') + v;
    }
    l.push_back(line);
  }
  // A count given by the test replaces the true one, so the line can disagree with the comments
  // that follow.
  l.push_back(s.comment_count.value_or(printf_string(
      "%4d Comment line(s) follow, each starting with a |", static_cast<int>(s.comments.size()))));
  for (const auto& c : s.comments) l.push_back(c);
  l.push_back(s.data_header.value_or(
      printf_string("%8d raw accel.   pts, approx    0 secs, units=counts (50),Format=(10I",
                    static_cast<int>(s.samples.size())) +
      std::to_string(s.sample_width) + ")"));
  const std::string sample_format = "%" + std::to_string(s.sample_width) + "d";
  for (std::size_t i = 0; i < s.samples.size(); i += 10) {
    std::string line;
    for (std::size_t j = i; j < i + 10 && j < s.samples.size(); ++j) {
      // A wide value can touch its neighbour: -1341624 fills all 8 columns.
      line += printf_string(sample_format.c_str(), s.samples[j]);
    }
    l.push_back(line);
  }
  l.push_back(s.end);
  return l;
}

std::string join_lines(const std::vector<std::string>& lines, const std::string& eol) {
  std::string t;
  for (const auto& l : lines) t += l + eol;
  return t;
}

std::string first_lines(const EntryLayout& s, std::size_t n) {
  auto l = entry_lines(s);
  // Without the min, resize would append empty lines when n exceeds the entry's length.
  l.resize(std::min(n, l.size()));
  return join_lines(l, s.eol);
}

std::size_t line_number(const EntryLayout& s, const std::string& prefix) {
  const auto l = entry_lines(s);
  for (std::size_t i = 0; i < l.size(); ++i) {
    if (l[i].compare(0, prefix.size(), prefix) == 0) return i + 1;
  }
  return 0;
}

ParseOutcome parse_text(const std::string& text) {
  ParseOutcome out;
  out.entry = std::make_unique<v0_cosmos>();
  out.entry->setFilename(kTestFileName);
  FILE* f = std::tmpfile();
  if (f == nullptr || std::fwrite(text.data(), 1, text.size(), f) != text.size()) {
    if (f) std::fclose(f);
    throw std::runtime_error("cannot write a temporary file");
  }
  // The stream stands at its end after the write, and parse must read from the start.
  std::rewind(f);
  {
    CapturedMessages messages;
    try {
      out.result = out.entry->parse(f);
    } catch (const v0_cosmos::format_exception& e) {
      out.threw = true;
      // A std::string cannot be assigned from a null pointer, so a null text becomes an empty one.
      out.thrown = e.err_string ? e.err_string : "";
    }
    out.messages = messages.text();
  }
  std::fclose(f);
  return out;
}

std::unique_ptr<v0_cosmos> parse_ok(const EntryLayout& s) {
  ParseOutcome o = parse_text(join_lines(entry_lines(s), s.eol));
  if (!o.result || o.threw) {
    throw std::runtime_error("the entry does not parse (result " + std::to_string(o.result) +
                             "): " + o.thrown + o.messages);
  }
  return std::move(o.entry);
}

std::string write_temp_file(const std::string& name, const std::string& text) {
  // One folder for the files of this test process, removed when it ends.
  static const TempDir folder;
  return folder.write(name, text).string();
}

}  // namespace v0seed_test
