// The channel writer: names the output files after the entry's stream codes
// and start time, fills a record header, has the encoder pack the samples
// into 512-byte Steim2 records a batch at a time, and writes them through
// output files that take their final names only when complete. A file that
// already holds records is merged into rather than replaced, where the
// layout asks for it, and a file that would not change is not rewritten.
#include "v0seed/channel_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <string>
#include <utility>

#include "flat_ledger.h"
#include "v0seed/large_block.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/output_file.h"
#include "v0seed/record_index.h"
#include "v0seed/record_merge.h"
#include "v0seed/timescale.h"

namespace {

using v0seed::kMsgCannotOpen;
constexpr const char* kMsgNoHeader = "Unable to alloc DATA_HDR\n";
constexpr const char* kMsgPackError = "Error packing data into miniSEED\n";
constexpr const char* kMsgWriteError = "Error writing MiniSEED data.\n";
using v0seed::kMsgReason;  // also after kMsgWriteError
constexpr const char* kUnnamedInput = "(unnamed input)";
constexpr const char* kMsgMerged =
    "%s: merged %d new records; %d earlier records kept, %d replaced\n";
constexpr const char* kMsgNotMergeable =
    "%s: %s; not a miniSEED file the new records can be merged into, left as it is\n";

constexpr int kRecordLength = 512;

// Copies at most n characters of src into a zeroed header field of n + 1 bytes.
template <size_t N>
void copy_code(char (&field)[N], const char* src, size_t n) {
  static_assert(N >= 1, "field holds at least its terminator");
  if (n > N - 1) n = N - 1;
  const size_t len = ::strnlen(src, n);
  std::memcpy(field, src, len);
}

void say_reason(const std::string& name, int error) {
  v0seed::message(kMsgReason, name.c_str(), std::strerror(error));
}

// Packs n samples with a copy of proto, handing each batch of records to
// sink. 0: every record packed and taken; 1: the sink stopped; negative: the
// encoder's code, after its messages.
using BatchSink = std::function<bool(const char* records, std::size_t bytes)>;
int pack_batches(const DATA_HDR& proto, const int* samples, int n, const BatchSink& sink) {
  DATA_HDR hdr(proto);
  v0seed::RecordBatches batches(&hdr, nullptr, n, samples);
  int packed = batches.status();
  if (packed != 0) return packed;
  while ((packed = batches.next()) > 0) {
    if (!sink(batches.records(), static_cast<std::size_t>(packed) * kRecordLength)) return 1;
  }
  return packed;
}

// Reads the whole file open at fd; false with errno set on a read error.
bool read_whole(int fd, std::size_t size_hint, std::vector<unsigned char>* bytes) {
  bytes->clear();
  bytes->reserve(size_hint);
  unsigned char block[1 << 16];
  for (;;) {
    const ssize_t got = ::read(fd, block, sizeof block);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return false;
    if (got == 0) return true;
    bytes->insert(bytes->end(), block, block + got);
  }
}

// Whether the file open at fd holds exactly the records of these samples:
// 1 yes, 0 no, negative the encoder's code after its messages. Compared
// batch by batch as they are packed, stopping at the first difference; the
// encoder's messages are held back and said only when packing fails, so that
// a channel written after the comparison reports its failure once.
using Records = std::function<int(const BatchSink&)>;
int holds_these_records(int fd, off_t size, const Records& records) {
  v0seed::HeldMessages held;
  off_t at = 0;
  std::vector<char> theirs(v0seed::RecordBatches::kBatchBytes);
  const int packed = records([&](const char* records, std::size_t bytes) {
    if (theirs.size() < bytes) theirs.resize(bytes);
    const ssize_t got = ::pread(fd, theirs.data(), bytes, at);
    if (got != static_cast<ssize_t>(bytes) || std::memcmp(theirs.data(), records, bytes) != 0)
      return false;
    at += static_cast<off_t>(bytes);
    return true;
  });
  if (packed < 0) {
    held.release();
    return packed;
  }
  return packed == 0 && at == size ? 1 : 0;
}

}  // namespace

namespace v0seed {

namespace {

// The header every record of a channel starts from.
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

// The header of a part's records: the channel's, from the part's first
// sample on. Each SDS day file numbers its records from 1.
DATA_HDR part_header(const DATA_HDR& channel, const INT_TIME& start, bool sds) {
  DATA_HDR proto(channel);
  proto.begtime = start;
  proto.hdrtime = start;
  if (sds) proto.seq_no = 1;
  return proto;
}

}  // namespace

struct RecordsAhead::State {
  explicit State(const DATA_HDR& header, const int* samples, std::size_t total)
      : hdr(header), batches(&hdr, nullptr, static_cast<int>(total), samples) {}
  DATA_HDR hdr;
  RecordBatches batches;
};

std::unique_ptr<RecordsAhead> RecordsAhead::start(v0_cosmos* entry, const char* input_name) {
  const int* samples = entry->getData();
  const int n = entry->getNumSamples();
  if (samples == nullptr || n <= 0) return nullptr;
  const std::size_t total = static_cast<std::size_t>(n);
  // Whatever is said here is said again, in its place, when the entry is
  // written.
  HeldMessages quiet;
  StreamCodes name;
  if (!stream_codes(entry, input_name != nullptr ? input_name : kUnnamedInput, &name)) {
    return nullptr;
  }
  DataHdrPtr hdr = record_header(name);
  if (!hdr) return nullptr;
  auto ahead = std::make_unique<RecordsAhead>(Key());
  ahead->samples_ = samples;
  ahead->total_ = total;
  ahead->state_ = std::make_unique<State>(part_header(*hdr, name.start, false), samples, total);
  if (ahead->state_->batches.status() != 0) return nullptr;
  return ahead;
}

RecordsAhead::RecordsAhead(Key) {}
RecordsAhead::~RecordsAhead() = default;

bool RecordsAhead::room_for(std::size_t n) {
  if (capacity_ - size_ >= n) return true;
  // Room at first for records of 100 samples each (a Steim2 record holds at
  // least 103 unless it is a channel's last), grown should that not do.
  const std::size_t want = std::max(
      {size_ + n, 2 * capacity_, (total_ / 100 + 2) * static_cast<std::size_t>(kRecordLength)});
  std::size_t got = 0;
  MallocPtr<char> block(static_cast<char*>(large_block_alloc(want, &got)));
  if (!block) return false;
  if (size_ > 0) std::memcpy(block.get(), bytes_.get(), size_);
  bytes_ = std::move(block);
  capacity_ = got;
  return true;
}

bool RecordsAhead::advance(std::size_t n) {
  if (failed_ || complete_) return !failed_;
  given_ = n;
  RecordBatches& batches = state_->batches;
  batches.limit(n);
  int made = 0;
  try {
    HeldMessages quiet;
    while ((made = batches.next()) > 0) {
      const std::size_t bytes =
          static_cast<std::size_t>(made) * static_cast<std::size_t>(batches.record_length());
      if (!room_for(bytes)) {
        made = -1;
        break;
      }
      std::memcpy(bytes_.get() + size_, batches.records(), bytes);
      size_ += bytes;
    }
  } catch (const std::bad_alloc&) {
    made = -1;  // a message could not be held: a batch may be lost
  }
  if (made < 0) {
    failed_ = true;
    bytes_.reset();
    size_ = capacity_ = 0;
    return false;
  }
  complete_ = batches.finished();
  return true;
}

const char* outcome_name(Outcome outcome) {
  switch (outcome) {
    case Outcome::written:
      return "written";
    case Outcome::merged:
      return "merged";
    case Outcome::unchanged:
      return "unchanged";
    case Outcome::skipped:
      return "skipped";
    case Outcome::failed:
      break;
  }
  return "failed";
}

// One file's worth of a channel.
struct ChannelWriter::Part {
  std::string path;         // as opened, the output folder included
  std::string lock_folder;  // held while the file is read, merged and replaced; empty: none
  bool merge = false;       // merge into the records the file holds
  const DATA_HDR* proto = nullptr;
  const int* samples = nullptr;
  int count = 0;
  // The part's records packed ahead (ready_size bytes), or null: packed here.
  const char* ready = nullptr;
  std::size_t ready_size = 0;
  MergeChannel channel;

  // Hands the part's records to sink a batch at a time: 0, 1 when the sink
  // stopped, or the encoder's negative code after its messages.
  int records(const BatchSink& sink) const {
    if (ready == nullptr) return pack_batches(*proto, samples, count, sink);
    for (std::size_t at = 0; at < ready_size; at += RecordBatches::kBatchBytes) {
      const std::size_t bytes = std::min<std::size_t>(RecordBatches::kBatchBytes, ready_size - at);
      if (!sink(ready + at, bytes)) return 1;
    }
    return 0;
  }
};

ChannelWriter::ChannelWriter(OutputSettings settings)
    : settings_(std::move(settings)), ledger_(std::make_unique<FlatLedger>()) {}
ChannelWriter::~ChannelWriter() = default;

bool ChannelWriter::folder_ready(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return true;
  const std::string folder = path.substr(0, slash == 0 ? 1 : slash);
  if (folders_.count(folder) != 0) return true;
  std::string failed;
  int error = 0;
  if (!make_folders(folder, &failed, &error)) {
    message(kMsgCannotOpen, path.c_str());
    say_reason(failed, error);
    return false;
  }
  folders_.insert(folder);
  return true;
}

// Writes a complete file under path through an output file that takes the
// name only when fill has written everything: 0, or -1 (cannot be created or
// named) or 1 (packing or writing failed), each after its messages. fill
// writes into the file and returns the encoder's code (negative after its
// messages) or 0; it sets *written to false when a write fails.
int ChannelWriter::write_file(const std::string& path,
                              const std::function<int(OutputFile&, bool*)>& fill) {
  OutputFile out(path);
  if (!out.ok()) {
    message(kMsgCannotOpen, path.c_str());
    say_reason(path, out.error());
    return -1;
  }
  bool written = true;
  if (fill(out, &written) < 0) {
    message("%s", kMsgPackError);
    return 1;
  }
  const OutputFile::Commit done = written ? out.commit() : OutputFile::Commit::write_failed;
  if (done == OutputFile::Commit::write_failed) {
    message("%s", kMsgWriteError);
    say_reason(path, out.error());
    return 1;
  }
  if (done == OutputFile::Commit::name_failed) {
    // The final name cannot take the file (a directory of that name, a
    // working directory that is gone): as for a file that cannot be opened.
    message(kMsgCannotOpen, path.c_str());
    say_reason(path, out.error());
    return -1;
  }
  return 0;
}

int ChannelWriter::stream_to_file(const Part& part) {
  // The records are packed a batch at a time and each batch written before
  // the next is packed: the batch buffer stays in the processor's caches and
  // no memory grows with the channel's length.
  return write_file(part.path, [&part](OutputFile& out, bool* written) {
    return part.records([&](const char* records, std::size_t bytes) {
      *written = out.write_all(records, bytes);
      return *written;
    });
  });
}

int ChannelWriter::replace_whole(const std::string& path, const std::vector<unsigned char>& bytes) {
  return write_file(path, [&bytes](OutputFile& out, bool* written) {
    *written = out.write_all(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return 0;
  });
}

int ChannelWriter::write_part(const Part& part, Outcome* outcome, bool* waits) {
  if (!folder_ready(part.path)) return -1;

  // Processes writing one tree at once take turns on a channel's folder
  // from reading its day file to replacing it. The lock is on the folder, so
  // it outlives the file it guards.
  FileDescriptor lock;
  if (!part.lock_folder.empty()) {
    lock.reset(::open(part.lock_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    int rc = lock.get() < 0 ? -1 : 0;
    while (rc == 0 && (rc = ::flock(lock.get(), LOCK_EX)) != 0 && errno == EINTR) rc = 0;
    if (rc != 0) {
      const int error = errno;
      message(kMsgCannotOpen, part.path.c_str());
      say_reason(part.lock_folder, error);
      return -1;
    }
  }

  FileDescriptor existing(::open(part.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  const bool regular =
      existing.get() >= 0 && ::fstat(existing.get(), &st) == 0 && S_ISREG(st.st_mode);
  if (!regular) {
    // A new name, or one taken by something that is not a file: writing it
    // tells the reason.
    *outcome = Outcome::written;
    return stream_to_file(part);
  }

  if (!part.merge) {
    // Replaced, unless it holds these very bytes already.
    const int same = holds_these_records(
        existing.get(), st.st_size, [&part](const BatchSink& sink) { return part.records(sink); });
    if (same < 0) {
      message("%s", kMsgPackError);
      return 1;
    }
    if (same == 1) {
      *outcome = Outcome::unchanged;
      return 0;
    }
    if (!settings_.replace_at_finish) {
      *outcome = Outcome::written;
      return stream_to_file(part);
    }
  }

  // The file's records and the new ones, merged.
  std::vector<unsigned char> earlier;
  if (!read_whole(existing.get(), static_cast<std::size_t>(st.st_size), &earlier)) {
    const int error = errno;
    message(kMsgCannotOpen, part.path.c_str());
    say_reason(part.path, error);
    return -1;
  }
  std::vector<unsigned char> fresh;
  const int packed = part.records([&](const char* records, std::size_t bytes) {
    fresh.insert(fresh.end(), records, records + bytes);
    return true;
  });
  if (packed < 0) {
    message("%s", kMsgPackError);
    return 1;
  }
  std::vector<unsigned char> merged;
  MergeCounts counts;
  std::string why;
  const bool mergeable = merge_records(earlier, fresh, part.channel, &merged, &counts, &why);

  if (!part.merge) {
    // The run's first write of a flat name, which replaces what an earlier
    // run left. A file that holds every record of this recording already is
    // left as it is for now: its other records go at finish() unless a
    // later write of the run claims them, so that the same inputs again
    // rewrite nothing.
    if (!mergeable || !counts.already_held) {
      *outcome = Outcome::written;
      return replace_whole(part.path, fresh);
    }
    *waits = ledger_->hold(part.path, earlier, counts);
    *outcome = Outcome::unchanged;
    return 0;
  }

  if (!mergeable) {
    message(kMsgNotMergeable, part.path.c_str(), why.c_str());
    return 1;
  }
  // Records of an earlier run waiting to be dropped at finish() that this
  // recording claims are no longer waiting: they stay or go with it.
  if (ledger_->claim(part.path, earlier, counts))
    settled_.push_back({part.path, Outcome::unchanged});
  // Only the merged bytes themselves tell that nothing changes: holding the
  // new records is not enough where the file also holds other records of
  // their time (an earlier version of the recording, say).
  if (merged == earlier) {
    *outcome = Outcome::unchanged;
    return 0;
  }
  const int status = replace_whole(part.path, merged);
  if (status != 0) return status;
  const bool held_records = counts.kept + counts.replaced > 0;
  *outcome = held_records ? Outcome::merged : Outcome::written;
  if (held_records)
    message(kMsgMerged, part.path.c_str(), counts.added, counts.kept, counts.replaced);
  return 0;
}

int ChannelWriter::finish() {
  int status = 0;
  for (auto& [path, waiting] : ledger_->take_all()) {
    if (status != 0) {
      // The run ends failed; the file keeps the earlier run's records.
      settled_.push_back({path, Outcome::failed});
      continue;
    }
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
    std::vector<unsigned char> bytes;
    std::vector<RecordSpan> spans;
    std::string why;
    if (file.get() < 0 || !read_whole(file.get(), 0, &bytes) ||
        !index_records(bytes.data(), bytes.size(), &spans, &why)) {
      // Changed under the run's feet: left to its new owner.
      settled_.push_back({path, Outcome::unchanged});
      continue;
    }
    std::vector<unsigned char> kept;
    kept.reserve(bytes.size());
    for (const RecordSpan& r : spans) {
      const auto at = waiting.find(
          std::string(reinterpret_cast<const char*>(bytes.data() + r.offset), r.length));
      if (at != waiting.end() && at->second > 0) {
        --at->second;
        continue;
      }
      kept.insert(kept.end(), bytes.begin() + static_cast<std::ptrdiff_t>(r.offset),
                  bytes.begin() + static_cast<std::ptrdiff_t>(r.offset + r.length));
    }
    Outcome outcome = Outcome::unchanged;
    if (kept.size() != bytes.size()) {
      status = replace_whole(path, kept);
      outcome = status == 0 ? Outcome::written : Outcome::failed;
    }
    settled_.push_back({path, outcome});
  }
  return status;
}

std::vector<Settled> ChannelWriter::take_settled() {
  std::vector<Settled> known;
  known.swap(settled_);
  return known;
}

int ChannelWriter::write(v0_cosmos* entry, const char* input_name, int entry_number,
                         ChannelReport* report, const RecordsAhead* ahead) {
  const char* input = input_name != nullptr ? input_name : kUnnamedInput;
  *report = ChannelReport{};
  const bool sds = settings_.layout == Layout::sds;

  // In an SDS tree the codes name folders: those that cannot are refused
  // before anything else is said, and the run goes on.
  if (sds && !sds_codes_usable(entry_codes(entry), input, entry_number)) {
    report->outcome = Outcome::failed;
    return 0;
  }

  // Codes, sample rate, start time and file name; a refused channel has
  // been reported.
  StreamCodes name;
  if (!stream_codes(entry, input, &name)) return 1;

  const int npts = entry->getNumSamples();
  const int* data = entry->getData();
  report->named = true;
  report->codes = name;
  report->samples = npts;
  report->last = sample_time(name.start, name.samples_per_second, 1, npts > 0 ? npts - 1 : 0);

  DataHdrPtr hdr = record_header(name);
  if (!hdr) {
    message("%s", kMsgNoHeader);
    return 1;
  }

  MergeChannel channel;
  RecordCodes in_records = record_codes(name);
  channel.network = std::move(in_records.network);
  channel.station = std::move(in_records.station);
  channel.location = std::move(in_records.location);
  channel.channel = std::move(in_records.channel);
  channel.from = name.start;
  channel.to = sample_time(name.start, name.samples_per_second, 1, npts);

  // The flat layout writes one file; the SDS layout one per UTC day, each
  // part packed from its own first sample with its own header.
  std::vector<ChannelPart> parts;
  if (sds && npts > 0) {
    parts = day_parts(name.start, name.samples_per_second, npts);
  } else {
    ChannelPart whole;
    whole.count = npts;
    whole.start = name.start;
    parts.push_back(whole);
  }

  Outcome overall = Outcome::unchanged;
  for (const ChannelPart& p : parts) {
    DATA_HDR proto = part_header(*hdr, p.start, sds);

    Part part;
    const std::string relative = sds ? sds_file(name, p.year, p.doy) : name.file_name;
    part.path = path_in(settings_.folder, relative);
    part.proto = &proto;
    part.samples = data + p.first;
    part.count = p.count;
    // Records packed ahead are those of the whole channel in one file.
    if (ahead != nullptr && !sds && parts.size() == 1 &&
        ahead->ready_for(part.samples, static_cast<std::size_t>(part.count))) {
      part.ready = ahead->bytes();
      part.ready_size = ahead->size();
    }
    part.channel = channel;
    if (sds) {
      part.merge = true;
      part.lock_folder = part.path.substr(0, part.path.rfind('/'));
    } else {
      part.merge = written_.count(part.path) != 0;
    }

    Outcome outcome = Outcome::failed;
    bool waits = false;
    const int status = write_part(part, &outcome, &waits);
    if (status != 0) return status;
    if (waits) report->settles_with = part.path;
    if (!sds) written_.insert(part.path);
    report->outputs.push_back(relative);
    if (outcome == Outcome::merged || (outcome == Outcome::written && overall != Outcome::merged))
      overall = outcome;
  }
  report->outcome = overall;
  return 0;
}

}  // namespace v0seed

int entry_to_mseed(v0_cosmos* entry) {
  return entry_to_mseed(entry, nullptr);
}

int entry_to_mseed(v0_cosmos* entry, const char* file_name) {
  // One writer for the process: a name written twice is merged, not lost.
  static v0seed::ChannelWriter writer{v0seed::OutputSettings{}};
  v0seed::ChannelReport report;
  return writer.write(entry, file_name, 0, &report);
}
