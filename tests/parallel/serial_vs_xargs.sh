#!/bin/sh
# serial_vs_xargs.sh V0SEED WORK_DIR V0_FILE...
#
# Converts the V0 files three ways and compares the results:
#   serial/           one v0seed run over all the files;
#   shared/           xargs -P 2, one file per job, all jobs in one folder;
#   jobs/<file>/      xargs -P 2, one file per job, each job in its own folder.
# Every way must give the same file names with the same bytes; no name may
# come from two jobs. Exit status 0 when they agree, 1 otherwise.
set -eu

v0seed=$1
work=$2
shift 2

fail() {
  echo "serial_vs_xargs: $*" >&2
  exit 1
}

[ -x "$v0seed" ] || fail "no converter at $v0seed"
[ "$#" -gt 0 ] || fail "no V0 file given"
for f in "$@"; do
  [ -f "$f" ] && [ -r "$f" ] || fail "missing fixture: $f"
done
rm -rf "$work"
mkdir -p "$work/serial" "$work/shared" "$work/jobs" "$work/gathered"
# The same leap-second table for every run.
LEAPSECONDS=/dev/null
export LEAPSECONDS

# Serial: one process, all files.
(cd "$work/serial" && "$v0seed" "$@") 2>"$work/serial.log" ||
  fail "serial run failed: $(cat "$work/serial.log")"

# Parallel, one shared folder: the files of different inputs have different names.
printf '%s\0' "$@" |
  xargs -0 -n 1 -P 2 sh -c 'cd "$0" && exec "$1" "$2"' "$work/shared" "$v0seed" \
  2>"$work/shared.log" || fail "xargs run into one folder failed: $(cat "$work/shared.log")"

# Parallel, a folder per input file: no two jobs can write the same name.
printf '%s\0' "$@" |
  xargs -0 -n 1 -P 2 sh -c 'd="$0/$(basename "$2")" && mkdir -p "$d" && cd "$d" && exec "$1" "$2"' \
    "$work/jobs" "$v0seed" \
  2>"$work/jobs.log" || fail "xargs run into a folder per file failed: $(cat "$work/jobs.log")"

# The job folders gathered into one; a name written by two jobs is a failure.
for f in $(cd "$work/jobs" && find . -type f -name '*.ms' | sort); do
  name=$(basename "$f")
  [ ! -e "$work/gathered/$name" ] || fail "$name written by two jobs"
  cp "$work/jobs/$f" "$work/gathered/$name"
done

serial_names=$(cd "$work/serial" && ls -A)
[ -n "$serial_names" ] || fail "the serial run wrote nothing"
for way in shared gathered; do
  names=$(cd "$work/$way" && ls -A)
  [ "$names" = "$serial_names" ] ||
    fail "$way: names differ from the serial run:
serial: $serial_names
$way: $names"
  for name in $serial_names; do
    cmp -s "$work/serial/$name" "$work/$way/$name" || fail "$way: $name differs from the serial run"
  done
done
echo "serial_vs_xargs: $(echo "$serial_names" | wc -l) files agree"
