// The list of input files of one run: the operands left on the command line
// after the options, or the lines of a list file named with -F.
#ifndef V0SEED_FILELIST_H
#define V0SEED_FILELIST_H

#include <cstdio>
#include <cstdlib>
#include <memory>

#include "v0seed/owners.h"

class FileList {
 public:
  // Command-line mode: hands out cmd_argv[ind] .. cmd_argv[cmd_argc - 1], in
  // that order. The vector is borrowed and must outlive the list.
  FileList(int ind, int cmd_argc, char** cmd_argv);

  // List-file mode: one name per line of the file filelist_filename. A file
  // that cannot be opened is reported through the message sink ("Could not open list
  // file %s: %s\n", with the system's reason) and the list is empty and
  // failed(). A null name (no -F was given and no operand is left, as for
  // the arguments "--" alone) makes an empty list that has not failed.
  explicit FileList(char* filelist_filename);

  FileList(const FileList&) = delete;
  FileList& operator=(const FileList&) = delete;

  // The next name, or null when there is none. In command-line mode the name
  // is the argument itself. In list-file mode it is the next line without its
  // newline, of any length, the last line included when it lacks a newline;
  // blanks, tabs, a carriage return and '#' stay part of the name, and an
  // empty line gives the empty name. That text belongs to the list and stays
  // valid until the next call. A read error on the list file is reported
  // through the message sink ("Error reading list file %s: %s\n") and ends the list
  // with failed() set.
  char* getNextFile();

  // True when the list file could not be opened or could not be read to its
  // end: the run must not count as a success.
  bool failed() const { return list_failed; }

 private:
  int mode;                              // 0 list file, 1 command line
  v0seed::FilePtr fptr;                  // the list file (list-file mode)
  int cmdline_index = 0;                 // argv index of the name handed out last
  int start_flag = 0;                    // 1 until the first name is handed out
  char** argv = nullptr;                 // borrowed (command-line mode)
  int argc = 0;                          // entries of argv
  v0seed::MallocPtr<char> filename_buf;  // the line read last (list-file mode)
  size_t filename_cap = 0;               // allocated size of filename_buf
  const char* list_name = nullptr;       // the list file's name, for messages
  bool list_failed = false;
};

#endif  // V0SEED_FILELIST_H
