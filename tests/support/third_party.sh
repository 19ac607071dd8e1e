#!/bin/sh
# Runs a script test on third-party files from the folder CMake found:
#   third_party.sh real|schemas NAME... -- COMMAND [ARG...]
# runs COMMAND ARG... with the path of each NAME appended, the folder taken
# from V0SEED_REAL_FIXTURES (real) or V0SEED_SCHEMAS (schemas), which ctest
# sets (tests/CMakeLists.txt). When the folder is empty or a file is missing,
# says why and how to provide it and exits 77, ctest's skip code for these
# tests; with V0SEED_REQUIRE_REAL=1 (CI) exits 1 instead.
set -eu

[ "$#" -ge 3 ] || {
  echo "usage: $0 real|schemas NAME... -- COMMAND [ARG...]" >&2
  exit 2
}
case $1 in
  real) variable=V0SEED_REAL_FIXTURES folder=${V0SEED_REAL_FIXTURES:-} beside=../shared/fixtures/real
    what="real recordings" ;;
  schemas) variable=V0SEED_SCHEMAS folder=${V0SEED_SCHEMAS:-} beside=../shared/schemas
    what="official schemas" ;;
  *) echo "$0: no such kind of files: $1" >&2; exit 2 ;;
esac
shift

missing() {
  echo "$1: configure with $variable=/path/to/folder (in the environment or as -D$variable=...)" \
    "or place $beside beside the source tree, then run cmake again"
  if [ "${V0SEED_REQUIRE_REAL:-}" = 1 ]; then
    echo "V0SEED_REQUIRE_REAL=1: required, not skipped" >&2
    exit 1
  fi
  exit 77
}

names=
while [ "$#" -gt 0 ] && [ "$1" != -- ]; do
  names="$names $1"
  shift
done
[ "$#" -ge 2 ] || { echo "$0: no command after --" >&2; exit 2; }
shift
[ -n "$folder" ] || missing "no folder of $what was found when configuring"
for name in $names; do
  [ -r "$folder/$name" ] || missing "$folder/$name cannot be read"
done
for name in $names; do
  set -- "$@" "$folder/$name"
done
exec "$@"
