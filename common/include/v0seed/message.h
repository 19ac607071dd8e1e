// The one path of every message of the v0seed libraries and programs.
//
// Every warning, error and report is formatted here and handed whole to one
// sink: by default it is written to standard error and flushed at once. A
// program that uses the libraries may redirect the messages (into its own log,
// a buffer, a GUI) with set_message_sink. The sink is the calling thread's:
// a thread starts with standard error, and setting a sink changes only the
// sink of the thread that sets it.
#ifndef V0SEED_MESSAGE_H
#define V0SEED_MESSAGE_H

#include <cstdarg>
#include <string>
#include <vector>

namespace v0seed {

// Receives one message: its complete text, usually one line ended by a
// newline (the text of a message that spans lines comes in one call).
using MessageSink = void (*)(const char* text, void* context);

// Sends every later message of this thread to sink, with context passed back unchanged;
// a null sink restores standard error.
void set_message_sink(MessageSink sink, void* context);

// The sink in place now and its context: a program that adds a sink of its
// own (a run summary that also keeps each entry's messages) passes every
// message on to the one it found.
MessageSink message_sink(void** context);

// Holds back every message for its lifetime; release() hands the held ones,
// in order, to the sink that was in place before, and the destructor drops
// whatever was not released. For work that may be done twice (a comparison
// before a write) so that its messages are said once.
class HeldMessages {
 public:
  HeldMessages();
  ~HeldMessages();
  HeldMessages(const HeldMessages&) = delete;
  HeldMessages& operator=(const HeldMessages&) = delete;
  void release();

 private:
  static void hold(const char* text, void* context);
  MessageSink previous_;
  void* previous_context_;
  std::vector<std::string> held_;
};

// Formats one message as printf does and hands it to the sink.
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vmessage(const char* format, std::va_list args);

}  // namespace v0seed

#endif  // V0SEED_MESSAGE_H
