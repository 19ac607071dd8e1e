// The message sink: standard error unless a program redirects it.
#include "v0seed/message.h"

#include <cstdio>
#include <string>

namespace v0seed {
namespace {

void to_standard_error(const char* text, void*) {
  std::fputs(text, stderr);
  std::fflush(stderr);
}

// Each thread has a sink of its own: a thread that works ahead of the one
// that speaks keeps its messages until their turn comes.
thread_local MessageSink current_sink = to_standard_error;
thread_local void* current_context = nullptr;

}  // namespace

void set_message_sink(MessageSink sink, void* context) {
  current_sink = sink != nullptr ? sink : to_standard_error;
  current_context = sink != nullptr ? context : nullptr;
}

MessageSink message_sink(void** context) {
  *context = current_context;
  return current_sink;
}

HeldMessages::HeldMessages() : previous_(current_sink), previous_context_(current_context) {
  set_message_sink(hold, this);
}

HeldMessages::~HeldMessages() {
  current_sink = previous_;
  current_context = previous_context_;
}

void HeldMessages::hold(const char* text, void* context) {
  static_cast<HeldMessages*>(context)->held_.emplace_back(text);
}

void HeldMessages::release() {
  for (const std::string& text : held_) previous_(text.c_str(), previous_context_);
  held_.clear();
}

void vmessage(const char* format, std::va_list args) {
  // Most messages fit the stack buffer; a longer one (a long file name) is
  // formatted again into a string of its exact length.
  char text[1024];
  std::va_list again;
  va_copy(again, args);
  const int len = std::vsnprintf(text, sizeof text, format, args);
  if (len < 0) {
    va_end(again);
    return;
  }
  if (static_cast<std::size_t>(len) < sizeof text) {
    va_end(again);
    current_sink(text, current_context);
    return;
  }
  std::string longer(static_cast<std::size_t>(len) + 1, '\0');
  std::vsnprintf(&longer[0], longer.size(), format, again);
  va_end(again);
  current_sink(longer.c_str(), current_context);
}

void message(const char* format, ...) {
  std::va_list args;
  va_start(args, format);
  vmessage(format, args);
  va_end(args);
}

}  // namespace v0seed
