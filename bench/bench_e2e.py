#!/usr/bin/env python3
"""Whole-process throughput of v0seed against `wc -l` on the same input.

Usage: bench/bench_e2e.py [--build DIR] [--v0seed PATH] [--runs N] [--real-runs N] [--keep]

Generates the large synthetic V0 file (three entries of 1,000,000 samples,
(10I8) lines, about 24 MB) with DIR/bench/make_large_v0, then for the large
file and for the real recordings (tests/fixtures/real/*.v0c) runs `wc -l` and v0seed alternately, N times
each, and prints the median wall times, the V0 text throughput in MB/s
(10^6 bytes per second), the ratio v0seed / wc -l and v0seed's peak resident
memory. v0seed runs with LEAPSECONDS=/dev/null, writing into an empty
temporary folder (emptied between runs, outside the timing). The input is
read once before timing so both commands read it from the page cache.

Build DIR with -DCMAKE_BUILD_TYPE=Release -DV0SEED_BUILD_BENCH=ON. --v0seed
measures another converter binary (an older build, say) on the same files.
Only the Python standard library is used.
"""

import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
REAL = os.path.join(ROOT, "tests", "fixtures", "real")


def run_once(argv, cwd, env):
    """Wall seconds, CPU seconds (user + system), peak RSS (KiB) and standard
    error of one run; standard output to /dev/null."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, env=env, stdin=subprocess.DEVNULL,
                                stdout=devnull, stderr=subprocess.PIPE)
        _, status, usage = os.wait4(proc.pid, 0)
        elapsed = time.perf_counter() - start
        err = proc.stderr.read()
        proc.stderr.close()
        proc.returncode = os.waitstatus_to_exitcode(status)
    finally:
        os.close(devnull)
    if proc.returncode != 0:
        sys.exit("%s failed with status %d:\n%s" % (argv[0], proc.returncode, err.decode()))
    return elapsed, usage.ru_utime + usage.ru_stime, usage.ru_maxrss, err


def empty_folder(path):
    for name in os.listdir(path):
        os.unlink(os.path.join(path, name))


def measure(title, v0seed, inputs, runs, outdir):
    env = dict(os.environ, LEAPSECONDS="/dev/null")
    size = sum(os.path.getsize(p) for p in inputs)
    for p in inputs:  # into the page cache
        with open(p, "rb") as f:
            while f.read(1 << 20):
                pass
    # One run of each before timing: page cache, dynamic loader, output folder.
    empty_folder(outdir)
    _, _, _, err = run_once([v0seed] + inputs, outdir, env)
    run_once(["wc", "-l"] + inputs, outdir, env)
    wc_times, v0_times, wc_cpu, v0_cpu, rss = [], [], [], [], []
    for _ in range(runs):
        t, c, _, _ = run_once(["wc", "-l"] + inputs, outdir, env)
        wc_times.append(t)
        wc_cpu.append(c)
        empty_folder(outdir)
        t, c, peak, _ = run_once([v0seed] + inputs, outdir, env)
        v0_times.append(t)
        v0_cpu.append(c)
        rss.append(peak)
    # Peak memory from /usr/bin/time where it exists: the rusage of a child
    # started from Python may include the memory of the Python process that
    # forked it.
    time_tool = "/usr/bin/time"
    if os.access(time_tool, os.X_OK):
        empty_folder(outdir)
        _, _, _, timed = run_once([time_tool, "-f", "RSS=%M"] + [v0seed] + inputs, outdir, env)
        rss = [int(line[4:]) for line in timed.decode().splitlines() if line.startswith("RSS=")]
        rss_how = "/usr/bin/time -f %M"
    else:
        rss_how = "getrusage of the child"
    written = sorted(os.listdir(outdir))
    wc_med = statistics.median(wc_times)
    v0_med = statistics.median(v0_times)
    print("== %s: %d file(s), %.2f MB of V0 text, %d run(s) each" %
          (title, len(inputs), size / 1e6, runs))
    print("   wc -l   median %8.2f ms  (%7.1f MB/s)  min %.2f max %.2f" %
          (wc_med * 1e3, size / wc_med / 1e6, min(wc_times) * 1e3, max(wc_times) * 1e3))
    print("   v0seed  median %8.2f ms  (%7.1f MB/s)  min %.2f max %.2f" %
          (v0_med * 1e3, size / v0_med / 1e6, min(v0_times) * 1e3, max(v0_times) * 1e3))
    print("   ratio v0seed / wc -l: %.2f (wall time)" % (v0_med / wc_med))
    wc_cpu_med = statistics.median(wc_cpu)
    v0_cpu_med = statistics.median(v0_cpu)
    print("   CPU time (user + system) medians: wc -l %.2f ms, v0seed %.2f ms, ratio %.2f" %
          (wc_cpu_med * 1e3, v0_cpu_med * 1e3, v0_cpu_med / wc_cpu_med if wc_cpu_med else 0.0))
    print("   v0seed max RSS: %.1f MB (%d KiB, %s)" % (max(rss) / 1024.0, max(rss), rss_how))
    lines = err.decode().splitlines()
    print("   output: %d file(s), %d line(s) on stderr%s" %
          (len(written), len(lines), (", first: " + lines[0]) if lines else ""))
    return v0_med / wc_med


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--build", default=os.path.join(ROOT, "build-rel"),
                    help="Release build folder with benchmarks (default: build-rel)")
    ap.add_argument("--v0seed", help="converter to measure (default: DIR/driver/v0seed)")
    ap.add_argument("--runs", type=int, default=7, help="runs of each command, large file")
    ap.add_argument("--real-runs", type=int, default=21,
                    help="runs of each command, real fixtures")
    ap.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = ap.parse_args()
    if args.runs < 5 or args.real_runs < 5:
        sys.exit("at least 5 runs of each command")

    # Absolute: the converter runs with its working directory in the output folder.
    build = os.path.abspath(args.build)
    v0seed = os.path.abspath(args.v0seed) if args.v0seed else \
        os.path.join(build, "driver", "v0seed")
    maker = os.path.join(build, "bench", "make_large_v0")
    for exe in (v0seed, maker):
        if not os.access(exe, os.X_OK):
            sys.exit("%s missing: configure %s with -DCMAKE_BUILD_TYPE=Release "
                     "-DV0SEED_BUILD_BENCH=ON and build it" % (exe, build))

    work = tempfile.mkdtemp(prefix="v0seed-bench-")
    try:
        large = os.path.join(work, "large.v0")
        subprocess.run([maker, large], check=True)
        outdir = os.path.join(work, "out")
        os.mkdir(outdir)
        measure("large synthetic file", v0seed, [large], args.runs, outdir)
        real = sorted(os.path.join(REAL, n) for n in os.listdir(REAL) if n.endswith(".v0c")) \
            if os.path.isdir(REAL) else []
        if not real:
            sys.exit("no real recordings (*.v0c) in %s" % REAL)
        measure("real fixtures", v0seed, real, args.real_runs, outdir)
    finally:
        if args.keep:
            print("temporary folder kept: %s" % work)
        else:
            shutil.rmtree(work)


if __name__ == "__main__":
    main()
