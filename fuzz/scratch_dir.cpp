// The private working directory of a fuzzing process.
#include "scratch_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "v0seed/mseed.h"
#include "v0seed/timescale.h"

namespace v0seed_fuzz {

namespace {

// Sets up one temporary directory per process on the first call of scratch_dir: it writes the
// default leap-second table there, sets the word orders, loads the table and registers the removal
// at exit. The other public functions that need the directory go through scratch_dir themselves,
// so callers need no set order. ScratchWorkingDir makes it the working directory for the lifetime
// of an object.
constexpr const char* kDefaultTableName = "leapseconds.default";

// A table with the first and the latest leap seconds, valid for decades.
constexpr const char* kDefaultTable =
    "# leap seconds for the fuzz targets\n"
    "# VALID TO 2100-01-01\n"
    "Leap 1972 Jun 30 23:59:60 + S\n"
    "Leap 1972 Dec 31 23:59:60 + S\n"
    "Leap 2012 Jun 30 23:59:60 + S\n"
    "Leap 2015 Jun 30 23:59:60 + S\n"
    "Leap 2016 Dec 31 23:59:60 + S\n";

struct DirCloser {
  void operator()(DIR* d) const { closedir(d); }
};

// Empty until the directory exists, which is how scratch_dir and remove_scratch_dir tell whether
// there is one.
std::string dir_path;
std::string default_table_path;

// Removes the files of the directory, the default table too unless kept.
void remove_files(bool keep_default_table) {
  std::unique_ptr<DIR, DirCloser> dir(opendir(dir_path.c_str()));
  if (!dir) return;
  while (dirent* e = readdir(dir.get())) {
    const char* name = e->d_name;
    if (std::strcmp(name, ".") == 0 || std::strcmp(name, "..") == 0) continue;
    if (keep_default_table && std::strcmp(name, kDefaultTableName) == 0) continue;
    const std::string path = dir_path + "/" + name;
    // unlink fails on a directory, and rmdir then removes it only if it is empty; nothing here
    // descends into subdirectories.
    if (unlink(path.c_str()) != 0) rmdir(path.c_str());
  }
}

void remove_scratch_dir() {
  if (dir_path.empty()) return;
  remove_files(false);
  rmdir(dir_path.c_str());
}

void write_file(const std::string& path, const void* data, std::size_t size) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  fuzz_check(f != nullptr, "cannot create a file in the scratch directory");
  // Empty input skips fwrite but still leaves an empty file behind.
  const bool written = size == 0 || std::fwrite(data, 1, size, f) == size;
  // Buffered bytes may reach the disk only in fclose, so its result counts as part of the write.
  const bool closed = std::fclose(f) == 0;
  fuzz_check(written && closed, "cannot write a file in the scratch directory");
}

}  // namespace

// abort runs no atexit handlers, so after a broken invariant the scratch directory and its files
// remain.
void fuzz_check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "fuzz invariant broken: %s\n", what);
  std::fflush(stderr);
  std::abort();
}

const std::string& scratch_dir() {
  if (!dir_path.empty()) return dir_path;
  const char* tmp = std::getenv("TMPDIR");
  std::string templ =
      std::string(tmp != nullptr && *tmp != '\0' ? tmp : "/tmp") + "/v0seed-fuzz-XXXXXX";
  // mkdtemp replaces the X characters in place, so templ holds the real name afterwards.
  fuzz_check(mkdtemp(&templ[0]) != nullptr, "cannot create the scratch directory");
  // Must be set before ensure_default_table is called below: that function calls scratch_dir
  // again, and only a non-empty dir_path ends the recursion.
  dir_path = templ;
  std::atexit(remove_scratch_dir);

  default_table_path = dir_path + "/" + kDefaultTableName;
  write_file(default_table_path, kDefaultTable, std::strlen(kDefaultTable));
  set_hdr_wordorder(1);
  set_data_wordorder(1);
  ensure_default_table();
  return dir_path;
}

const std::string& default_leapseconds() {
  scratch_dir();
  return default_table_path;
}

void ensure_default_table() {
  scratch_dir();
  if (lstable.initialized) return;
  // Set anew before each load, because the leap-second target leaves the variable naming its own
  // input file.
  setenv("LEAPSECONDS", default_table_path.c_str(), 1);
  fuzz_check(init_wavepack(1) == 1, "the default leap-second table does not load");
}

ScratchWorkingDir::ScratchWorkingDir() : previous_(open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  fuzz_check(previous_ >= 0, "cannot open the working directory");
  fuzz_check(chdir(scratch_dir().c_str()) == 0, "cannot enter the scratch directory");
}

ScratchWorkingDir::~ScratchWorkingDir() {
  // The descriptor must stay open until fchdir has used it.
  fuzz_check(fchdir(previous_) == 0, "cannot return to the working directory");
  close(previous_);
}

std::string write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size) {
  const std::string path = scratch_dir() + "/" + name;
  write_file(path, data, size);
  return path;
}

// Keeps the default table, which ensure_default_table reads again after a reset.
void clean_scratch_dir() {
  scratch_dir();
  remove_files(true);
}

}  // namespace v0seed_fuzz
