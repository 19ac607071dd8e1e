// Output files that appear under their final name only when complete, whatever
// ends the process: the channel writer's one file at a time.
//
// Where the file system allows it (Linux, O_TMPFILE) the file is made without
// a name in the working directory and linked to its final name only after the
// last byte was written; a process ended before that, even by SIGKILL, leaves
// nothing. Elsewhere, or when V0SEED_NO_TMPFILE is set, it is written under a
// hidden temporary name (.NAME.XXXXXX) that a handler for the signals which end
// the process removes before the process ends by that signal.
#ifndef V0SEED_OUTPUT_FILE_H
#define V0SEED_OUTPUT_FILE_H

#include <cstddef>
#include <string>

namespace v0seed {

// Reads V0SEED_NO_TMPFILE and installs the signal handlers, once per process;
// later calls do nothing. The handlers go on every terminating signal that
// still has its default action (an ignored one stays ignored): they remove a
// temporary name, restore the default action and raise the signal again, so
// the process ends with that signal's status. SIGXFSZ raised by the kernel for
// a write past the file-size limit (RLIMIT_FSIZE) does not end the process:
// the write fails with EFBIG instead and is reported as a write error.
void prepare_output_files();

// "Can't open NAME for writing": an output of the converter (a channel's
// file, the run summary) that cannot be created or named. The reason line
// follows.
extern const char* const kMsgCannotOpen;
// The line after a message about a file (an output, the folder that could not
// be made, an input that cannot be read): its name and the system's reason,
// such as "No space left on device" or "File too large".
extern const char* const kMsgReason;

// One output file. Created by the constructor (ok() tells whether it was);
// discarded by the destructor unless commit() gave it its name. The final
// name may have a folder part ("out/doc.xml"): the file is then made in that
// folder, and its temporary name, if it needs one, stands there too, so that
// the rename never leaves the file system.
class OutputFile {
 public:
  enum class Commit { done, write_failed, name_failed };

  explicit OutputFile(const std::string& final_name);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool ok() const { return fd_ >= 0; }

  // Writes all bytes, in as few calls as the system allows (normally one).
  bool write_all(const char* p, std::size_t n);

  // Closes the file and gives it the final name; an existing file of that
  // name is replaced atomically. write_failed: closing reported that data
  // may not have reached the file; name_failed: the name cannot take it (a
  // directory of that name, a working directory that is gone). Either way
  // nothing is left behind.
  Commit commit();

  // The errno value of the last failure: creating, writing or committing.
  int error() const { return error_; }

 private:
  void create_named();
  Commit commit_unnamed();
  Commit commit_named();
  void discard_name();
  // The hidden temporary name .BASE.suffix beside the final name.
  std::string temp_name(const std::string& suffix) const;

  std::string final_name_;
  std::string folder_;  // the final name's folder, "." when it has none
  std::string base_;    // the final name without its folder
  int fd_ = -1;
  bool unnamed_ = false;  // made with O_TMPFILE: no name until commit()
  int slot_ = -1;         // the slot of its temporary name (signal_guard.h), if it has one
  int error_ = 0;
};

}  // namespace v0seed

#endif  // V0SEED_OUTPUT_FILE_H
