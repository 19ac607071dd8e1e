#!/bin/sh
# Cross builds against the native converter:
#   scripts/test-cross.sh NATIVE_BUILD BUILD_ROOT [JOBS]
#
# NATIVE_BUILD is a build folder with the converter (driver/v0seed) and the
# generated fixtures (configured with the tests or -DV0SEED_BUILD_FIXTURES=ON;
# its fixture_paths.sh says where they and the real recordings are). Builds
# the converter alone with Debian's cross compilers for aarch64 (no SSE2 or
# AVX2: the portable loops) and for big-endian s390x, with the toolchain
# files of cmake/toolchains/, into BUILD_ROOT/<target>/. Then runs the native
# converter and each cross build (under qemu-user) on every input below,
# one run per input in a folder of its own, and compares: the same exit
# status, the same messages and the same output names with the same bytes.
# Needs g++-aarch64-linux-gnu, g++-s390x-linux-gnu and qemu-user
# (make test-cross installs them). Exit status 0 when every run agrees.
set -eu

[ "$#" -ge 2 ] || {
  echo "usage: $0 NATIVE_BUILD BUILD_ROOT [JOBS]" >&2
  exit 2
}
root=$(cd "$(dirname "$0")/.." && pwd)
native_build=$(cd "$1" && pwd)
native=$native_build/driver/v0seed
mkdir -p "$2"
build_root=$(cd "$2" && pwd)
jobs=${3:-2}
targets="aarch64-linux-gnu s390x-linux-gnu"

fail() {
  echo "test-cross: $*" >&2
  exit 1
}

[ -x "$native" ] || fail "no native converter at $native"
[ -r "$native_build/fixture_paths.sh" ] ||
  fail "no $native_build/fixture_paths.sh: configure $1 with -DV0SEED_BUILD_FIXTURES=ON"
. "$native_build/fixture_paths.sh"
[ -n "$V0SEED_GENERATED_FIXTURES" ] ||
  fail "$1 builds no generated fixtures: configure it with -DV0SEED_BUILD_FIXTURES=ON"
for t in $targets; do
  command -v "$t-g++" >/dev/null || fail "$t-g++ not found: install g++-$t (make test-cross)"
  command -v "qemu-${t%%-*}" >/dev/null || fail "qemu-${t%%-*} not found: install qemu-user"
done

# One leap-second table for every run; the system's when there is one.
if [ -z "${LEAPSECONDS:-}" ]; then
  LEAPSECONDS=/usr/share/zoneinfo/leapseconds
  [ -r "$LEAPSECONDS" ] || LEAPSECONDS=/dev/null
fi
export LEAPSECONDS

work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-cross.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' HUP INT TERM

# The inputs, one path a line: the bundled example, the generated recordings
# of real size and shape, the real recordings when CMake found them (left out
# with a note otherwise, a failure under V0SEED_REQUIRE_REAL=1) and the small
# hand-made fixtures (error paths, a leap second, a 30-bit overflow,
# full-width fields).
: >"$work/real"
for name in NCC031-n.711.v0c NP1795-n.305.v0c; do
  if [ -n "$V0SEED_REAL_FIXTURES" ] && [ -r "$V0SEED_REAL_FIXTURES/$name" ]; then
    printf '%s\n' "$V0SEED_REAL_FIXTURES/$name" >>"$work/real"
  elif [ "${V0SEED_REQUIRE_REAL:-}" = 1 ]; then
    fail "V0SEED_REQUIRE_REAL=1 and no real recording $name (V0SEED_REAL_FIXTURES='$V0SEED_REAL_FIXTURES')"
  else
    echo "test-cross: real recording $name not found, left out (configure with" \
      "V0SEED_REAL_FIXTURES=/path or place ../shared/fixtures/real beside the source tree)"
  fi
done
{
  for f in "$root/examples/example.v0" "$V0SEED_GENERATED_FIXTURES"/*.v0; do
    printf '%s\n' "$f"
  done
  cat "$work/real"
  for f in "$root"/tests/fixtures/*.v0; do
    printf '%s\n' "$f"
  done
} >"$work/listed"
while IFS= read -r f; do
  [ -f "$f" ] || fail "missing fixture: $f"
  printf '%s\n' "$f"
done <"$work/listed" >"$work/inputs"

# Runs the converter of a target (native, or a triplet under qemu-user).
run_converter() {
  case $1 in
    native) "$native" "$2" ;;
    *) "qemu-${1%%-*}" -L "/usr/$1" "$build_root/$1/driver/v0seed" "$2" ;;
  esac
}

# Runs the converter of a target on each input in WORK/<target>/<input>/out,
# keeping the exit status and standard error beside that folder.
convert_all() {
  while IFS= read -r f; do
    dir="$work/$1/$(basename "$f")"
    mkdir -p "$dir/out"
    rc=0
    (cd "$dir/out" && run_converter "$1" "$f") </dev/null 2>"$dir/stderr" || rc=$?
    echo "$rc" >"$dir/status"
  done <"$work/inputs"
}

# Compares the runs of a target with the native ones; prints a summary.
compare() {
  bad=0
  files=0
  while IFS= read -r f; do
    input=$(basename "$f")
    want="$work/native/$input"
    got="$work/$1/$input"
    cmp -s "$want/status" "$got/status" ||
      { echo "$1: $input: exit status $(cat "$got/status"), native $(cat "$want/status")" >&2; bad=1; }
    cmp -s "$want/stderr" "$got/stderr" ||
      { echo "$1: $input: messages differ:" >&2; diff "$want/stderr" "$got/stderr" >&2 || :; bad=1; }
    # Names may hold blanks (a year below 1000 is written " 999").
    (cd "$want/out" && ls -A) >"$work/names"
    if ! (cd "$got/out" && ls -A) | cmp -s "$work/names" -; then
      echo "$1: $input: output names differ; native:" >&2
      cat "$work/names" >&2
      echo "$1:" >&2
      (cd "$got/out" && ls -A) >&2
      bad=1
      continue
    fi
    while IFS= read -r name; do
      files=$((files + 1))
      cmp "$want/out/$name" "$got/out/$name" >&2 || { echo "$1: $input: $name differs" >&2; bad=1; }
    done <"$work/names"
  done <"$work/inputs"
  [ "$bad" -eq 0 ] || return 1
  echo "test-cross: $1: $(wc -l <"$work/inputs") inputs, $files output files," \
    "messages and exit statuses identical to the native build's"
}

convert_all native
[ -n "$(find "$work/native" -name '*.ms')" ] || fail "the native converter wrote nothing"

agree=yes
for t in $targets; do
  dir="$build_root/$t"
  echo "test-cross: building the converter for $t in $dir"
  cmake -S "$root" -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$t.cmake" \
    -DV0SEED_BUILD_TESTS=OFF >"$work/cmake-$t.log" 2>&1 ||
    { cat "$work/cmake-$t.log" >&2; fail "configuring for $t failed"; }
  cmake --build "$dir" -j "$jobs" --target v0seed
  convert_all "$t"
  compare "$t" || agree=no
done
[ "$agree" = yes ]
