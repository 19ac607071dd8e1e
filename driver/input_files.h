// The inputs one name of the list holds: the file itself, read as it is or
// decompressed (gzip), or each member of a zip archive, in the archive's
// order. What a file holds is told by its first bytes, never by its name.
#ifndef V0SEED_INPUT_FILES_H
#define V0SEED_INPUT_FILES_H

#include <cstdint>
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

// A member of a zip archive by its place in the archive's list of members.
struct MemberPlace {
  std::uint64_t directory_offset = 0;
  std::uint64_t index = 0;
};

// The members of a zip archive, listed one after another in the order
// for_each_input walks them, for a run on several threads that hands each
// member to a reader of its own (for_member).
class ArchiveMembers {
 public:
  ArchiveMembers();
  ~ArchiveMembers();
  ArchiveMembers(const ArchiveMembers&) = delete;
  ArchiveMembers& operator=(const ArchiveMembers&) = delete;

  // Opens the named file's list of members: false unless the file is a zip
  // archive with members whose list can be read (for_each_input then reads
  // it whole, and says what it says of it).
  bool open(const char* file_name);
  // The next member's place (member), the list's damage where it cannot be
  // read on (damaged: the list ends there), or the list's end.
  enum class Next { member, damaged, end };
  Next next(MemberPlace* place);

 private:
  struct List;
  std::unique_ptr<List> list_;
};

// What for_each_input does for one member of the named archive: hands it to
// each (a member of V0 text, or one that cannot be read, with its reason;
// the result is each's), or passes it over with its message (0).
int for_member(const char* file_name, const MemberPlace& place,
               const std::function<int(Input&)>& each);
// What for_each_input does where the archive's list of members cannot be
// read on: the archive as an input with that damage, to each.
int for_damaged_list(const char* file_name, const std::function<int(Input&)>& each);

// Whether this build reads zip and gzip inputs.
bool reads_compressed_inputs();

}  // namespace v0seed

#endif  // V0SEED_INPUT_FILES_H
