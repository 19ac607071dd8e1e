// Record headers: the fixed header, blockette 1000 and the blockette chain.
#include "record_header.h"

#include <memory>
#include <new>

namespace v0seed {
namespace detail {
namespace {

constexpr const char* kMsgNoBlocketteNode = "Error: unable to malloc BS\n";
constexpr const char* kMsgNoBlocketteBytes = "Error: unable to malloc blockette\n";

// Writes the blockettes of list into the record at offset, chaining their
// next-offset fields; the last one's link is left for the caller (0 when
// nothing follows). Returns the offset after them and the number written.
std::size_t write_blockettes(unsigned char* rec, std::size_t offset, const BS* list, bool big,
                             unsigned char** last, int* count) {
  for (; list != nullptr; list = list->next.get()) {
    // An entry too short for the type and link prefix is skipped without being counted.
    // blockette_bytes applies the same test, so the space it reports matches what is written here.
    if (list->len < blockette::kPrefixBytes) continue;
    // Links the previous blockette to this one. Because last belongs to the caller, the link also
    // joins the end of one list to the start of the next across two calls.
    if (*last != nullptr) put(*last, blockette::kNext, static_cast<uint16_t>(offset), big);
    unsigned char* at = rec + offset;
    const std::size_t room = round_up(list->len, 4);
    // Copies no more than the node holds and no more than len; the cleared room supplies the rest.
    // With len 10 and 6 bytes in pb, room is 12 and the last 6 bytes stay zero.
    const std::size_t have = list->pb.size() < list->len ? list->pb.size() : list->len;
    std::memset(at, 0, room);
    std::memcpy(at, list->pb.data(), have);
    // Must follow the copy: the node's own type and link fields replace whatever pb carried in its
    // prefix.
    put(at, blockette::kType, list->type, big);
    put(at, blockette::kNext, 0, big);
    *last = at;
    ++*count;
    offset += room;
  }
  return offset;
}

}  // namespace

// Reuses the first blockette 1000 in the list or puts a new one at the front, then rebuilds its
// content from the header. A failed allocation is reported and rethrown, so the caller has to
// handle std::bad_alloc.
void attach_blockette_1000(DATA_HDR& h, int exponent, Reporter& report) {
  BS* node = nullptr;
  for (BS* p = h.pblockettes.get(); p != nullptr; p = p->next.get()) {
    if (p->type == 1000) {
      node = p;
      break;
    }
  }
  if (node == nullptr) {
    std::unique_ptr<BS> fresh;
    try {
      fresh = std::make_unique<BS>();
    } catch (const std::bad_alloc&) {
      report.say("%s", kMsgNoBlocketteNode);
      throw;
    }
    // The old list is hung behind the new node before the head is replaced, so ownership of the
    // chain is never dropped.
    fresh->next = std::move(h.pblockettes);
    h.pblockettes = std::move(fresh);
    node = h.pblockettes.get();
  }
  try {
    // Discards any earlier content, so a reused node keeps no old bytes.
    node->pb.assign(blockette_1000::kBytes, 0);
  } catch (const std::bad_alloc&) {
    report.say("%s", kMsgNoBlocketteBytes);
    throw;
  }
  const bool big = h.hdr_wordorder != 0;
  node->type = blockette_1000::kNumber;
  node->len = blockette_1000::kBytes;
  node->wordorder = static_cast<uint16_t>(big ? 1 : 0);
  unsigned char* b = node->pb.data();
  put(b, blockette::kType, blockette_1000::kNumber, big);
  put(b, blockette::kNext, 0, big);
  put(b, blockette_1000::kEncoding, static_cast<uint8_t>(h.data_type), big);
  // The data's word order is stored as a value here, while the fields themselves are laid out in
  // the header's word order, which may differ.
  put(b, blockette_1000::kWordOrder, static_cast<uint8_t>(h.data_wordorder), big);
  put(b, blockette_1000::kLengthExponent, static_cast<uint8_t>(exponent), big);
  put(b, blockette_1000::kReserved, 0, big);
}

// Returns the padded size of the blockettes write_blockettes would write. The number found is
// added to *count, not assigned, so the caller sets the starting value and can total several
// lists.
std::size_t blockette_bytes(const BS* list, std::size_t* count) {
  std::size_t total = 0;
  for (; list != nullptr; list = list->next.get()) {
    if (list->len >= blockette::kPrefixBytes) {
      total += round_up(list->len, 4);
      ++*count;
    }
  }
  return total;
}

// Fills the record up to first_data and leaves the bytes from there on untouched. The caller must
// choose first_data so that the fixed header and both blockette lists end at or before it, since
// it is not checked here.
void write_record_head(unsigned char* rec, const DATA_HDR& h, const EXT_TIME& t, const BS* extra,
                       int nsamples, std::size_t first_data) {
  using namespace fixed_header;
  const bool big = h.hdr_wordorder != 0;
  std::memset(rec, 0, first_data);
  put_record_fields(rec, h.seq_no, t, nsamples, big);
  put(rec, kQuality, static_cast<uint8_t>(h.record_type), big);
  put(rec, kReserved, ' ', big);
  put_text(rec, kStation, h.station_id, sizeof h.station_id);
  put_text(rec, kLocation, h.location_id, sizeof h.location_id);
  put_text(rec, kChannel, h.channel_id, sizeof h.channel_id);
  put_text(rec, kNetwork, h.network_id, sizeof h.network_id);
  put(rec, kRateFactor, static_cast<int16_t>(h.sample_rate), big);
  // A zero sample rate forces the multiplier to zero too, whatever the header holds.
  put(rec, kRateMultiplier, static_cast<int16_t>(h.sample_rate != 0 ? h.sample_rate_mult : 0), big);
  put(rec, kActivityFlags, h.activity_flags, big);
  put(rec, kIoFlags, h.io_flags, big);
  put(rec, kQualityFlags, h.data_quality_flags, big);
  put(rec, kTimeCorrection, h.num_ticks_correction, big);
  put(rec, kDataOffset, static_cast<uint16_t>(first_data), big);
  unsigned char* last = nullptr;
  int count = 0;
  // The header's own blockettes come first, then those of extra; offset, last and count carry over
  // so that both lists form one chain.
  std::size_t offset = write_blockettes(rec, kBytes, h.pblockettes.get(), big, &last, &count);
  write_blockettes(rec, offset, extra, big, &last, &count);
  put(rec, kBlocketteCount, static_cast<uint8_t>(count), big);
  // Zero marks a record without blockettes; otherwise the chain starts right after the fixed
  // header.
  put(rec, kFirstBlockette, static_cast<uint16_t>(count > 0 ? kBytes : 0), big);
}

}  // namespace detail
}  // namespace v0seed
