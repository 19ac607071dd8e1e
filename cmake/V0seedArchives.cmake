# Compressed inputs: zip archives (minizip) and gzip files (zlib).
#
#   V0SEED_ARCHIVES  read zip and gzip inputs when zlib and minizip are found
#                    (default ON); without them, or OFF, the programs are
#                    built all the same and say of such an input that this
#                    build cannot read it
#
# Defines the INTERFACE target v0seed_archive_libraries (the two libraries and
# V0SEED_HAVE_ARCHIVES=1 when they are used) and V0SEED_HAVE_ARCHIVES. A
# static build links their static archives (libminizip.a, libz.a), so the
# programs stay one file each.
option(V0SEED_ARCHIVES "Read zip and gzip inputs (needs zlib and minizip)" ON)

add_library(v0seed_archive_libraries INTERFACE)
set(V0SEED_HAVE_ARCHIVES OFF)
if(V0SEED_ARCHIVES)
  set(v0seed_suffixes ${CMAKE_FIND_LIBRARY_SUFFIXES})
  if(V0SEED_STATIC)
    set(CMAKE_FIND_LIBRARY_SUFFIXES .a)
  endif()
  find_path(V0SEED_MINIZIP_INCLUDE_DIR unzip.h PATH_SUFFIXES minizip)
  find_path(V0SEED_ZLIB_INCLUDE_DIR zlib.h)
  find_library(V0SEED_MINIZIP_LIBRARY NAMES minizip)
  find_library(V0SEED_ZLIB_LIBRARY NAMES z zlib)
  set(CMAKE_FIND_LIBRARY_SUFFIXES ${v0seed_suffixes})
  if(V0SEED_MINIZIP_INCLUDE_DIR AND V0SEED_ZLIB_INCLUDE_DIR AND V0SEED_MINIZIP_LIBRARY
     AND V0SEED_ZLIB_LIBRARY)
    set(V0SEED_HAVE_ARCHIVES ON)
    target_include_directories(v0seed_archive_libraries INTERFACE
      ${V0SEED_MINIZIP_INCLUDE_DIR} ${V0SEED_ZLIB_INCLUDE_DIR})
    # minizip calls zlib: zlib comes after it.
    target_link_libraries(v0seed_archive_libraries INTERFACE
      ${V0SEED_MINIZIP_LIBRARY} ${V0SEED_ZLIB_LIBRARY})
    target_compile_definitions(v0seed_archive_libraries INTERFACE V0SEED_HAVE_ARCHIVES=1)
    message(STATUS "Compressed inputs: zip (${V0SEED_MINIZIP_LIBRARY}), gzip (${V0SEED_ZLIB_LIBRARY})")
  else()
    message(STATUS "Compressed inputs: zlib or minizip not found (zlib1g-dev, libminizip-dev); "
                   "the programs are built without them")
  endif()
endif()
# The test suite and the fuzz targets test the real thing: they are never
# built without them.
if((V0SEED_BUILD_TESTS OR V0SEED_BUILD_FUZZ) AND NOT V0SEED_HAVE_ARCHIVES)
  message(FATAL_ERROR "The tests and the fuzz targets need zlib and minizip (zlib1g-dev, "
                      "libminizip-dev: scripts/install-test-deps.sh and "
                      "scripts/install-fuzz-deps.sh install them)")
endif()
