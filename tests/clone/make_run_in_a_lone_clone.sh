#!/bin/sh
# A clone of the committed tree builds and converts with nothing beside it:
#   make_run_in_a_lone_clone.sh SOURCE_DIR
# Clones the repository of SOURCE_DIR at its HEAD into a fresh temporary
# folder that holds nothing else, runs `make run` there, and checks that the
# example's three miniSEED files were written, that the three programs alone
# were built (no test in the build folder), that the README's next command,
# build/driver/v0stationxml -o stations.xml examples/example.v0, writes the
# example's document, and that nothing appeared beside the clone. Uncommitted changes are not in the clone. Exit status 77 (skipped)
# when SOURCE_DIR is not a git checkout or git is missing.
set -eu
src=$1

command -v git >/dev/null 2>&1 || {
  echo "git not found: the clone test is skipped"
  exit 77
}
# The checkout may belong to another user than the one running the tests.
git_src() { git -c safe.directory='*' -C "$src" "$@"; }
if ! top=$(git_src rev-parse --show-toplevel 2>/dev/null) ||
  ! head=$(git_src rev-parse --verify --quiet HEAD); then
  echo "$src is not a git checkout with a commit: the clone test is skipped"
  exit 77
fi

fail() {
  echo "make_run_in_a_lone_clone: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-clone.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' HUP INT TERM
# The clone alone in its folder; the log of the run elsewhere.
mkdir "$work/lone"
clone="$work/lone/v0seed"
git -c safe.directory='*' clone --quiet --no-checkout "$top" "$clone" ||
  fail "git clone $top failed"
git -C "$clone" checkout --quiet --detach "$head" || fail "checking out $head failed"

# make run as a user types it: no make flags of an enclosing make.
(cd "$clone" && env -u MAKEFLAGS -u MFLAGS -u MAKELEVEL make run) >"$work/make.log" 2>&1 ||
  fail "make run failed in a clone of $head:
$(tail -n 30 "$work/make.log")"

expected="EX01.CE.HNE.00.D.2024.075.0831.ms
EX01.CE.HNN..D.2024.075.0831.ms
EX01.CE.HNZ..D.2024.075.0831.ms"
[ -d "$clone/out" ] || fail "make run left no out/ folder"
written=$(cd "$clone/out" && ls -A)
[ "$written" = "$expected" ] || fail "out/ holds
$written
instead of
$expected"
for f in $expected; do
  size=$(wc -c <"$clone/out/$f")
  [ "$size" -gt 0 ] && [ $((size % 512)) -eq 0 ] ||
    fail "$f holds $size bytes, not whole 512-byte records"
done

[ -x "$clone/build/driver/v0seed" ] || fail "no converter in build/driver/"
[ -x "$clone/build/driver/v0stationxml" ] || fail "no v0stationxml in build/driver/"
[ -x "$clone/build/driver/v0quakeml" ] || fail "no v0quakeml in build/driver/"
(cd "$clone" && build/driver/v0stationxml -o stations.xml examples/example.v0) \
  >"$work/stationxml.log" 2>&1 || fail "the README's v0stationxml command failed:
$(cat "$work/stationxml.log")"
grep -q '<Channel code="HNE" locationCode="00"' "$clone/stations.xml" ||
  fail "stations.xml does not describe the example's HNE channel"
[ ! -e "$clone/build/tests" ] || fail "make run built the tests too (build/tests exists)"
beside=$(ls -A "$work/lone")
[ "$beside" = "v0seed" ] || fail "the run left files beside the clone: $beside"
echo "make run in a lone clone of $head: $(echo "$expected" | wc -l) files written, the three programs alone built, stations.xml written"
