#!/bin/sh
# Debian's mseed2sac reads what v0seed writes: every channel of the given
# recordings becomes one SAC file whose sample count (header NPTS), data
# section size and first and last samples are the V0 entry's.
# Arguments: v0seed-executable mseed2sac-executable channels.awk V0 file...
set -eu
v0seed=$1 mseed2sac=$2 channels_awk=$3
shift 3

for f in "$@"; do
  [ -f "$f" ] && [ -r "$f" ] || { echo "missing fixture: $f" >&2; exit 1; }
done

work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-mseed2sac.XXXXXX")
trap 'rm -rf "$work"' EXIT

for f in "$@"; do
  awk -f "$channels_awk" "$f"
done >"$work/channels"
[ -s "$work/channels" ] || { echo "no channel entries found in $*" >&2; exit 1; }

mkdir "$work/ms" "$work/sac"
(cd "$work/ms" && LEAPSECONDS=/usr/share/zoneinfo/leapseconds "$v0seed" "$@" 2>"$work/v0seed.log") ||
  { cat "$work/v0seed.log" >&2; echo "v0seed failed" >&2; exit 1; }

# Little-endian 4-byte word of a file at a byte offset, as integer or float.
int_at() { od -An -v --endian=little -t d4 -j "$2" -N 4 "$1" | tr -d ' '; }
float_at() { od -An -v --endian=little -t f4 -j "$2" -N 4 "$1" | tr -d ' '; }

status=0
checked=0
while read -r sta net cha loc npts first last; do
  [ "$loc" = "-" ] && loc=""
  set -- "$work/ms/$sta.$net.$cha.$loc.D."*.ms
  if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
    echo "$sta.$net.$cha.$loc: expected one miniSEED file, found: $*" >&2
    status=1
    continue
  fi
  ms=$1
  rm -f "$work/sac/"*
  (cd "$work/sac" && "$mseed2sac" -f 3 "$ms" 2>"$work/mseed2sac.log") ||
    { cat "$work/mseed2sac.log" >&2; echo "mseed2sac failed on $ms" >&2; status=1; continue; }
  set -- "$work/sac/"*.SAC
  if [ "$#" -ne 1 ] || [ ! -f "$1" ]; then
    echo "$(basename "$ms"): expected one SAC file (one continuous trace), found: $*" >&2
    status=1
    continue
  fi
  sac=$1
  # Binary SAC: 632 header bytes (NPTS is the int at byte 316), then NPTS floats.
  sac_npts=$(int_at "$sac" 316)
  size=$(wc -c <"$sac")
  data_bytes=$((size - 632))
  sac_first=$(float_at "$sac" 632)
  sac_last=$(float_at "$sac" $((632 + 4 * (npts - 1))))
  if [ "$sac_npts" != "$npts" ] || [ "$data_bytes" -ne $((4 * npts)) ] ||
     ! awk -v a="$sac_first" -v b="$first" -v c="$sac_last" -v d="$last" \
       'BEGIN { exit !(a + 0 == b + 0 && c + 0 == d + 0) }'; then
    echo "$(basename "$ms"): SAC NPTS $sac_npts, $data_bytes data bytes, samples $sac_first..$sac_last;" \
      "the V0 entry has $npts samples, $first..$last" >&2
    status=1
    continue
  fi
  echo "$(basename "$ms"): $sac_npts samples, $sac_first..$sac_last"
  checked=$((checked + 1))
done <"$work/channels"

[ "$checked" -gt 0 ] || status=1
exit "$status"
