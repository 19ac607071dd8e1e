// Messages of a packing call: to the message sink, or into the caller's
// buffer of MS_PACK_MESSAGE_SIZE characters.
#include "pack_reporter.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/timescale.h"

namespace v0seed {
namespace detail {

const char* const kMsgNoRecordBuffer = "Error mallocing Mini-SEED buffer\n";

void Reporter::say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  if (message_ == nullptr) {
    v0seed::vmessage(format, args);
  } else if (used_ + 1 < static_cast<std::size_t>(MS_PACK_MESSAGE_SIZE)) {
    const std::size_t room = MS_PACK_MESSAGE_SIZE - used_;
    const int written = std::vsnprintf(message_ + used_, room, format, args);
    if (written > 0) {
      used_ +=
          static_cast<std::size_t>(written) < room ? static_cast<std::size_t>(written) : room - 1;
    }
  }
  va_end(args);
}

int Reporter::fail(int code) const {
  if (wavepack_op_mode == 0) {
    if (message_ != nullptr) v0seed::message("%s", message_);
    std::exit(1);
  }
  return code;
}

}  // namespace detail
}  // namespace v0seed
