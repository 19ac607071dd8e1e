// The V0 reader target: the bytes as a V0 file through the reader, every
// accessor and lookup, the earthquake it names, the record encoder and the
// converter's own path.
#include <libmseed.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "convert_file.h"
#include "harness.h"
#include "scratch_dir.h"
#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/quakeml.h"
#include "v0seed/timescale.h"
#include "v0seed/v0_cosmos.h"
#include "v0seed/v0_multiplexor.h"

namespace {

using v0seed_fuzz::fuzz_check;

constexpr const char* kInputName = "input.v0";
constexpr int kRecordLength = 512;

// Keeps the values read alive so that every read really happens.
volatile std::uint64_t sink;

void use(const char* text) {
  if (text != nullptr) sink = sink + std::strlen(text);
}
void use(int v) {
  sink = sink + static_cast<std::uint64_t>(v);
}
void use(double v) {
  std::uint64_t bits;
  std::memcpy(&bits, &v, sizeof bits);
  sink = sink + bits;
}

void read_plain_accessors(const v0_cosmos& e) {
  use(e.getStageIndex());
  use(e.getNumSamples());
  use(e.getCOSMOSversion());
  use(e.getStationNumber());
  use(e.getStartYear());
  use(e.getStartYDay());
  use(e.getStartMonth());
  use(e.getStartMDay());
  use(e.getStartHour());
  use(e.getStartMin());
  use(e.getChannelNumber());
  use(e.getUnknownIntVal());
  use(e.getUnknownRealVal());
  use(e.getStationLatitude());
  use(e.getStationLongitude());
  use(e.getStationElevation());
  use(e.getDataLength());
  use(e.getDataMaxValue());
  use(e.getDataTimeOfMax());
  use(e.haveSCNL() ? 1 : 0);
  use(e.isDataless() ? 1 : 0);
  use(e.getNetworkCode());
  use(e.getStationDescription());
  use(e.getCommentLines());
  use(e.getRealFormatPrintf());
  use(e.getDatalessStart());
  use(e.getDatalessEnd());
  use(e.getLocationCode());
  use(e.getSampleRate());
  use(e.getStartSecs());
  use(e.getStartMsecs());
}

void read_lookups(const v0_cosmos& e) {
  use(e.getDataloggerNumTotalChannels());
  use(e.getDataloggerNumRecordedChannels());
  use(e.getDataloggerDigitizerNumBits());
  use(e.getDataloggerDigitizerLSB());
  use(e.getDataloggerDigitizerFullScale());
  use(e.getSensorNaturalFrequency());
  use(e.getSensorDamping());
  use(e.getSensorSensitivity());
  use(e.getSensorFullScaleV());
  use(e.getSensorFullScaleG());
  use(e.getSensorGain());
  use(e.getDataloggerSerial());
  use(e.getSensorSerial());
  use(e.getSensorAzimuth());
  use(e.getSensorDip());
  use(e.getParameterType());
  use(e.getDataloggerType());
  use(e.getSensorType());
  use(e.getOwnerNetworkCode());
  use(_getNetCode(e.getStationNumber()));
}

// Copies at most n characters of a code into a zeroed header field.
template <std::size_t N>
void copy_code(char (&field)[N], const char* src, std::size_t n) {
  if (src == nullptr) return;
  if (n > N - 1) n = N - 1;
  std::memcpy(field, src, ::strnlen(src, n));
}

// Decodes the records with libmseed and checks they carry exactly the samples.
void check_records(const char* records, int nblocks, const int* samples, int n) {
  std::vector<char> record(kRecordLength);
  int decoded = 0;
  for (int b = 0; b < nblocks; ++b) {
    std::memcpy(record.data(), records + static_cast<std::size_t>(b) * kRecordLength,
                kRecordLength);
    MSRecord* msr = nullptr;
    const int rc = msr_unpack(record.data(), kRecordLength, &msr, 1, 0);
    fuzz_check(rc == MS_NOERROR && msr != nullptr, "a packed record does not decode");
    fuzz_check(msr->sampletype == 'i' && msr->numsamples == msr->samplecnt,
               "a packed record decodes to other than its integer samples");
    fuzz_check(decoded + msr->numsamples <= n, "the records hold more samples than packed");
    const auto* s = static_cast<const std::int32_t*>(msr->datasamples);
    for (int64_t i = 0; i < msr->numsamples; ++i) {
      fuzz_check(s[i] == samples[decoded + i], "a packed sample decodes to another value");
    }
    decoded += static_cast<int>(msr->numsamples);
    msr_free(&msr);
  }
  fuzz_check(decoded == n, "the records hold fewer samples than packed");
}

// Packs the samples as the channel writer does, and checks the records.
// A record header for the entry's channel as the channel writer fills it.
DataHdrPtr header_of(v0_cosmos& e) {
  DataHdrPtr hdr(new_data_hdr());
  fuzz_check(hdr != nullptr, "new_data_hdr failed");
  const float rate = static_cast<float>(e.getSampleRate());
  hdr->sample_rate = rate < 2147483648.0f ? roundoff(rate) : 2147483647;
  hdr->sample_rate_mult = 1;
  EXT_TIME begin{};
  begin.year = e.getStartYear();
  begin.doy = e.getStartYDay();
  begin.hour = e.getStartHour();
  begin.minute = e.getStartMin();
  begin.second = e.getStartSecs();
  begin.usec = e.getStartMsecs() * 1000;
  hdr->begtime = ext_to_int(begin);
  hdr->hdrtime = hdr->begtime;
  copy_code(hdr->station_id, e.getStationCode(), 5);
  copy_code(hdr->network_id, e.getNetworkCode(), 2);
  copy_code(hdr->channel_id, e.getChannelCode(), 3);
  copy_code(hdr->location_id, e.getLocationCode(), 2);
  hdr->data_type = STEIM2;
  hdr->blksize = kRecordLength;
  return hdr;
}

void collect_message(const char* text, void* context) {
  static_cast<std::string*>(context)->append(text);
}

void pack_entry(v0_cosmos& e) {
  int* samples = e.getData();
  const int n = e.getNumSamples();
  if (samples == nullptr || n <= 0) return;

  DataHdrPtr hdr = header_of(e);
  // The encoder must leave the samples as they are.
  const std::vector<int> copy(samples, samples + n);
  int nblocks = 0;
  char* packed = nullptr;
  char message[MS_PACK_MESSAGE_SIZE];
  const int rc = ms_pack_data(hdr.get(), nullptr, n, samples, &nblocks, &packed, 0, message);
  MsBufferPtr records(packed);
  fuzz_check(std::memcmp(copy.data(), samples, copy.size() * sizeof(int)) == 0,
             "ms_pack_data changed the samples");
  fuzz_check(std::memchr(message, '\0', sizeof message) != nullptr,
             "the pack message is not terminated");
  if (rc == n) {
    fuzz_check(nblocks > 0 && records != nullptr, "a successful pack gave no records");
    check_records(records.get(), nblocks, samples, n);
  } else {
    fuzz_check(rc == -2 || rc == -3 || rc == -5, "ms_pack_data returned an unknown code");
  }

  // The same records a batch at a time, as the channel writer packs them:
  // the same bytes, or the same failure with the same messages.
  DataHdrPtr again = header_of(e);
  std::string said;
  std::string batched;
  int status = 0;
  v0seed::set_message_sink(collect_message, &said);
  {
    v0seed::RecordBatches batches(again.get(), nullptr, n, samples);
    status = batches.status();
    int made = 0;
    while (status == 0 && (made = batches.next()) > 0) {
      batched.append(batches.records(), static_cast<std::size_t>(made) * kRecordLength);
    }
    if (made < 0) status = made;
  }
  v0seed::set_message_sink(nullptr, nullptr);
  if (rc == n) {
    fuzz_check(status == 0, "batches failed where one buffer did not");
    fuzz_check(batched.size() == static_cast<std::size_t>(nblocks) * kRecordLength &&
                   std::memcmp(batched.data(), records.get(), batched.size()) == 0,
               "batches differ from the records of one buffer");
  } else {
    fuzz_check(status == rc, "batches failed with another code");
    fuzz_check(said.compare(0, std::string::npos, message) == 0 || said.size() >= sizeof message,
               "batches failed with other messages");
  }
}

// The earthquake the entry names, as v0quakeml reads it, and its three
// outputs.
void describe_earthquake(const v0_cosmos& e, const char* file_name) {
  use(e.getEarthquakeLine());
  use(e.getHypocenterLine());
  use(e.getOriginLine());
  v0seed::EventCatalogue catalogue;
  catalogue.add(v0seed::event_report(e), file_name);
  const std::vector<v0seed::Event> events = catalogue.events();
  use(v0seed::quakeml_document(events, 0).c_str());
  use(v0seed::event_text(events).c_str());
  use(v0seed::mseed2sac_events(events).c_str());
}

// Every accessor, lookup and modifier of one entry, then the packing.
void walk_entry(v0_cosmos& e, char* file_name) {
  read_plain_accessors(e);
  read_lookups(e);
  const int n = e.getNumSamples();
  if (const int* samples = e.getData()) {
    fuzz_check(n >= 0, "an entry hands out samples with a negative count");
    for (int i = 0; i < n; ++i) use(samples[i]);
  }
  // The deriving accessors and their modifiers, written back unchanged.
  if (const char* sta = e.getStationCode()) {
    const std::string copy = sta;
    e.setStationCode(copy.c_str());
  }
  if (const char* cha = e.getChannelCode()) {
    const std::string copy = cha;
    try {
      e.setChannelCode(copy.c_str());
    } catch (const v0_cosmos::format_exception& ex) {
      use(ex.err_string);
    }
  }
  use(e.getStationCode());
  use(e.getChannelCode());
  e.switchDataPolarity();
  e.switchDataPolarity();

  describe_earthquake(e, file_name);
  pack_entry(e);
  // The converter's own path: checks, naming, packing and the output file.
  const v0seed_fuzz::ScratchWorkingDir in_scratch;
  use(v0seed::convert_entry(&e, file_name));
}

// What a reader found in a file: each entry's samples (empty when it hands
// out none) and how the walk ended (the text of a format_exception, or
// empty).
struct EntriesFound {
  std::vector<std::vector<int>> samples;
  std::string ending;
  bool operator==(const EntriesFound& o) const {
    return samples == o.samples && ending == o.ending;
  }
};

std::vector<int> samples_of(v0_cosmos& e) {
  const int* p = e.getData();
  return p ? std::vector<int>(p, p + e.getNumSamples()) : std::vector<int>();
}

// The file reader converts runs of data lines straight out of its block; a
// parse of the same file line by line (each entry read with parse(FILE*),
// one after the other) must find the same entries with the same samples.
void compare_with_line_by_line(char* path) {
  EntriesFound by_block;
  try {
    v0_multiplexor reader(path);
    while (v0_cosmos* entry = reader.getNext()) by_block.samples.push_back(samples_of(*entry));
  } catch (const v0_cosmos::format_exception& ex) {
    by_block.ending = ex.err_string ? ex.err_string : "";
  } catch (const v0_multiplexor::file_io_exception&) {
    fuzz_check(false, "the input file written for the reader cannot be opened");
  }
  EntriesFound by_line;
  std::FILE* f = std::fopen(path, "r");
  fuzz_check(f != nullptr, "the input file written for the reader cannot be opened");
  try {
    for (;;) {
      v0_cosmos entry;
      entry.setFilename(path);
      if (!entry.parse(f)) break;
      by_line.samples.push_back(samples_of(entry));
    }
  } catch (const v0_cosmos::format_exception& ex) {
    by_line.ending = ex.err_string ? ex.err_string : "";
  }
  std::fclose(f);
  fuzz_check(by_block == by_line, "the file reader and the parse line by line disagree");
}

}  // namespace

void fuzz_v0_reader_one(const std::uint8_t* data, std::size_t size) {
  v0seed_fuzz::ensure_default_table();
  std::string path = v0seed_fuzz::write_scratch_file(kInputName, data, size);
  try {
    v0_multiplexor reader(&path[0]);
    try {
      while (v0_cosmos* entry = reader.getNext()) walk_entry(*entry, &path[0]);
    } catch (const v0_cosmos::format_exception& ex) {
      use(ex.err_string);
    }
  } catch (const v0_multiplexor::file_io_exception&) {
    fuzz_check(false, "the input file written for the reader cannot be opened");
  }
  compare_with_line_by_line(&path[0]);
  v0seed_fuzz::clean_scratch_dir();
  fuzz_isa_one(data, size);
}
