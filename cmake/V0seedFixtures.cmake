# Where the tests, the benchmarks and the scripts find third-party files,
# resolved here and nowhere else. The repository holds only what the project
# wrote; the real recordings and the official XML schemas stay outside it:
#
#   V0SEED_REAL_FIXTURES  the folder of the real V0 recordings: this cache
#                         variable when set, else the environment variable of
#                         the same name when set, else ../shared/fixtures/real
#                         beside the source tree when it exists, else none;
#   V0SEED_SCHEMAS        the folder of the official schemas
#                         (fdsn-station-1.2.xsd, QuakeML), found the same way
#                         (../shared/schemas).
#
# The folders found are V0SEED_REAL_FIXTURES_DIR and V0SEED_SCHEMAS_DIR (empty
# when none): the support library of the tests hands them to C++ as the
# definitions V0SEED_REAL_FIXTURES and V0SEED_SCHEMAS, script tests get them
# in their environment under those names, and the build folder's
# fixture_paths.sh holds them (with V0SEED_GENERATED_FIXTURES, the folder of
# the generated fixtures when this tree builds them) for the scripts that
# make runs outside ctest. A test that needs a file that is not there is
# skipped, saying how to provide it; V0SEED_REQUIRE_REAL=1 in the environment
# of the tests makes it fail instead.

set(V0SEED_REAL_FIXTURES "" CACHE PATH
  "Folder of the real V0 recordings (default: the environment's V0SEED_REAL_FIXTURES, else ../shared/fixtures/real beside the source tree)")
set(V0SEED_SCHEMAS "" CACHE PATH
  "Folder of the official XML schemas (default: the environment's V0SEED_SCHEMAS, else ../shared/schemas beside the source tree)")

# Sets OUT to the folder named by the cache variable VARIABLE, else by the
# environment variable VARIABLE, else to BESIDE (relative to the folder that
# holds the source tree) when it exists, else to "".
function(v0seed_third_party_folder out variable beside)
  get_filename_component(parent "${PROJECT_SOURCE_DIR}/.." ABSOLUTE)
  if(NOT "${${variable}}" STREQUAL "")
    set(folder "${${variable}}")
    set(how "cache variable")
  elseif(NOT "$ENV{${variable}}" STREQUAL "")
    set(folder "$ENV{${variable}}")
    set(how "environment variable")
  elseif(IS_DIRECTORY "${parent}/${beside}")
    set(folder "${parent}/${beside}")
    set(how "beside the source tree")
  else()
    set(folder "")
  endif()
  if(NOT folder STREQUAL "")
    get_filename_component(folder "${folder}" ABSOLUTE BASE_DIR "${CMAKE_BINARY_DIR}")
    if(NOT IS_DIRECTORY "${folder}")
      message(WARNING "${variable}: ${folder} is no folder; the tests that need it will say so")
    endif()
    message(STATUS "${variable}: ${folder} (${how})")
  else()
    message(STATUS "${variable}: none found (set ${variable} or place ../${beside} beside the "
                   "source tree); the tests that need it are skipped")
  endif()
  set(${out} "${folder}" PARENT_SCOPE)
endfunction()

v0seed_third_party_folder(V0SEED_REAL_FIXTURES_DIR V0SEED_REAL_FIXTURES shared/fixtures/real)
v0seed_third_party_folder(V0SEED_SCHEMAS_DIR V0SEED_SCHEMAS shared/schemas)

# The fixtures make_fixtures (tests/support) writes, in trees that build it.
set(V0SEED_GENERATED_FIXTURES_DIR "${PROJECT_BINARY_DIR}/fixtures")

# The same, for the scripts: sh syntax, each value in single quotes.
function(v0seed_sh_quote out value)
  string(REPLACE "'" "'\\''" value "${value}")
  set(${out} "'${value}'" PARENT_SCOPE)
endfunction()
v0seed_sh_quote(V0SEED_REAL_FIXTURES_SH "${V0SEED_REAL_FIXTURES_DIR}")
v0seed_sh_quote(V0SEED_SCHEMAS_SH "${V0SEED_SCHEMAS_DIR}")
set(V0SEED_GENERATED_FIXTURES_SH "''")
if(V0SEED_BUILD_TESTS OR V0SEED_BUILD_BENCH OR V0SEED_BUILD_FIXTURES)
  v0seed_sh_quote(V0SEED_GENERATED_FIXTURES_SH "${V0SEED_GENERATED_FIXTURES_DIR}")
endif()
file(WRITE "${PROJECT_BINARY_DIR}/fixture_paths.sh"
  "# Where the fixtures of this build are (cmake/V0seedFixtures.cmake); empty: none.\n"
  "V0SEED_REAL_FIXTURES=${V0SEED_REAL_FIXTURES_SH}\n"
  "V0SEED_SCHEMAS=${V0SEED_SCHEMAS_SH}\n"
  "V0SEED_GENERATED_FIXTURES=${V0SEED_GENERATED_FIXTURES_SH}\n")
