// The list of input files: command-line operands or the lines of a list file.
#include "filelist.h"

#include <sys/types.h>

#include <cerrno>
#include <cstring>

#include "v0seed/message.h"

namespace {

// The two ways a list file can fail; each names the list file and the
// system's reason.
constexpr const char* kMsgCannotOpenList = "Could not open list file %s: %s\n";
constexpr const char* kMsgCannotReadList = "Error reading list file %s: %s\n";

void report(const char* format, const char* list_name, int err) {
  v0seed::message(format, list_name, std::strerror(err));
}

}  // namespace

FileList::FileList(int ind, int cmd_argc, char** cmd_argv)
    : mode(1), cmdline_index(ind), start_flag(1), argv(cmd_argv), argc(cmd_argc) {}

FileList::FileList(char* filelist_filename) : mode(0), list_name(filelist_filename) {
  if (filelist_filename == nullptr) return;  // no list named: an empty list
  fptr.reset(std::fopen(filelist_filename, "r"));
  if (!fptr) {
    report(kMsgCannotOpenList, filelist_filename, errno);
    list_failed = true;
  }
}

char* FileList::getNextFile() {
  if (mode == 1) {
    if (start_flag == 1) {
      start_flag = 0;
    } else {
      ++cmdline_index;
    }
    return cmdline_index < argc ? argv[cmdline_index] : nullptr;
  }

  if (!fptr) return nullptr;
  // getline may move the buffer; the list keeps owning it either way.
  char* buf = filename_buf.release();
  errno = 0;
  const ssize_t len = ::getline(&buf, &filename_cap, fptr.get());
  filename_buf.reset(buf);
  if (len < 0) {
    // The end of the file ends the list; anything else (a read error, no
    // memory for a long line) would lose names, so it is reported.
    if (std::ferror(fptr.get()) || !std::feof(fptr.get())) {
      report(kMsgCannotReadList, list_name, errno != 0 ? errno : EIO);
      list_failed = true;
    }
    fptr.reset();  // nothing more is read from the list
    return nullptr;
  }
  if (len > 0 && buf[len - 1] == '\n') buf[len - 1] = '\0';
  return buf;
}
