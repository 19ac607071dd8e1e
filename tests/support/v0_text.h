// The one V0 reader of the tests, independent of the converter's own: it
// slices a well-formed V0 file's text into entries (header text lines, the
// integer and real arrays, comment lines, and the samples as whole
// fixed-width fields read as decimal numbers), for comparison with what the
// reader, the encoder, v0seed and v0stationxml made of the same file.
#ifndef V0SEED_TESTS_SUPPORT_V0_TEXT_H
#define V0SEED_TESTS_SUPPORT_V0_TEXT_H

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "fixture_files.h"

namespace v0seed_test {

struct V0TextEntry {
  bool dataless = false;
  std::vector<int32_t> samples;
  // The header as written: text lines, the integer and real arrays (values
  // split at blanks), and the comment lines.
  std::vector<std::string> text;
  std::vector<long long> integers;
  std::vector<double> reals;
  std::vector<std::string> comments;
};

namespace v0_text_detail {

class Lines {
 public:
  explicit Lines(const std::string& path) : in_(require_fixture(path), std::ios::binary) {}
  bool next(std::string& line) {
    if (!std::getline(in_, line)) return false;
    if (!line.empty() && line.back() == '\r') line.pop_back();
    return true;
  }
  std::string must(const char* what) {
    std::string line;
    if (!next(line)) throw std::runtime_error(std::string("missing ") + what);
    return line;
  }

 private:
  std::ifstream in_;
};

// The decimal integer in columns [from, from + width) (to the end when width
// is npos), blanks around it allowed.
inline long long number_at(const std::string& line, size_t from, size_t width = std::string::npos) {
  if (from >= line.size()) throw std::runtime_error("no number in: " + line);
  std::string field = line.substr(from, width);
  const size_t b = field.find_first_not_of(' ');
  if (b == std::string::npos) throw std::runtime_error("blank field in: " + line);
  field = field.substr(b);
  return std::stoll(field, nullptr, 10);
}

}  // namespace v0_text_detail

// Walks the entries of a well-formed V0 file; throws std::runtime_error on
// anything it does not expect, and naming the file when it cannot be opened.
inline std::vector<V0TextEntry> slice_v0_text(const std::string& path) {
  using v0_text_detail::Lines;
  using v0_text_detail::number_at;
  Lines in(path);
  std::vector<V0TextEntry> entries;
  std::string first;
  while (in.next(first)) {
    V0TextEntry e;
    const long long text_lines = std::max(8LL, number_at(first, 46, 3));
    e.text.push_back(first);
    e.text.push_back(in.must("line 2"));
    e.dataless = e.text.back().rfind("Dataless", 0) == 0;
    for (long long i = 2; i < text_lines; ++i) e.text.push_back(in.must("text line"));
    const long long int_lines = number_at(in.must("integer count"), 37, 3);
    for (long long i = 0; i < int_lines; ++i) {
      std::istringstream values(in.must("integer line"));
      for (long long v; values >> v;) e.integers.push_back(v);
    }
    const long long real_lines = number_at(in.must("real count"), 34, 3);
    for (long long i = 0; i < real_lines; ++i) {
      std::istringstream values(in.must("real line"));
      for (double v; values >> v;) e.reals.push_back(v);
    }
    const long long comments = number_at(in.must("comment count"), 0, 4);
    for (long long i = 0; i < comments; ++i) e.comments.push_back(in.must("comment line"));
    const std::string header = in.must("data header");
    if (!e.dataless) {
      const long long n = number_at(header, 0, header.find_first_not_of(" 0123456789"));
      // "Format=(10I8)": values per line, then the field width.
      const size_t open = header.rfind('(');
      const size_t letter = header.find_first_of("IiFf", open);
      const long long per_line = number_at(header, open + 1, letter - open - 1);
      const long long width = number_at(header, letter + 1);
      while (static_cast<long long>(e.samples.size()) < n) {
        const std::string line = in.must("data line");
        for (long long j = 0; j < per_line && static_cast<long long>(e.samples.size()) < n; ++j) {
          e.samples.push_back(static_cast<int32_t>(number_at(line, j * width, width)));
        }
      }
    }
    if (in.must("end of data").rfind("End-of-data", 0) != 0) {
      throw std::runtime_error("no End-of-data line in " + path);
    }
    entries.push_back(std::move(e));
  }
  return entries;
}

// The sample arrays of every entry of a V0 file, in file order.
inline std::vector<std::vector<int32_t>> read_v0_samples(const std::string& path) {
  std::vector<std::vector<int32_t>> samples;
  for (V0TextEntry& e : slice_v0_text(path)) samples.push_back(std::move(e.samples));
  return samples;
}

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_V0_TEXT_H
