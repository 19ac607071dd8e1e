// RecordBatches: a channel's records a batch at a time, through the record
// loop of RecordPacker. Its failures are results, whatever the error mode:
// the caller (the channel writer) decides what a failed channel ends.
#include <algorithm>
#include <cstdlib>
#include <memory>
#include <new>

#include "record_packer.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"

namespace v0seed {

RecordBatches::RecordBatches(DATA_HDR* hdr, BS* extra, int n, const int* samples) {
  if (hdr == nullptr || n <= 0 || samples == nullptr) {
    status_ = -2;
    return;
  }
  try {
    packer_ = std::make_unique<RecordPacker>(nullptr);
  } catch (const std::bad_alloc&) {
    message("%s", detail::kMsgNoRecordBuffer);
    status_ = -3;
    return;
  }
  detail::Reporter& report = packer_->report;
  if (!detail::steim_format(hdr->data_type, report)) {
    status_ = -2;
    return;
  }
  status_ = packer_->prepare(hdr, extra, n, samples);
  if (status_ != 0) return;
  // Whole records, at least one, however long a record is.
  const std::size_t length = static_cast<std::size_t>(packer_->blksize);
  batch_records_ =
      static_cast<int>(std::max<std::size_t>(1, static_cast<std::size_t>(kBatchBytes) / length));
  batch_.reset(static_cast<char*>(std::malloc(static_cast<std::size_t>(batch_records_) * length)));
  if (!batch_) {
    report.say("%s", detail::kMsgNoRecordBuffer);
    status_ = -3;
    return;
  }
  if (!packer_->attach_1000() || !packer_->blockettes_fit()) status_ = -2;
}

RecordBatches::~RecordBatches() = default;

int RecordBatches::record_length() const {
  return packer_ ? packer_->blksize : 0;
}

int RecordBatches::next() {
  if (status_ != 0) return status_;
  bool too_wide = false;
  const std::size_t made = packer_->pack(reinterpret_cast<unsigned char*>(batch_.get()),
                                         static_cast<std::size_t>(batch_records_), &too_wide);
  if (too_wide) {
    status_ = -5;
    return status_;
  }
  return static_cast<int>(made);
}

}  // namespace v0seed
