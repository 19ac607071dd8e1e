// The private working directory of a fuzzing process.
#ifndef V0SEED_FUZZ_SCRATCH_DIR_H
#define V0SEED_FUZZ_SCRATCH_DIR_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace v0seed_fuzz {

// Creates the scratch directory on first call; it and everything in it are
// removed at exit. Also writes the
// default leap-second table there and loads it in error mode 1, with
// big-endian records. Returns the directory's absolute path.
const std::string& scratch_dir();

// Absolute path of the default leap-second table in the scratch directory.
const std::string& default_leapseconds();

// Loads the default table when no table is loaded (another target may have
// forgotten it).
void ensure_default_table();

// Makes the scratch directory the working directory for its lifetime, so
// that the converter's output lands there; the fuzzer's own files (corpus,
// crash inputs) stay relative to the directory it was started in.
class ScratchWorkingDir {
 public:
  ScratchWorkingDir();
  ~ScratchWorkingDir();
  ScratchWorkingDir(const ScratchWorkingDir&) = delete;
  ScratchWorkingDir& operator=(const ScratchWorkingDir&) = delete;

 private:
  int previous_;
};

// Writes the bytes to the named file in the scratch directory (replacing it)
// and returns its absolute path. Aborts if the file cannot be written.
std::string write_scratch_file(const char* name, const std::uint8_t* data, std::size_t size);

// Removes every file of the scratch directory but the default table.
void clean_scratch_dir();

// Aborts with the message when the condition does not hold.
void fuzz_check(bool ok, const char* what);

}  // namespace v0seed_fuzz

#endif  // V0SEED_FUZZ_SCRATCH_DIR_H
