// v0seed --progress as a person sees it: standard error on a pseudo-terminal
// whose output is played on a small terminal model (carriage return, erase
// to the end of the line, newline). The screen afterwards holds exactly the
// messages of the same run without --progress, the status line cleared; the
// status lines drawn meanwhile fit the terminal's width, are redrawn at most
// ten times a second and count the run's files and bytes. With standard
// error on a pipe, nothing is printed for it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "large_v0.h"
#include "run_v0seed.h"

extern char** environ;

namespace e2e {
namespace {

using Lines = std::vector<std::string>;

struct Seen {
  int status = -1;
  std::string bytes;  // everything written to standard error
  double wall_s = 0;
};

// Runs v0seed with args in cwd (LEAPSECONDS=/dev/null), standard error on a
// pseudo-terminal of cols columns, or on a pipe when cols is 0; standard
// input and output on /dev/null.
Seen run_on_terminal(const std::vector<std::string>& args, const fs::path& cwd, unsigned cols) {
  int reader = -1, writer = -1;
  std::string slave_name;
  if (cols > 0) {
    reader = ::posix_openpt(O_RDWR | O_NOCTTY);
    if (reader < 0 || ::grantpt(reader) != 0 || ::unlockpt(reader) != 0)
      throw std::runtime_error(std::string("no pseudo-terminal: ") + std::strerror(errno));
    slave_name = ::ptsname(reader);
    struct winsize ws {};
    ws.ws_row = 40;
    ws.ws_col = static_cast<unsigned short>(cols);
    ::ioctl(reader, TIOCSWINSZ, &ws);
  } else {
    int fds[2];
    if (::pipe(fds) != 0) throw std::runtime_error("no pipe");
    reader = fds[0];
    writer = fds[1];
  }
  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LEAPSECONDS=", 12) != 0) env_strings.emplace_back(*e);
  }
  env_strings.push_back("LEAPSECONDS=/dev/null");
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(&s[0]);
  envp.push_back(nullptr);
  std::vector<std::string> arg_strings = {"v0seed"};
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : arg_strings) argv.push_back(&s[0]);
  argv.push_back(nullptr);
  const std::string dir = cwd.string();

  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int err_fd = writer;
    if (cols > 0) {
      ::setsid();  // the terminal becomes the run's own
      err_fd = ::open(slave_name.c_str(), O_RDWR);
      if (err_fd < 0) ::_exit(126);
    }
    const int null_fd = ::open("/dev/null", O_RDWR);
    if (null_fd < 0) ::_exit(126);
    ::dup2(null_fd, 0);
    ::dup2(null_fd, 1);
    ::dup2(err_fd, 2);
    ::close(reader);
    if (::chdir(dir.c_str()) != 0) ::_exit(126);
    ::alarm(120);
    ::execve(V0SEED_BINARY, argv.data(), envp.data());
    ::_exit(127);
  }
  if (writer >= 0) ::close(writer);
  Seen seen;
  char buf[4096];
  for (;;) {
    const ssize_t got = ::read(reader, buf, sizeof buf);
    if (got > 0) {
      seen.bytes.append(buf, static_cast<std::size_t>(got));
    } else if (got < 0 && errno == EINTR) {
      continue;
    } else {
      break;  // the end of a pipe; EIO once no one holds the terminal open
    }
  }
  ::close(reader);
  int wstatus = 0;
  while (::waitpid(pid, &wstatus, 0) < 0) {
    if (errno != EINTR) throw std::runtime_error("waitpid failed");
  }
  seen.wall_s = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  seen.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return seen;
}

// What a terminal shows after these bytes: carriage return, newline (the
// terminal's output turns each into carriage return and newline) and erase
// to the end of the line; any other byte is a character at the cursor.
Lines screen(const std::string& bytes) {
  Lines rows(1);
  std::size_t row = 0, col = 0;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const char ch = bytes[i];
    if (ch == '\r') {
      col = 0;
    } else if (ch == '\n') {
      ++row;
      col = 0;
      if (row == rows.size()) rows.emplace_back();
    } else if (bytes.compare(i, 3, "\033[K") == 0) {
      if (rows[row].size() > col) rows[row].resize(col);
      i += 2;
    } else {
      std::string& line = rows[row];
      if (line.size() <= col) line.resize(col + 1, ' ');
      line[col++] = ch;
    }
  }
  if (rows.back().empty()) rows.pop_back();
  return rows;
}

// The status lines drawn: what follows each "\r\033[K" up to the next
// carriage return or newline, where it begins with the program's name and
// a count of files.
Lines drawn_lines(const std::string& bytes) {
  Lines drawn;
  const std::string clear = "\r\033[K";
  for (std::size_t at = bytes.find(clear); at != std::string::npos;
       at = bytes.find(clear, at + 1)) {
    const std::size_t from = at + clear.size();
    const std::size_t to = bytes.find_first_of("\r\n", from);
    const std::string text = bytes.substr(from, to == std::string::npos ? to : to - from);
    if (text.rfind("v0seed: ", 0) == 0 && text.find(" files, ") != std::string::npos)
      drawn.push_back(text);
  }
  return drawn;
}

Lines lines_of(const std::string& text) {
  Lines ls;
  std::istringstream in(text);
  for (std::string l; std::getline(in, l);) ls.push_back(l);
  return ls;
}

// The summary without the run member of its lines.
std::string without_runs(const std::string& summary) {
  return std::regex_replace(summary, std::regex(R"(\{"run":"[^"]*",)"), "{");
}

class ProgressLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // Three long entries (about half a second's work), an entry passed over
    // and a file that cannot be opened: a run of some length that has
    // messages to print above the line.
    v0seed_test::LargeV0Shape shape;
    large_ = (inputs_.path() / "large.v0").string();
    write_file(large_, v0seed_test::make_large_v0(shape));
    args_ = {"--progress", "--summary", "run.jsonl", large_, fixture("dataless_then_valid.v0"),
             "missing.v0"};
    bytes_ = fs::file_size(large_) + fs::file_size(fixture("dataless_then_valid.v0"));
    // The same run without --progress, standard error to a file.
    TempDir cwd;
    RunOptions o;
    o.cwd = cwd.path();
    o.wrap = false;
    plain_ = run_v0seed(std::vector<std::string>(args_.begin() + 1, args_.end()), o);
    plain_summary_ = without_runs(read_file(cwd.path() / "run.jsonl"));
    ASSERT_EQ(plain_.status, 0) << plain_.err;
    ASSERT_FALSE(plain_.err.empty());
  }

  TempDir inputs_;
  std::string large_;
  std::vector<std::string> args_;
  std::uintmax_t bytes_ = 0;
  RunResult plain_;
  std::string plain_summary_;
};

TEST_F(ProgressLine, OnATerminalTheMessagesStandAboveTheLineWhichIsClearedAtTheEnd) {
  // The inputs as operands, and in a -F list file (read once more for the
  // totals).
  const std::string list = (inputs_.path() / "inputs.list").string();
  write_file(list, large_ + "\n" + fixture("dataless_then_valid.v0") + "\nmissing.v0\n");
  const std::vector<std::string> by_list = {"--progress", "--summary", "run.jsonl", "-F", list};
  const struct {
    unsigned cols;
    const std::vector<std::string>& args;
  } cases[] = {{200, args_}, {40, args_}, {200, by_list}};
  for (const auto& c : cases) {
    const unsigned cols = c.cols;
    SCOPED_TRACE(std::to_string(cols) + " columns, " +
                 (&c.args == &by_list ? "-F list" : "operands"));
    TempDir cwd;
    const Seen seen = run_on_terminal(c.args, cwd.path(), cols);
    EXPECT_EQ(seen.status, plain_.status);
    EXPECT_EQ(screen(seen.bytes), lines_of(plain_.err)) << seen.bytes;
    EXPECT_EQ(without_runs(read_file(cwd.path() / "run.jsonl")), plain_summary_)
        << "the summary keeps the messages, not the line";

    const Lines drawn = drawn_lines(seen.bytes);
    ASSERT_FALSE(drawn.empty()) << seen.bytes;
    EXPECT_LE(static_cast<double>(drawn.size()), 10 * seen.wall_s + 1)
        << drawn.size() << " lines in " << seen.wall_s << " s";
    for (const std::string& d : drawn) EXPECT_LT(d.size(), cols) << d;
    if (cols == 200) {
      const std::regex status(
          R"(v0seed: (\d+)(/3)? files, (\d+\.\d)(/\d+\.\d)? MB, (\d+) entries written, )"
          R"((\d+) failed, \d+:\d\d elapsed(, \d+:\d\d left)?)");
      for (const std::string& d : drawn) EXPECT_TRUE(std::regex_match(d, status)) << d;
      // Once the totals are counted: three files of so many megabytes.
      char total[32];
      std::snprintf(total, sizeof total, "/%.1f MB", static_cast<double>(bytes_) / 1e6);
      bool totals = false;
      for (const std::string& d : drawn) {
        if (d.find("/3 files, ") != std::string::npos && d.find(total) != std::string::npos)
          totals = true;
      }
      EXPECT_TRUE(totals) << drawn.back();
    }
  }
}

TEST_F(ProgressLine, OnAPipeNothingIsPrintedForIt) {
  TempDir cwd;
  const Seen seen = run_on_terminal(args_, cwd.path(), 0);
  EXPECT_EQ(seen.status, plain_.status);
  EXPECT_EQ(seen.bytes, plain_.err);
}

}  // namespace
}  // namespace e2e
