// What the record encoder's files share about record headers. Private to
// the library.
#ifndef V0SEED_MSEED_DATA_HDR_DETAIL_H
#define V0SEED_MSEED_DATA_HDR_DETAIL_H

namespace v0seed {
namespace detail {

// Printed when a DATA_HDR cannot be allocated: by new_data_hdr, and by
// ms_pack_data for its working copy of the caller's header.
extern const char* const kMsgNoDataHdr;

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_MSEED_DATA_HDR_DETAIL_H
