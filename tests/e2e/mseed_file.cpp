/*
 * Reads a miniSEED file whole and unpacks it with libmseed in fixed 512-byte steps, one
 * DecodedRecord per step. A bad record does not stop the walk: complaints gather as text in
 * problems, which stays empty when nothing went wrong. epoch_us builds expected times on the same
 * scale as start_us.
 */
#include "mseed_file.h"

#include <libmseed.h>

#include <cstring>
#include <fstream>
#include <iterator>

namespace e2e {

namespace {

// libmseed reports through these; anything it says counts as a problem.
std::string g_log;
void collect(char* message) {
  g_log += message;
}

constexpr int kRecordLength = 512;

}  // namespace

DecodedFile decode_mseed_file(const std::string& path) {
  DecodedFile file;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    file.problems = "cannot open " + path;
    return file;
  }
  const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  file.size = bytes.size();
  if (bytes.size() % kRecordLength != 0) file.problems += "size is not a multiple of 512; ";

  ms_loginit(collect, nullptr, collect, nullptr);
  // The log outlives a call, so without this an earlier file's messages would be reported again
  // here.
  g_log.clear();
  // A partial tail is not decoded: 1100 bytes give records at 0 and 512, and the last 76 bytes
  // show up only in the size complaint.
  for (size_t off = 0; off + kRecordLength <= bytes.size(); off += kRecordLength) {
    // libmseed may swap header fields in place: give it a copy.
    char record[kRecordLength];
    std::memcpy(record, bytes.data() + off, kRecordLength);
    MSRecord* msr = nullptr;
    // The 1 asks for the samples to be decoded as well as the header.
    const int rc = msr_unpack(record, kRecordLength, &msr, 1, 0);
    if (rc != MS_NOERROR || msr == nullptr) {
      file.problems += "record at " + std::to_string(off) + " does not unpack; ";
      if (msr != nullptr) msr_free(&msr);
      continue;
    }
    DecodedRecord r;
    r.sequence_number = msr->sequence_number;
    r.network = msr->network;
    r.station = msr->station;
    r.location = msr->location;
    r.channel = msr->channel;
    r.start_us = msr->starttime;
    r.samprate = msr->samprate;
    r.encoding = msr->encoding;
    r.byteorder = msr->byteorder;
    r.reclen = msr->reclen;
    // Type 'i' makes the int32_t cast below valid; a record failing this is still kept, without
    // samples.
    if (msr->sampletype != 'i' || msr->numsamples != msr->samplecnt) {
      file.problems += "record at " + std::to_string(off) + " has no integer samples; ";
    } else {
      const auto* s = static_cast<const int32_t*>(msr->datasamples);
      r.samples.assign(s, s + msr->numsamples);
    }
    file.records.push_back(std::move(r));
    msr_free(&msr);
  }
  file.problems += g_log;
  return file;
}

int64_t epoch_us(int year, int doy, int hour, int minute, int second, int usec) {
  // Days from 1970-01-01 to 1 January of year (proleptic Gregorian).
  const int y = year - 1;
  // Leap years through year - 1, less those through 1969: for 2014, 16060 + 488 - 477 = 16071
  // days.
  const int64_t days_to_year =
      365LL * (year - 1970) + (y / 4 - y / 100 + y / 400) - (1969 / 4 - 1969 / 100 + 1969 / 400);
  const int64_t days = days_to_year + (doy - 1);
  return ((days * 86400 + hour * 3600LL + minute * 60LL + second) * 1000000LL) + usec;
}

}  // namespace e2e
