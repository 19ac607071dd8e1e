// Bodies of the fuzz targets, shared by the libFuzzer entry points and by the
// regression test that replays every input the fuzzers ever found.
//
// Each function takes arbitrary bytes and drives them through the real input
// paths; it returns normally whatever the bytes are. A fault shows as a crash,
// a sanitizer report, or an abort on a broken invariant (checked with
// fuzz_check, which aborts in every build type).
//
// The functions work in a private scratch directory of the process (created
// on first use, removed at exit): the inputs are written there as files, and
// the converter writes its output there (it is the working directory only
// while the converter runs).
#ifndef V0SEED_FUZZ_HARNESS_H
#define V0SEED_FUZZ_HARNESS_H

#include <cstddef>
#include <cstdint>

// The bytes as a V0 file: every entry of it through v0_multiplexor, every
// accessor and lookup of v0_cosmos, ms_pack_data (the records decoded again
// and compared with the samples) and the converter's own entry conversion.
void fuzz_v0_reader_one(const std::uint8_t* data, std::size_t size);

// The bytes as text lines through the field conversion of every instruction
// set the processor offers, against the plain conversion, and as 32-bit
// samples through the Steim differencing and packing of every such set,
// against the portable loops. Part of the V0 reader target.
void fuzz_isa_one(const std::uint8_t* data, std::size_t size);

// The bytes as a leap-second file loaded through LEAPSECONDS into a fresh
// table, a few conversions with that table, and the bytes as a date text
// through parse_date. The table is forgotten again at the end.
void fuzz_leapseconds_one(const std::uint8_t* data, std::size_t size);

// The bytes as a miniSEED file that a channel's new records are merged into
// (an SDS day file from any writer): the record index over them, and the
// merge of a short channel whose time comes from the first bytes. Either the
// bytes are records from end to end and the merge keeps or drops each of
// them whole, adds every new record and leaves records in time order, or
// both refuse the file with a reason.
void fuzz_record_index_one(const std::uint8_t* data, std::size_t size);

// The bytes as an input file of the walk the three programs share: a zip
// archive read member by member, gzip data decompressed, or plain V0 text;
// every input named after the file or a member of it, and the same inputs
// and entries when an archive is taken in parts (member by member, as a run
// on several threads takes it). Then, by the first
// byte, the rest as gzip data, as the deflated or the stored member of a zip
// archive: the walk must give exactly the entries of the rest read plain.
void fuzz_compressed_input_one(const std::uint8_t* data, std::size_t size);

#endif  // V0SEED_FUZZ_HARNESS_H
