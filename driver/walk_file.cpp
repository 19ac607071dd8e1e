// One input file through the V0 reader, entry by entry; an archive member
// by member.
#include "walk_file.h"

#include <memory>

#include "input_files.h"
#include "v0seed/message.h"
#include "v0seed/v0_multiplexor.h"

namespace v0seed {

namespace {

constexpr const char* kMsgDataless = "%s is dataless\n";
constexpr const char* kMsgNotStageV0 = "Could not process %s COSMOS, not a stage V0 file\n";
constexpr const char* kMsgNoData = "Could not get data from %s\n";
constexpr const char* kMsgQuitting = "error handling %s; quitting\n";
constexpr const char* kMsgFormatException = "Format Exception Caught with file %s\n";
constexpr const char* kMsgReadProblem = "Problem attempting to read from file %s\n";
constexpr const char* kMsgSkipping = "Skipping this file.\n";

void say(const char* format, const char* file_name) {
  v0seed::message(format, file_name);
}

}  // namespace

bool entry_has_samples(v0_cosmos* entry, const char* file_name) {
  if (entry->isDataless()) {
    say(kMsgDataless, file_name);
    return false;
  }
  if (entry->getStageIndex() != 0) {
    say(kMsgNotStageV0, file_name);
    return false;
  }
  if (entry->getData() == nullptr) {
    say(kMsgNoData, file_name);
    return false;
  }
  return true;
}

namespace {

// The walk, whatever the action does with an entry: act(reader, entry).
template <typename Act>
int walk(char* file_name, Input& input, WalkObserver* observer,
         const v0_multiplexor::SpareRecords& spares, const Act& act) {
  WalkObserver quiet;
  WalkObserver& told = observer != nullptr ? *observer : quiet;
  if (input.unreadable()) {
    // An archive whose members cannot be listed, a member that cannot be
    // opened: as a file that cannot be opened, with the reason.
    say(kMsgReadProblem, file_name);
    say_damage(input);
    v0seed::message("%s", kMsgSkipping);
    told.file_unreadable(0);
    return 0;
  }
  if (input.holds_nothing) {
    told.file_without_entries();
    return 0;
  }
  // The reader borrows file_name, and so does every entry it creates: it is
  // destroyed before the caller asks its list for the next name.
  std::unique_ptr<v0_multiplexor> vmx;
  try {
    vmx = input.stream ? std::make_unique<v0_multiplexor>(file_name, std::move(input.stream))
                       : std::make_unique<v0_multiplexor>(file_name);
    if (spares) vmx->setSpareRecords(spares);
    try {
      int n = 1;
      told.entry_begins(n);
      while (v0_cosmos* entry = vmx->getNext()) {
        if (!entry_has_samples(entry, file_name)) {
          told.entry_passed_over(entry);
        } else if (const int status = act(*vmx, entry); status != 0) {
          if (!told.keeps_going()) report_quitting(file_name);
          told.channel_failed();
          if (!told.keeps_going()) return status;
        }
        if (told.run_ends()) return 1;
        told.entry_begins(++n);
      }
      if (vmx->stoppedEarly()) {
        say_damage(input);
        told.entry_malformed();
      } else if (n == 1) {
        told.file_without_entries();
      }
    } catch (const v0_cosmos::format_exception& e) {
      // The rest of this file is not read; the next file follows. Compressed
      // data that turned out damaged cut the entry short: that is said too.
      say(kMsgFormatException, file_name);
      e.display();
      say_damage(input);
      v0seed::message("%s", kMsgSkipping);
      told.entry_malformed();
    }
  } catch (const v0_multiplexor::file_io_exception& e) {
    // The exception has written its own line when it was made. Damaged
    // compressed data has a reason of its own, not the system's.
    say(kMsgReadProblem, file_name);
    say_damage(input);
    v0seed::message("%s", kMsgSkipping);
    told.file_unreadable(input.damage->format != nullptr ? 0 : e.error());
  }
  return 0;
}

}  // namespace

void report_quitting(const char* file_name) {
  say(kMsgQuitting, file_name);
}

int walk_file(char* file_name, const EntryAction& action) {
  return for_each_input(
      file_name, [&](Input& input) { return walk_input(&input.name[0], input, action, nullptr); });
}

int walk_input(char* file_name, Input& input, const EntryAction& action, WalkObserver* observer) {
  return walk(file_name, input, observer, nullptr,
              [&](v0_multiplexor&, v0_cosmos* entry) { return action(entry, file_name); });
}

int walk_input(char* file_name, Input& input, const KeepingAction& action, WalkObserver* observer,
               const v0_multiplexor::SpareRecords& spares) {
  return walk(file_name, input, observer, spares, [&](v0_multiplexor& reader, v0_cosmos*) {
    return action(reader.takeEntry(), file_name);
  });
}

}  // namespace v0seed
