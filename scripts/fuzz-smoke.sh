#!/bin/sh
# Short bounded fuzzing of every target on its seed corpus, after replaying
# the inputs of earlier findings: fails on the first crash, leak, sanitizer
# report, timeout or out-of-memory. New corpus entries go to a temporary
# folder; the input of a finding is kept in <build>/fuzz-findings/<target>/.
#   scripts/fuzz-smoke.sh <build folder> <seconds per target>
set -e
build=${1:-build-fuzz}
seconds=${2:-25}
root=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-fuzz-smoke-XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' HUP INT PIPE TERM

status=0
for target in fuzz_v0_reader fuzz_leapseconds fuzz_record_index fuzz_compressed_input; do
  bin="$build/fuzz/$target"
  findings="$build/fuzz-findings/$target"
  mkdir -p "$work/$target" "$findings"
  set --
  for f in "$root/tests/fixtures/fuzz/$target"/*; do
    [ -f "$f" ] && set -- "$@" "$f"
  done
  if [ "$#" -gt 0 ]; then
    echo "== $target: replaying $# earlier findings"
    "$bin" -close_fd_mask=2 -rss_limit_mb=2048 -timeout=10 "$@" >"$work/$target.replay.log" 2>&1 || {
      tail -n 40 "$work/$target.replay.log"
      echo "fuzz-smoke: $target fails on an earlier finding"
      status=1
      continue
    }
  fi
  dict=""
  [ -f "$root/fuzz/$target.dict" ] && dict="-dict=$root/fuzz/$target.dict"
  echo "== $target: fuzzing for $seconds s"
  if ! "$bin" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=10 -close_fd_mask=2 \
      -print_final_stats=1 -artifact_prefix="$findings/" $dict \
      "$work/$target" "$root/fuzz/corpus/$target" >"$work/$target.log" 2>&1; then
    tail -n 60 "$work/$target.log"
    echo "fuzz-smoke: $target found a fault; its input is in $findings/"
    status=1
    continue
  fi
  grep -E '^stat::number_of_executed_units|^stat::peak_rss_mb|^#[0-9]+.*DONE' "$work/$target.log" || true
done
exit $status
