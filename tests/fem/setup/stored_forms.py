"""An independent reader and writer of the finite-element attribute blocks of a mesh file, with
Python's struct module.

  decode: reads a JSON list of {"type", "hex"} on standard input and prints, for each block,
          {"count", "entries": [[key, fields...]], "default": [fields...], "size", "reservedZero"}
          (fields without the reserved bytes; a NaN as the text "nan").
  make:   prints {name: hex} of hand-made blocks for the decoding cases.
"""
import json
import math
import struct
import sys

# Each record's image; "s" items are reserved bytes.
RECORDS = {
    "TransIso": "<8s3di4s",
    "NeoHookean": "<8s2di4s",
    "GrowthExt": "<9di4s3d",
    "Pressure": "<di4s",
    "PressureEdge": "<di4s",
    "Neumann": "<3ddi4s",
    "Dirichlet": "<3i",
    "Indentation": "<iB3s",
    "Triangle": "<9d9d2d3d2d3d3Q3d3dd",
    "Wedge": "<9d9d2d3d2d3d6Q18d18d",
    "Tetra": "<9d9d4d3d4d3d4d3d4Q6d6d",
}


def number(v):
    return "nan" if isinstance(v, float) and math.isnan(v) else v


def record(fmt, data, pos, zero):
    values = struct.unpack_from(fmt, data, pos)
    fields = []
    for v in values:
        if isinstance(v, bytes):
            zero[0] = zero[0] and v == bytes(len(v))
        else:
            fields.append(number(v))
    return fields, pos + struct.calcsize(fmt)


def decode(kind, data):
    zero = [True]
    (count,) = struct.unpack_from("<Q", data, 0)
    pos = 8
    entries = []
    if kind == "NamedInt":
        for _ in range(count):
            (n,) = struct.unpack_from("<I", data, pos)
            key = data[pos + 4:pos + 4 + n].decode("utf-8")
            (value,) = struct.unpack_from("<i", data, pos + 4 + n)
            entries.append([key, value])
            pos += 8 + n
        (default,) = struct.unpack_from("<i", data, pos)
        default, pos = [default], pos + 4
    else:
        fmt = RECORDS[kind]
        for _ in range(count):
            (key,) = struct.unpack_from("<I", data, pos)
            fields, pos = record(fmt, data, pos + 4, zero)
            entries.append([key] + fields)
        default, pos = record(fmt, data, pos, zero)
    if pos != len(data):
        raise ValueError("%s: %d bytes after the default" % (kind, len(data) - pos))
    return {"count": count, "entries": entries, "default": default, "size": len(data), "reservedZero": zero[0]}


def block(fmt, entries, default, tail=b""):
    out = struct.pack("<Q", len(entries))
    for key, values in entries:
        out += struct.pack("<I", key) + struct.pack(fmt, *values)
    return out + struct.pack(fmt, *default) + tail


def make():
    ff = b"\xff" * 8
    nan = float("nan")
    named = struct.pack("<Q", 2)
    for key, value in ((b"Indent\x00Step", 3), (b"", 4)):
        named += struct.pack("<I", len(key)) + key + struct.pack("<i", value)
    named += struct.pack("<i", 0)
    blocks = {
        # The same cell twice: the later record holds.
        "twice": block("<di4s", [(5, (1.0, 1, bytes(4))), (5, (2.0, 2, bytes(4)))], (0.0, 0, bytes(4))),
        # Bytes after the default are not read.
        "trailing": block("<3i", [(3, (0, 1, 0))], (0, 0, 0), b"more bytes"),
        # A default other than the type's.
        "default": block("<9di4s3d", [(9, (1.0,) * 9 + (1, bytes(4)) + (1.0,) * 3)],
                         (0.5, 0, 0, 0, 0, 0, 0.125, 0, 0, 4, bytes(4), 0.25, 0, 0)),
        # A NaN entry under a NaN default.
        "nan": block("<di4s", [(1, (nan, 0, bytes(4)))], (nan, 0, bytes(4))),
        # Reserved bytes full of ones, a mark byte of 2.
        "reserved": block("<8s3di4s", [(2, (ff, 10.0, 20.0, 0.4, 3, ff[:4]))], (ff, 100.0, 100.0, 0.3, 0, ff[:4])),
        "mark": block("<iB3s", [(4, (6, 2, b"\xff" * 3))], (0, 0, b"\xff" * 3)),
        # Keys cut at a zero byte; an empty key.
        "keys": named,
    }
    return {name: data.hex() for name, data in blocks.items()}


def main():
    if sys.argv[1] == "decode":
        blocks = json.load(sys.stdin)
        out = [decode(b["type"], bytes.fromhex(b["hex"])) for b in blocks]
    else:
        out = make()
    json.dump(out, sys.stdout)


main()
