# The bodies of the fuzz targets as a library of their own, shared by the
# libFuzzer targets (fuzz/) and by the regression test that replays their
# findings (tests/fuzz_regressions/). Included from both; defined once.
if(NOT TARGET v0seed_fuzz_harness)
  find_package(Libmseed REQUIRED)
  set(V0SEED_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
  add_library(v0seed_fuzz_harness STATIC
    ${V0SEED_FUZZ_DIR}/scratch_dir.cpp          # private working directory, default table
    ${V0SEED_FUZZ_DIR}/v0_reader_harness.cpp    # V0 bytes through reader, encoder, converter
    ${V0SEED_FUZZ_DIR}/leapseconds_harness.cpp  # leap-second file and date text
    ${V0SEED_FUZZ_DIR}/isa_harness.cpp          # vectorized loops against the plain ones
    ${V0SEED_FUZZ_DIR}/record_index_harness.cpp  # an existing file's records, merged into
    ${V0SEED_FUZZ_DIR}/compressed_input_harness.cpp)  # zip, gzip or plain input through the walk
  target_include_directories(v0seed_fuzz_harness PUBLIC ${V0SEED_FUZZ_DIR})
  target_link_libraries(v0seed_fuzz_harness PUBLIC v0seed_driver v0seed_mseed v0seed_quakeml
    PRIVATE v0seed_cosmos_private v0seed_mseed_private Libmseed::Libmseed
            v0seed_test_archives)
endif()
