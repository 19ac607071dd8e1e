// Every message of the v0seed libraries, kept as text: for its lifetime a
// CapturedMessages is the library's message sink, and on destruction the sink
// it found is put back. Nothing captured reaches standard error.
#ifndef V0SEED_TESTS_SUPPORT_CAPTURED_MESSAGES_H
#define V0SEED_TESTS_SUPPORT_CAPTURED_MESSAGES_H

#include <string>

#include "v0seed/message.h"

namespace v0seed_test {

class CapturedMessages {
 public:
  CapturedMessages();
  ~CapturedMessages();
  CapturedMessages(const CapturedMessages&) = delete;
  CapturedMessages& operator=(const CapturedMessages&) = delete;

  // The messages so far, in order, each as the library wrote it.
  const std::string& text() const { return text_; }

 private:
  static void keep(const char* text, void* context);
  v0seed::MessageSink previous_ = nullptr;
  void* previous_context_ = nullptr;
  std::string text_;
};

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_CAPTURED_MESSAGES_H
