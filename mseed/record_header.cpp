// Record headers: the fixed header, blockette 1000 and the blockette chain.
#include "record_header.h"

#include <memory>
#include <new>

namespace v0seed {
namespace detail {
namespace {

// Builds the front of a record in the caller's buffer: the fixed header, then a chain of
// blockettes in which each link holds the offset of the next. A header first gets its blockette
// 1000, then blockette_bytes measures the lists so the caller can work out first_data, and
// write_record_head fills the bytes up to there. Measuring and writing must skip and round the
// blockettes alike, or the chain would run into the data section.
constexpr const char* kMsgNoBlocketteNode = "Error: unable to malloc BS\n";
constexpr const char* kMsgNoBlocketteBytes = "Error: unable to malloc blockette\n";

// Writes the blockettes of list into the record at offset, chaining their
// next-offset fields; the last link is left for the caller (0 when nothing
// follows). Returns the offset after them and the number written.
std::size_t write_blockettes(unsigned char* rec, std::size_t offset, const BS* list, bool big,
                             unsigned char** last_link, int* count) {
  for (; list != nullptr; list = list->next.get()) {
    if (list->len < 4) continue;
    // The previous link can be filled in now that this blockette's offset is known. last_link
    // outlives the call, so a second list continues the chain of the first.
    if (*last_link != nullptr) put16(*last_link, static_cast<unsigned>(offset), big);
    unsigned char* at = rec + offset;
    const std::size_t room = round_up(list->len, 4);
    const std::size_t have = list->pb.size() < list->len ? list->pb.size() : list->len;
    // Zeroing first covers the padding and whatever pb lacks: len 10 with 6 bytes in pb takes 12
    // bytes, the last 6 of them zero.
    std::memset(at, 0, room);
    std::memcpy(at, list->pb.data(), have);
    // Type and link overwrite the copied first four bytes, so they follow the header's byte order
    // whatever pb held.
    put16(at, list->type, big);
    put16(at + 2, 0, big);
    *last_link = at + 2;
    ++*count;
    offset += room;
  }
  return offset;
}

}  // namespace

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
    // A new node goes to the front of the list, which makes it the first blockette in the record.
    fresh->next = std::move(h.pblockettes);
    h.pblockettes = std::move(fresh);
    node = h.pblockettes.get();
  }
  try {
    // A reused node loses its old bytes whatever their number, so the fixed indices below stay in
    // range.
    node->pb.assign(kBlockette1000Bytes, 0);
  } catch (const std::bad_alloc&) {
    report.say("%s", kMsgNoBlocketteBytes);
    throw;
  }
  const bool big = h.hdr_wordorder != 0;
  node->type = 1000;
  node->len = kBlockette1000Bytes;
  node->wordorder = static_cast<uint16_t>(big ? 1 : 0);
  put16(node->pb.data(), 1000, big);
  put16(node->pb.data() + 2, 0, big);
  node->pb[4] = static_cast<unsigned char>(h.data_type);
  node->pb[5] = static_cast<unsigned char>(h.data_wordorder);
  // The record length is stored as a power of two: 9 stands for 512 bytes.
  node->pb[6] = static_cast<unsigned char>(exponent);
  node->pb[7] = 0;
}

std::size_t blockette_bytes(const BS* list, std::size_t* count) {
  std::size_t total = 0;
  for (; list != nullptr; list = list->next.get()) {
    if (list->len >= 4) {
      total += round_up(list->len, 4);
      ++*count;
    }
  }
  return total;
}

void write_record_head(unsigned char* rec, const DATA_HDR& h, const EXT_TIME& t, const BS* extra,
                       int nsamples, std::size_t first_data) {
  const bool big = h.hdr_wordorder != 0;
  std::memset(rec, 0, first_data);
  put_record_fields(rec, h.seq_no, t, nsamples, big);
  rec[6] = static_cast<unsigned char>(h.record_type);
  rec[7] = ' ';
  pad_code(rec + 8, h.station_id, 5, sizeof h.station_id);
  pad_code(rec + 13, h.location_id, 2, sizeof h.location_id);
  pad_code(rec + 15, h.channel_id, 3, sizeof h.channel_id);
  pad_code(rec + 18, h.network_id, 2, sizeof h.network_id);
  put16(rec + 32, static_cast<unsigned>(h.sample_rate) & 0xFFFFu, big);
  put16(rec + 34, h.sample_rate != 0 ? static_cast<unsigned>(h.sample_rate_mult) & 0xFFFFu : 0,
        big);
  rec[36] = h.activity_flags;
  rec[37] = h.io_flags;
  rec[38] = h.data_quality_flags;
  put32(rec + 40, static_cast<uint32_t>(h.num_ticks_correction), big);
  put16(rec + 44, static_cast<unsigned>(first_data), big);
  unsigned char* last_link = nullptr;
  int count = 0;
  // Both calls share last_link and count: the last blockette of h is linked to the first of extra,
  // and the count covers both lists.
  std::size_t offset =
      write_blockettes(rec, kFixedHeaderBytes, h.pblockettes.get(), big, &last_link, &count);
  write_blockettes(rec, offset, extra, big, &last_link, &count);
  rec[39] = static_cast<unsigned char>(count);
  put16(rec + 46, count > 0 ? static_cast<unsigned>(kFixedHeaderBytes) : 0u, big);
}

}  // namespace detail
}  // namespace v0seed
