// Names taken from the input list ahead of their turn.
#include "taken_name.h"

#include <ctime>

#include "v0seed/message.h"

namespace v0seed {

namespace {

// The context is the vector given to set_message_sink; emplace_back copies the text, so the
// caller's buffer need not outlive the call.
void keep_said(const char* text, void* context) {
  static_cast<std::vector<std::string>*>(context)->emplace_back(text);
}

bool same_time(const struct timespec& a, const struct timespec& b) {
  return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

}  // namespace

TakenName take_name(FileList& list) {
  // The sink in place before comes back however the list's reading ends.
  struct KeptMessages {
    explicit KeptMessages(std::vector<std::string>* texts) {
      // The old sink and its context must be read before the next line replaces them, since the
      // destructor puts back this pair.
      sink = message_sink(&context);
      set_message_sink(keep_said, texts);
    }
    ~KeptMessages() { set_message_sink(sink, context); }
    KeptMessages(const KeptMessages&) = delete;
    KeptMessages& operator=(const KeptMessages&) = delete;
    MessageSink sink = nullptr;
    void* context = nullptr;
  };
  TakenName taken;
  const char* name = nullptr;
  {
    // The inner block ends the keeping before taken is returned, so the sink never holds a pointer
    // into a vector that has gone.
    KeptMessages kept(&taken.said_before);
    name = list.getNextFile();
  }
  if (name == nullptr) {
    taken.listed = false;
  } else {
    taken.name = name;
    taken.found = ::stat(name, &taken.seen) == 0;
  }
  return taken;
}

bool as_found(const TakenName& taken) {
  struct stat now {};
  const bool found = ::stat(taken.name.c_str(), &now) == 0;
  // A file that appeared or vanished since counts as changed; seen is compared only when both stat
  // calls succeeded.
  if (found != taken.found) return false;
  if (!found) return true;
  const struct stat& then = taken.seen;
  // A file renamed over the name shows in the inode even at equal size; ctime also moves when a
  // rewrite's mtime is set back.
  return now.st_dev == then.st_dev && now.st_ino == then.st_ino && now.st_size == then.st_size &&
         same_time(now.st_mtim, then.st_mtim) && same_time(now.st_ctim, then.st_ctim);
}

}  // namespace v0seed
