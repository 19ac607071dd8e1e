# How the programs are linked. Archives are converted one short run per file,
# so what a run does before main counts: a program that maps no shared library
# and relocates nothing starts fastest.
#
#   V0SEED_STATIC              the whole program statically, the C library too
#                              (default ON in Release builds only: memory
#                              checkers such as valgrind need the shared C
#                              library to watch the allocator)
#   V0SEED_STATIC_CXX_RUNTIME  otherwise, at least the C++ runtime (libstdc++,
#                              libgcc) statically (default ON)
#
# Neither applies to sanitized (V0SEED_SANITIZE, V0SEED_TSAN) or fuzzing
# builds, whose runtimes are shared.
include(CheckCXXSourceCompiles)

function(v0seed_check_link_options result)
  set(CMAKE_REQUIRED_LINK_OPTIONS ${ARGN})
  check_cxx_source_compiles("#include <string>
int main() { return static_cast<int>(std::string(\"x\").size()) - 1; }" ${result})
endfunction()

# The C++ runtime of target linked statically, as V0SEED_STATIC_CXX_RUNTIME asks.
function(v0seed_link_cxx_runtime target)
  if(V0SEED_STATIC_CXX_RUNTIME)
    v0seed_check_link_options(V0SEED_HAVE_STATIC_CXX_RUNTIME -static-libstdc++ -static-libgcc)
    if(V0SEED_HAVE_STATIC_CXX_RUNTIME)
      target_link_options(${target} PRIVATE -static-libstdc++ -static-libgcc)
    endif()
  endif()
endfunction()

# Links target as the options above ask, where the toolchain can. Its target
# property V0SEED_PRELOADABLE names the target that tests which preload a
# library into the program run (a close() that fails, a kernel that refuses
# a link): the program itself, or, when it is linked statically and the
# dynamic loader never sees the preloaded library, a twin of it built with
# the tests from the same sources and libraries against the shared C library
# (TARGET_dynamic, never installed).
function(v0seed_link_program target)
  set_target_properties(${target} PROPERTIES V0SEED_PRELOADABLE ${target})
  if(V0SEED_SANITIZE OR V0SEED_TSAN OR V0SEED_BUILD_FUZZ OR NOT CMAKE_CXX_COMPILER_ID MATCHES "GNU|Clang")
    return()
  endif()
  if(V0SEED_STATIC)
    v0seed_check_link_options(V0SEED_HAVE_STATIC_LINK -static)
    if(V0SEED_HAVE_STATIC_LINK)
      target_link_options(${target} PRIVATE -static)
      if(V0SEED_BUILD_TESTS)
        get_target_property(sources ${target} SOURCES)
        get_target_property(libraries ${target} LINK_LIBRARIES)
        add_executable(${target}_dynamic EXCLUDE_FROM_ALL ${sources})
        target_link_libraries(${target}_dynamic PRIVATE ${libraries})
        v0seed_link_cxx_runtime(${target}_dynamic)
        set_target_properties(${target} PROPERTIES V0SEED_PRELOADABLE ${target}_dynamic)
      endif()
      return()
    endif()
  endif()
  v0seed_link_cxx_runtime(${target})
endfunction()
