// A name taken from the input list ahead of its turn, with what the list said
// while giving it and the file as it was then: a run that walks files ahead
// says the list's messages in their place, and reads again an input that the
// run itself made or replaced before its turn (an output name given as a
// later input), as a serial run reads it.
#ifndef V0SEED_TAKEN_NAME_H
#define V0SEED_TAKEN_NAME_H

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <vector>

#include "filelist.h"
#include "input_files.h"

namespace v0seed {

struct TakenName {
  bool listed = true;  // false: the list's end
  std::string name;
  // The messages the list said while giving the name (a list that cannot be
  // read to its end), to be said before the file.
  std::vector<std::string> said_before;
  // The file as it was when its name was taken.
  bool found = false;
  struct stat seen {};
  // A part of a zip archive (name is the archive's) that a reader walks
  // alone: one member (at place), the list of members where it cannot be
  // read on, or the archive's end after its members, which holds no entry
  // when none of them was an input; first: the archive's first part.
  enum class Part { whole, member, damaged_list, archive_end };
  Part part = Part::whole;
  MemberPlace place;
  bool first = true;

  // Bytes of the file, 0 for anything but a regular file.
  std::uint64_t size() const {
    return found && S_ISREG(seen.st_mode) ? static_cast<std::uint64_t>(seen.st_size) : 0;
  }
};

// The list's next name, what the list says while giving it, kept (said by no
// one meanwhile), and the file as it is now.
TakenName take_name(FileList& list);

// Whether the named file is still the one seen when its name was taken (or
// still missing): the same file, size and times.
bool as_found(const TakenName& taken);

}  // namespace v0seed

#endif  // V0SEED_TAKEN_NAME_H
