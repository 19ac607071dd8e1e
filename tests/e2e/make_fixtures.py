#!/usr/bin/env python3
"""Writes the small COSMOS V0 fixtures of the end-to-end tests into tests/fixtures/.

Each file is named for the behaviour it shows. The layout follows the real
recordings: 13 text lines, a (10I8) integer array, a (5F15.6) real array,
comment lines with an optional SCNL tag, a (10I8) data array and the
End-of-data line. Run it again after changing a fixture here.
"""
import os

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "..", "fixtures")


def entry(samples, *, scnl=None, sta="STA01", net="XX", stage=0, dataless=False,
          year=2014, doy=7, month=1, mday=7, hour=4, minute=5, second=6.5,
          interval=0.01, orientation=360, chan_no=5, end="End-of-data", per_line=10, width=8):
    ints = [-999] * 100
    ints[0] = stage
    ints[1] = 1
    ints[3] = 120
    ints[7] = 42
    ints[39], ints[40], ints[41], ints[42] = year, doy, month, mday
    ints[43], ints[44] = hour, minute
    ints[49] = chan_no
    ints[53] = orientation
    reals = [-999.0] * 100
    reals[29] = second
    reals[33] = interval

    lines = []
    lines.append("Raw acceleration counts   (Format v01.20 with 13 text lines)")
    lines.append("Dataless entry of a test station" if dataless
                 else "Record of a test event made for the converter's tests")
    lines.append("Hypocenter: 38.21550 -122.31167 H= 11km Mw=6.0")
    lines.append("Origin: 2014/01/07 04:05:00 UTC (TEST)")
    line5 = "Statn No: 08-000042 Code:" + net.ljust(2)[:2] + "-" + sta.ljust(5)[:5]
    lines.append(line5.ljust(40) + "Test station")
    lines.append("Coords: 37.8632 -122.2769  Site Geology:")
    lines.append("Recorder: " + "s/n 1234".ljust(16) + "( 3 Chns of   3 at Sta) Sensor:".ljust(31)
                 + "s/n 5678")
    lines.append("Rcrd start time: 2014/01/07 04:05:06.500 UTC (Q=5)")
    lines.append("Sta Chan   5: 360 Deg (Rcrdr Chan  5) Location:")
    lines.append("Raw record length =    1.000 sec")
    lines.append("Processed: 2015/04/01 16:46:25 UTC (TEST)")
    lines.append("No filtering!")
    lines.append("Values used when parameter of data value is unknown/unspecified:  -999, -999.000")
    lines.append(" 100 Integer-header values follow on  10 lines, Format = (10I8)")
    for i in range(0, 100, 10):
        lines.append("".join("%8d" % v for v in ints[i:i + 10]))
    lines.append(" 100 Real-header values follow on  20 lines, Format =(5F15.6)")
    for i in range(0, 100, 5):
        lines.append("".join("%15.6f" % v for v in reals[i:i + 5]))
    comments = ["| RcrdId: a test record"]
    if scnl:
        comments.append("|<SCNL>%s    <AUTH> 2015/03/01 16:46:25.000" % scnl)
    lines.append("%4d Comment line(s) follow, each starting with a |" % len(comments))
    lines.extend(comments)
    n = 0 if dataless else len(samples)
    lines.append("%8d raw accel.   pts, approx    1 secs, units=counts (50),Format=(%dI%d)"
                 % (n, per_line, width))
    if not dataless:
        for i in range(0, len(samples), per_line):
            lines.append("".join(v if isinstance(v, str) else "%*d" % (width, v)
                                 for v in samples[i:i + per_line]))
    lines.append(end + " for test acceleration")
    return "".join(l + "\n" for l in lines)


def walk(n, seed, step):
    """A deterministic random walk of n samples with steps up to +-step."""
    x, out, state = 0, [], seed
    for _ in range(n):
        state = (state * 1103515245 + 12345) % (1 << 31)
        x += (state % (2 * step + 1)) - step
        out.append(x)
    return out


def write(name, *entries):
    with open(os.path.join(OUT, name), "w", newline="\n") as f:
        f.write("".join(entries))


def main():
    # Two channels: one named by its SCNL tag, over several records, with
    # full-width negative and zero-padded values; one without a tag (station
    # from line 5, channel from the orientation, location "--"), one sample.
    walk_samples = walk(1500, 7, 3000)
    walk_samples[3] = -1234567
    walk_samples[4] = "-7654321"
    walk_samples[5] = "00000017"
    write("small_two_channels.v0",
          entry(walk_samples, scnl="AB12.HNZ.XX.00"),
          entry([100], sta="STA01", net="XX", orientation=90, interval=0.005,
                second=59.25))
    # A year below 1000 stands right-aligned in four places in the name.
    write("start_year_below_1000.v0", entry([-5, 0, 5], scnl="Y999.HNZ.XX.00", year=999))
    # 800 zeros at 100 samples/s from 2016-12-31 23:59:55: a first record of
    # 721 samples (7.21 s), so the second starts after the leap second that
    # ends 2016.
    write("second_record_after_leap_second.v0",
          entry([0] * 800, scnl="LS1.HNZ.XX.00", year=2016, doy=366, month=12, mday=31,
                hour=23, minute=59, second=55.0))
    write("dataless_then_valid.v0",
          entry([], scnl="DL1.HNZ.XX.00", dataless=True),
          entry([1, 2, 3, -4], scnl="DL2.HNZ.XX.00"))
    write("other_stage_then_valid.v0",
          entry([5, 6, 7], scnl="ST1.HNZ.XX.00", stage=1),
          entry([8, 9, 10], scnl="ST2.HNZ.XX.00"))
    write("second_entry_malformed.v0",
          entry([11, 12, 13], scnl="MF1.HNZ.XX.00"),
          entry([14, 15, 16], scnl="MF2.HNZ.XX.00", end="End-of-dota"))
    write("station_code_with_slash.v0", entry([1, 2, 3], sta="../ab", net="XX"))
    write("network_code_with_slash.v0", entry([1, 2, 3], sta="STA01", net="./"))
    write("sample_interval_two_seconds.v0", entry([1, 2, 3], scnl="SR2.HNZ.XX.00", interval=2.0))
    write("sample_interval_zero.v0", entry([1, 2, 3], scnl="SR0.HNZ.XX.00", interval=0.0))
    write("sample_interval_negative.v0",
          entry([1, 2, 3], scnl="SRN.HNZ.XX.00", interval=-0.005))
    write("sample_interval_missing.v0",
          entry([1, 2, 3], scnl="SRM.HNZ.XX.00", interval=-999.0))
    # Steim2 differences hold 30 bits at most: 536870912 = 2^29 does not fit.
    # (I8) fields cannot hold such values, so these entries use (8I10).
    write("first_sample_overflows_30_bits.v0",
          entry([536870912, 1], scnl="OVF.HNZ.XX.00", per_line=8, width=10))
    # Samples beyond the 32-bit range keep their low 32 bits: in (5I12) data
    # 4294967301 (2^32 + 5) is 5 and -4294967306 is -10, beside ordinary values.
    write("wide_samples_keep_low_32_bits.v0",
          entry([4294967301, -3, -4294967306, 123456, 8589934692,
                 -8589934592, 7, 996432413672, -98784247813, 1],
                scnl="WID.HNZ.XX.00", per_line=5, width=12))
    write("duplicate_channel.v0",
          entry([21, 22, 23], scnl="DUP.HNZ.XX.00", second=1.0),
          entry([31, 32, 33, 34], scnl="DUP.HNZ.XX.00", second=30.0))
    write("duplicate_channel_second_overflows.v0",
          entry([21, 22, 23], scnl="DUP.HNZ.XX.00", second=1.0),
          entry([0, 600000000], scnl="DUP.HNZ.XX.00", second=30.0, per_line=8, width=10))


if __name__ == "__main__":
    main()
