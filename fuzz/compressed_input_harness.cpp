// The compressed input target: the bytes as an input file of the walk the
// three programs share (a zip archive, gzip data or plain V0 text, as their
// first bytes say), and, by the first byte, the rest wrapped as gzip data or
// as the one member of a zip archive, whose entries must then be those of
// the rest read plain.
#include <cstdint>
#include <cstring>
#include <exception>
#include <functional>
#include <string>
#include <vector>

#include "archive_writer.h"
#include "harness.h"
#include "input_files.h"
#include "scratch_dir.h"
#include "v0seed/v0_cosmos.h"
#include "walk_file.h"

namespace {

using v0seed_fuzz::fuzz_check;

// What the walk gave: each entry handed to the action by its channel and
// samples, and the inputs' names.
struct Walked {
  std::vector<std::string> entries;
  std::vector<std::string> names;
};

using Each = std::function<int(v0seed::Input&)>;

// Every input that drive hands to its argument, walked; each input's name
// is kept, with what it is when it is not read (unreadable, holding nothing).
Walked walk_inputs(const std::function<void(const Each&)>& drive) {
  Walked w;
  drive([&](v0seed::Input& input) {
    std::string kept = input.name;
    if (input.unreadable()) kept += " (unreadable)";
    if (input.holds_nothing) kept += " (holds nothing)";
    w.names.push_back(kept);
    return v0seed::walk_input(
        &input.name[0], input,
        [&](v0_cosmos* entry, char*) {
          std::string e = std::to_string(entry->getNumSamples());
          if (entry->getNumSamples() > 0 && entry->getData() != nullptr) {
            e += " " + std::to_string(entry->getData()[0]) + " " +
                 std::to_string(entry->getData()[entry->getNumSamples() - 1]);
          }
          e += " " + std::to_string(entry->getChannelNumber());
          w.entries.push_back(e);
          return 0;
        },
        nullptr);
  });
  return w;
}

Walked walk(const std::string& path) {
  return walk_inputs([&](const Each& each) { v0seed::for_each_input(path.c_str(), each); });
}

// The same file as a run on several threads takes a zip archive: member by
// member, each opened alone, the list's damage, and the archive's end.
Walked walk_in_parts(const std::string& path) {
  v0seed::ArchiveMembers members;
  if (!members.open(path.c_str())) return walk(path);
  Walked w = walk_inputs([&](const Each& each) {
    v0seed::MemberPlace place;
    for (;;) {
      const v0seed::ArchiveMembers::Next next = members.next(&place);
      if (next == v0seed::ArchiveMembers::Next::end) break;
      if (next == v0seed::ArchiveMembers::Next::damaged) {
        v0seed::for_damaged_list(path.c_str(), each);
        break;
      }
      v0seed::for_member(path.c_str(), place, each);
    }
  });
  if (w.names.empty()) w.names.push_back(path + " (holds nothing)");
  return w;
}

bool starts_compressed(const std::uint8_t* b, std::size_t n) {
  return (n >= 2 && b[0] == 0x1f && b[1] == 0x8b) || (n >= 2 && b[0] == 'P' && b[1] == 'K');
}

}  // namespace

void fuzz_compressed_input_one(const std::uint8_t* data, std::size_t size) {
  v0seed_fuzz::ensure_default_table();
  // The bytes themselves, whatever they are.
  const std::string path = v0seed_fuzz::write_scratch_file("input", data, size);
  const Walked raw = walk(path);
  for (const std::string& name : raw.names) {
    fuzz_check(
        name.compare(0, path.size(), path) == 0 &&
            (name.size() == path.size() || name[path.size()] == ':' || name[path.size()] == ' '),
        "an input named after neither its file nor a member of it");
  }
  const Walked parts = walk_in_parts(path);
  fuzz_check(parts.names == raw.names && parts.entries == raw.entries,
             "an archive taken in parts gives other inputs than walked whole");
  // The rest wrapped: the same entries as the rest read plain (unless the
  // rest is itself compressed data, which is read once only).
  if (size >= 1 && !starts_compressed(data + 1, size - 1)) {
    const std::uint8_t* rest = data + 1;
    const std::size_t n = size - 1;
    const Walked plain = walk(v0seed_fuzz::write_scratch_file("plain.v0", rest, n));
    const std::string wrapped = v0seed_fuzz::scratch_dir() + "/wrapped";
    bool made = true;
    const std::string text(reinterpret_cast<const char*>(rest), n);
    try {
      if (data[0] % 3 == 0) {
        const std::string gz = v0seed_test::gzip_of(text);
        v0seed_fuzz::write_scratch_file("wrapped", reinterpret_cast<const std::uint8_t*>(gz.data()),
                                        gz.size());
      } else {
        v0seed_test::write_zip(wrapped, {{"event/a.v0", text, data[0] % 3 == 1}});
      }
    } catch (const std::exception&) {
      made = false;
    }
    fuzz_check(made, "the wrapped input could not be written");
    const Walked w = walk(wrapped);
    fuzz_check(w.entries == plain.entries, "wrapped data give other entries than read plain");
  }
  v0seed_fuzz::clean_scratch_dir();
}
