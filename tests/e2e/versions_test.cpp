// New versions of recordings converted into folders that hold the old ones,
// as a data centre does when a network publishes corrected files: nothing a
// run brings is lost, and nothing an earlier run left goes unless the rule
// says so.
//
// The rule, after every run:
// - every record of every recording of the run is in its file (a recording
//   later in the same run may still drop those wholly inside its own span);
// - flat layout: the first write of a name in a run replaces what an earlier
//   run left there; later writes of the name in the run merge;
// - SDS layout: every write merges into the day file;
// - a merge drops an earlier record of the channel only when it lies wholly
//   inside the new recording's span (or is a copy of a new record), keeps
//   every other record, and orders records by start, codes, then bytes.
//
// A small model applies the rule to lists of records: the records of each
// recording are those v0seed writes for it alone into an empty folder (the
// plain path, which no shortcut touches), read back with libmseed. Every file
// a run leaves must be the model's byte for byte, and hold every sample of
// the run's recordings at its time.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "mseed_file.h"
#include "run_v0seed.h"
#include "v0_entries.h"

namespace e2e {
namespace {

constexpr std::size_t kRecordLength = 512;

// ---------------------------------------------------------------------------
// Recordings and their times.

int64_t start_us(const V0Entry& e) {
  const double whole = static_cast<double>(static_cast<int64_t>(e.second));
  return epoch_us(e.year, e.doy, e.hour, e.minute, static_cast<int>(whole),
                  static_cast<int>((e.second - whole) * 1e6 + 0.5));
}

int64_t interval_us(const V0Entry& e) {
  return static_cast<int64_t>(e.interval * 1e6 + 0.5);
}

// The channel's codes as libmseed gives them: NET.STA.LOC.CHA.
std::string channel_of(const V0Entry& e) {
  std::vector<std::string> p;
  std::istringstream in(e.scnl);
  for (std::string s; std::getline(in, s, '.');) p.push_back(s);
  return p.at(2) + "." + p.at(0) + "." + p.at(3) + "." + p.at(1);
}

struct Span {
  std::string channel;
  int64_t from, to;  // first sample, and the time after the last
};

Span span_of(const V0Entry& e) {
  const int64_t from = start_us(e);
  return {channel_of(e), from, from + static_cast<int64_t>(e.samples.size()) * interval_us(e)};
}

// ---------------------------------------------------------------------------
// The model.

struct Rec {
  std::string bytes;
  std::string channel;
  int64_t from = 0, to = 0;
};

bool operator<(const Rec& a, const Rec& b) {
  return std::tie(a.from, a.channel, a.bytes) < std::tie(b.from, b.channel, b.bytes);
}

// Records of each file, by the file's path relative to the output folder.
using Tree = std::map<std::string, std::vector<Rec>>;

std::string bytes_of(const std::vector<Rec>& recs) {
  std::string s;
  for (const Rec& r : recs) s += r.bytes;
  return s;
}

// The records each file of a tree holds, read back with libmseed.
Tree read_tree(const fs::path& root) {
  Tree tree;
  for (const auto& [path, bytes] : files_under(root)) {
    const DecodedFile d = decode_mseed_file((root / path).string());
    EXPECT_EQ(d.problems, "") << path;
    EXPECT_EQ(d.records.size() * kRecordLength, bytes.size()) << path;
    std::vector<Rec>& recs = tree[path];
    for (std::size_t k = 0; k < d.records.size(); ++k) {
      const DecodedRecord& r = d.records[k];
      Rec rec;
      rec.bytes = bytes.substr(k * kRecordLength, kRecordLength);
      rec.channel = r.network + "." + r.station + "." + r.location + "." + r.channel;
      rec.from = r.start_us;
      rec.to = r.start_us +
               static_cast<int64_t>(static_cast<double>(r.samples.size()) * 1e6 / r.samprate + 0.5);
      recs.push_back(rec);
    }
  }
  return tree;
}

std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

RunOptions in_dir(const fs::path& cwd) {
  RunOptions o;
  o.cwd = cwd;
  return o;
}

// The records v0seed writes for one recording alone into an empty folder,
// by file. Cached by the entry's text: a sequence meets most versions more
// than once.
class Alone {
 public:
  explicit Alone(std::string layout) : layout_(std::move(layout)) {}

  const Tree& records(const V0Entry& e) {
    const std::string text = v0_text(e);
    const auto known = cache_.find(text);
    if (known != cache_.end()) return known->second;
    TempDir dir;
    write_v0(dir.path(), "in.v0", {e});
    RunOptions o = in_dir(dir.path());
    o.wrap = false;  // the model's source, not the run under test
    const RunResult r = run_v0seed({"--layout", layout_, "--output-dir", "out", "in.v0"}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    return cache_[text] = read_tree(dir.path() / "out");
  }

 private:
  std::string layout_;
  std::map<std::string, Tree> cache_;
};

// Applies one run's recordings, in the order the run writes them.
void model_run(Tree* tree, const std::string& layout, const std::vector<V0Entry>& run,
               Alone* alone) {
  std::set<std::string> written;
  for (const V0Entry& e : run) {
    const Span span = span_of(e);
    for (const auto& [path, fresh] : alone->records(e)) {
      std::vector<Rec>& file = (*tree)[path];
      if (layout == "flat" && written.count(path) == 0) {
        file = fresh;
      } else {
        std::multiset<std::string> copies;
        for (const Rec& r : fresh) copies.insert(r.bytes);
        std::vector<Rec> kept;
        for (const Rec& r : file) {
          const auto copy = copies.find(r.bytes);
          if (copy != copies.end()) {
            copies.erase(copy);
            continue;
          }
          if (r.channel == span.channel && r.from >= span.from && r.to <= span.to) continue;
          kept.push_back(r);
        }
        kept.insert(kept.end(), fresh.begin(), fresh.end());
        std::sort(kept.begin(), kept.end());
        file = kept;
      }
      written.insert(path);
    }
  }
}

// ---------------------------------------------------------------------------
// Runs and what they left.

struct FileState {
  std::string bytes;
  ino_t inode = 0;
  int64_t mtime_ns = 0;
};

std::map<std::string, FileState> states(const fs::path& root) {
  std::map<std::string, FileState> s;
  for (const auto& [path, bytes] : files_under(root)) {
    struct stat st {};
    EXPECT_EQ(::stat((root / path).string().c_str(), &st), 0) << path;
    s[path] = {bytes, st.st_ino,
               static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  }
  return s;
}

// The outcome and the outputs of one summary line.
struct Line {
  std::string outcome;
  std::vector<std::string> outputs;
};

std::vector<Line> summary_lines(const std::string& text) {
  std::vector<Line> lines;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) {
    Line line;
    const std::string o = "\"outcome\":\"";
    const std::size_t at = l.find(o);
    EXPECT_NE(at, std::string::npos) << l;
    if (at == std::string::npos) continue;
    line.outcome = l.substr(at + o.size(), l.find('"', at + o.size()) - at - o.size());
    const std::size_t list = l.find("\"outputs\":[");
    if (list != std::string::npos) {
      std::size_t p = list + 11;
      while (l[p] == '"') {
        const std::size_t end = l.find('"', p + 1);
        line.outputs.push_back(l.substr(p + 1, end - p - 1));
        p = end + 1;
        if (l[p] == ',') ++p;
      }
    }
    lines.push_back(line);
  }
  return lines;
}

// Samples at their times, by channel: (channel, time) -> values there.
using Instants = std::map<std::pair<std::string, int64_t>, std::multiset<int32_t>>;

Instants instants(const fs::path& root) {
  Instants at;
  for (const auto& kv : files_under(root)) {
    const DecodedFile d = decode_mseed_file((root / kv.first).string());
    for (const DecodedRecord& r : d.records) {
      const std::string channel = r.network + "." + r.station + "." + r.location + "." + r.channel;
      const double step = 1e6 / r.samprate;
      for (std::size_t k = 0; k < r.samples.size(); ++k) {
        at[{channel, r.start_us + static_cast<int64_t>(static_cast<double>(k) * step + 0.5)}]
            .insert(r.samples[k]);
      }
    }
  }
  return at;
}

bool inside_any(const std::vector<Span>& spans, const std::string& channel, int64_t t) {
  for (const Span& s : spans) {
    if (s.channel == channel && t >= s.from && t < s.to) return true;
  }
  return false;
}

// The inputs of one run: its files, each with its entries.
using Inputs = std::vector<std::vector<V0Entry>>;

struct Setting {
  std::string layout;
  int jobs = 1;
};

std::string trace(const Setting& s) {
  return "--layout " + s.layout + " --jobs " + std::to_string(s.jobs);
}

// The recordings of a run, one line each, for a failure's trace.
std::string describe(const std::vector<V0Entry>& entries) {
  std::ostringstream d;
  for (const V0Entry& e : entries) {
    const Span s = span_of(e);
    d << "\n  " << s.channel << " from " << s.from << " to " << s.to << " us, " << e.samples.size()
      << " samples from " << e.samples.front();
  }
  return d.str();
}

// Runs the sequence into one folder and holds every run's result to the
// model and to the samples it brought. Returns the number of the failing
// run, 0 when all held.
class Sequence {
 public:
  explicit Sequence(Setting setting) : setting_(std::move(setting)), alone_(setting_.layout) {}

  // One run; its summary lines' outcomes, in order.
  std::vector<Line> run(const Inputs& inputs) {
    ++runs_;
    SCOPED_TRACE("run " + std::to_string(runs_));
    std::vector<std::string> names;
    std::vector<V0Entry> entries;
    for (std::size_t f = 0; f < inputs.size(); ++f) {
      const std::string name = "r" + std::to_string(runs_) + "_" + std::to_string(f) + ".v0";
      write_v0(dir_.path(), name, inputs[f]);
      names.push_back(name);
      entries.insert(entries.end(), inputs[f].begin(), inputs[f].end());
    }
    SCOPED_TRACE(describe(entries));
    const fs::path out = dir_.path() / "out";
    const std::map<std::string, FileState> before = states(out);
    const Instants earlier = instants(out);

    RunOptions o = in_dir(dir_.path());
    o.env = {"V0SEED_JOBS_FROM=0"};  // reader threads from the first byte
    const std::string summary = "s" + std::to_string(runs_) + ".jsonl";
    const RunResult r =
        run_v0seed(std::vector<std::string>{"--layout", setting_.layout, "--jobs",
                                            std::to_string(setting_.jobs), "--output-dir", "out",
                                            "--summary", summary} +
                       names,
                   o);
    EXPECT_EQ(r.status, 0) << r.err;

    // Byte for byte the model's files.
    Tree expected_tree = model_;
    model_run(&expected_tree, setting_.layout, entries, &alone_);
    const std::map<std::string, FileState> after = states(out);
    std::set<std::string> expected_names;
    for (const auto& [path, recs] : expected_tree) {
      expected_names.insert(path);
      const auto got = after.find(path);
      if (got == after.end()) {
        ADD_FAILURE() << path << " missing";
        continue;
      }
      EXPECT_TRUE(got->second.bytes == bytes_of(recs))
          << path << ": " << got->second.bytes.size() / kRecordLength << " records, the model "
          << recs.size();
    }
    for (const auto& kv : after) EXPECT_EQ(expected_names.count(kv.first), 1u) << kv.first;
    model_ = expected_tree;

    // Every sample of the run at its time, unless a later recording of the
    // run took that time; and in day files every earlier sample outside the
    // run's spans.
    const Instants now = instants(out);
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const V0Entry& e = entries[i];
      std::vector<Span> later;
      for (std::size_t j = i + 1; j < entries.size(); ++j) later.push_back(span_of(entries[j]));
      const Span s = span_of(e);
      int missing = 0;
      std::string first;
      for (std::size_t k = 0; k < e.samples.size(); ++k) {
        const int64_t t = s.from + static_cast<int64_t>(k) * interval_us(e);
        if (inside_any(later, s.channel, t)) continue;
        const auto there = now.find({s.channel, t});
        if (there == now.end() || there->second.count(static_cast<int32_t>(e.samples[k])) == 0) {
          if (missing++ == 0) {
            first = "sample " + std::to_string(k) + " at " + std::to_string(t) + ": " +
                    std::to_string(e.samples[k]) + ", the file " +
                    (there == now.end() ? "nothing" : std::to_string(*there->second.begin()));
          }
        }
      }
      EXPECT_EQ(missing, 0) << "samples of recording " << i + 1 << " of the run lost, first "
                            << first;
    }
    if (setting_.layout == "sds") {
      std::vector<Span> spans;
      for (const V0Entry& e : entries) spans.push_back(span_of(e));
      int lost = 0;
      for (const auto& [where, values] : earlier) {
        if (inside_any(spans, where.first, where.second)) continue;
        const auto there = now.find(where);
        for (int32_t v : values) {
          if (there == now.end() || there->second.count(v) == 0) ++lost;
        }
      }
      EXPECT_EQ(lost, 0) << "earlier samples outside the run's spans lost";
    }

    // Files the run had nothing for are untouched; a file every line of
    // which says unchanged is untouched too.
    const std::vector<Line> lines = summary_lines(read_file(dir_.path() / summary));
    EXPECT_EQ(lines.size(), entries.size());
    std::map<std::string, bool> all_unchanged;
    for (const Line& l : lines) {
      for (const std::string& p : l.outputs) {
        const auto known = all_unchanged.find(p);
        const bool unchanged = l.outcome == "unchanged";
        if (known == all_unchanged.end()) {
          all_unchanged[p] = unchanged;
        } else {
          known->second = known->second && unchanged;
        }
      }
    }
    for (const auto& [path, state] : before) {
      const auto named = all_unchanged.find(path);
      if (named != all_unchanged.end() && !named->second) continue;
      const auto got = after.find(path);
      if (got == after.end()) {
        ADD_FAILURE() << path << " gone";
        continue;
      }
      EXPECT_TRUE(got->second.bytes == state.bytes) << path << " changed";
      EXPECT_EQ(got->second.inode, state.inode) << path << " replaced";
      EXPECT_EQ(got->second.mtime_ns, state.mtime_ns) << path << " rewritten";
    }
    return lines;
  }

  const fs::path& folder() const { return dir_.path(); }

 private:
  Setting setting_;
  Alone alone_;
  TempDir dir_;
  Tree model_;
  int runs_ = 0;
};

// ---------------------------------------------------------------------------
// Versions of a recording.

// 3,000 samples of STA VER from 04:05:00.
V0Entry original(const std::string& channel = "HNZ", long long base = 1000000) {
  V0Entry e;
  e.scnl = "VER." + channel + ".XX.00";
  e.samples = walk(3000, base);
  e.minute = 5;
  e.second = 0.0;
  return e;
}

// Sample k changed by a little: the records keep their sample counts, and
// only the one holding sample k differs from the original's.
V0Entry corrected(V0Entry e, std::size_t k, long long by = 1) {
  e.samples.at(k) += by;
  return e;
}

V0Entry cut(V0Entry e, std::size_t n) {
  e.samples.resize(n);
  return e;
}

V0Entry extended(V0Entry e, int more, long long base = 9000000) {
  const std::vector<long long> tail = walk(more, base);
  e.samples.insert(e.samples.end(), tail.begin(), tail.end());
  return e;
}

// Starting at 04:05:00 plus the given seconds (under a minute).
V0Entry starting(V0Entry e, double second) {
  e.second = second;
  return e;
}

// A run of one input file per recording.
Inputs files(const std::vector<V0Entry>& recordings) {
  Inputs r;
  for (const V0Entry& e : recordings) r.push_back({e});
  return r;
}

struct VersionCase {
  const char* name;
  std::vector<Inputs> runs;
  // What the last run's lines say, in order, in the flat and the SDS layout.
  std::vector<std::string> flat_outcomes, sds_outcomes;
};

std::ostream& operator<<(std::ostream& os, const VersionCase& c) {
  return os << c.name;
}

std::vector<VersionCase> version_cases() {
  const V0Entry a = original();
  // B starts 20 s into A (which lasts 30 s) and goes on for 30 s.
  const V0Entry b = starting(original("HNZ", 5000000), 20.0);
  const std::vector<std::string> written = {"written"}, merged = {"merged"};
  return {
      {"identical_rerun", {files({a}), files({a})}, {"unchanged"}, {"unchanged"}},
      {"corrected_middle_record", {files({a}), files({corrected(a, 1500)})}, written, merged},
      {"corrected_last_record", {files({a}), files({corrected(a, 2999)})}, written, merged},
      {"corrected_first_sample", {files({a}), files({corrected(a, 0)})}, written, merged},
      {"longer_version", {files({a}), files({extended(a, 500)})}, written, merged},
      {"shorter_version", {files({a}), files({cut(a, 2950)})}, written, merged},
      // Flat: B shares A's minute, so each run's first write replaces the file.
      {"overlapping_later_then_corrected_first",
       {files({a}), files({b}), files({corrected(a, 100)})},
       written,
       merged},
      {"both_in_one_run_then_the_first_corrected",
       {files({a, b}), files({corrected(a, 1200), b})},
       {"written", "merged"},
       {"merged", "merged"}},
      // A re-run of overlapping recordings: A's write drops B's records
      // inside A's span and B's brings them back, so the file is rewritten
      // on its way to the same bytes.
      {"overlapping_recordings_rerun",
       {files({a, b}), files({a, b})},
       {"written", "merged"},
       {"merged", "merged"}},
      // Two recordings of one minute that do not overlap: untouched.
      {"recordings_of_one_minute_rerun",
       {files({a, starting(original("HNZ", 5000000), 31.0)}),
        files({a, starting(original("HNZ", 5000000), 31.0)})},
       {"unchanged", "unchanged"},
       {"unchanged", "unchanged"}},
      // Flat: the first write of the name in the second run finds A there
      // and leaves the file until the run ends; B's records then go, and
      // A's line says the file was written.
      {"one_of_two_recordings_of_one_minute_again",
       {files({a, starting(original("HNZ", 5000000), 31.0)}), files({a})},
       written,
       {"unchanged"}},
      {"corrected_then_the_original_again",
       {files({a}), files({corrected(a, 1500)}), files({a})},
       written,
       merged},
  };
}

class Versions : public ::testing::TestWithParam<std::tuple<VersionCase, std::string>> {};

TEST_P(Versions, EveryRecordingOfEveryRunIsInItsFile) {
  const VersionCase& c = std::get<0>(GetParam());
  Sequence seq(Setting{std::get<1>(GetParam()), 1});
  std::vector<Line> lines;
  for (const Inputs& r : c.runs) {
    lines = seq.run(r);
    if (::testing::Test::HasFatalFailure()) return;
  }
  std::vector<std::string> got;
  for (const Line& l : lines) got.push_back(l.outcome);
  EXPECT_EQ(got, std::get<1>(GetParam()) == "flat" ? c.flat_outcomes : c.sds_outcomes);
}

INSTANTIATE_TEST_SUITE_P(Cases, Versions,
                         ::testing::Combine(::testing::ValuesIn(version_cases()),
                                            ::testing::Values(std::string("flat"),
                                                              std::string("sds"))),
                         [](const ::testing::TestParamInfo<Versions::ParamType>& info) {
                           return std::string(std::get<0>(info.param).name) + "_" +
                                  std::get<1>(info.param);
                         });

// ---------------------------------------------------------------------------
// Random sequences of runs of random versions against the model.

class RandomVersions {
 public:
  explicit RandomVersions(unsigned seed) : rng_(seed) {
    // Two recordings of HNZ, one inside the other's minute, and one of HNE;
    // now and then one across midnight.
    const bool midnight = pick(4) == 0;
    for (int k = 0; k < 3; ++k) {
      V0Entry e = original(k == 2 ? "HNE" : "HNZ", 1000000 * (k + 1));
      e.samples = walk(1500 + pick(2000), 1000000 * (k + 1));
      e.second = static_cast<double>(pick(40)) + (k == 1 ? 0.25 : 0.0);
      if (midnight) {
        e.hour = 23;
        e.minute = 59;
      }
      bases_.push_back(e);
    }
  }

  Inputs next_run() {
    std::vector<V0Entry> recordings;
    const int n = 1 + pick(3);
    for (int k = 0; k < n; ++k) recordings.push_back(version(bases_[pick(3)]));
    // One to three input files, entries in order.
    Inputs run;
    for (const V0Entry& e : recordings) {
      if (run.empty() || pick(2) == 0) run.emplace_back();
      run.back().push_back(e);
    }
    return run;
  }

 private:
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(rng_); }

  // The base itself, or one to two changes of it. The first sample stays in
  // the minute the base starts in; samples stay within the seven digits and
  // sign of an (I8) field.
  V0Entry version(V0Entry e) {
    const int changes = pick(3);
    for (int c = 0; c < changes; ++c) {
      const int n = static_cast<int>(e.samples.size());
      switch (pick(6)) {
        case 0:  // cut at the end
          e = cut(e, static_cast<std::size_t>(std::max(1, n - 1 - pick(n / 2))));
          break;
        case 1:  // cut at the start: a later first sample, in the same minute
        {
          const int k = std::min(1 + pick(n / 2), static_cast<int>((59.0 - e.second) * 100));
          e.samples.erase(e.samples.begin(), e.samples.begin() + k);
          e.second += k * e.interval;
          break;
        }
        case 2:
          e = extended(e, 1 + pick(800), 100000 * (10 + pick(50)));
          break;
        case 3:  // a few samples corrected
          for (int k = 1 + pick(3); k > 0; --k) {
            // Small (the records keep their bounds) or large.
            e = corrected(e, static_cast<std::size_t>(pick(n)),
                          pick(2) == 0 ? 1 + pick(9) : 1 + pick(100000));
          }
          break;
        case 4:  // shifted by whole samples
          e.second = std::clamp(e.second + (pick(401) - 200) * e.interval, 0.0, 59.0);
          break;
        case 5:  // another recording over part of this one's time
          e.samples = walk(n, 100000 * (60 + pick(30)));
          e.second = std::min(59.0, e.second + pick(n) * e.interval);
          break;
      }
    }
    return e;
  }

  std::mt19937 rng_;
  std::vector<V0Entry> bases_;
};

// Seeds: V0SEED_VERSIONS_SEED=N runs that seed alone (to reproduce a
// failure); otherwise a fixed range, smaller under a wrapper such as valgrind.
std::vector<unsigned> seeds() {
  if (const char* s = std::getenv("V0SEED_VERSIONS_SEED")) {
    return {static_cast<unsigned>(std::strtoul(s, nullptr, 10))};
  }
  std::vector<unsigned> all;
  const unsigned n = wrapped() ? 2 : 25;
  for (unsigned k = 1; k <= n; ++k) all.push_back(k);
  return all;
}

// Whether two recordings of the inputs share a channel and some time.
bool overlapping(const Inputs& inputs) {
  std::vector<Span> spans;
  for (const std::vector<V0Entry>& file : inputs) {
    for (const V0Entry& e : file) spans.push_back(span_of(e));
  }
  for (std::size_t i = 0; i < spans.size(); ++i) {
    for (std::size_t j = i + 1; j < spans.size(); ++j) {
      if (spans[i].channel == spans[j].channel && spans[i].from < spans[j].to &&
          spans[j].from < spans[i].to)
        return true;
    }
  }
  return false;
}

class RandomSequences : public ::testing::TestWithParam<Setting> {};

TEST_P(RandomSequences, MatchTheModel) {
  for (unsigned seed : seeds()) {
    SCOPED_TRACE("V0SEED_VERSIONS_SEED=" + std::to_string(seed) + " " + trace(GetParam()));
    RandomVersions versions(seed * 2654435761u);
    Sequence seq(GetParam());
    std::mt19937 runs(seed);
    const int n = 2 + std::uniform_int_distribution<int>(0, 2)(runs);
    Inputs previous;
    for (int k = 0; k < n; ++k) {
      // Now and then the previous run again, as it was: unless two of its
      // recordings overlap, every line says unchanged, and the run leaves
      // every file as it was (held to that in Sequence::run).
      const bool again = k > 0 && std::uniform_int_distribution<int>(0, 3)(runs) == 0;
      const Inputs r = again ? previous : versions.next_run();
      const std::vector<Line> lines = seq.run(r);
      if (again && !overlapping(r)) {
        for (const Line& l : lines) EXPECT_EQ(l.outcome, "unchanged") << "the same run again";
      }
      previous = r;
      if (::testing::Test::HasFailure()) return;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Settings, RandomSequences,
                         ::testing::Values(Setting{"flat", 1}, Setting{"flat", 2},
                                           Setting{"sds", 1}, Setting{"sds", 2}),
                         [](const ::testing::TestParamInfo<Setting>& info) {
                           return info.param.layout + "_jobs" + std::to_string(info.param.jobs);
                         });

}  // namespace
}  // namespace e2e
