# The bodies of the fuzz targets as a library of their own, shared by the
# libFuzzer targets (fuzz/) and by the regression test that replays their
# findings (tests/fuzz_regressions/). Included from both; defined once.
if(NOT TARGET v0seed_fuzz_harness)
  find_path(V0SEED_FUZZ_LIBMSEED_INCLUDE_DIR libmseed.h)
  find_library(V0SEED_FUZZ_LIBMSEED_LIBRARY mseed)
  if(NOT V0SEED_FUZZ_LIBMSEED_INCLUDE_DIR OR NOT V0SEED_FUZZ_LIBMSEED_LIBRARY)
    message(FATAL_ERROR "libmseed not found: install Debian's libmseed-dev (make deps)")
  endif()
  set(V0SEED_FUZZ_DIR ${CMAKE_CURRENT_LIST_DIR})
  add_library(v0seed_fuzz_harness STATIC
    ${V0SEED_FUZZ_DIR}/scratch_dir.cpp          # private working directory, default table
    ${V0SEED_FUZZ_DIR}/v0_reader_harness.cpp    # V0 bytes through reader, encoder, converter
    ${V0SEED_FUZZ_DIR}/leapseconds_harness.cpp  # leap-second file and date text
    ${V0SEED_FUZZ_DIR}/isa_harness.cpp)         # vectorized loops against the plain ones
  target_include_directories(v0seed_fuzz_harness
    PUBLIC ${V0SEED_FUZZ_DIR}
    PRIVATE ${V0SEED_FUZZ_LIBMSEED_INCLUDE_DIR}
            ${PROJECT_SOURCE_DIR}/cosmos ${PROJECT_SOURCE_DIR}/mseed)
  target_link_libraries(v0seed_fuzz_harness PUBLIC v0seed_driver v0seed_mseed
    PRIVATE ${V0SEED_FUZZ_LIBMSEED_LIBRARY})
endif()
