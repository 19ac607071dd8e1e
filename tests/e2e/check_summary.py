#!/usr/bin/env python3
"""Reads a v0seed run summary (--summary FILE) strictly and prints it back.

The file must be UTF-8 throughout, and every line one JSON object of
Python's strict reader (no raw control characters in strings, no NaN, no
repeated key) with exactly the documented keys in their order and values of
their types; the run is its start, UTC to the second, and a process id.
Each object is printed on one line as compact JSON with every character
beyond ASCII escaped, so that a test compares it with a text of its
own. Exit status 1, with the reason on standard error, for anything else.
"""
import json
import re
import sys

RUN = re.compile(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\dZ/[1-9]\d*\Z")
KEYS = ["run", "file", "entry", "network", "station", "location", "channel", "start", "end",
        "samples", "sample_rate", "outcome", "outputs", "message"]
OUTCOMES = {"written", "merged", "unchanged", "skipped", "failed"}


def fail(line_no, why):
    sys.stderr.write("line %d: %s\n" % (line_no, why))
    sys.exit(1)


def no_repeats(pairs):
    keys = [k for k, _ in pairs]
    if len(keys) != len(set(keys)):
        raise ValueError("a key repeated: %r" % keys)
    return dict(pairs)


def no_constants(name):
    raise ValueError("not JSON: " + name)


def main():
    raw = open(sys.argv[1], "rb").read()
    try:
        text = raw.decode("utf-8", errors="strict")
    except UnicodeDecodeError as e:
        fail(0, "not UTF-8: %s" % e)
    if text and not text.endswith("\n"):
        fail(0, "the last line has no end")
    for n, line in enumerate(text.split("\n")[:-1], 1):
        try:
            pairs = json.loads(line, object_pairs_hook=lambda p: p, parse_constant=no_constants)
        except ValueError as e:
            fail(n, "not JSON: %s" % e)
        if not isinstance(pairs, list):
            fail(n, "not an object")
        try:
            obj = no_repeats(pairs)
        except ValueError as e:
            fail(n, str(e))
        if [k for k, _ in pairs] != KEYS:
            fail(n, "keys %r" % [k for k, _ in pairs])
        if not isinstance(obj["run"], str) or not RUN.match(obj["run"]):
            fail(n, "run %r is not START/PID" % obj["run"])
        if not isinstance(obj["file"], str):
            fail(n, "file is not a string")
        if obj["entry"] is not None and (type(obj["entry"]) is not int or obj["entry"] < 1):
            fail(n, "entry is neither null nor a number from 1")
        for k in ["network", "station", "location", "channel", "start", "end", "message"]:
            if obj[k] is not None and not isinstance(obj[k], str):
                fail(n, k + " is neither null nor a string")
        for k in ["samples", "sample_rate"]:
            if obj[k] is not None and type(obj[k]) is not int:
                fail(n, k + " is neither null nor a whole number")
        if obj["outcome"] not in OUTCOMES:
            fail(n, "outcome %r" % obj["outcome"])
        if not isinstance(obj["outputs"], list) or not all(isinstance(o, str)
                                                           for o in obj["outputs"]):
            fail(n, "outputs is not a list of strings")
        print(json.dumps(obj, ensure_ascii=True, separators=(",", ":")))


if __name__ == "__main__":
    main()
