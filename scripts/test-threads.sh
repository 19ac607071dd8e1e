#!/bin/sh
# --jobs under ThreadSanitizer:
#   scripts/test-threads.sh BUILD_DIR [JOBS]
#
# Builds the converter and the generated fixtures into BUILD_DIR with
# ThreadSanitizer (-DV0SEED_TSAN=ON -DV0SEED_BUILD_FIXTURES=ON,
# RelWithDebInfo; JOBS compile jobs, default 2), then converts each scenario
# of tests/e2e/jobs_scenarios.txt (the table jobs_test runs too: its head
# says what the words of a scenario stand for) with --jobs 1, 2, 3 and 8,
# each run in a folder of its own. The real recordings are those CMake found
# (BUILD_DIR/fixture_paths.sh); without them their scenarios are left out
# with a note, a failure under V0SEED_REQUIRE_REAL=1. Each run with several
# jobs must give the --jobs 1 run's exit status, messages, output names and
# bytes (a summary's lines without their run member, which names the run);
# no run may make a ThreadSanitizer report (exit status 66, or the report on
# standard error). Every run begins with the synthetic file: the reader
# threads start once the inputs come to 2 MiB, and with it first every file
# of a set goes through them. Exit status 0 when every run agrees and none
# reported.
set -eu

[ "$#" -ge 1 ] || {
  echo "usage: $0 BUILD_DIR [JOBS]" >&2
  exit 2
}
root=$(cd "$(dirname "$0")/.." && pwd)
mkdir -p "$1"
build=$(cd "$1" && pwd)
build_jobs=${2:-2}
run_jobs="2 3 8"

fail() {
  echo "test-threads: $*" >&2
  exit 1
}

work=$(mktemp -d "${TMPDIR:-/tmp}/v0seed-threads.XXXXXX")
trap 'rm -rf "$work"' EXIT
trap 'exit 130' HUP INT TERM

echo "test-threads: building the converter with ThreadSanitizer in $build"
cmake -S "$root" -B "$build" -DV0SEED_TSAN=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DV0SEED_BUILD_TESTS=OFF -DV0SEED_BUILD_FIXTURES=ON >"$work/cmake.log" 2>&1 ||
  { cat "$work/cmake.log" >&2; fail "configuring $build failed"; }
cmake --build "$build" -j "$build_jobs" --target v0seed v0seed_fixtures
v0seed=$build/driver/v0seed
[ -x "$v0seed" ] || fail "no converter at $v0seed"
# Where the generated fixtures and the real recordings are, as CMake found them.
. "$build/fixture_paths.sh"

# The first report ends the run with status 66; the converter's own statuses
# are 0, 1 and 2.
TSAN_OPTIONS="halt_on_error=1 exitcode=66 second_deadlock_stack=1"
export TSAN_OPTIONS

# A leap-second table of the run's own (every leap second to date), so that
# nothing outside the checkout is read.
{
  echo "# VALID TO 2099/12/31"
  for d in "1972 Jun 30" "1972 Dec 31" "1973 Dec 31" "1974 Dec 31" "1975 Dec 31" \
    "1976 Dec 31" "1977 Dec 31" "1978 Dec 31" "1979 Dec 31" "1981 Jun 30" "1982 Jun 30" \
    "1983 Jun 30" "1985 Jun 30" "1987 Dec 31" "1989 Dec 31" "1990 Dec 31" "1992 Jun 30" \
    "1993 Jun 30" "1994 Jun 30" "1995 Dec 31" "1997 Jun 30" "1998 Dec 31" "2005 Dec 31" \
    "2008 Dec 31" "2012 Jun 30" "2015 Jun 30" "2016 Dec 31"; do
    echo "Leap $d 23:59:60 + S"
  done
} >"$work/leapseconds"
LEAPSECONDS=$work/leapseconds
export LEAPSECONDS

# The fixtures, checked before anything runs: rec1 and rec2 are the
# generated recordings of real size and shape.
rec1=$V0SEED_GENERATED_FIXTURES/three_entries_scnl_in_second_comment.v0
rec2=$V0SEED_GENERATED_FIXTURES/full_width_negative_samples.v0
structure=$V0SEED_GENERATED_FIXTURES/structure_relative_orientation.v0
for f in "$rec1" "$rec2" "$structure" "$root/examples/example.v0"; do
  [ -f "$f" ] || fail "missing fixture: $f"
done
{
  ls "$root"/tests/fixtures/*.v0 2>/dev/null || fail "no fixtures in tests/fixtures"
  echo "$structure"
} >"$work/fixtures"
ls "$root"/examples/*.v0 >"$work/examples"
# The real recordings, when CMake found them.
: >"$work/real"
for name in NCC031-n.711.v0c NP1795-n.305.v0c; do
  if [ -n "$V0SEED_REAL_FIXTURES" ] && [ -r "$V0SEED_REAL_FIXTURES/$name" ]; then
    echo "$V0SEED_REAL_FIXTURES/$name" >>"$work/real"
  elif [ "${V0SEED_REQUIRE_REAL:-}" = 1 ]; then
    fail "V0SEED_REQUIRE_REAL=1 and no real recording $name (V0SEED_REAL_FIXTURES='$V0SEED_REAL_FIXTURES')"
  else
    echo "test-threads: real recording $name not found, left out (configure with" \
      "V0SEED_REAL_FIXTURES=/path or place ../shared/fixtures/real beside the source tree)"
  fi
done

# Each fixture converted alone sorts it: good (status 0, nothing said),
# rejected (status 0, entries reported and skipped) or failing (status 1: a
# channel that cannot be written ends the run there).
: >"$work/good"
: >"$work/rejected"
: >"$work/failing"
while IFS= read -r f; do
  mkdir "$work/probe"
  status=0
  (cd "$work/probe" && "$v0seed" --jobs 1 "$f") </dev/null 2>"$work/probe.err" || status=$?
  case $status in
    0) if [ -s "$work/probe.err" ]; then echo "$f" >>"$work/rejected"; else echo "$f" >>"$work/good"; fi ;;
    1) echo "$f" >>"$work/failing" ;;
    *) cat "$work/probe.err" >&2; fail "$f: a run of its own ended with status $status" ;;
  esac
  rm -rf "$work/probe"
done <"$work/fixtures"
if [ ! -s "$work/good" ] || [ ! -s "$work/rejected" ]; then
  fail "the fixtures are not both good and rejected ones"
fi
cat "$work/good" "$work/rejected" >"$work/passing"

# The groups of inputs the table's @NAME words stand for, WORK/group.NAME,
# one path a line.
cp "$work/real" "$work/group.real"
cp "$work/examples" "$work/group.examples"
cp "$work/fixtures" "$work/group.fixtures"
for g in good rejected failing passing; do cp "$work/$g" "$work/group.$g"; done
for d in "$V0SEED_GENERATED_FIXTURES" "$root/examples" "$root/tests/fixtures"; do
  find "$d" -maxdepth 1 -type f -name '*.v0' | LC_ALL=C sort
done >"$work/group.every"
# Rejected and good fixtures in turn, a generated recording now and then.
awk -v rec1="$rec1" -v rec2="$rec2" '
  FILENAME == ARGV[1] { good[ng++] = $0; next }
  { bad[nb++] = $0 }
  END {
    n = ng > nb ? ng : nb
    for (i = 0; i < n; i++) {
      if (i < nb) print bad[i]
      if (i % 4 == 1) print (i % 8 == 1 ? rec1 : rec2)
      if (i < ng) print good[i]
    }
  }' "$work/good" "$work/rejected" >"$work/group.rejected_in_turn"

# Copies under names of their own: three of each passing fixture and of the
# examples, nine of each generated recording. The copies of the first two rounds
# have a station code of their own in their SCNL tags (of the same length),
# so that most channels have names of their own; those of the last write
# their originals' names again (and replace those files).
mkdir "$work/copies"
{
  cat "$work/passing" "$work/examples"
  for i in 1 2 3; do printf '%s\n' "$rec1" "$rec2"; done
} >"$work/originals"
copy=0
for round in 1 2 3; do
  letter=0
  while IFS= read -r f; do
    copy=$((copy + 1))
    letter=$((letter + 1))
    name=$(printf 'c%03d-%s' "$copy" "$(basename "$f")")
    if [ "$round" -lt 3 ]; then
      awk -v letter="$letter" -v n="$copy" '
        match($0, /<SCNL>[A-Z0-9][A-Z0-9]*\./) {
          width = RLENGTH - 7
          code = substr("ABCDEFGHIJKLMNOPQRSTUVWXYZ", (letter - 1) % 26 + 1, 1)
          code = code substr(sprintf("%09d", n), 10 - (width - 1))
          $0 = substr($0, 1, RSTART + 5) code substr($0, RSTART + RLENGTH - 1)
        }
        { print }' "$f" >"$work/copies/$name"
    else
      cp "$f" "$work/copies/$name"
    fi
    echo "$work/copies/$name"
  done <"$work/originals"
done >"$work/copies.list"
# The rounds interleaved, each in the order of its copies: small and large
# files mixed.
awk '{ line[NR] = $0 }
  END { n = NR / 3; for (i = 1; i <= n; i++) for (r = 0; r < 3; r++) print line[r * n + i] }' \
  "$work/copies.list" >"$work/many"
[ "$(wc -l <"$work/many")" -eq "$copy" ] || fail "the copies are not listed once each"

cp "$work/many" "$work/group.copies"

# A synthetic recording as the benchmarks' (tests/support/large_v0.cpp), with
# fewer samples: three entries of 90,000 samples each, more than the readers
# may hold ahead in all, so that the entry being written is the one a reader
# waits on; 2.2 MB in all, enough to start the readers.
awk -v samples=90000 'BEGIN {
  split("HNE HNN HNZ", channels, " ")
  state = 20140824
  value = 0
  for (e = 1; e <= 3; e++) {
    c = channels[e]
    print "Raw acceleration counts   (Format v01.20 with 13 text lines)"
    print "Record of Synthetic Benchmark Walk of Sun Aug 24, 2014 10:20 UTC"
    print "Hypocenter: 38.21550 -122.31167 H= 11km Mw=6.0, Md=5.9(NC), Ml=5.6(NC)"
    print "Origin: 2014/08/24 10:20:44 UTC (NCSN)"
    print "Statn No: 08-060667 Code:XX-BNCH   NCSN  Benchmark Station"
    print "Coords: 37.8632 -122.2769  Site Geology:"
    print "Recorder: GSR-IA18  s/n 1234 ( 3 Chns of   3 at Sta) Sensor: GeoSIG-AC63 s/n 77 "
    print "Rcrd start time: 2014/08/24 10:20:21.188 UTC (Q=5) RcrdId: (see comment)"
    print "Sta Chan   1: 90 Deg (Rcrdr Chan  1) Location:"
    print "Raw record length = 10000.000 sec, Uncor max =   9999999 counts, at  42.340 sec."
    print "Processed: 2015/04/01 16:46:25 UTC (NCSN)"
    print "No filtering!"
    print "Values used when parameter of data value is unknown/unspecified:  -999, -999.000"
    print " 100 Integer-header values follow on  10 lines, Format = (10I8)"
    print "       0       1      50     120       1    -999    -999   60667    -999    -999"
    print "       8       8    -999       8    -999       1    -999    -999       4    -999"
    print "    -999    -999    -999    -999    -999    -999    -999    -999    -999     551"
    print "       3    -999    -999    -999      24      24    -999    -999    -999    2014"
    print "     236       8      24      10      20       5       5    -999    -999    -999"
    print "    -999     400    -999      90    -999    -999    -999    -999    -999    -999"
    for (k = 0; k < 4; k++)
      print "    -999    -999    -999    -999    -999    -999    -999    -999    -999    -999"
    print " 100 Real-header values follow on  20 lines, Format =(5F15.6)"
    print "      37.863220    -122.276932      29.000000    -999.000000    -999.000000"
    print "    -999.000000    -999.000000    -999.000000    -999.000000      38.215500"
    print "    -122.311667      11.250000       6.020000    -999.000000       5.610000"
    print "    -999.000000      39.289677     175.559581    -999.000000    -999.000000"
    print "    -999.000000       1.324547      11.100000      30.000000     151.000000"
    print "      80.000000    -999.000000    -999.000000    -999.000000      21.187530"
    print "    -999.000000       0.000000    -999.000000       0.010000   10000.000000"
    print "    -999.000000    -999.000000    -999.000000    -999.000000     100.000000"
    print "       0.700000       3.333300       9.999900       3.000000       1.136305"
    print "    -999.000000       1.000000    -999.000000    -999.000000    -999.000000"
    print "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000"
    print "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000"
    print "    -999.000000       5.000000   10000.000000 9999999.000000      42.340000"
    print "       1.776492    -999.000000    -999.000000    -999.000000    -999.000000"
    for (k = 0; k < 6; k++)
      print "    -999.000000    -999.000000    -999.000000    -999.000000    -999.000000"
    print "   2 Comment line(s) follow, each starting with a |"
    print "| RcrdId: XX.00000001.XX.BNCH." c ".01"
    print "|<SCNL>BNCH." c ".XX.01    <AUTH> 2015/03/01 16:46:25.000"
    printf "%8d raw accel.   pts, approx 10000 secs, units=counts (50),Format=(10I8)\n", samples
    # A walk with steps of up to 3000 counts (the Park-Miller generator,
    # exact in double precision), turned back at what eight columns hold.
    line = ""
    for (i = 1; i <= samples; i++) {
      state = (state * 16807) % 2147483647
      step = state % 6001 - 3000
      if (value + step > 9999999 || value + step < -9999999) step = -step
      value += step
      line = line sprintf("%8d", value)
      if (i % 10 == 0 || i == samples) { print line; line = "" }
    }
    print "End-of-data for BNCH." c ".XX.01 acceleration"
  }
}' >"$work/large.v0"


# The synthetic file's first entry cut near its end, and that entry of
# another stage.
entry_lines=$(awk '/^End-of-data/ { print NR; exit }' "$work/large.v0")
head -n $((entry_lines - 40)) "$work/large.v0" >"$work/large_cut.v0"
awk 'NR == 15 { sub(/^       0/, "       1") } { print }' \
  "$work/large.v0" >"$work/large_other_stage.v0"
cmp -s "$work/large.v0" "$work/large_other_stage.v0" && fail "no stage changed in large_other_stage.v0"

: >"$work/empty.v0"

# The lines of FILE from A to B (each a count, /K for the file's lines
# divided by K, or empty for its start or end).
slice() {
  awk -v a="$2" -v b="$3" '
    function bound(s, d) {
      if (s == "") return d
      if (substr(s, 1, 1) == "/") return int(n / substr(s, 2))
      return s + 0
    }
    FNR == NR { n++; next }
    FNR == 1 { lo = bound(a, 0); hi = bound(b, n) }
    FNR > lo && FNR <= hi' "$1" "$1"
}

# The inputs a WORD of the table stands for, one a line (see the table's
# head); EACH is the input @each_failing stands for.
expand_word() {
  case $1 in
    generated:*) echo "$V0SEED_GENERATED_FIXTURES/${1#generated:}" ;;
    fixture:*) echo "$root/tests/fixtures/${1#fixture:}" ;;
    example:*) echo "$root/examples/${1#example:}" ;;
    missing) echo "$work/missing.v0" ;;
    folder) echo "$root/tests/fixtures" ;;
    empty) echo "$work/empty.v0" ;;
    large | large_cut | large_other_stage) echo "$work/$1.v0" ;;
    @each_failing) echo "$ew_each" ;;
    zip=* | gzip=*)
      # Made here with Python's zipfile and gzip (make test installs python3).
      ew_kind=${1%%=*}
      expand_word "${1#*=}" >"$work/archive.in"
      archive_n=$((archive_n + 1))
      mkdir -p "$work/archives"
      python3 - "$ew_kind" "$work/archive.in" "$work/archives/$archive_n" <<'PY'
import gzip, os, sys, zipfile
kind, listed, stem = sys.argv[1:4]
names = open(listed).read().split("\n")[:-1]
if kind == "zip":
    with zipfile.ZipFile(stem + ".zip", "w", zipfile.ZIP_DEFLATED) as z:
        z.writestr("docs/", b"")
        z.writestr("docs/readme.txt", b"records\n")
        for n in names:
            z.write(n, "event/" + os.path.basename(n))
    print(stem + ".zip")
else:
    for n in names:
        out = stem + "-" + os.path.basename(n) + ".gz"
        with open(n, "rb") as f, gzip.open(out, "wb") as g:
            g.write(f.read())
        print(out)
PY
      ;;
    @*) ew_group=${1#@}
      ew_range=
      case $ew_group in *\[*:*\]) ew_range=${ew_group#*\[} ew_group=${ew_group%%\[*} ;; esac
      [ -f "$work/group.$ew_group" ] || fail "$scenarios: $sc_name: no group $1"
      if [ -n "$ew_range" ]; then
        ew_range=${ew_range%\]}
        slice "$work/group.$ew_group" "${ew_range%%:*}" "${ew_range#*:}" >"$work/slice"
      else
        cp "$work/group.$ew_group" "$work/slice"
      fi
      [ -s "$work/slice" ] || fail "$scenarios: $sc_name: $1 stands for no input"
      cat "$work/slice" ;;
    *) fail "$scenarios: $sc_name: $1 is neither an input nor an option" ;;
  esac
}

# A set of inputs is a folder under WORK/sets: inputs (one path a line),
# options (one argument a line), status (the exit status every run must
# have) and, when present, by_list (the inputs go in as a -F list file),
# blocked (output names made folders before the run, one a line), jobs_from
# (V0SEED_JOBS_FROM for the runs, as the table gives it), stops (the input
# the runs stop at) and writes (files the runs leave, one a line).
# make_set SET STATUS EACH WORD...: the set of one scenario of the table.
make_set() {
  ms_dir=$work/sets/$1
  mkdir "$ms_dir"
  echo "$2" >"$ms_dir/status"
  ew_each=$3
  shift 3
  : >"$ms_dir/options"
  : >"$ms_dir/inputs"
  for ms_word in "$@"; do
    case $ms_word in
      --*) echo "$ms_word" >>"$ms_dir/options" ;;
      summary) printf '%s\n' --summary summary.jsonl >>"$ms_dir/options" ;;
      list) : >"$ms_dir/by_list" ;;
      jobs_from=*) echo "${ms_word#jobs_from=}" >"$ms_dir/jobs_from" ;;
      blocked=*) echo "${ms_word#blocked=}" >>"$ms_dir/blocked" ;;
      stops=*)
        expand_word "${ms_word#stops=}" >"$ms_dir/stops"
        [ "$(wc -l <"$ms_dir/stops")" -eq 1 ] || fail "$scenarios: $1: $ms_word is not one input"
        ;;
      writes=*) echo "${ms_word#writes=}" >>"$ms_dir/writes" ;;
      repeat=*) ;;
      *) expand_word "$ms_word" >>"$ms_dir/inputs" ;;
    esac
  done
}

# Every scenario of the table: once, once for each failing fixture
# (@each_failing) or repeat=K times, as sets NAME, NAME_1, NAME_2, ...
scenarios=$root/tests/e2e/jobs_scenarios.txt
[ -f "$scenarios" ] || fail "no scenario table at $scenarios"
mkdir "$work/sets"
archive_n=0
set -f
while read -r sc_name sc_status sc_words; do
  case $sc_name in '' | '#'*) continue ;; esac
  # shellcheck disable=SC2086
  set -- $sc_words
  sc_repeat=1
  sc_each=no
  sc_real=no
  for sc_word in "$@"; do
    case $sc_word in
      repeat=*) sc_repeat=${sc_word#repeat=} ;;
      @each_failing) sc_each=yes ;;
      @real | @real\[*) sc_real=yes ;;
    esac
  done
  if [ "$sc_real" = yes ] && [ ! -s "$work/real" ]; then
    echo "test-threads: $sc_name: no real recording, left out"
  elif [ "$sc_each" = yes ]; then
    [ -s "$work/failing" ] || fail "$scenarios: $sc_name: no failing fixture"
    sc_n=0
    while IFS= read -r sc_failing; do
      sc_n=$((sc_n + 1))
      make_set "${sc_name}_$sc_n" "$sc_status" "$sc_failing" "$@"
    done <"$work/failing"
  elif [ "$sc_repeat" -gt 1 ]; then
    sc_n=1
    while [ "$sc_n" -le "$sc_repeat" ]; do
      make_set "${sc_name}_$sc_n" "$sc_status" "" "$@"
      sc_n=$((sc_n + 1))
    done
  else
    make_set "$sc_name" "$sc_status" "" "$@"
  fi
done <"$scenarios"
set +f

# One run of a set (WORK/sets/SET) with --jobs N, in DIR/out; the exit
# status and standard error beside that folder.
run_set() {
  rs_set=$work/sets/$1
  rs_dir=$3
  mkdir -p "$rs_dir/out"
  if [ -f "$rs_set/blocked" ]; then
    while IFS= read -r rs_name; do mkdir "$rs_dir/out/$rs_name"; done <"$rs_set/blocked"
  fi
  set -- --jobs "$2"
  while IFS= read -r rs_arg; do set -- "$@" "$rs_arg"; done <"$rs_set/options"
  { echo "$work/large.v0" && cat "$rs_set/inputs"; } >"$rs_dir/inputs"
  if [ -f "$rs_set/by_list" ]; then
    set -- "$@" -F "$rs_dir/inputs"
  else
    while IFS= read -r rs_arg; do set -- "$@" "$rs_arg"; done <"$rs_dir/inputs"
  fi
  rs_from=
  [ ! -f "$rs_set/jobs_from" ] || rs_from=$(cat "$rs_set/jobs_from")
  case $rs_from in
    first*)
      # The bytes of the run's first K inputs, plus M: firstK[+M].
      rs_spec=${rs_from#first}
      rs_more=0
      case $rs_spec in *+*) rs_more=${rs_spec#*+} ;; esac
      rs_from=$(head -n "${rs_spec%%+*}" "$rs_dir/inputs" | while IFS= read -r rs_f; do
        if [ -f "$rs_f" ]; then wc -c <"$rs_f"; fi
      done | awk -v more="$rs_more" '{ s += $1 } END { print s + more }')
      ;;
  esac
  rs_status=0
  (cd "$rs_dir/out" && env ${rs_from:+V0SEED_JOBS_FROM=$rs_from} "$v0seed" "$@") \
    </dev/null 2>"$rs_dir/stderr" || rs_status=$?
  echo "$rs_status" >"$rs_dir/status"
}

# Fails when the run in DIR made a ThreadSanitizer report; shows the first
# few reports whole, later ones by their summary line (one fault is often
# met by every run).
reports=0
no_report() {
  if [ "$(cat "$1/status")" -eq 66 ] || grep -q ThreadSanitizer "$1/stderr"; then
    reports=$((reports + 1))
    echo "test-threads: $2: ThreadSanitizer report (exit status $(cat "$1/status")):" >&2
    sed -n '/^==================$/,$p' "$1/stderr" >"$work/report"
    [ -s "$work/report" ] || cp "$1/stderr" "$work/report"
    if [ "$reports" -le 3 ]; then
      cat "$work/report" >&2
    else
      grep '^SUMMARY: ThreadSanitizer' "$work/report" >&2 || cat "$work/report" >&2
    fi
    return 1
  fi
}

# The names under an output folder, one a line, folders with a slash.
listing() {
  (cd "$1" && find . ! -path . -type d | sed 's|$|/|' && find . ! -type d) | LC_ALL=C sort
}

# Compares the run in GOT with the --jobs 1 run in WANT.
same_run() {
  sr_bad=0
  cmp -s "$1/status" "$2/status" ||
    { echo "test-threads: $3: exit status $(cat "$2/status"), --jobs 1 $(cat "$1/status")" >&2; sr_bad=1; }
  cmp -s "$1/stderr" "$2/stderr" ||
    { echo "test-threads: $3: messages differ from --jobs 1:" >&2; diff "$1/stderr" "$2/stderr" >&2 || :; sr_bad=1; }
  listing "$1/out" >"$work/names.want"
  listing "$2/out" >"$work/names.got"
  if ! cmp -s "$work/names.want" "$work/names.got"; then
    echo "test-threads: $3: output names differ from --jobs 1:" >&2
    diff "$work/names.want" "$work/names.got" >&2 || :
    return 1
  fi
  while IFS= read -r sr_name; do
    case $sr_name in
      */) continue ;;
      *.jsonl)
        # A summary: its lines name their run, which differs from run to run.
        sed 's/^{"run":"[^"]*",/{/' "$1/out/$sr_name" >"$work/summary.want"
        sed 's/^{"run":"[^"]*",/{/' "$2/out/$sr_name" >"$work/summary.got"
        cmp "$work/summary.want" "$work/summary.got" >&2 ||
          { echo "test-threads: $3: $sr_name differs" >&2; sr_bad=1; }
        continue
        ;;
    esac
    cmp "$1/out/$sr_name" "$2/out/$sr_name" >&2 || { echo "test-threads: $3: $sr_name differs" >&2; sr_bad=1; }
  done <"$work/names.want"
  return "$sr_bad"
}

# Whether the --jobs 1 run of a set in DIR ends as the table says: at the
# input it stops at, leaving the files it writes, and after --keep-going
# (status 2) with the count of what failed and without quitting.
ends_as_it_should() {
  ea_ok=0
  if [ -f "$1/stops" ]; then
    ea_last=$(tail -n 1 "$2/stderr")
    [ "$ea_last" = "error handling $(cat "$1/stops"); quitting" ] ||
      { echo "test-threads: $(basename "$1"): does not stop at $(cat "$1/stops")" >&2; ea_ok=1; }
  fi
  if [ -f "$1/writes" ]; then
    while IFS= read -r ea_name; do
      [ -f "$2/out/$ea_name" ] || { echo "test-threads: $(basename "$1"): no $ea_name" >&2; ea_ok=1; }
    done <"$1/writes"
  fi
  if [ "$(cat "$1/status")" -eq 2 ]; then
    if grep -q '; quitting' "$2/stderr" || ! tail -n 1 "$2/stderr" | grep -q '^v0seed: '; then
      echo "test-threads: $(basename "$1"): status 2 without the count of what failed, or quitting" >&2
      ea_ok=1
    fi
  fi
  return "$ea_ok"
}

agree=yes
runs=0
start=$(date +%s)
for set_dir in "$work"/sets/*; do
  set_name=$(basename "$set_dir")
  want=$work/runs/$set_name/jobs1
  run_set "$set_name" 1 "$want"
  runs=$((runs + 1))
  no_report "$want" "$set_name, --jobs 1" || { agree=no; continue; }
  if [ "$(cat "$want/status")" != "$(cat "$set_dir/status")" ]; then
    echo "test-threads: $set_name: --jobs 1 ended with status $(cat "$want/status")," \
      "not $(cat "$set_dir/status"):" >&2
    cat "$want/stderr" >&2
    agree=no
    continue
  fi
  if ! ends_as_it_should "$set_dir" "$want"; then
    cat "$want/stderr" >&2
    agree=no
    continue
  fi
  files=$(listing "$want/out" | grep -vc '/$' || :)
  [ "$files" -gt 0 ] || { echo "test-threads: $set_name: --jobs 1 wrote nothing" >&2; agree=no; continue; }
  set_ok=yes
  for n in $run_jobs; do
    got=$work/runs/$set_name/jobs$n
    run_set "$set_name" "$n" "$got"
    runs=$((runs + 1))
    no_report "$got" "$set_name, --jobs $n" || { set_ok=no; continue; }
    same_run "$want" "$got" "$set_name, --jobs $n" || set_ok=no
  done
  if [ "$set_ok" = yes ]; then
    echo "test-threads: $set_name: $(wc -l <"$set_dir/inputs") inputs, $files output files," \
      "status $(cat "$want/status"): --jobs $run_jobs as --jobs 1"
  else
    agree=no
  fi
  rm -rf "$work/runs/$set_name"
done
echo "test-threads: $runs runs in $(($(date +%s) - start)) s"
[ "$agree" = yes ] || fail "the runs disagree or ThreadSanitizer reported (above)"
echo "test-threads: no ThreadSanitizer report; every run agrees with --jobs 1"
