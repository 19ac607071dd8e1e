#!/usr/bin/env python3
"""Reads a StationXML document with Python's own XML reader and checks it.

Usage: check_stationxml.py DOCUMENT

Checks the root (namespace, schemaVersion 1.2), the order of the children of
every element against the schema's sequences, the elements each sequence
requires, the value rules (latitude, longitude, azimuth, dip, dates, units,
stage and pole numbers), and the FDSN validator's rules on dates: every
node's startDate before its endDate, a Network encompassing its Stations and
a Station its Channels (a parent without endDate encompasses any end, one
with an endDate no open child), and no two epochs of one channel overlapping. Each problem is printed on standard error and the
status is 1. Then, whatever it found, it prints every value of the document
on standard output, one per line, as three fields separated by tabs:

    node      NET, NET.STA or NET.STA.LOC.CHA@startDate ('' for the root)
    path      the element's path below the node, '@name' for an attribute
    value     the text

A repeated element is told apart by its @number, or else by its position
among the siblings of its name ([0], [1], ...).
"""
import re
import sys
import xml.etree.ElementTree as ET

NS = "{http://www.fdsn.org/xml/station/1}"

# The children of each element, in the order the schema demands.
# Suffixes: '!' required once, '+' required and repeatable, '*' repeatable,
# none: optional, at most once.
NODE = ["Description", "Identifier*", "Comment*", "DataAvailability"]
EQUIPMENT = ["Type", "Description", "Manufacturer", "Vendor", "Model", "SerialNumber",
             "InstallationDate", "RemovalDate", "CalibrationDate*"]
UNITS = ["Name!", "Description"]
ORDER = {
    "FDSNStationXML": ["Source!", "Sender", "Module", "ModuleURI", "Created!", "Network+"],
    "Network": NODE + ["Operator*", "TotalNumberStations", "SelectedNumberStations", "Station*"],
    "Station": NODE + ["Latitude!", "Longitude!", "Elevation!", "Site!", "WaterLevel", "Vault",
                       "Geology", "Equipment*", "Operator*", "CreationDate", "TerminationDate",
                       "TotalNumberChannels", "SelectedNumberChannels", "ExternalReference*",
                       "Channel*"],
    "Site": ["Name!", "Description", "Town", "County", "Region", "Country"],
    "Channel": NODE + ["ExternalReference*", "Latitude!", "Longitude!", "Elevation!", "Depth!",
                       "Azimuth", "Dip", "WaterLevel", "Type*", "SampleRate", "SampleRateRatio",
                       "ClockDrift", "CalibrationUnits", "Sensor", "PreAmplifier", "DataLogger",
                       "Equipment*", "Response"],
    "Sensor": EQUIPMENT,
    "DataLogger": EQUIPMENT,
    "Comment": ["Value!", "BeginEffectiveTime", "EndEffectiveTime", "Author*"],
    "Response": ["InstrumentSensitivity", "Stage*"],
    "InstrumentSensitivity": ["Value!", "Frequency!", "InputUnits!", "OutputUnits!"],
    "InputUnits": UNITS,
    "OutputUnits": UNITS,
    # One filter, then the decimation, then the gain.
    "Stage": ["PolesZeros", "Coefficients", "ResponseList", "FIR", "Polynomial", "Decimation",
              "StageGain!"],
    "PolesZeros": ["Description", "InputUnits!", "OutputUnits!", "PzTransferFunctionType!",
                   "NormalizationFactor!", "NormalizationFrequency!", "Zero*", "Pole*"],
    "Coefficients": ["Description", "InputUnits!", "OutputUnits!", "CfTransferFunctionType!",
                     "Numerator*", "Denominator*"],
    "Decimation": ["InputSampleRate!", "Factor!", "Offset!", "Delay!", "Correction!"],
    "StageGain": ["Value!", "Frequency!"],
    "Pole": ["Real!", "Imaginary!"],
    "Zero": ["Real!", "Imaginary!"],
}
FILTERS = {"PolesZeros", "Coefficients", "ResponseList", "FIR", "Polynomial"}
UNIT_NAMES = {"m/s**2", "V", "count"}
DATE = re.compile(r"^\d{4}-(\d\d)-(\d\d)T(\d\d):(\d\d):(\d\d)\.\d{3}Z$")

problems = []


def tag(e):
    if not e.tag.startswith(NS):
        problems.append("element outside the StationXML namespace: %s" % e.tag)
        return e.tag
    return e.tag[len(NS):]


def check_order(e, where):
    name = tag(e)
    children = [tag(c) for c in e]
    if name not in ORDER:
        if children:
            problems.append("%s: element %s has children %s" % (where, name, children))
        return
    sequence = ORDER[name]
    names = [s.rstrip("!+*") for s in sequence]
    last = -1
    for i, child in enumerate(children):
        if child not in names:
            problems.append("%s: %s may not hold %s" % (where, name, child))
            continue
        k = names.index(child)
        if k < last:
            problems.append("%s: %s comes after %s in %s" % (where, child, children[i - 1], name))
        elif k == last and not sequence[k].endswith(("*", "+")):
            problems.append("%s: %s repeated in %s" % (where, child, name))
        last = max(last, k)
    for s in sequence:
        if s.endswith(("!", "+")) and s[:-1] not in children:
            problems.append("%s: %s lacks %s" % (where, name, s[:-1]))
    if name == "Stage" and sum(1 for c in children if c in FILTERS) != 1:
        problems.append("%s: a Stage holds exactly one filter, not %s" % (where, children))


def check_values(e, where, parent):
    name = tag(e)
    text = (e.text or "").strip()
    ranges = {"Latitude": (-90, 90, True), "Longitude": (-180, 180, True),
              "Azimuth": (0, 360, False), "Dip": (-90, 90, True)}
    if name in ranges:
        lo, hi, closed = ranges[name]
        v = float(text)
        if not (lo <= v <= hi) or (not closed and v == hi):
            problems.append("%s: %s %s out of range" % (where, name, text))
    if name == "Created":
        check_date(text, where)
    for attribute in ("startDate", "endDate"):
        if attribute in e.attrib:
            check_date(e.attrib[attribute], where)
    if name == "Name" and parent in ("InputUnits", "OutputUnits"):
        if text not in UNIT_NAMES:
            problems.append("%s: unit %s" % (where, text))
    if name in ("Network", "Station", "Channel") and "code" not in e.attrib:
        problems.append("%s: %s without code" % (where, name))
    if name == "Channel" and "locationCode" not in e.attrib:
        problems.append("%s: Channel without locationCode" % where)
    numbered = {"Response": ("Stage", 1), "PolesZeros": ("Pole", 0)}
    if name in numbered:
        child, first = numbered[name]
        numbers = [c.attrib.get("number") for c in e if tag(c) == child]
        if numbers != [str(first + i) for i in range(len(numbers))]:
            problems.append("%s: %s numbers %s" % (where, child, numbers))


def check_date(text, where):
    m = DATE.match(text)
    if not m or not (1 <= int(m.group(1)) <= 12 and 1 <= int(m.group(2)) <= 31
                     and int(m.group(3)) < 24 and int(m.group(4)) < 60 and int(m.group(5)) < 60):
        problems.append("%s: date %s" % (where, text))


def check_spans(root):
    """The validator's date rules, on Network, Station and Channel."""
    def span(e):
        return e.attrib.get("startDate"), e.attrib.get("endDate")

    def check_inside(child, parent, where):
        cs, ce = span(child)
        ps, pe = span(parent)
        if cs and ce and ce <= cs:
            problems.append("%s: endDate %s not after startDate %s" % (where, ce, cs))
        if ps and (not cs or cs < ps):
            problems.append("%s: starts %s, before its parent's startDate %s" % (where, cs, ps))
        if pe and (not ce or ce > pe):
            problems.append("%s: ends %s, after its parent's endDate %s" % (where, ce or "never", pe))

    for net in root.iter(NS + "Network"):
        ns, ne = span(net)
        if ns and ne and ne <= ns:
            problems.append("%s: endDate %s not after startDate %s" % (net.attrib.get("code"), ne, ns))
        for sta in net.findall(NS + "Station"):
            where = "%s.%s" % (net.attrib.get("code"), sta.attrib.get("code"))
            check_inside(sta, net, where)
            epochs = {}
            for cha in sta.findall(NS + "Channel"):
                check_inside(cha, sta, where + ".%s.%s" % (cha.attrib.get("locationCode"),
                                                           cha.attrib.get("code")))
                key = (cha.attrib.get("locationCode"), cha.attrib.get("code"))
                epochs.setdefault(key, []).append(span(cha))
            for (loc, code), spans in epochs.items():
                spans.sort(key=lambda s: s[0] or "")
                for (s0, e0), (s1, _) in zip(spans, spans[1:]):
                    if e0 is None or (s1 is not None and s1 < e0):
                        problems.append("%s.%s.%s: the epoch from %s to %s overlaps the one from %s"
                                        % (where, loc, code, s0, e0 or "no end", s1))


def walk(e, node, path, out, parent=None):
    """Checks e and its children; collects (node, path, value) triples."""
    name = tag(e)
    where = (node + " " + path).strip() or name
    check_order(e, where)
    check_values(e, where, parent)
    if name == "Network":
        node, path = e.attrib.get("code", "?"), ""
    elif name == "Station":
        node, path = node + "." + e.attrib.get("code", "?"), ""
    elif name == "Channel":
        node = "%s.%s.%s@%s" % (node, e.attrib.get("locationCode", "?"),
                                e.attrib.get("code", "?"), e.attrib.get("startDate", "?"))
        path = ""
    for k, v in sorted(e.attrib.items()):
        out.append((node, (path + "/" if path else "") + "@" + k, v))
    if len(e) == 0:
        out.append((node, path, (e.text or "").strip()))
        return
    seen = {}
    for c in e:
        n = tag(c)
        seen[n] = seen.get(n, 0) + 1
    counts = {}
    for c in e:
        n = tag(c)
        if n in ("Network", "Station", "Channel"):
            walk(c, node, "", out, name)
            continue
        label = n
        if "number" in c.attrib:
            label = "%s[%s]" % (n, c.attrib["number"])
        elif seen[n] > 1:
            label = "%s[%d]" % (n, counts.get(n, 0))
        counts[n] = counts.get(n, 0) + 1
        walk(c, node, (path + "/" if path else "") + label, out, name)


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        root = ET.parse(sys.argv[1]).getroot()
    except ET.ParseError as err:
        print("not well-formed XML: %s" % err, file=sys.stderr)
        return 1
    if root.tag != NS + "FDSNStationXML":
        problems.append("root element %s" % root.tag)
    if root.attrib.get("schemaVersion") != "1.2":
        problems.append("schemaVersion %s" % root.attrib.get("schemaVersion"))
    out = []
    walk(root, "", "", out)
    check_spans(root)
    for node, path, value in out:
        print("%s\t%s\t%s" % (node, path, value.replace("\t", " ").replace("\n", " ")))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
