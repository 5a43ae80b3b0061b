"""Decodes the two payloads of a contour surface with struct alone (little-endian).

Reads JSON {"bands": file, "longitudinal": file or null} on standard input and writes
{"bands": {"entries": [[ring, sample, cell], ...], "default": cell},
 "longitudinal": {"entries": [[cell, top, bottom], ...], "default": [top, bottom]}}.
"""
import json
import struct
import sys


def decode(path, key, value):
    data = open(path, "rb").read()
    (count,) = struct.unpack_from("<Q", data, 0)
    entry = struct.Struct("<" + key + value)
    pos = 8
    entries = []
    for _ in range(count):
        entries.append(list(entry.unpack_from(data, pos)))
        pos += entry.size
    default = list(struct.unpack_from("<" + value, data, pos))
    pos += struct.calcsize("<" + value)
    if pos != len(data):
        raise SystemExit("payload of %d bytes, %d decoded" % (len(data), pos))
    return {"entries": entries, "default": default}


q = json.load(sys.stdin)
out = {"bands": decode(q["bands"], "ii", "I")}
if q.get("longitudinal"):
    out["longitudinal"] = decode(q["longitudinal"], "I", "II")
json.dump(out, sys.stdout)
