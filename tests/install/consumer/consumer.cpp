// A program built against an installed v0seed only: it reads the first
// channel entry of a V0 file with the reader, packs its samples into 512-byte
// Steim2 records with the encoder, and checks what came out; then it
// redirects the libraries' messages.
#include <cstdio>
#include <cstring>
#include <string>

#include "v0seed/message.h"
#include "v0seed/mseed.h"
#include "v0seed/v0_multiplexor.h"
#include "v0seed/version.h"

namespace {

int fail(const char* what) {
  std::fprintf(stderr, "consumer: %s\n", what);
  return 1;
}

unsigned big_endian_u16(const char* p) {
  return (static_cast<unsigned>(static_cast<unsigned char>(p[0])) << 8) |
         static_cast<unsigned char>(p[1]);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) return fail("usage: consumer file.v0");
  // The installed version header names the version the package was built as.
  if (std::strcmp(V0SEED_VERSION_STRING, "") == 0 || V0SEED_VERSION_MAJOR < 1)
    return fail("v0seed/version.h holds no version");
  set_hdr_wordorder(1);
  set_data_wordorder(1);

  v0_multiplexor reader(argv[1]);
  v0_cosmos* entry = reader.getNext();
  if (entry == nullptr || entry->getData() == nullptr) return fail("no entry with samples");
  const int npts = entry->getNumSamples();
  if (npts <= 0 || entry->getSampleRate() <= 0) return fail("entry without samples or rate");

  DataHdrPtr hdr(new_data_hdr());
  if (!hdr) return fail("new_data_hdr failed");
  std::strncpy(hdr->station_id, entry->getStationCode(), sizeof hdr->station_id - 1);
  hdr->sample_rate = entry->getSampleRate();
  hdr->sample_rate_mult = 1;
  hdr->seq_no = 1;  // records are numbered on from here
  hdr->data_type = STEIM2;
  hdr->blksize = 512;

  int nblocks = 0;
  char* packed = nullptr;
  const int packed_samples =
      ms_pack_data(hdr.get(), nullptr, npts, entry->getData(), &nblocks, &packed, 0, nullptr);
  MsBufferPtr records(packed);
  if (packed_samples != npts) return fail("not every sample was packed");
  if (nblocks <= 0 || !records) return fail("no records");

  // Each record: its sequence number, quality 'D', the station code, and its
  // sample count in the fixed header; together they hold every sample.
  unsigned total = 0;
  for (int i = 0; i < nblocks; ++i) {
    const char* rec = records.get() + 512 * i;
    char seq[7];
    std::snprintf(seq, sizeof seq, "%06d", i + 1);
    if (std::memcmp(rec, seq, 6) != 0) return fail("bad sequence number");
    if (rec[6] != 'D') return fail("bad quality indicator");
    if (std::strncmp(rec + 8, entry->getStationCode(), std::strlen(hdr->station_id)) != 0)
      return fail("bad station code");
    total += big_endian_u16(rec + 30);
  }
  if (total != static_cast<unsigned>(npts)) return fail("record sample counts do not add up");

  // The libraries' messages go where the program says: here into a string.
  std::string messages;
  v0seed::set_message_sink(
      [](const char* text, void* to) { static_cast<std::string*>(to)->append(text); }, &messages);
  char missing[] = "/nonexistent/consumer.v0";
  v0_cosmos unopened(missing);
  v0seed::set_message_sink(nullptr, nullptr);
  if (messages != "Could not open V0 file /nonexistent/consumer.v0\n")
    return fail("the message sink did not receive the reader's message");

  std::printf("%s: %d samples in %d records\n", hdr->station_id, npts, nblocks);
  return 0;
}
