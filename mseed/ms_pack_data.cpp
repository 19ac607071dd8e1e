// ms_pack_data: packs a channel's samples into consecutive miniSEED records
// in one memory buffer, which it allocates and grows (or the caller's), with
// the record loop of RecordPacker. Failures end the process in error mode 0
// and are returned as codes in mode 1.
#include <cstddef>
#include <cstdlib>

#include "pack_reporter.h"
#include "record_packer.h"
#include "v0seed/mseed.h"
#include "v0seed/owners.h"

namespace {

constexpr int kRecordsPerGrowth = 1000;

using v0seed::MallocPtr;
using v0seed::detail::kMsgNoRecordBuffer;
using v0seed::detail::Reporter;
using v0seed::detail::steim_format;

int pack_steim(DATA_HDR* hdr, BS* extra, int n, const int* samples, int* nblocks, char** buffer,
               int buffer_len, char* message) {
  v0seed::RecordPacker packer(message);
  Reporter& report = packer.report;
  const int prepared = packer.prepare(hdr, extra, n, samples);
  if (prepared != 0) return report.fail(prepared);
  const std::size_t blksize = static_cast<std::size_t>(packer.blksize);

  // The record buffer: the caller's (from malloc, buffer_len bytes) or ours.
  MallocPtr<unsigned char> records(reinterpret_cast<unsigned char*>(*buffer));
  *buffer = nullptr;
  std::size_t capacity =
      buffer_len > 0 && records ? static_cast<std::size_t>(buffer_len) / blksize : 0;
  const auto hand_over = [&]() { *buffer = reinterpret_cast<char*>(records.release()); };
  const auto grow = [&]() {
    const std::size_t wanted = (capacity + kRecordsPerGrowth) * blksize;
    void* bigger = std::realloc(records.get(), wanted);
    if (bigger == nullptr) return false;
    records.release();
    records.reset(static_cast<unsigned char*>(bigger));
    capacity += kRecordsPerGrowth;
    return true;
  };
  if (capacity == 0 && !grow()) {
    report.say("%s", kMsgNoRecordBuffer);
    hand_over();
    return report.fail(-3);
  }
  if (!packer.attach_1000()) return report.fail(-2);  // the record buffer is released here
  if (!packer.blockettes_fit()) {
    hand_over();
    return report.fail(-2);
  }
  while (!packer.finished()) {
    const std::size_t nrec = static_cast<std::size_t>(packer.nrec);
    if (nrec == capacity && !grow()) {
      report.say("%s", kMsgNoRecordBuffer);
      hand_over();
      *nblocks = packer.nrec;
      return report.fail(-3);
    }
    bool too_wide = false;
    packer.pack(records.get() + nrec * blksize, capacity - nrec, &too_wide);
    if (too_wide) {
      hand_over();
      *nblocks = packer.nrec;
      return report.fail(-5);
    }
  }
  *nblocks = packer.nrec;
  hand_over();
  return n;
}

}  // namespace

int ms_pack_data(DATA_HDR* hdr, BS* extra, int n, int* samples, int* nblocks, char** buffer,
                 int buffer_len, char* message) {
  Reporter report(message);
  if (hdr == nullptr || nblocks == nullptr || buffer == nullptr) return -2;
  if (!steim_format(hdr->data_type, report)) return report.fail(-2);
  if (n <= 0 || samples == nullptr) return -2;
  return pack_steim(hdr, extra, n, samples, nblocks, buffer, buffer_len, message);
}
