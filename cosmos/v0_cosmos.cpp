// The V0 entry record: module buffers (one set per thread), construction, destruction, trimming,
// the sample storage and the exception that reports a malformed entry.
#include "v0seed/v0_cosmos.h"

#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "v0seed/large_block.h"
#include "v0seed/message.h"
#include "v0seed/owners.h"

thread_local char loggerSerial[17];
thread_local char sensorSerial[24];
thread_local char err_string[1024];

namespace {

constexpr const char* kMsgEntryFileUnopenable = "Could not open V0 file %s\n";
constexpr const char* kMsgEntryFileParseErrors = "Errors found in V0 while parsing file %s\n";

// Sample arrays from this size on are large blocks on huge pages; smaller
// ones grow in place with realloc.
constexpr std::size_t kLargeArrayBytes = std::size_t{1} << 18;

}  // namespace

void v0_cosmos::format_exception::display() const {
  v0seed::message("%s\n", err_string ? err_string : "");
}

v0_cosmos::v0_cosmos() {
  // Slots no value reaches read as the missing-value markers.
  for (auto& v : integers) v = -999;
  for (auto& v : reals) v = -999.0;
}

v0_cosmos::v0_cosmos(char* filename) : v0_cosmos() {
  file_name = filename;
  v0seed::FilePtr f(std::fopen(filename, "r"));
  if (!f) {
    v0seed::message(kMsgEntryFileUnopenable, filename);
    return;
  }
  // A format_exception passes on to the caller; the file closes on the way out.
  if (!parse(f.get())) v0seed::message(kMsgEntryFileParseErrors, filename);
}

// Every owned buffer is a member with its own owner, so destruction releases
// exactly what was filled, in whatever state the parse stopped.
v0_cosmos::~v0_cosmos() = default;

void v0_cosmos::_resize_samples(std::size_t n) {
  if (n > samples_capacity_) {
    if (n > SIZE_MAX / sizeof(std::int32_t)) throw std::bad_alloc();
    const std::size_t bytes = n * sizeof(std::int32_t);
    if (bytes < kLargeArrayBytes) {
      void* grown = std::realloc(samples_.get(), bytes);
      if (grown == nullptr) throw std::bad_alloc();
      samples_.release();  // realloc has taken over the old block
      samples_.reset(static_cast<std::int32_t*>(grown));
      samples_capacity_ = n;
    } else {
      std::size_t got = 0;
      void* block = v0seed::large_block_alloc(bytes, &got);
      if (block == nullptr) throw std::bad_alloc();
      if (samples_size_ > 0)
        std::memcpy(block, samples_.get(), samples_size_ * sizeof(std::int32_t));
      samples_.reset(static_cast<std::int32_t*>(block));
      samples_capacity_ = got / sizeof(std::int32_t);
    }
  }
  samples_size_ = n;
}

void v0_cosmos::_take_samples(v0_cosmos& other) noexcept {
  samples_ = std::move(other.samples_);
  samples_capacity_ = other.samples_capacity_;
  samples_size_ = 0;
  other.samples_capacity_ = 0;
  other.samples_size_ = 0;
}

void v0_cosmos::_free_samples() noexcept {
  samples_.reset();
  samples_capacity_ = 0;
  samples_size_ = 0;
}

const char* v0_cosmos::_text(const std::optional<std::string>& text) {
  return text ? text->c_str() : nullptr;
}

void v0_cosmos::setFilename(char* filename) {
  file_name = filename;
}

char* v0_cosmos::_trim(char* str) {
  if (str == nullptr || str[0] == '\0') return str;
  char* p = str;
  while (*p != '\0') ++p;
  while (p > str) {
    --p;
    if (*p != ' ' && *p != '\n' && *p != '\r') break;
    *p = '\0';
  }
  return str;
}
