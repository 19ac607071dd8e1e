#!/usr/bin/env python3
"""Whole-process speed and memory of v0seed against `wc -l` on the same input.

Usage: bench/bench_e2e.py [--build DIR] [--v0seed PATH] [--baseline PATH]
                          [--runs N] [--copies N] [--per-file N] [--jobs N]
                          [--only large|archive|per-file|sds|rerun|jobs|progress]
                          [--check] [--keep]

Four figures, each against its goal, each with its peer measured in the same
run (the two commands alternate, N runs each, and the medians are compared):

  large     the synthetic large file (three entries of 1,000,000 samples,
            (10I8) lines, about 24 MB, written by DIR/bench/make_large_v0):
            v0seed / `wc -l` on it, goal at most 2.0;
  archive   an archive of recordings of real size and shape converted by
            ONE process: the two generated recordings of the tests
            (DIR/fixtures/three_entries_scnl_in_second_comment.v0 and
            full_width_negative_samples.v0, written by the build; the real
            recordings *.v0c of the folder V0SEED_REAL_FIXTURES names
            instead, when that variable is set) and a recording with one
            value a line ((1I8), written by bench/one_per_line_v0.py), each
            copied --copies times (40: 120 files), each copy with a station
            code of its own so that, as in a real archive, no two channels
            share an output name: v0seed / `wc -l` over the same files, goal
            at most 2.0;
  per-file  the same recordings one process per file, as `xargs -n 1` runs
            them (--per-file files, 30 by default): `xargs -n 1 v0seed` /
            `xargs -n 1 wc -l`, goal at most 1.3;
  memory    v0seed's peak memory (max RSS) on the large file, goal at most
            16 MB (read with /usr/bin/time where it exists);
  sds       the archive in one process into an SDS tree (--layout sds) against
            the flat layout, both into an empty folder: no goal, the cost of
            the day files and their folders;
  rerun     the archive converted again into the folder that holds its
            output (every file left untouched) against the first run into
            an empty folder, flat layout, goal at most 1.3;
  jobs      the large file and the archive with --jobs 1 (one thread)
            against the default (as many jobs as the processors the process
            may run on): no goal, what the threads gain;
  progress  the archive in one process with its standard error on a
            pseudo-terminal (160 columns, read as a terminal would), with
            --progress against without: goal at most 1.02.

v0seed runs with its default --jobs (the processors available) unless
--jobs N is given; the processor model, the number of processors and the
recordings of the archive are printed with the figures.

v0seed runs with LEAPSECONDS naming a full leap-second table the script
writes (the table is loaded at every start and looked up for every
record, as in real use), writing into an empty temporary folder (emptied
between runs, outside the timing) and its standard error into a file; the
input is read once before timing so that every command reads it from the
page cache. --baseline adds another converter (an older build, say) to the
same interleaved runs, so before and after come from one run. --check makes
the exit status 1 when a goal is not met.

Build DIR with -DCMAKE_BUILD_TYPE=Release -DV0SEED_BUILD_BENCH=ON. Only the
Python standard library is used.
"""

import argparse
import fcntl
import os
import pty
import struct
import termios
import threading
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
# The generated recordings of real size and shape, in the build folder.
GENERATED = ["three_entries_scnl_in_second_comment.v0", "full_width_negative_samples.v0"]
TIME_TOOL = "/usr/bin/time"

sys.dont_write_bytecode = True  # nothing left beside the scripts
sys.path.insert(0, HERE)
import one_per_line_v0  # noqa: E402  (beside this script)


def run_once(argv, cwd, env):
    """Wall seconds, CPU seconds (user + system) and standard error of one
    run; standard output to /dev/null. Standard error goes to a file, as a
    log would: through a pipe, every message would wake the reader at the
    other end. A failed run ends the benchmark."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        with tempfile.TemporaryFile() as log:
            start = time.perf_counter()
            proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                    stdout=devnull, stderr=log)
            _, status, usage = os.wait4(proc.pid, 0)
            elapsed = time.perf_counter() - start
            proc.returncode = os.waitstatus_to_exitcode(status)
            log.seek(0)
            err = log.read()
    finally:
        os.close(devnull)
    if proc.returncode != 0:
        sys.exit("%s failed with status %d:\n%s" % (" ".join(argv[:3]), proc.returncode,
                                                    err.decode(errors="replace")))
    return elapsed, usage.ru_utime + usage.ru_stime, err


def run_on_terminal(argv, cwd, env):
    """As run_once, with standard error on a pseudo-terminal of 160 columns
    that a thread reads as a terminal would; returns wall and CPU seconds."""
    master, slave = pty.openpty()
    fcntl.ioctl(master, termios.TIOCSWINSZ, struct.pack("HHHH", 40, 160, 0, 0))

    def drain():
        while True:
            try:
                if not os.read(master, 65536):
                    break
            except OSError:  # EIO once no one holds the terminal open
                break
    reader = threading.Thread(target=drain)
    reader.start()
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=devnull, stderr=slave)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
    finally:
        os.close(slave)
        os.close(devnull)
        reader.join()
        os.close(master)
    if os.waitstatus_to_exitcode(status) != 0:
        sys.exit("%s failed with status %d" % (" ".join(argv[:3]),
                                              os.waitstatus_to_exitcode(status)))
    return elapsed, usage.ru_utime + usage.ru_stime, b""


# The leap seconds inserted so far (at the end of June or December).
LEAP_SECONDS = ["1972 Jun 30", "1972 Dec 31", "1973 Dec 31", "1974 Dec 31", "1975 Dec 31",
                "1976 Dec 31", "1977 Dec 31", "1978 Dec 31", "1979 Dec 31", "1981 Jun 30",
                "1982 Jun 30", "1983 Jun 30", "1985 Jun 30", "1987 Dec 31", "1989 Dec 31",
                "1990 Dec 31", "1992 Jun 30", "1993 Jun 30", "1994 Jun 30", "1995 Dec 31",
                "1997 Jun 30", "1998 Dec 31", "2005 Dec 31", "2008 Dec 31", "2012 Jun 30",
                "2015 Jun 30", "2016 Dec 31"]


def write_leap_seconds(path):
    """A leap-second table as the converter reads it in real use: every
    leap second, and a validity date far enough ahead that the benchmark
    never finds it expired."""
    with open(path, "w") as f:
        f.write("# Leap seconds for the benchmarks\n# VALID TO 2099/12/31\n")
        f.write("".join("Leap %s 23:59:60 + S\n" % d for d in LEAP_SECONDS))


def empty_folder(path):
    for name in os.listdir(path):
        p = os.path.join(path, name)
        if os.path.isdir(p) and not os.path.islink(p):
            shutil.rmtree(p)
        else:
            os.unlink(p)


def warm(paths):
    for p in paths:
        with open(p, "rb") as f:
            while f.read(1 << 20):
                pass


def write_copy(src, dst, original, copy):
    """Copies a recording with a station code of its own in its SCNL tags (of
    the same length, so the text keeps its size and layout): the channels of
    an archive have different names, as those of a real one do, and no output
    file replaces another."""
    with open(src, "rb") as f:
        text = f.read()

    def station(m):
        width = len(m.group(1))
        code = b"%c%0*d" % (ord("A") + original, width - 1, copy)
        if len(code) != width:
            sys.exit("too many copies for the station code %s" % m.group(1).decode())
        return b"<SCNL>" + code + b"."

    text, tags = re.subn(rb"<SCNL>([A-Z0-9]{2,5})\.", station, text)
    if tags == 0:
        sys.exit("%s has no SCNL tag to rename" % src)
    with open(dst, "wb") as f:
        f.write(text)


class Result:
    def __init__(self, name, goal_text, goal, value, value_text, peers, extra):
        self.name, self.goal_text, self.goal = name, goal_text, goal
        self.value, self.value_text, self.peers, self.extra = value, value_text, peers, extra

    @property
    def met(self):
        return self.value <= self.goal


def compare(title, commands, runs, outdir, env, run=run_once):
    """Runs the commands (label, argv) in turn, runs times each after one
    untimed round; returns {label: (median wall, median CPU, walls)}."""
    for _, argv in commands:  # dynamic loader, output folder, page cache
        empty_folder(outdir)
        run(argv, outdir, env)
    walls = {label: [] for label, _ in commands}
    cpus = {label: [] for label, _ in commands}
    for _ in range(runs):
        for label, argv in commands:
            empty_folder(outdir)
            t, c, _ = run(argv, outdir, env)
            walls[label].append(t)
            cpus[label].append(c)
    print("== %s, %d run(s) each, interleaved" % (title, runs))
    out = {}
    for label, _ in commands:
        w = statistics.median(walls[label])
        c = statistics.median(cpus[label])
        out[label] = (w, c, walls[label])
        print("   %-9s median %9.2f ms  (min %.2f, max %.2f)  CPU median %9.2f ms" %
              (label, w * 1e3, min(walls[label]) * 1e3, max(walls[label]) * 1e3, c * 1e3))
    return out


def rerun_compare(argv, runs, outdir, env):
    """A first run into an empty folder and a re-run into the folder it
    filled, one after the other, runs times; returns (first, re-run) medians."""
    empty_folder(outdir)
    run_once(argv, outdir, env)
    firsts, reruns = [], []
    for _ in range(runs):
        empty_folder(outdir)
        firsts.append(run_once(argv, outdir, env)[0])
        reruns.append(run_once(argv, outdir, env)[0])
    first, again = statistics.median(firsts), statistics.median(reruns)
    print("== archive converted again into its full folder, %d run(s) each, alternating" % runs)
    print("   first     median %9.2f ms  (min %.2f, max %.2f)" %
          (first * 1e3, min(firsts) * 1e3, max(firsts) * 1e3))
    print("   re-run    median %9.2f ms  (min %.2f, max %.2f)" %
          (again * 1e3, min(reruns) * 1e3, max(reruns) * 1e3))
    return first, again


def processor():
    """The processor's model name and the cores this process may run on."""
    model = "unknown processor"
    try:
        with open("/proc/cpuinfo") as f:
            for line in f:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    return model, len(os.sched_getaffinity(0))


def ratio_lines(res, peer, names):
    """Ratios of each converter's median wall time to the peer's."""
    return ["%s / %s = %.2f (%.2f vs %.2f ms)" %
            (n, peer, res[n][0] / res[peer][0], res[n][0] * 1e3, res[peer][0] * 1e3)
            for n in names]


def peak_rss_kib(argv, outdir, env, runs):
    """Largest max RSS of v0seed over a few runs, in KiB, and how it was read."""
    peaks = []
    for _ in range(runs):
        empty_folder(outdir)
        if os.access(TIME_TOOL, os.X_OK):
            # The rusage of a child started from Python may include the memory
            # of the Python process that forked it; /usr/bin/time has none of that.
            _, _, err = run_once([TIME_TOOL, "-f", "RSS=%M"] + argv, outdir, env)
            peaks += [int(line[4:]) for line in err.decode().splitlines()
                      if line.startswith("RSS=")]
            how = "/usr/bin/time -f %M"
        else:
            pid = os.fork()
            if pid == 0:
                os.chdir(outdir)
                fd = os.open(os.devnull, os.O_RDWR)
                os.dup2(fd, 1)
                os.dup2(fd, 2)
                os.execve(argv[0], argv, env)
            _, _, usage = os.wait4(pid, 0)
            peaks.append(usage.ru_maxrss)
            how = "getrusage of the child"
    return max(peaks), how


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-rel"),
                    help="Release build folder with benchmarks (default: build-rel)")
    ap.add_argument("--v0seed", help="converter to measure (default: DIR/driver/v0seed)")
    ap.add_argument("--baseline", help="another converter measured in the same runs")
    ap.add_argument("--runs", type=int, default=21, help="runs of each command (default 21)")
    ap.add_argument("--copies", type=int, default=40,
                    help="copies of each recording in the archive (default 40)")
    ap.add_argument("--per-file", type=int, default=30,
                    help="files converted one process each (default 30)")
    ap.add_argument("--jobs", type=int,
                    help="--jobs N for v0seed (default: its own, the processors available)")
    ap.add_argument("--only", choices=("large", "archive", "per-file", "sds", "rerun", "jobs",
                                       "progress"),
                    action="append",
                    help="measure only these figures (repeatable; memory comes with large)")
    ap.add_argument("--check", action="store_true", help="exit status 1 when a goal is missed")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    if args.runs < 11:
        sys.exit("at least 11 runs of each command")
    if args.copies < 1 or args.per_file < 1:
        sys.exit("--copies and --per-file must be at least 1")
    archive_figures = {"archive", "per-file", "sds", "rerun", "jobs", "progress"}
    only = set(args.only or archive_figures | {"large"})
    model, cores = processor()
    jobs_used = args.jobs if args.jobs else cores
    print("processor: %s, %d core(s) available; v0seed runs with %d job(s)%s" %
          (model, cores, jobs_used, "" if args.jobs else " (its default)"))

    # Absolute: the converter runs with its working directory in the output folder.
    build = os.path.abspath(args.build)
    v0seed = os.path.abspath(args.v0seed) if args.v0seed else \
        os.path.join(build, "driver", "v0seed")
    maker = os.path.join(build, "bench", "make_large_v0")
    jobs_args = ["--jobs", str(args.jobs)] if args.jobs else []
    converters = [("v0seed", v0seed)]
    if args.baseline:
        converters.append(("baseline", os.path.abspath(args.baseline)))
    for _, exe in converters + [("maker", maker)]:
        if not os.access(exe, os.X_OK):
            sys.exit("%s missing: configure %s with -DCMAKE_BUILD_TYPE=Release "
                     "-DV0SEED_BUILD_BENCH=ON and build it" % (exe, build))
    # The recordings of the archive: the generated ones, or the real ones
    # when V0SEED_REAL_FIXTURES names their folder.
    real_folder = os.environ.get("V0SEED_REAL_FIXTURES", "")
    if real_folder:
        recordings = sorted(os.path.join(real_folder, n) for n in os.listdir(real_folder)
                            if n.endswith(".v0c")) if os.path.isdir(real_folder) else []
        where = "real recordings in %s (V0SEED_REAL_FIXTURES)" % real_folder
    else:
        recordings = [os.path.join(build, "fixtures", n) for n in GENERATED]
        recordings = [p for p in recordings if os.path.isfile(p)]
        where = "generated recordings in %s" % os.path.join(build, "fixtures")
    if len(recordings) < 2 and only & archive_figures:
        sys.exit("no recordings for the archive: %s holds none (build %s with "
                 "-DV0SEED_BUILD_BENCH=ON, or unset V0SEED_REAL_FIXTURES)" % (where, build))

    names = [n for n, _ in converters]

    def jobs_of(name):
        # The baseline may be a build from before --jobs existed.
        return jobs_args if name == "v0seed" else []
    results = []
    work = tempfile.mkdtemp(prefix="v0seed-bench-")
    try:
        outdir = os.path.join(work, "out")
        os.mkdir(outdir)
        leap_file = os.path.join(work, "leapseconds")
        write_leap_seconds(leap_file)
        env = dict(os.environ, LEAPSECONDS=leap_file)

        if "large" in only:
            large = os.path.join(work, "large.v0")
            subprocess.run([maker, large], check=True)
            warm([large])
            print("large file: %.2f MB" % (os.path.getsize(large) / 1e6))
            cmds = [("wc -l", ["wc", "-l", large])] + \
                   [(n, [exe] + jobs_of(n) + [large]) for n, exe in converters]
            res = compare("large synthetic file", cmds, args.runs, outdir, env)
            lines = ratio_lines(res, "wc -l", names)
            results.append(Result("large file, v0seed / wc -l", "<= 2.0", 2.0,
                                  res["v0seed"][0] / res["wc -l"][0], lines[0], res, lines[1:]))
            peaks = []
            for n, exe in converters:
                kib, how = peak_rss_kib([exe] + jobs_of(n) + [large], outdir, env, 3)
                peaks.append((n, kib))
            mem = peaks[0][1] / 1024.0
            results.append(Result("large file, peak memory (MB)", "<= 16 MB", 16.0, mem,
                                  "%.1f MB (%d KiB, %s)" % (mem, peaks[0][1], how), None,
                                  ["%s %.1f MB" % (n, k / 1024.0) for n, k in peaks[1:]]))

        if only & archive_figures:
            folder = os.path.join(work, "archive")
            os.mkdir(folder)
            originals = recordings + [os.path.join(work, "one_per_line.v0c")]
            one_per_line_v0.write(originals[-1])
            archive = []
            for i in range(args.copies):
                for k, src in enumerate(originals):
                    dst = os.path.join(folder, "%03d-%s" % (i, os.path.basename(src)))
                    write_copy(src, dst, k, i)
                    archive.append(dst)
            warm(archive)
            size = sum(os.path.getsize(p) for p in archive)
            print("archive: %d files (%s, %d copies each), %.1f MB; the %s" %
                  (len(archive), ", ".join(os.path.basename(p) for p in originals),
                   args.copies, size / 1e6, where))

            if "archive" in only:
                cmds = [("wc -l", ["wc", "-l"] + archive)] + \
                       [(n, [exe] + jobs_of(n) + archive) for n, exe in converters]
                res = compare("archive in one process", cmds, args.runs, outdir, env)
                lines = ratio_lines(res, "wc -l", names)
                results.append(Result("archive in one process, v0seed / wc -l", "<= 2.0", 2.0,
                                      res["v0seed"][0] / res["wc -l"][0], lines[0], res,
                                      lines[1:]))

            if "sds" in only:
                exe = converters[0][1]
                cmds = [("flat", [exe] + jobs_args + archive),
                        ("sds", [exe] + jobs_args + ["--layout", "sds", "--output-dir", "."] +
                         archive)]
                res = compare("archive in one process, flat and SDS layouts", cmds, args.runs,
                              outdir, env)
                ratio = res["sds"][0] / res["flat"][0]
                results.append(Result("archive, SDS layout / flat layout", "(none)",
                                      float("inf"), ratio,
                                      "%.2f (%.2f vs %.2f ms)" % (ratio, res["sds"][0] * 1e3,
                                                                  res["flat"][0] * 1e3),
                                      res, []))

            if "rerun" in only:
                first, again = rerun_compare([converters[0][1]] + jobs_args + archive, args.runs,
                                             outdir, env)
                results.append(Result("archive re-run into its full folder / first run",
                                      "<= 1.3", 1.3, again / first,
                                      "%.2f (%.2f vs %.2f ms)" % (again / first, again * 1e3,
                                                                  first * 1e3), None, []))

            if "jobs" in only:
                exe = converters[0][1]
                large = os.path.join(work, "large.v0")
                if not os.path.exists(large):
                    subprocess.run([maker, large], check=True)
                    warm([large])
                for title, inputs in (("large file", [large]), ("archive", archive)):
                    cmds = [("one job", [exe, "--jobs", "1"] + inputs),
                            ("%d jobs" % jobs_used, [exe] + jobs_args + inputs)]
                    res = compare("%s, --jobs 1 and %d jobs" % (title, jobs_used), cmds,
                                  args.runs, outdir, env)
                    many = res["%d jobs" % jobs_used][0]
                    one = res["one job"][0]
                    results.append(Result("%s, %d jobs / one job" % (title, jobs_used), "(none)",
                                          float("inf"), many / one,
                                          "%.2f (%.2f vs %.2f ms)" % (many / one, many * 1e3,
                                                                      one * 1e3), res, []))

            if "progress" in only:
                exe = converters[0][1]
                cmds = [("off", [exe] + jobs_args + archive),
                        ("on", [exe] + jobs_args + ["--progress"] + archive)]
                res = compare("archive in one process, standard error on a terminal, "
                              "without and with --progress", cmds, args.runs, outdir, env,
                              run_on_terminal)
                ratio = res["on"][0] / res["off"][0]
                results.append(Result("archive on a terminal, --progress / without", "<= 1.02",
                                      1.02, ratio,
                                      "%.3f (%.2f vs %.2f ms)" % (ratio, res["on"][0] * 1e3,
                                                                  res["off"][0] * 1e3),
                                      res, []))

            if "per-file" in only:
                listing = os.path.join(work, "per-file.list")
                with open(listing, "w") as f:
                    f.write("".join(p + "\n" for p in archive[:args.per_file]))
                xargs = ["xargs", "-a", listing, "-d", "\\n", "-n", "1"]
                cmds = [("wc -l", xargs + ["wc", "-l"])] + \
                       [(n, xargs + [exe] + jobs_of(n)) for n, exe in converters]
                res = compare("one process per file (%d files, xargs -n 1)" %
                              min(args.per_file, len(archive)), cmds, args.runs, outdir, env)
                lines = ratio_lines(res, "wc -l", names)
                results.append(Result("one process per file, v0seed / wc -l", "<= 1.3", 1.3,
                                      res["v0seed"][0] / res["wc -l"][0], lines[0], res,
                                      lines[1:]))
    finally:
        if args.keep:
            print("temporary folder kept: %s" % work)
        else:
            shutil.rmtree(work)

    print("\n== goals (medians of %d interleaved runs; %s, %d core(s), %d job(s))" %
          (args.runs, model, cores, jobs_used))
    if only & archive_figures:
        print("   archive of the %s" % where)
    for r in results:
        print("   %-42s %-8s %s: %s" % (r.name, r.goal_text, "met" if r.met else "NOT MET",
                                        r.value_text))
        for e in r.extra:
            print("   %-42s %-8s   %s" % ("", "", e))
    if args.check and not all(r.met for r in results):
        sys.exit(1)


if __name__ == "__main__":
    main()
