// The messages of one packing call, and how a failed ms_pack_data call ends.
// Private to the library.
#ifndef V0SEED_MSEED_PACK_REPORTER_H
#define V0SEED_MSEED_PACK_REPORTER_H

#include <cstddef>

namespace v0seed {
namespace detail {

// Printed when the record buffer cannot be allocated: by ms_pack_data and by
// RecordBatches.
extern const char* const kMsgNoRecordBuffer;

// Where the messages of one packing call go: the message sink, or the
// caller's message buffer (appended, cut to MS_PACK_MESSAGE_SIZE characters with the NUL).
class Reporter {
 public:
  explicit Reporter(char* message) : message_(message) {
    if (message_ != nullptr) message_[0] = '\0';
  }

  void say(const char* format, ...) __attribute__((format(printf, 2, 3)));

  // Ends a failed call of ms_pack_data: error mode 0 ends the process,
  // mode 1 returns code.
  int fail(int code) const;

 private:
  char* message_;
  std::size_t used_ = 0;
};

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_PACK_REPORTER_H
