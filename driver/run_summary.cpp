// JSON Lines of a run: what became of every channel entry, and why.
#include "run_summary.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "v0seed/stream_codes.h"
#include "v0seed/write_all.h"

namespace v0seed {
namespace {

// Turns the outcome of each channel entry into one JSON line and appends it to the summary file.
// While the file is open, the object stands in the message chain: keep collects each message text
// and hands it on to the sink that was there before. begin_file and begin_entry set the context
// and empty the collected text, then one of the reporting calls builds its members and ends in
// write_line, which adds file, entry and message. The first write failure stops all later writing.
constexpr const char* kMsgSummaryWrite = "%s: %s; the run summary is incomplete\n";

// Length of the UTF-8 sequence at p (at most n bytes), 0 when it is not one.
std::size_t utf8_length(const unsigned char* p, std::size_t n) {
  const unsigned c = p[0];
  std::size_t len;
  unsigned min;
  if (c < 0x80) return 1;
  // C0 and C1 are left out because they could only begin overlong forms of code points below 0x80.
  if (c >= 0xC2 && c <= 0xDF) {
    len = 2;
    min = 0x80;
  } else if (c >= 0xE0 && c <= 0xEF) {
    len = 3;
    min = 0x800;
  } else if (c >= 0xF0 && c <= 0xF4) {
    len = 4;
    min = 0x10000;
  } else {
    return 0;
  }
  if (len > n) return 0;
  // The mask keeps the payload bits of the lead byte: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four.
  unsigned code = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return len;
}

// The members of a line, in the order every line gives them: their names
// are written here and nowhere else.
constexpr const char* kRun = "run";
constexpr const char* kFile = "file";
constexpr const char* kEntry = "entry";
constexpr const char* kNetwork = "network";
constexpr const char* kStation = "station";
constexpr const char* kLocation = "location";
constexpr const char* kChannel = "channel";
constexpr const char* kStart = "start";
constexpr const char* kEnd = "end";
constexpr const char* kSamples = "samples";
constexpr const char* kSampleRate = "sample_rate";
constexpr const char* kOutcome = "outcome";
constexpr const char* kOutputs = "outputs";
constexpr const char* kMessage = "message";

constexpr const char* kNull = "null";

// Appends the member name with its value (JSON text) to the object begun in
// *line.
void add_member(std::string* line, const char* name, const std::string& value) {
  if (line->back() != '{') *line += ',';
  *line += '"';
  *line += name;
  *line += "\":";
  *line += value;
}

// The members from the codes to the outputs: the codes when known, the times
// and counts of a channel the writer handled, the outcome and the outputs.
// *outcome_at, when asked for, tells where the outcome's name begins in
// *line.
void add_entry_members(std::string* line, const StreamCodes* codes, const ChannelReport* handled,
                       Outcome outcome, const std::vector<std::string>& outputs,
                       std::size_t* outcome_at = nullptr) {
  add_member(line, kNetwork, codes != nullptr ? json_string(codes->network) : kNull);
  add_member(line, kStation, codes != nullptr ? json_string(codes->station) : kNull);
  add_member(line, kLocation, codes != nullptr ? json_string(codes->location) : kNull);
  add_member(line, kChannel, codes != nullptr ? json_string(codes->channel) : kNull);
  add_member(line, kStart,
             handled != nullptr ? json_string(iso_time(handled->codes.start)) : kNull);
  add_member(line, kEnd, handled != nullptr ? json_string(iso_time(handled->last)) : kNull);
  add_member(line, kSamples, handled != nullptr ? std::to_string(handled->samples) : kNull);
  add_member(line, kSampleRate,
             handled != nullptr ? std::to_string(handled->codes.samples_per_second) : kNull);
  add_member(line, kOutcome, "\"");
  if (outcome_at != nullptr) *outcome_at = line->size();
  *line += outcome_name(outcome);
  *line += '"';
  std::string names = "[";
  for (const std::string& output : outputs) {
    if (names.size() > 1) names += ",";
    names += json_string(output);
  }
  add_member(line, kOutputs, names + "]");
}

// The summary file held against the other runs that append to it, for as
// long as it lives: a line is written, or the file's last byte looked at,
// while no other run's line is half way in. A write's bytes reach the file a
// page at a time, so without it a run starting beside another could take a
// line being written for one an earlier run left cut short. Where the file
// system has no such locks, lines are written all the same.
class HeldAgainstOtherRuns {
 public:
  explicit HeldAgainstOtherRuns(int fd) : fd_(fd) {
    while (::flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
    }
  }
  ~HeldAgainstOtherRuns() { ::flock(fd_, LOCK_UN); }
  HeldAgainstOtherRuns(const HeldAgainstOtherRuns&) = delete;
  HeldAgainstOtherRuns& operator=(const HeldAgainstOtherRuns&) = delete;

 private:
  int fd_;
};

}  // namespace

std::string json_string(const std::string& text) {
  std::string out = "\"";
  const auto* p = reinterpret_cast<const unsigned char*>(text.data());
  const std::size_t n = text.size();
  for (std::size_t i = 0; i < n;) {
    const unsigned char c = p[i];
    if (c == '"' || c == '\\') {
      out += '\\';
      out += static_cast<char>(c);
      ++i;
    } else if (c < 0x20) {
      static const char* const kShort[] = {"\\b", "\\t", "\\n", nullptr, "\\f", "\\r"};
      if (c >= 8 && c <= 13 && kShort[c - 8] != nullptr) {
        out += kShort[c - 8];
      } else {
        char u[8];
        std::snprintf(u, sizeof u, "\\u%04x", c);
        out += u;
      }
      ++i;
    } else {
      const std::size_t len = utf8_length(p + i, n - i);
      if (len == 0) {
        out += "\xEF\xBF\xBD";  // U+FFFD for a byte that starts no UTF-8 sequence
        // Only one byte is skipped, so the scan can pick up again at the next valid sequence: ED
        // A0 80, a surrogate, gives three replacement characters.
        ++i;
      } else {
        out.append(text, i, len);
        i += len;
      }
    }
  }
  out += '"';
  return out;
}

std::string iso_time(const INT_TIME& t) {
  const EXT_TIME e = int_to_ext(t);
  int month = 0, day = 0;
  dy_to_mdy(e.doy, e.year, &month, &day);
  char text[64];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%06dZ", e.year, month, day,
                e.hour, e.minute, e.second, e.usec);
  return text;
}

RunSummary::~RunSummary() {
  if (fd_.get() >= 0) set_message_sink(passed_on_, passed_on_context_);
}

const std::string& run_id() {
  static const std::string id = [] {
    // The run's own start and process, never SOURCE_DATE_EPOCH: the member
    // tells runs apart, which a fixed time would not.
    const std::time_t now = std::time(nullptr);
    struct tm utc {};
    char text[64] = "";
    if (::gmtime_r(&now, &utc) != nullptr)
      std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &utc);
    return std::string(text) + "/" + std::to_string(static_cast<long>(::getpid()));
  }();
  return id;
}

bool RunSummary::open(const std::string& path, const std::string& run) {
  // Never emptied: every line goes to the end, whoever else appends.
  fd_.reset(::open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0666));
  if (fd_.get() < 0) return false;
  // A last line cut short by a run that was killed would swallow the first
  // line of this one.
  struct stat st {};
  char last = '\n';
  const HeldAgainstOtherRuns held(fd_.get());
  if (::fstat(fd_.get(), &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0) {
    FileDescriptor reader(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (reader.get() >= 0 && ::pread(reader.get(), &last, 1, st.st_size - 1) != 1) last = '\n';
  }
  begin_with_newline_ = last != '\n';
  run_ = json_string(run);
  path_ = path;
  passed_on_ = message_sink(&passed_on_context_);
  set_message_sink(keep, this);
  return true;
}

void RunSummary::keep(const char* text, void* context) {
  auto* self = static_cast<RunSummary*>(context);
  self->messages_ += text;
  self->passed_on_(text, self->passed_on_context_);
}

void RunSummary::begin_file(const char* input_name) {
  input_ = input_name;
  entry_ = 0;
  messages_.clear();
}

void RunSummary::begin_entry(int n) {
  entry_ = n;
  messages_.clear();
}

void RunSummary::note(const std::string& text) {
  messages_ += text;
}

std::string RunSummary::line_begun() const {
  std::string line = "{";
  add_member(&line, kRun, run_);
  add_member(&line, kFile, json_string(input_));
  add_member(&line, kEntry, entry_ > 0 ? std::to_string(entry_) : kNull);
  return line;
}

void RunSummary::end_line(std::string* line) {
  std::string message = messages_;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  messages_.clear();
  add_member(line, kMessage, message.empty() ? kNull : json_string(message));
  *line += "}\n";
}

void RunSummary::put(const std::string& text) {
  if (fd_.get() < 0 || !ok_) return;
  // After a line an earlier run left cut short, this run's first line
  // starts on a line of its own.
  const std::string line = begin_with_newline_ ? "\n" + text : text;
  begin_with_newline_ = false;
  // One write per line where the system allows, so that lines of a killed
  // run are whole.
  int error = 0;
  {
    const HeldAgainstOtherRuns held(fd_.get());
    error = write_all(fd_.get(), line.data(), line.size());
  }
  if (error != 0) {
    ok_ = false;
    v0seed::message(kMsgSummaryWrite, path_.c_str(), std::strerror(error));
  }
}

void RunSummary::channel(const ChannelReport& r) {
  std::string line = line_begun();
  std::size_t outcome_at = 0;
  add_entry_members(&line, r.named ? &r.codes : nullptr, r.named ? &r : nullptr, r.outcome,
                    r.outputs, &outcome_at);
  end_line(&line);
  if (r.settles_with.empty()) {
    put(line);
    return;
  }
  // The line waits for its outcome.
  Waiting& w = waiting_[r.settles_with];
  w.outcome_at = outcome_at;
  w.outcome_length = std::strlen(outcome_name(r.outcome));
  w.line = std::move(line);
}

void RunSummary::settle(const Settled& settled) {
  const auto waiting = waiting_.find(settled.path);
  if (waiting == waiting_.end()) return;
  Waiting& w = waiting->second;
  w.line.replace(w.outcome_at, w.outcome_length, outcome_name(settled.outcome));
  put(w.line);
  waiting_.erase(waiting);
}

void RunSummary::passed_over(const StreamCodes& codes, bool without_samples) {
  std::string line = line_begun();
  add_entry_members(&line, &codes, nullptr, without_samples ? Outcome::failed : Outcome::skipped,
                    {});
  end_line(&line);
  put(line);
}

void RunSummary::malformed() {
  ChannelReport r;
  r.outcome = Outcome::failed;
  channel(r);
}

void RunSummary::unreadable() {
  // Entry 0 is written as null, whatever entry was begun before.
  entry_ = 0;
  malformed();
}

}  // namespace v0seed
