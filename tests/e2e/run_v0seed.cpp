#include "run_v0seed.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace e2e {

namespace {

// The words of V0SEED_E2E_WRAPPER; empty when it is unset or blank.
std::vector<std::string> wrapper_words() {
  std::vector<std::string> words;
  const char* w = std::getenv("V0SEED_E2E_WRAPPER");
  if (w == nullptr) return words;
  std::istringstream in(w);
  for (std::string word; in >> word;) words.push_back(word);
  return words;
}

}  // namespace

bool wrapped() {
  return !wrapper_words().empty();
}

RunResult run_v0seed(const std::vector<std::string>& args, const RunOptions& options) {
  // Output goes to files beside, not inside, the working directory, so that
  // the directory holds only what v0seed wrote.
  TempDir capture;
  const std::string err_path = (capture.path() / "stderr").string();
  const std::string out_path = (capture.path() / "stdout").string();

  const std::string program = options.program.empty() ? V0SEED_BINARY : options.program;
  std::vector<std::string> wrapper = options.wrap ? wrapper_words() : std::vector<std::string>{};
  // Under a wrapper the program is named by argv[0] alone and found on PATH
  // through a link of that name, so that it sees the same argv[0] as when it
  // is run directly.
  const fs::path link_dir = capture.path() / "bin";
  if (!wrapper.empty()) {
    if (options.argv0.find('/') != std::string::npos)
      throw std::runtime_error("a wrapped run takes an argv[0] without '/'");
    fs::create_directory(link_dir);
    fs::create_symlink(program, link_dir / options.argv0);
  }

  std::vector<std::string> env_strings;
  for (char** e = environ; *e != nullptr; ++e) {
    if (std::strncmp(*e, "LEAPSECONDS=", 12) == 0) continue;
    if (std::strncmp(*e, "POSIXLY_CORRECT=", 16) == 0) continue;
    if (!wrapper.empty() && std::strncmp(*e, "PATH=", 5) == 0) continue;
    // A variable the options set takes their value instead.
    const char* eq = std::strchr(*e, '=');
    const std::size_t name_len = eq != nullptr ? static_cast<std::size_t>(eq - *e) + 1 : 0;
    bool replaced = false;
    for (const std::string& o : options.env) {
      if (name_len > 0 && o.compare(0, name_len, *e, name_len) == 0) replaced = true;
    }
    if (replaced) continue;
    env_strings.emplace_back(*e);
  }
  env_strings.push_back("LEAPSECONDS=" + options.leapseconds);
  env_strings.insert(env_strings.end(), options.env.begin(), options.env.end());
  if (!wrapper.empty()) {
    const char* path = std::getenv("PATH");
    env_strings.push_back("PATH=" + link_dir.string() + (path ? ":" + std::string(path) : ""));
  }
  std::vector<char*> envp;
  for (auto& s : env_strings) envp.push_back(&s[0]);
  envp.push_back(nullptr);

  std::vector<std::string> arg_strings = wrapper;
  arg_strings.push_back(options.argv0);
  arg_strings.insert(arg_strings.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& s : arg_strings) argv.push_back(&s[0]);
  argv.push_back(nullptr);

  const std::string cwd = options.cwd.string();
  const unsigned timeout = wrapper.empty() ? options.timeout_s : options.timeout_s * 20;
  // A signal to be ignored is held back from the fork until the child
  // ignores it, so that one sent at once cannot find its default action.
  sigset_t held, saved_mask;
  ::sigemptyset(&held);
  if (options.ignored_signal != 0) ::sigaddset(&held, options.ignored_signal);
  ::sigprocmask(SIG_BLOCK, &held, &saved_mask);
  const auto started = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid != 0) ::sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    const int err_fd = ::open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    const int out_fd = ::open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err_fd < 0 || out_fd < 0) ::_exit(126);
    ::dup2(err_fd, 2);
    ::dup2(out_fd, 1);
    ::close(err_fd);
    ::close(out_fd);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (options.remove_cwd_first && ::rmdir(cwd.c_str()) != 0) ::_exit(126);
    if (options.address_space != 0) {
      const struct rlimit limit = {options.address_space, options.address_space};
      if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (options.file_size != 0) {
      const struct rlimit limit = {options.file_size, options.file_size};
      if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    if (options.open_files != 0) {
      // Only the standard streams are left to the run, so that the limit
      // says how many descriptors it may open itself.
      for (int fd = 3; fd < 1024; ++fd) ::close(fd);
      const struct rlimit limit = {options.open_files, options.open_files};
      if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(126);
    }
    if (options.ignored_signal != 0) ::signal(options.ignored_signal, SIG_IGN);
    ::sigprocmask(SIG_SETMASK, &saved_mask, nullptr);
    if (options.kill_signal != 0) {
      const struct rlimit none = {0, 0};
      if (::setrlimit(RLIMIT_CORE, &none) != 0) ::_exit(126);
    }
    // A hang ends with SIGALRM, whose default action ends the process; the
    // alarm survives exec.
    ::signal(SIGALRM, SIG_DFL);
    ::alarm(timeout);
    if (wrapper.empty())
      ::execve(program.c_str(), argv.data(), envp.data());
    else
      ::execvpe(argv[0], argv.data(), envp.data());
    ::_exit(127);
  }
  if (options.kill_signal != 0) {
    // A run that ended already is a zombie until waited for: the signal then
    // changes nothing.
    std::this_thread::sleep_until(started + options.kill_after);
    ::kill(pid, options.kill_signal);
  }
  int wstatus = 0;
  struct rusage usage = {};
  while (::wait4(pid, &wstatus, 0, &usage) < 0) {
    if (errno != EINTR) throw std::runtime_error("wait4 failed");
  }
  RunResult result;
  result.wall = std::chrono::duration_cast<std::chrono::microseconds>(
      std::chrono::steady_clock::now() - started);
  result.exited = WIFEXITED(wstatus);
  result.status = result.exited ? WEXITSTATUS(wstatus) : -1;
  result.signal = WIFSIGNALED(wstatus) ? WTERMSIG(wstatus) : 0;
  result.timed_out = result.signal == SIGALRM && options.kill_signal != SIGALRM;
  result.max_rss_kb = usage.ru_maxrss;
  result.err = read_file(err_path);
  result.out = read_file(out_path);
  return result;
}

std::string lines(const std::vector<std::string>& ls) {
  std::string s;
  for (const auto& l : ls) s += l + "\n";
  return s;
}

std::set<std::string> files_in(const fs::path& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

void write_file(const fs::path& path, const std::string& content) {
  std::ofstream(path, std::ios::binary) << content;
}

std::string fixture(const std::string& name) {
  return std::string(V0SEED_TEST_FIXTURES) + "/" + name;
}

}  // namespace e2e
