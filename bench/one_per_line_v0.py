"""A COSMOS V0 recording with one value a line ((1I8) data lines), for the
archive benchmarks of bench_e2e.py.

Three entries (HNE, HNN, HNZ) of one station, 12,000 samples each at 200
samples/s (60 s), about 330 KB: the size and layout of a real recording of a
small earthquake (13 text lines, (10I8) integer and (5F15.6) real arrays, an
SCNL tag among the comments), but one sample to a data line, as some
recorders' archives write them. The samples are a quiet background of a few
counts around a sensor offset, then a shaking that grows within two seconds
and dies away over half a minute, as real ground motion does. The same call
gives the same bytes on every machine.
"""

import math

SAMPLES = 12000
INTERVAL = 0.005  # seconds: 200 samples/s
CHANNELS = (("HNE", 90), ("HNN", 360), ("HNZ", 400))


def _generator(seed):
    """A linear congruential sequence of uniform values in [0, 1)."""
    state = seed
    while True:
        state = (state * 6364136223846793005 + 1442695040888963407) % (1 << 64)
        yield (state >> 11) / float(1 << 53)


def samples(seed, n=SAMPLES):
    """Ground motion in counts: offset, noise, then a shaking from 10 s on."""
    rnd = _generator(seed)
    offset = int(next(rnd) * 40000) - 20000
    onset = int(10.0 / INTERVAL)
    out = []
    phase = 0.0
    for i in range(n):
        noise = (next(rnd) - 0.5) * 12.0
        value = offset + noise
        if i >= onset:
            t = (i - onset) * INTERVAL
            envelope = 180000.0 * (1.0 - math.exp(-t / 0.8)) * math.exp(-t / 9.0)
            # A frequency near 4 Hz that wanders a little, as a sum of waves does.
            phase += 2.0 * math.pi * (4.0 + 1.5 * math.sin(t * 0.7)) * INTERVAL
            value += envelope * (math.sin(phase) + 0.35 * (next(rnd) - 0.5))
        out.append(int(round(value)))
    return out


def _entry(channel, orientation, chan_no, data):
    ints = [-999] * 100
    ints[0:5] = [0, 1, 50, 120, 1]
    ints[7] = 4321
    ints[10], ints[11], ints[13], ints[15], ints[18] = 2, 2, 8, 1, 4
    ints[29] = 701
    ints[30], ints[34], ints[35] = 3, 24, 24
    ints[39:45] = [2021, 201, 7, 20, 3, 12]
    ints[45], ints[46] = 5, 5
    ints[49], ints[51], ints[53] = chan_no, 255, orientation
    ints[64], ints[65] = 1, 0
    reals = [-999.0] * 100
    reals[0:3] = [36.512000, -121.071300, 214.000000]
    reals[9:13] = [36.601500, -121.204700, 7.800000, 4.100000]
    reals[14] = 4.100000
    reals[16:18] = [14.283000, 201.520000]
    reals[21:25] = [0.794729, 13.400000, 30.000000, 70.000000]
    reals[25] = 80.000000
    reals[29] = 11.415000
    reals[31], reals[33], reals[34] = 0.0, INTERVAL, SAMPLES * INTERVAL
    reals[39:45] = [900.0, 0.707107, 1.200000, 4.116000, 3.430000, 0.0]
    reals[46] = 1.0
    peak = max(data, key=abs)
    reals[61:65] = [5.0, SAMPLES * INTERVAL, float(peak), data.index(peak) * INTERVAL]
    tag = "4321.%s.XX.--" % channel
    lines = [
        "Raw acceleration counts   (Format v01.20 with 13 text lines)",
        "Record of  Pinnacles, CA Earthquake of Tue Jul 20, 2021 03:11 UTC",
        "Hypocenter: 36.60150 -121.20470 H=  8km Ml=4.1, Md=4.0(NC)",
        "Origin: 2021/07/20 03:11:52 UTC (NCSN)",
        "Statn No: 02-004321 Code:XX-4321   USGS  Soledad Ridge, CA",
        "Coords: 36.5120 -121.0713  Site Geology:",
        "Recorder: (see cmnt)s/n ? ( ? Chns of   ? at Sta) Sensor: (see comment)    ",
        "Rcrd start time: 2021/07/20 03:12:11.415 UTC (Q=5) RcrdId: (see comment)",
        "Sta Chan   %d: %d Deg (Rcrdr Chan  %d) Location:Ground" % (chan_no, orientation, chan_no),
        "Raw record length =   60.000 sec, Uncor max = %9d counts, at %7.3f sec."
        % (abs(peak), data.index(peak) * INTERVAL),
        "Processed: 2021/07/20 03:40:02 UTC (NCSN)",
        "No filtering!",
        "Values used when parameter of data value is unknown/unspecified:  -999, -999.000",
        " 100 Integer-header values follow on  10 lines, Format = (10I8)",
    ]
    for i in range(0, 100, 10):
        lines.append("".join("%8d" % v for v in ints[i:i + 10]))
    lines.append(" 100 Real-header values follow on  20 lines, Format =(5F15.6)")
    for i in range(0, 100, 5):
        lines.append("".join("%15.6f" % v for v in reals[i:i + 5]))
    lines += [
        "   4 Comment line(s) follow, each starting with a |",
        "| Recorder: Reftek-130-ANSS ",
        "| Sensor: RT-131A-02 (3.43 g max 1.20 v/g)",
        "| RcrdId: NC.73600001.XX.4321.%s.--" % channel,
        "|<SCNL>%s    <AUTH> 2021/07/20 03:40:02.000" % tag,
        "%8d raw accel.   pts, approx   60 secs, units=counts (50),Format=(1I8)" % len(data),
    ]
    lines += ["%8d" % v for v in data]
    lines.append("End-of-data for %s acceleration" % tag)
    return "".join(line + "\r\n" for line in lines)


def text():
    """The whole recording as text, with the carriage return and newline
    that end the lines of the real recordings."""
    return "".join(_entry(ch, azi, no + 1, samples(7919 * (no + 1)))
                   for no, (ch, azi) in enumerate(CHANNELS))


def write(path):
    with open(path, "w", newline="") as f:
        f.write(text())
