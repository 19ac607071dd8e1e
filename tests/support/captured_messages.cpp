/*
 * Swaps the library's message sink for one that appends to a string, with the object itself as the
 * sink's context.
 */
#include "captured_messages.h"

namespace v0seed_test {

CapturedMessages::CapturedMessages() {
  previous_ = v0seed::message_sink(&previous_context_);
  v0seed::set_message_sink(keep, this);
}

// Nested captures must end in reverse order, or a dead object's sink is put back.
CapturedMessages::~CapturedMessages() {
  v0seed::set_message_sink(previous_, previous_context_);
}

void CapturedMessages::keep(const char* text, void* context) {
  static_cast<CapturedMessages*>(context)->text_ += text;
}

}  // namespace v0seed_test
