// The document to standard output, or atomically to a named file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "v0seed/document.h"
#include "v0seed/message.h"
#include "v0seed/output_file.h"
#include "v0seed/write_all.h"

namespace v0seed {

const char* const kMsgListFailed = "%s: the input list is incomplete; no document written\n";

namespace {

constexpr const char* kMsgCannotWrite = "Can't write the %s to %s: %s\n";

void cannot_write(const char* what, const char* where, int err) {
  v0seed::message(kMsgCannotWrite, what, where, std::strerror(err));
}

}  // namespace

bool write_document(const std::string& text, const char* path, const char* what) {
  // The output files' signal handlers, before the first byte goes anywhere:
  // a write past the file-size limit then fails with EFBIG and is reported
  // like any other, on standard output and through a link as in a file,
  // instead of SIGXFSZ ending the run.
  v0seed::prepare_output_files();
  if (path == nullptr || std::strcmp(path, "-") == 0) {
    const int err = write_all(STDOUT_FILENO, text.data(), text.size());
    if (err != 0) cannot_write(what, "standard output", err);
    return err == 0;
  }

  // Only a regular file, or a new name, is replaced. A symbolic link, a
  // device or a pipe (as /dev/stdout, a link into /proc) is written through
  // in place: replacing it would put a file where the link or device was.
  struct stat st;
  if (::lstat(path, &st) == 0 && !S_ISREG(st.st_mode) && !S_ISDIR(st.st_mode)) {
    const int fd = ::open(path, O_WRONLY | O_TRUNC | O_CLOEXEC);
    int err = 0;
    if (fd < 0) {
      err = errno;
    } else {
      err = write_all(fd, text.data(), text.size());
      if (::close(fd) != 0 && err == 0) err = errno;
    }
    if (err != 0) cannot_write(what, path, err);
    return err == 0;
  }

  // A regular file or a new name: written as v0seed writes its channels, an
  // unnamed file named only when complete (or a hidden temporary file that
  // the handlers of the ending signals remove), replacing an earlier file of
  // the name in one step.
  v0seed::OutputFile out(path);
  if (!out.ok()) {
    cannot_write(what, path, out.error());
    return false;
  }
  if (!out.write_all(text.data(), text.size()) ||
      out.commit() != v0seed::OutputFile::Commit::done) {
    cannot_write(what, path, out.error());
    return false;
  }
  return true;
}

}  // namespace v0seed
