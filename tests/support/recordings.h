// Recordings of real size and shape, and what a test may expect of each.
//
// The project's own are written by a generator (generated_fixtures below; the
// program make_fixtures writes them into the build folder, where the tests
// find them through generated_fixture): they show every property the tests
// once took from two public recordings. Those real recordings are third-party
// files, never part of the repository; when CMake found their folder
// (V0SEED_REAL_FIXTURES, else ../shared/fixtures/real beside the source
// tree), the same tests also run on them.
#ifndef V0SEED_TESTS_SUPPORT_RECORDINGS_H
#define V0SEED_TESTS_SUPPORT_RECORDINGS_H

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

namespace v0seed_test {

// One fixture of the generator: its file name, what it shows and its text.
struct GeneratedFixture {
  std::string name;
  std::string shows;
  std::string text;
};

// Every fixture the generator writes, in a fixed order; the same bytes on
// every run (fixed seeds, integer and exactly rounded arithmetic only):
//   three_entries_scnl_in_second_comment.v0  (the shape of NCC031-n.711.v0c)
//     three entries (HNE, HNN, HNZ) of 36,200 samples at 200 samples/s, CRLF
//     line ends, 13 text lines, the integer array in (10I8) and the real
//     array in (5F15.6), the SCNL tag (location 01) in the second of two
//     comment lines, start second 21.187530, integer slot 53 (orientation)
//     90 in the first entry, real slot 33 (sample interval) 0.005, a
//     strong-motion trace of some 65,000 counts at its peak;
//   full_width_negative_samples.v0  (the shape of NP1795-n.305.v0c)
//     three entries of 20,000 samples at 200 samples/s, CRLF, four comment
//     lines with the SCNL tag last, location "--", HNN and HNZ about offsets
//     of -1,341,624 and -2,378,640 counts, so that every one of their
//     samples fills its (I8) field with the minus sign in its first column
//     (as -1341624-1341625), HNE about -982,416 (seven characters);
//   structure_relative_orientation.v0
//     two short entries of a sensor in a structure: no orientation code
//     (slot 53 -999), the angle to the structure's reference direction
//     (slot 54: 90 and 180) with that direction in slot 20 (360) or 19
//     (30), so azimuths 90 and 210; no coordinates in the real array, those
//     of text line 6 instead.
std::vector<GeneratedFixture> generated_fixtures();

// A recording a test reads, with what it holds.
struct Recording {
  std::string file;   // its name in its folder
  bool real = false;  // one of the real recordings (else a generated fixture)
  std::string station, network;
  std::string location;  // as the SCNL tag writes it ("--": none)
  std::vector<std::string> channels;
  int samples = 0;  // in each entry
  int rate = 0;     // samples per second
  int year = 0, doy = 0, month = 0, mday = 0, hour = 0, minute = 0, second = 0;
  int usec = 0;  // fraction of the start second as the header writes it (187530)
  // What the type tables say of the header's sensor and recorder codes.
  std::string sensor, datalogger;

  // generated_fixture(file) or real_fixture(file).
  std::string path() const;
  // The location code of the output ("" for "--").
  std::string location_code() const;
  // The file v0seed writes for an entry: STA.NET.CHA.LOC.D.YYYY.DDD.HHMM.ms.
  std::string flat_name(std::size_t entry) const;
  // The day file of an entry in an SDS tree: YEAR/NET/STA/CHA.D/NET.STA.LOC.CHA.D.YEAR.DDD.
  std::string sds_name(std::size_t entry) const;
  // "generated" or "real", for test names.
  std::string kind() const;
};

// Names a recording in a test's parameters ("generated three_entries...v0").
void PrintTo(const Recording& r, std::ostream* os);

// A file of several long entries with the SCNL tag in the second comment line
// and start second 21.187530: three_entries_scnl_in_second_comment.v0, or
// the real NCC031-n.711.v0c.
const Recording& several_entries(bool real);
// A file whose samples fill their (I8) fields, location "--", four comment
// lines: full_width_negative_samples.v0, or the real NP1795-n.305.v0c.
const Recording& full_width_negatives(bool real);
// Both, several_entries first.
std::vector<Recording> recordings(bool real);
// The generated structure_relative_orientation.v0 (two entries).
const Recording& structure_relative();

}  // namespace v0seed_test

#endif  // V0SEED_TESTS_SUPPORT_RECORDINGS_H
