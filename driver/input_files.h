// The inputs one name of the list holds: the file itself, read as it is or
// decompressed (gzip), or each member of a zip archive, in the archive's
// order. What a file holds is told by its first bytes, never by its name.
#ifndef V0SEED_INPUT_FILES_H
#define V0SEED_INPUT_FILES_H

#include <functional>
#include <memory>
#include <string>

#include "v0seed/owners.h"

namespace v0seed {

// Why an input cannot be read, beyond what the system says: a message
// format taking the input's name and the detail ("%s: damaged zip archive:
// %s\n"). Set before the walk (an archive whose members cannot be listed, an
// encrypted member) or by the stream once reading it fails (a member whose
// check sum does not match, deflate data cut short).
struct InputDamage {
  const char* format = nullptr;  // null: none
  std::string detail;
};

// One input, as the walk reads it.
struct Input {
  // FILE, or ARCHIVE:MEMBER for a member of a zip archive; never a path of
  // its own (the archive is the only file opened).
  std::string name;
  // Open and unread. Null: the walk opens name as a plain file (a file that
  // could not be opened here, which the walk reports as it always has).
  FilePtr stream;
  // An archive without a member of V0 text: read, and no entry in it.
  bool holds_nothing = false;
  std::shared_ptr<InputDamage> damage = std::make_shared<InputDamage>();

  // Whether the input is known to be unreadable before any byte of it.
  bool unreadable() const { return damage->format != nullptr && !stream; }
};

// Hands every input of the named file to each, in order, until each returns
// anything but 0, which is then returned. A member that is not V0 text (a
// folder, a file whose first line is not an entry's) is passed over with a
// message of its own, here; an archive none of whose members is V0 text is
// handed over as one input that holds nothing.
int for_each_input(const char* file_name, const std::function<int(Input&)>& each);

// Writes the input's damage, when it has one, through the message sink.
void say_damage(const Input& input);

// Whether this build reads zip and gzip inputs.
bool reads_compressed_inputs();

}  // namespace v0seed

#endif  // V0SEED_INPUT_FILES_H
