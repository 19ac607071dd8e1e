#!/bin/sh
# Installs the build tree into a fresh prefix, checks where everything went,
# compiles every installed header on its own, and builds and runs a consumer
# program against the installed tree twice: through find_package(v0seed) and
# through pkg-config.
# Arguments: cmake build-dir consumer-source-dir c++-compiler example.v0
set -eu
cmake=$1 build=$2 consumer_src=$3 cxx=$4 example=$5

work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

"$cmake" --install "$build" --prefix "$prefix" >"$work/install.log"

status=0
for f in bin/v0seed share/man/man1/v0seed.1 bin/v0stationxml share/man/man1/v0stationxml.1 \
         bin/v0quakeml share/man/man1/v0quakeml.1 \
         lib/libv0seed_cosmos.a lib/libv0seed_mseed.a \
         include/v0seed/v0_cosmos.h include/v0seed/v0_multiplexor.h \
         include/v0seed/mseed.h include/v0seed/timescale.h include/v0seed/version.h \
         lib/cmake/v0seed/v0seedConfig.cmake lib/cmake/v0seed/v0seedConfigVersion.cmake \
         lib/pkgconfig/v0seed.pc; do
  if [ ! -f "$prefix/$f" ]; then
    echo "not installed: $f" >&2
    status=1
  fi
done
for p in v0seed v0stationxml v0quakeml; do
  [ -x "$prefix/bin/$p" ] || { echo "bin/$p is not executable" >&2; status=1; }
done
[ "$status" -eq 0 ] || exit 1

# Each public header compiles alone with only the installed include folder.
for h in "$prefix"/include/v0seed/*.h; do
  echo "#include \"v0seed/$(basename "$h")\"" >"$work/one_header.cpp"
  "$cxx" -std=c++17 -fsyntax-only -Wall -Wextra -Wpedantic -Werror -I"$prefix/include" \
    "$work/one_header.cpp" || { echo "installed header not self-contained: $h" >&2; exit 1; }
done

# CMake package.
"$cmake" -S "$consumer_src" -B "$work/cmake-consumer" -DCMAKE_CXX_COMPILER="$cxx" \
  -DCMAKE_PREFIX_PATH="$prefix" >"$work/configure.log" || { cat "$work/configure.log"; exit 1; }
"$cmake" --build "$work/cmake-consumer" >"$work/build.log" || { cat "$work/build.log"; exit 1; }
"$work/cmake-consumer/consumer" "$example"

# pkg-config, with the prefix the file finds for itself.
PKG_CONFIG_PATH=$prefix/lib/pkgconfig
export PKG_CONFIG_PATH
pc_includedir=$(pkg-config --variable=includedir v0seed)
[ "$(cd "$pc_includedir" && pwd -P)" = "$(cd "$prefix/include" && pwd -P)" ] ||
  { echo "pkg-config includedir $pc_includedir is not in $prefix" >&2; exit 1; }
# shellcheck disable=SC2046
"$cxx" -std=c++17 $(pkg-config --cflags v0seed) -o "$work/pc-consumer" \
  "$consumer_src/consumer.cpp" $(pkg-config --libs v0seed)
"$work/pc-consumer" "$example"
