// The channel writer: has the layout (entry_layout.h) plan the files of an
// entry, the encoder pack each file's samples into 512-byte Steim2 records a
// batch at a time, and writes them through output files that take their
// final names only when complete. A file that already holds records is
// merged into or replaced, as the layout asks, and a file that would not
// change is not rewritten.
#include "v0seed/channel_writer.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>

#include "entry_layout.h"
#include "flat_ledger.h"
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

// The channel of an entry of npts samples as its records name it, and the
// span of the whole recording.
MergeChannel merge_channel(const StreamCodes& name, int npts) {
  MergeChannel channel;
  RecordCodes in_records = record_codes(name);
  channel.network = std::move(in_records.network);
  channel.station = std::move(in_records.station);
  channel.location = std::move(in_records.location);
  channel.channel = std::move(in_records.channel);
  channel.from = name.start;
  channel.to = sample_time(name.start, name.samples_per_second, 1, npts);
  return channel;
}

// What the summary tells of a channel of npts samples.
void describe(const StreamCodes& name, int npts, ChannelReport* report) {
  report->named = true;
  report->codes = name;
  report->samples = npts;
  report->last = sample_time(name.start, name.samples_per_second, 1, npts > 0 ? npts - 1 : 0);
}

}  // namespace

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

// A part's file and its samples.
struct ChannelWriter::Part {
  const PartPlan* plan = nullptr;
  const int* samples = nullptr;
  const MergeChannel* channel = nullptr;

  const std::string& path() const { return plan->path; }

  // Hands the part's records to sink a batch at a time: 0, 1 when the sink
  // stopped, or the encoder's negative code after its messages.
  int records(const BatchSink& sink) const {
    return pack_batches(plan->header, samples, plan->count, sink);
  }
};

// A file's records, the part's new records and the two merged.
struct ChannelWriter::Merge {
  std::vector<unsigned char> earlier;
  std::vector<unsigned char> fresh;
  std::vector<unsigned char> merged;
  MergeCounts counts;
  bool mergeable = false;  // earlier holds miniSEED records; else why says what not
  std::string why;
};

ChannelWriter::ChannelWriter(OutputSettings settings)
    : settings_(std::move(settings)),
      layout_(EntryLayout::make(settings_)),
      ledger_(std::make_unique<FlatLedger>()) {}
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
  return write_file(part.path(), [&part](OutputFile& out, bool* written) {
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
  const PartPlan& plan = *part.plan;
  if (!folder_ready(plan.path)) return -1;
  FileDescriptor lock;
  if (!plan.lock_folder.empty() && !take_lock(plan, &lock)) return -1;

  FileDescriptor existing(::open(plan.path.c_str(), O_RDONLY | O_CLOEXEC));
  struct stat st;
  if (existing.get() < 0 || ::fstat(existing.get(), &st) != 0 || !S_ISREG(st.st_mode)) {
    // A new name, or one taken by something that is not a file: writing it
    // tells the reason.
    *outcome = Outcome::written;
    return stream_to_file(part);
  }
  if (plan.earlier != EarlierRecords::merged) {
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
    if (plan.earlier == EarlierRecords::replaced) {
      *outcome = Outcome::written;
      return stream_to_file(part);
    }
  }
  Merge merge;
  const int status = merge_with_file(part, existing.get(), st.st_size, &merge);
  if (status != 0) return status;
  if (plan.earlier == EarlierRecords::waiting) return replace_or_wait(part, merge, outcome, waits);
  return replace_merged(part, merge, outcome);
}

bool ChannelWriter::take_lock(const PartPlan& plan, FileDescriptor* lock) {
  // Processes writing one tree at once take turns on a channel's folder
  // from reading its day file to replacing it. The lock is on the folder, so
  // it outlives the file it guards.
  lock->reset(::open(plan.lock_folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  int rc = lock->get() < 0 ? -1 : 0;
  while (rc == 0 && (rc = ::flock(lock->get(), LOCK_EX)) != 0 && errno == EINTR) rc = 0;
  if (rc == 0) return true;
  const int error = errno;
  message(kMsgCannotOpen, plan.path.c_str());
  say_reason(plan.lock_folder, error);
  return false;
}

int ChannelWriter::merge_with_file(const Part& part, int fd, off_t size, Merge* merge) {
  if (!read_whole(fd, static_cast<std::size_t>(size), &merge->earlier)) {
    const int error = errno;
    message(kMsgCannotOpen, part.path().c_str());
    say_reason(part.path(), error);
    return -1;
  }
  const int packed = part.records([merge](const char* records, std::size_t bytes) {
    merge->fresh.insert(merge->fresh.end(), records, records + bytes);
    return true;
  });
  if (packed < 0) {
    message("%s", kMsgPackError);
    return 1;
  }
  merge->mergeable = merge_records(merge->earlier, merge->fresh, *part.channel, &merge->merged,
                                   &merge->counts, &merge->why);
  return 0;
}

int ChannelWriter::replace_or_wait(const Part& part, const Merge& merge, Outcome* outcome,
                                   bool* waits) {
  // The run's first write of a flat name, which replaces what an earlier
  // run left. A file that holds every record of this recording already is
  // left as it is for now: its other records go at finish() unless a later
  // write of the run claims them, so that the same inputs again rewrite
  // nothing.
  if (!merge.mergeable || !merge.counts.already_held) {
    *outcome = Outcome::written;
    return replace_whole(part.path(), merge.fresh);
  }
  *waits = ledger_->hold(part.path(), merge.earlier, merge.counts);
  *outcome = Outcome::unchanged;
  return 0;
}

int ChannelWriter::replace_merged(const Part& part, const Merge& merge, Outcome* outcome) {
  const std::string& path = part.path();
  if (!merge.mergeable) {
    message(kMsgNotMergeable, path.c_str(), merge.why.c_str());
    return 1;
  }
  // Records of an earlier run waiting to be dropped at finish() that this
  // recording claims are no longer waiting: they stay or go with it.
  if (ledger_->claim(path, merge.earlier, merge.counts))
    settled_.push_back({path, Outcome::unchanged});
  // Only the merged bytes themselves tell that nothing changes: holding the
  // new records is not enough where the file also holds other records of
  // their time (an earlier version of the recording, say).
  if (merge.merged == merge.earlier) {
    *outcome = Outcome::unchanged;
    return 0;
  }
  const int status = replace_whole(path, merge.merged);
  if (status != 0) return status;
  const MergeCounts& counts = merge.counts;
  const bool held_records = counts.kept + counts.replaced > 0;
  *outcome = held_records ? Outcome::merged : Outcome::written;
  if (held_records) message(kMsgMerged, path.c_str(), counts.added, counts.kept, counts.replaced);
  return 0;
}

int ChannelWriter::finish() {
  int status = 0;
  for (auto& [path, waiting] : ledger_->take_all()) {
    // Once the run ends failed, the files keep the earlier run's records.
    Outcome outcome = Outcome::failed;
    if (status == 0) status = drop_waiting(path, waiting, &outcome);
    settled_.push_back({path, outcome});
  }
  return status;
}

int ChannelWriter::drop_waiting(const std::string& path, WaitingRecords& waiting,
                                Outcome* outcome) {
  FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  std::vector<unsigned char> bytes;
  std::vector<RecordSpan> spans;
  std::string why;
  *outcome = Outcome::unchanged;
  if (file.get() < 0 || !read_whole(file.get(), 0, &bytes) ||
      !index_records(bytes.data(), bytes.size(), &spans, &why)) {
    return 0;  // changed under the run's feet: left to its new owner
  }
  const std::vector<unsigned char> kept = waiting.drop_from(bytes, spans);
  if (kept.size() == bytes.size()) return 0;
  const int status = replace_whole(path, kept);
  *outcome = status == 0 ? Outcome::written : Outcome::failed;
  return status;
}

std::vector<Settled> ChannelWriter::take_settled() {
  std::vector<Settled> known;
  known.swap(settled_);
  return known;
}

int ChannelWriter::write(v0_cosmos* entry, const char* input_name, int entry_number,
                         ChannelReport* report) {
  const char* input = input_name != nullptr ? input_name : kUnnamedInput;
  *report = ChannelReport{};
  // A refusal of the layout's lets the run go on.
  if (!layout_->accepts(entry, input, entry_number)) {
    report->outcome = Outcome::failed;
    return 0;
  }

  // Codes, sample rate, start time and file name; a refused channel has
  // been reported.
  StreamCodes name;
  if (!stream_codes(entry, input, &name)) return 1;

  const int npts = entry->getNumSamples();
  const int* data = entry->getData();
  describe(name, npts, report);
  DataHdrPtr hdr = record_header(name);
  if (!hdr) {
    message("%s", kMsgNoHeader);
    return 1;
  }
  const MergeChannel channel = merge_channel(name, npts);
  const std::vector<PartPlan> plans = layout_->plan(name, *hdr, npts);

  Outcome overall = Outcome::unchanged;
  for (const PartPlan& plan : plans) {
    Part part;
    part.plan = &plan;
    part.samples = data + plan.first;
    part.channel = &channel;
    Outcome outcome = Outcome::failed;
    bool waits = false;
    const int status = write_part(part, &outcome, &waits);
    if (status != 0) return status;
    layout_->written(plan);
    if (waits) report->settles_with = plan.path;
    report->outputs.push_back(plan.relative);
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
