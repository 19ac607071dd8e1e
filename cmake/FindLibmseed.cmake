# Finds Debian's libmseed (package libmseed-dev), the independent miniSEED
# reader that the tests, the fuzz targets and the benchmarks check the
# records with. The converter itself never links it.
#
# Defines Libmseed_FOUND and the imported target Libmseed::Libmseed.
find_path(Libmseed_INCLUDE_DIR libmseed.h)
find_library(Libmseed_LIBRARY mseed)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(Libmseed
  REQUIRED_VARS Libmseed_LIBRARY Libmseed_INCLUDE_DIR
  REASON_FAILURE_MESSAGE "install Debian's libmseed-dev (make deps)")
if(Libmseed_FOUND AND NOT TARGET Libmseed::Libmseed)
  add_library(Libmseed::Libmseed UNKNOWN IMPORTED)
  set_target_properties(Libmseed::Libmseed PROPERTIES
    IMPORTED_LOCATION "${Libmseed_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${Libmseed_INCLUDE_DIR}")
endif()
mark_as_advanced(Libmseed_INCLUDE_DIR Libmseed_LIBRARY)
