// Record headers: the process-wide byte orders, creation and release of
// DATA_HDR, and the names of the data encoding formats.
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include "data_hdr_detail.h"
#include "v0seed/byte_order.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"

namespace v0seed {
namespace detail {

const char* const kMsgNoDataHdr = "Error: unable to allocate data_hdr for output\n";

}  // namespace detail
}  // namespace v0seed

namespace {

// Byte orders that new headers receive; -1 until set.
int hdr_wordorder = -1;
int data_wordorder = -1;

}  // namespace

const DATA_FORMAT_NAME data_format_table[] = {
    {0, "UNKNOWN"},     {INT_16, "INT_16"},         {INT_24, "INT_24"},
    {INT_32, "INT_32"}, {IEEE_FP_SP, "IEEE_FP_SP"}, {IEEE_FP_DP, "IEEE_FP_DP"},
    {STEIM1, "STEIM1"}, {STEIM2, "STEIM2"},         {-1, nullptr},
};

const char* data_format_name(int code) {
  for (const DATA_FORMAT_NAME* p = data_format_table; p->name != nullptr; ++p) {
    if (p->code == code) return p->name;
  }
  return data_format_table[0].name;
}

int get_my_wordorder() {
  return v0seed::kHostBigEndian ? 1 : 0;
}

int set_hdr_wordorder(int order) {
  hdr_wordorder = order;
  return order;
}

int set_data_wordorder(int order) {
  data_wordorder = order;
  return order;
}

DATA_HDR* new_data_hdr() {
  std::unique_ptr<DATA_HDR> hdr;
  try {
    hdr = std::make_unique<DATA_HDR>();
  } catch (const std::bad_alloc&) {
    v0seed::message("%s", v0seed::detail::kMsgNoDataHdr);
    return nullptr;
  }
  if (hdr_wordorder < 0) hdr_wordorder = get_my_wordorder();
  if (data_wordorder < 0) data_wordorder = get_my_wordorder();
  hdr->hdr_wordorder = static_cast<signed char>(hdr_wordorder);
  hdr->data_wordorder = static_cast<signed char>(data_wordorder);
  return hdr.release();
}

void free_data_hdr(DATA_HDR* hdr) {
  // The blockette list releases its nodes one by one, however long it is.
  std::unique_ptr<DATA_HDR> owner(hdr);
}
