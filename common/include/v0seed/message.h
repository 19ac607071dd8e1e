// The one path of every message of the v0seed libraries and programs.
//
// Every warning, error and report is formatted here and handed whole to one
// sink: by default it is written to standard error and flushed at once. A
// program that uses the libraries may redirect the messages (into its own log,
// a buffer, a GUI) with set_message_sink. Everything runs on one thread.
#ifndef V0SEED_MESSAGE_H
#define V0SEED_MESSAGE_H

#include <cstdarg>

namespace v0seed {

// Receives one message: its complete text, usually one line ended by a
// newline (the text of a message that spans lines comes in one call).
using MessageSink = void (*)(const char* text, void* context);

// Sends every later message to sink, with context passed back unchanged;
// a null sink restores standard error.
void set_message_sink(MessageSink sink, void* context);

// Formats one message as printf does and hands it to the sink.
void message(const char* format, ...) __attribute__((format(printf, 1, 2)));
void vmessage(const char* format, std::va_list args);

}  // namespace v0seed

#endif  // V0SEED_MESSAGE_H
