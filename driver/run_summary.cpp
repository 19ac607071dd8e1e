// JSON Lines of a run: what became of every channel entry, and why.
#include "run_summary.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "v0seed/stream_codes.h"

namespace v0seed {
namespace {

constexpr const char* kMsgSummaryWrite = "%s: %s; the run summary is incomplete\n";

// Length of the UTF-8 sequence at p (at most n bytes), 0 when it is not one.
std::size_t utf8_length(const unsigned char* p, std::size_t n) {
  const unsigned c = p[0];
  std::size_t len;
  unsigned min;
  if (c < 0x80) return 1;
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
  unsigned code = c & (0x7F >> len);
  for (std::size_t i = 1; i < len; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    code = code << 6 | (p[i] & 0x3F);
  }
  // Overlong forms, surrogates and code points past U+10FFFF are not UTF-8.
  if (code < min || (code >= 0xD800 && code <= 0xDFFF) || code > 0x10FFFF) return 0;
  return len;
}

// The four codes as members of a summary line.
std::string code_fields(const StreamCodes& c) {
  return ",\"network\":" + json_string(c.network) + ",\"station\":" + json_string(c.station) +
         ",\"location\":" + json_string(c.location) + ",\"channel\":" + json_string(c.channel);
}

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

std::string RunSummary::line_text(const std::string& fields, std::size_t* fields_at) {
  std::string message = messages_;
  while (!message.empty() && message.back() == '\n') message.pop_back();
  messages_.clear();
  std::string line = "{\"run\":" + run_ + ",\"file\":" + json_string(input_) +
                     ",\"entry\":" + (entry_ > 0 ? std::to_string(entry_) : "null");
  if (fields_at != nullptr) *fields_at = line.size();
  return line + fields + ",\"message\":" + (message.empty() ? "null" : json_string(message)) +
         "}\n";
}

void RunSummary::write_line(const std::string& fields) {
  put(line_text(fields));
}

void RunSummary::put(const std::string& text) {
  if (fd_.get() < 0 || !ok_) return;
  // After a line an earlier run left cut short, this run's first line
  // starts on a line of its own.
  const std::string line = begin_with_newline_ ? "\n" + text : text;
  begin_with_newline_ = false;
  // One write per line where the system allows, so that lines of a killed
  // run are whole.
  const char* p = line.data();
  std::size_t left = line.size();
  while (left > 0) {
    const ssize_t done = ::write(fd_.get(), p, left);
    if (done < 0 && errno == EINTR) continue;
    if (done <= 0) {
      const int error = done < 0 ? errno : EIO;
      ok_ = false;
      v0seed::message(kMsgSummaryWrite, path_.c_str(), std::strerror(error));
      return;
    }
    p += done;
    left -= static_cast<std::size_t>(done);
  }
}

void RunSummary::channel(const ChannelReport& r) {
  std::string fields;
  if (r.named) {
    fields = code_fields(r.codes) + ",\"start\":" + json_string(iso_time(r.codes.start)) +
             ",\"end\":" + json_string(iso_time(r.last)) +
             ",\"samples\":" + std::to_string(r.samples) +
             ",\"sample_rate\":" + std::to_string(r.codes.samples_per_second);
  } else {
    fields =
        ",\"network\":null,\"station\":null,\"location\":null,\"channel\":null,\"start\":null,"
        "\"end\":null,\"samples\":null,\"sample_rate\":null";
  }
  const std::string outcome_is = ",\"outcome\":\"";
  const std::size_t outcome_at = fields.size() + outcome_is.size();
  const std::string outcome = outcome_name(r.outcome);
  fields += outcome_is + outcome + "\",\"outputs\":[";
  for (std::size_t i = 0; i < r.outputs.size(); ++i) {
    if (i > 0) fields += ",";
    fields += json_string(r.outputs[i]);
  }
  fields += "]";
  if (r.settles_with.empty()) {
    write_line(fields);
    return;
  }
  // The line waits for its outcome.
  std::size_t fields_at = 0;
  std::string line = line_text(fields, &fields_at);
  Waiting& w = waiting_[r.settles_with];
  w.outcome_at = fields_at + outcome_at;
  w.outcome_length = outcome.size();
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
  const std::string fields = code_fields(codes) +
                             ",\"start\":null,\"end\":null,\"samples\":null,\"sample_rate\":null,"
                             "\"outcome\":\"" +
                             outcome_name(without_samples ? Outcome::failed : Outcome::skipped) +
                             "\",\"outputs\":[]";
  write_line(fields);
}

void RunSummary::malformed() {
  ChannelReport r;
  r.outcome = Outcome::failed;
  channel(r);
}

void RunSummary::unreadable() {
  entry_ = 0;
  malformed();
}

}  // namespace v0seed
