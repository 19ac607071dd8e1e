// The flat and the SDS layout: the files an entry goes to, and how each
// treats the records it holds already.
#include "entry_layout.h"

#include <climits>
#include <cstring>
#include <unordered_set>

#include "v0seed/output_layout.h"

namespace v0seed {
namespace {

constexpr int kRecordLength = 512;

// Copies at most n characters of src into a zeroed header field of n + 1 bytes.
template <size_t N>
void copy_code(char (&field)[N], const char* src, size_t n) {
  static_assert(N >= 1, "field holds at least its terminator");
  if (n > N - 1) n = N - 1;
  const size_t len = ::strnlen(src, n);
  std::memcpy(field, src, len);
}

// One file per recording, named after its codes and start. The first write
// of a name in a run replaces what an earlier run left there; a later write
// of the same name merges.
class FlatLayout final : public EntryLayout {
 public:
  explicit FlatLayout(const OutputSettings& settings)
      : folder_(settings.folder),
        first_write_(settings.replace_at_finish ? EarlierRecords::waiting
                                                : EarlierRecords::replaced) {}

  bool accepts(v0_cosmos*, const char*, int) const override { return true; }

  std::vector<PartPlan> plan(const StreamCodes& name, const DATA_HDR& channel,
                             int npts) const override {
    PartPlan part;
    part.relative = name.file_name;
    part.path = path_in(folder_, part.relative);
    part.earlier = written_.count(part.path) != 0 ? EarlierRecords::merged : first_write_;
    part.header = part_header(channel, name.start);
    part.count = npts;
    return {part};
  }

  void written(const PartPlan& part) override { written_.insert(part.path); }

 private:
  std::string folder_;
  EarlierRecords first_write_;
  std::unordered_set<std::string> written_;  // names written in this run
};

// One file per channel and UTC day in an SDS tree, each numbering its
// records from 1. Every write merges into what the day file holds, from
// whatever run or writer, holding an exclusive lock on the channel folder.
class SdsLayout final : public EntryLayout {
 public:
  explicit SdsLayout(const OutputSettings& settings) : folder_(settings.folder) {}

  // The codes name folders: those that cannot are refused before anything
  // else is said.
  bool accepts(v0_cosmos* entry, const char* input, int entry_number) const override {
    return sds_codes_usable(entry_codes(entry), input, entry_number);
  }

  std::vector<PartPlan> plan(const StreamCodes& name, const DATA_HDR& channel,
                             int npts) const override {
    std::vector<ChannelPart> days;
    if (npts > 0) {
      days = day_parts(name.start, name.samples_per_second, npts);
    } else {
      ChannelPart whole;
      whole.start = name.start;
      days.push_back(whole);
    }
    std::vector<PartPlan> parts;
    parts.reserve(days.size());
    for (const ChannelPart& day : days) {
      PartPlan part;
      part.relative = sds_file(name, day.year, day.doy);
      part.path = path_in(folder_, part.relative);
      part.lock_folder = part.path.substr(0, part.path.rfind('/'));
      part.earlier = EarlierRecords::merged;
      part.header = part_header(channel, day.start);
      part.header.seq_no = 1;
      part.first = day.first;
      part.count = day.count;
      parts.push_back(std::move(part));
    }
    return parts;
  }

  void written(const PartPlan&) override {}

 private:
  std::string folder_;
};

}  // namespace

DataHdrPtr record_header(const StreamCodes& name) {
  DataHdrPtr hdr(new_data_hdr());
  if (!hdr) return hdr;
  // The rate is a whole number of at least 1 here, so the SEED rate factor
  // is the rate itself (only a rate below 1 would be written as a negative
  // period). A rate that a float rounds up to 2^31 saturates instead.
  const float rate = static_cast<float>(name.samples_per_second);
  hdr->sample_rate = rate < 2147483648.0f ? roundoff(rate) : INT_MAX;
  hdr->sample_rate_mult = 1;
  copy_code(hdr->station_id, name.station.c_str(), kRecordStationWidth);
  copy_code(hdr->network_id, name.network.c_str(), kRecordNetworkWidth);
  copy_code(hdr->channel_id, name.channel.c_str(), kRecordChannelWidth);
  copy_code(hdr->location_id, name.location.c_str(), kRecordLocationWidth);
  hdr->data_type = STEIM2;
  hdr->blksize = kRecordLength;
  return hdr;
}

DATA_HDR part_header(const DATA_HDR& channel, const INT_TIME& start) {
  DATA_HDR proto(channel);
  proto.begtime = start;
  proto.hdrtime = start;
  return proto;
}

std::unique_ptr<EntryLayout> EntryLayout::make(const OutputSettings& settings) {
  if (settings.layout == Layout::sds) return std::make_unique<SdsLayout>(settings);
  return std::make_unique<FlatLayout>(settings);
}

}  // namespace v0seed
