#!/usr/bin/env python3
"""Reads a QuakeML 1.2 document with Python's own XML reader and checks it.

Usage: check_quakeml.py DOCUMENT

Checks the root (q:quakeml in the QuakeML namespace, one eventParameters in
the BED namespace), that every publicID and every reference (preferredOriginID,
preferredMagnitudeID, originID) is a resource identifier of the schema's
pattern, that publicIDs are unique and references name an origin or
magnitude of their event, and that each origin has a time, latitude and
longitude value and each magnitude a mag value. Each problem is printed on
standard error and the status is 1. Then, whatever it found, it prints every
value of the document on standard output, one per line, as three fields
separated by tabs:

    node      the event's publicID ('' for eventParameters)
    path      the element's path below it, a repeated element numbered by
              its position among its siblings of that name (origin[0]),
              '@name' for an attribute
    value     the text
"""
import re
import sys
import xml.etree.ElementTree as ET

Q = "{http://quakeml.org/xmlns/quakeml/1.2}"
BED = "{http://quakeml.org/xmlns/bed/1.2}"
# The BED schema's ResourceIdentifier.
RESOURCE_ID = re.compile(r"(smi|quakeml):[\w\d][\w\d\-\.\*\(\)_~']{2,}/"
                         r"[\w\d\-\.\*\(\)_~'][\w\d\-\.\*\(\)\+\?_~'=,;#/&]*\Z")
REFERENCES = {"preferredOriginID": "origin", "preferredMagnitudeID": "magnitude",
              "originID": "origin"}

problems = []


def name(e):
    if not e.tag.startswith(BED):
        problems.append("element outside the BED namespace: %s" % e.tag)
        return e.tag
    return e.tag[len(BED):]


def value(e, child):
    c = e.find(BED + child + "/" + BED + "value")
    return None if c is None or not (c.text or "").strip() else c.text.strip()


def flatten(e, node, path, out):
    for k, v in sorted(e.attrib.items()):
        out.append((node, (path + "/" if path else "") + "@" + k, v))
    if len(e) == 0:
        out.append((node, path, (e.text or "").strip()))
        return
    counts, seen = {}, {}
    for c in e:
        seen[name(c)] = seen.get(name(c), 0) + 1
    for c in e:
        n = name(c)
        label = n
        if seen[n] > 1 or n in ("origin", "magnitude", "description"):
            label = "%s[%d]" % (n, counts.get(n, 0))
        counts[n] = counts.get(n, 0) + 1
        flatten(c, node, (path + "/" if path else "") + label, out)


def check_event(ev, ids):
    kinds = {}
    for kind in ("origin", "magnitude"):
        for x in ev.findall(BED + kind):
            kinds.setdefault(kind, set()).add(x.attrib.get("publicID"))
    for o in ev.findall(BED + "origin"):
        for part in ("time", "latitude", "longitude"):
            if value(o, part) is None:
                problems.append("origin %s lacks its %s" % (o.attrib.get("publicID"), part))
    for m in ev.findall(BED + "magnitude"):
        if value(m, "mag") is None:
            problems.append("magnitude %s lacks its value" % m.attrib.get("publicID"))
    for x in ev.iter():
        n = x.tag[len(BED):] if x.tag.startswith(BED) else x.tag
        if n in REFERENCES:
            ref = (x.text or "").strip()
            if not RESOURCE_ID.match(ref):
                problems.append("%s %s is no resource identifier" % (n, ref))
            if ref not in kinds.get(REFERENCES[n], set()):
                problems.append("%s %s names no %s of event %s"
                                % (n, ref, REFERENCES[n], ev.attrib.get("publicID")))


def main():
    if len(sys.argv) != 2:
        print(__doc__, file=sys.stderr)
        return 2
    try:
        root = ET.parse(sys.argv[1]).getroot()
    except ET.ParseError as err:
        print("not well-formed XML: %s" % err, file=sys.stderr)
        return 1
    if root.tag != Q + "quakeml":
        problems.append("root element %s" % root.tag)
    parameters = root.findall(BED + "eventParameters")
    if len(parameters) != 1 or len(root) != 1:
        problems.append("the root holds %d elements, %d eventParameters" % (len(root), len(parameters)))
    ids = []
    for x in root.iter():
        if "publicID" in x.attrib:
            ids.append(x.attrib["publicID"])
            if not RESOURCE_ID.match(x.attrib["publicID"]):
                problems.append("publicID %s is no resource identifier" % x.attrib["publicID"])
    if len(set(ids)) != len(ids):
        problems.append("publicIDs repeat: %s" % sorted(i for i in set(ids) if ids.count(i) > 1))
    out = []
    for p in parameters:
        for c in p:
            if name(c) == "event":
                check_event(c, ids)
                flatten(c, c.attrib.get("publicID", "?"), "", out)
            else:
                flatten(c, "", name(c), out)
        out.append(("", "@publicID", p.attrib.get("publicID", "")))
    for node, path, text in out:
        print("%s\t%s\t%s" % (node, path, text.replace("\t", " ").replace("\n", " ")))
    for p in problems:
        print(p, file=sys.stderr)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
