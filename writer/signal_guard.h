// What keeps a signal from leaving a temporary file behind: the handlers of
// the signals that end the process, the table of temporary names they
// remove, and a guard that holds signals back while names change. Private to
// the writer library.
#ifndef V0SEED_WRITER_SIGNAL_GUARD_H
#define V0SEED_WRITER_SIGNAL_GUARD_H

#include <signal.h>

#include <string>

namespace v0seed {
namespace detail {

// Installs the handlers on every terminating signal that still has its
// default action (an ignored one stays ignored, one with a handler of its
// own keeps it). A handler removes every published temporary name, restores
// the default action and raises the signal again, so the process ends with
// that signal's status. SIGXFSZ raised by the kernel for a write past the
// file-size limit does not end the process: the write fails with EFBIG.
void install_signal_handlers();

// Holds every signal that can be held back (all but SIGKILL and SIGSTOP) in
// this thread for its lifetime: a signal that comes meanwhile ends the
// process afterwards, when the names are as they should be.
class SignalsHeld {
 public:
  SignalsHeld();
  ~SignalsHeld();
  SignalsHeld(const SignalsHeld&) = delete;
  SignalsHeld& operator=(const SignalsHeld&) = delete;

 private:
  sigset_t saved_;
};

// Temporary names the handlers remove: a fixed table of slots, so that the
// handler reads nothing that is being allocated or freed.
constexpr int kTemporarySlots = 16;

// Takes a free slot and copies name into it, unpublished: the slot's
// buffer may then be changed in place (mkstemp) before it is published.
// Returns the slot, or -1 with errno ENAMETOOLONG (name too long) or EBUSY
// (every slot taken).
int claim_temporary(const std::string& name);
// The slot's name, to create or rename the file by.
char* temporary_path(int slot);
// From now on a signal that ends the process removes the slot's name.
void publish_temporary(int slot);
// Frees the slot; its name is no longer removed.
void release_temporary(int slot);

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_WRITER_SIGNAL_GUARD_H
