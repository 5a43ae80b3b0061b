#!/usr/bin/python3
"""Outside checks of the stack files Vexolith writes, and inputs it must read.

Everything here is written from the file layouts alone (struct, zlib, numpy, tifffile), never
with Vexolith's own code. Exit code 77 means a module is missing (the test then skips).

  vlts FILE OUT.raw              decode a .vlts file; header as JSON on stdout, voxels to OUT.raw
  vlts-write FILE RAW X Y Z LEVEL   write RAW as a .vlts 1.3 file, its pieces compressed by zlib
  inr FILE RAW X Y Z VX VY VZ    check the INRIMAGE-4 header byte by byte and the voxels with numpy
  tiff-read FILE RAW X Y Z       read a TIFF with tifffile, compare with RAW, print the voxel size
  tiff-write KIND FILE RAW X Y Z SX SY SZ   write RAW as a TIFF of the given kind with tifffile
  png-series PREFIX RAW X Y Z    write RAW as Z 16-bit grey PNG files PREFIX<z>.png (zlib only)
  png-read FILE                  print width, height, bit depth and the pixel values of a PNG
  tiff-time FILE REPEATS         seconds per tifffile.imread of FILE (best of REPEATS)
  tiff-compare A B               read two TIFFs with tifffile: their sample types, whether they hold
                                 the same values (NaN where the other has NaN), how many voxels
                                 differ, and B's counts of NaN, +inf and -inf
  float-cases FOLDER             write float32 TIFFs (tifffile) and wide-integer INRs of labels and
                                 ramps into FOLDER; print per file its values and what numpy gives
                                 for thresholds at and between them (v > t, min(v, t), the box of
                                 v > t), for refilled labels and for the cells of the labels
"""
import json
import os
import struct
import sys
import zlib

SKIP = 77


def need(module):
    try:
        return __import__(module)
    except ImportError:
        print(f"python module {module} is missing", file=sys.stderr)
        sys.exit(SKIP)


def read_vlts(path, out):
    data = open(path, "rb").read()
    pos = 0

    def take(n):
        nonlocal pos
        if pos + n > len(data):
            raise SystemExit(f"file ends at {len(data)}, wanted {n} bytes at {pos}")
        chunk = data[pos:pos + n]
        pos += n
        return chunk

    head = {}
    if take(5) != b"VLTS ":
        raise SystemExit("no VLTS magic")
    version = b""
    while True:
        c = take(1)
        if c == b" ":
            break
        version += c
    head["version"] = version.decode()
    if head["version"] != "1.3":
        raise SystemExit("only 1.3 is written")
    head["labels"] = take(1)[0]
    head["origin"] = list(struct.unpack("<3f", take(12)))
    head["size"] = list(struct.unpack("<3I", take(12)))
    head["step"] = list(struct.unpack("<3f", take(12)))
    (count,) = struct.unpack("<Q", take(8))
    head["count"] = count
    head["compression"] = take(1)[0]
    head["header_bytes"] = pos
    voxels = bytearray()
    pieces = []
    if head["compression"] == 0:
        voxels += take(count)
    else:
        # Pieces of 64 MiB, then always one final piece, possibly empty.
        full = count // (1 << 26)
        for i in range(full + 1):
            (length,) = struct.unpack("<I", take(4))
            block = take(length)
            (expect,) = struct.unpack(">I", block[:4])
            raw = zlib.decompress(block[4:]) if expect else b""
            if len(raw) != expect:
                raise SystemExit(f"piece {i}: {len(raw)} bytes, block says {expect}")
            pieces.append(len(raw))
            voxels += raw
    head["pieces"] = pieces
    head["trailing"] = len(data) - pos
    if len(voxels) != count:
        raise SystemExit(f"{len(voxels)} voxel bytes, header says {count}")
    sx, sy, sz = head["size"]
    if count != 2 * sx * sy * sz:
        raise SystemExit("byte count is not 2*x*y*z")
    open(out, "wb").write(voxels)
    print(json.dumps(head))


def write_vlts(path, raw, x, y, z, level):
    voxels = open(raw, "rb").read()
    head = b"VLTS 1.3 " + struct.pack("<B3f3I3fQB", 0, 0.0, 0.0, 0.0, x, y, z, 1.0, 1.0, 1.0, len(voxels), level)
    body = bytearray()
    piece = 1 << 26
    full = len(voxels) // piece
    for i in range(full + 1):
        data = voxels[i * piece:(i + 1) * piece] if i < full else voxels[full * piece:]
        # qCompress's form: the uncompressed length, big-endian, then the zlib stream; nothing at all
        # for no data.
        block = struct.pack(">I", len(data)) + zlib.compress(data, level) if data else b"\0\0\0\0"
        body += struct.pack("<I", len(block)) + block
    open(path, "wb").write(head + bytes(body))


def check_inr(path, raw, x, y, z, vx, vy, vz):
    np = need("numpy")
    data = open(path, "rb").read()

    def f32(v):
        return struct.unpack("<f", struct.pack("<f", v))[0]

    text = ("#INRIMAGE-4#{\nXDIM=%u\nYDIM=%u\nZDIM=%u\nVDIM=1\nVX=%g\nVY=%g\nVZ=%g\n"
            "TYPE=unsigned fixed\nPIXSIZE=16 bits\nSCALE=2**0\nCPU=decm\n"
            % (x, y, z, f32(vx), f32(vy), f32(vz))).encode()
    expect = text + b"\n" * (252 - len(text)) + b"##}\n"
    vox = np.fromfile(path, dtype="<u2", offset=256)
    want = np.fromfile(raw, dtype="<u2")
    result = {
        "header_ok": data[:256] == expect,
        "header": data[:256].decode("latin-1"),
        "voxels_equal": bool(vox.size == x * y * z and np.array_equal(vox.reshape(z, y, x).ravel(), want)),
    }
    print(json.dumps(result))


def tiff_read(path, raw, x, y, z):
    np = need("numpy")
    tifffile = need("tifffile")
    with tifffile.TiffFile(path) as tif:
        array = tif.asarray()
        page = tif.pages[0]
        xr = page.tags["XResolution"].value
        yr = page.tags["YResolution"].value
        ij = tif.imagej_metadata or {}
    want = np.fromfile(raw, dtype="<u2").reshape(z, y, x)
    result = {
        "dtype": str(array.dtype),
        "shape": list(array.reshape(-1, array.shape[-2], array.shape[-1]).shape),
        "equal": bool(array.size == want.size and np.array_equal(array.reshape(want.shape), want)),
        "first": [int(v) for v in array.ravel()[:6]],
        "want": [int(v) for v in want.ravel()[:6]],
        "step": [xr[1] / xr[0], yr[1] / yr[0], float(ij.get("spacing", 0))],
        "unit": ij.get("unit"),
    }
    print(json.dumps(result))


def tiff_write(kind, path, raw, x, y, z, sx, sy, sz):
    np = need("numpy")
    tifffile = need("tifffile")
    data = np.fromfile(raw, dtype="<u2").reshape(z, y, x)
    if kind == "imagej":
        tifffile.imwrite(path, data, imagej=True, resolution=(1 / sx, 1 / sy),
                         metadata={"spacing": sz, "unit": "um"})
    elif kind == "tiled-zlib":
        tifffile.imwrite(path, data, tile=(16, 16), compression="zlib", photometric="minisblack",
                         resolution=(10000 / sx, 10000 / sy, "CENTIMETER"))
    elif kind == "bigendian-strips":
        tifffile.imwrite(path, data, byteorder=">", rowsperstrip=3, photometric="minisblack",
                         resolution=(25400 / sx, 25400 / sy, "INCH"))
    elif kind == "uint8":
        tifffile.imwrite(path, (data % 256).astype(np.uint8), photometric="minisblack")
    elif kind == "float32":
        tifffile.imwrite(path, data.astype(np.float32), photometric="minisblack")
    elif kind == "rgb":
        tifffile.imwrite(path, np.stack([data[0] % 256] * 3, axis=-1).astype(np.uint8), photometric="rgb")
    else:
        raise SystemExit(f"unknown kind {kind}")


def png_chunk(kind, payload):
    return (struct.pack(">I", len(payload)) + kind + payload
            + struct.pack(">I", zlib.crc32(kind + payload) & 0xFFFFFFFF))


def png_series(prefix, raw, x, y, z):
    data = open(raw, "rb").read()
    for k in range(z):
        rows = b""
        for r in range(y):
            row = data[2 * (k * x * y + r * x):2 * (k * x * y + (r + 1) * x)]
            values = struct.unpack(f"<{x}H", row)
            rows += b"\x00" + struct.pack(f">{x}H", *values)  # filter 0, big-endian samples
        ihdr = struct.pack(">IIBBBBB", x, y, 16, 0, 0, 0, 0)
        png = (b"\x89PNG\r\n\x1a\n" + png_chunk(b"IHDR", ihdr) + png_chunk(b"IDAT", zlib.compress(rows))
               + png_chunk(b"IEND", b""))
        open(f"{prefix}{k}.png", "wb").write(png)


def png_read(path):
    data = open(path, "rb").read()
    assert data[:8] == b"\x89PNG\r\n\x1a\n"
    pos, idat, head = 8, b"", None
    while pos < len(data):
        (length,) = struct.unpack(">I", data[pos:pos + 4])
        kind = data[pos + 4:pos + 8]
        payload = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            head = struct.unpack(">IIBBBBB", payload)
        elif kind == b"IDAT":
            idat += payload
        pos += 12 + length
    w, h, depth, color, _, _, interlace = head
    if color != 0 or interlace != 0:
        raise SystemExit("only grey, non-interlaced PNG files are decoded here")
    bpp = depth // 8
    raw = zlib.decompress(idat)
    stride = w * bpp
    prev = bytearray(stride)
    values = []
    for r in range(h):
        f = raw[r * (stride + 1)]
        line = bytearray(raw[r * (stride + 1) + 1:(r + 1) * (stride + 1)])
        for i in range(stride):
            a = line[i - bpp] if i >= bpp else 0
            b = prev[i]
            c = prev[i - bpp] if i >= bpp else 0
            if f == 1:
                line[i] = (line[i] + a) & 255
            elif f == 2:
                line[i] = (line[i] + b) & 255
            elif f == 3:
                line[i] = (line[i] + (a + b) // 2) & 255
            elif f == 4:
                p = a + b - c
                pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)
                line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255
        prev = line
        values += list(struct.unpack(f">{w}{'H' if bpp == 2 else 'B'}", bytes(line)))
    print(json.dumps({"width": w, "height": h, "depth": depth, "values": values}))


def tiff_time(path, repeats):
    import time
    tifffile = need("tifffile")
    best = None
    for _ in range(repeats):
        t = time.perf_counter()
        tifffile.imread(path)
        t = time.perf_counter() - t
        best = t if best is None else min(best, t)
    print(best)


def tiff_compare(first, second):
    np = need("numpy")
    tifffile = need("tifffile")
    a, b = tifffile.imread(first), tifffile.imread(second)
    same_shape = a.shape == b.shape
    differ = int(np.count_nonzero(~((a == b) | (np.isnan(a) & np.isnan(b))))) if same_shape else -1
    print(json.dumps({"dtypes": [str(a.dtype), str(b.dtype)], "equal": same_shape and differ == 0, "differ": differ,
                      "nan": int(np.isnan(b).sum()), "posinf": int(np.isposinf(b).sum()),
                      "neginf": int(np.isneginf(b).sum())}))


def write_inr(path, array, kind, bits):
    z, y, x = array.shape
    text = ("#INRIMAGE-4#{\nXDIM=%u\nYDIM=%u\nZDIM=%u\nVDIM=1\nTYPE=%s fixed\nPIXSIZE=%u bits\nCPU=decm\n"
            % (x, y, z, kind, bits)).encode()
    body = array.astype("<" + array.dtype.str[1:]).tobytes()
    open(path, "wb").write(text + b"\n" * (252 - len(text)) + b"##}\n" + body)


def float_cases(folder):
    np = need("numpy")
    tifffile = need("tifffile")
    shape = (4, 3, 5)  # z, y, x: slabs of labels along z

    def slabs(values, dtype):
        a = np.empty(shape, dtype=dtype)
        for k in range(shape[0]):
            a[k] = values[k]
        return a

    n = shape[0] * shape[1] * shape[2]
    volumes = [
        ("labels-0-1-2-131073.tif", slabs([0, 1, 2, 131073], np.float32)),
        ("labels-0-1-200000.tif", slabs([0, 1, 200000, 1], np.float32)),
        ("labels-1-3-131073.tif", slabs([1, 3, 131073, 3], np.float32)),
        ("labels-2-3-70000.tif", slabs([2, 3, 70000, 2], np.float32)),
        ("labels-0-to-8.tif", (np.arange(n) % 9).astype(np.float32).reshape(shape)),
        ("ramp-1-to-131073.tif", np.round(np.linspace(1, 131073, n)).astype(np.float32).reshape(shape)),
        ("fractions.tif", np.linspace(-3.25, 2.5, n).astype(np.float32).reshape(shape)),
        ("u32-labels.inr", slabs([1, 65537, 70000, 65537], np.uint32)),
        ("u32-wide.inr", slabs([0, 1, 70000, 4294967295], np.uint32)),
        ("s32.inr", slabs([-70000, 0, 3, 70000], np.int32)),
        ("s16.inr", slabs([-100, 0, 5, 1000], np.int16)),
    ]
    cases = []
    for name, v in volumes:
        path = os.path.join(folder, name)
        if name.endswith(".tif"):
            tifffile.imwrite(path, v, photometric="minisblack")
            v = tifffile.imread(path)
        else:
            write_inr(path, v, "unsigned" if v.dtype.kind == "u" else "signed", v.dtype.itemsize * 8)
        flat = v.ravel()
        values = np.unique(flat)
        # Thresholds at every value, between them and below them, as a user types them: the
        # shortest text of the file's type.
        kind = flat.dtype.type if flat.dtype.kind == "f" else np.float64
        wide = [float(x) for x in values]
        between = [(wide[k] + wide[k + 1]) / 2 for k in range(len(wide) - 1)]
        texts = [np.format_float_positional(kind(t), unique=True, trim="-") for t in wide + between + [wide[0] - 1]]
        thresholds = []
        for text in texts:
            t = float(text)
            above = v > t
            where = np.argwhere(above)
            box = None if where.size == 0 else [int(s) for s in (where.max(0) - where.min(0) + 1)[::-1]]
            thresholds.append({
                "text": text,
                "binarize": None if where.size == 0 else [int(b) for b in above.ravel()],
                "trim": None if t <= values[0] or t == 0 else [float(m) for m in np.minimum(flat, t)],
                "autotrim": box,
            })
            # A high limit at or below the lowest value (0 reads as none): every voxel clipped, and
            # v > t' of the clipped voxels at every threshold t' of the file.
            if t <= values[0] and t != 0:
                clipped = np.minimum(flat, kind(t))
                thresholds[-1]["clipped"] = {
                    "values": [float(m) for m in clipped],
                    "binarize": [None if not (clipped > float(u)).any() else [int(b) for b in clipped > float(u)]
                                 for u in texts],
                }
        # Each label filled with the lowest, and with 0 where no voxel holds it and all are above it.
        fills = []
        for a in values:
            targets = [values[0]] + ([0] if values[0] > 0 else [])
            for b in targets:
                if b != a:
                    out = [float(m) for m in np.where(flat == a, b, flat)]
                    fills.append({"a": float(a), "b": float(b), "out": out})
        # The labels of the cells: those of the voxels but the background (the lowest, when not
        # above 0), where each is a whole number a 32-bit label holds.
        cells = [float(c) for c in values if not (c == values[0] and values[0] <= 0)]
        fit = all(c == int(c) and 1 <= c <= 2**31 - 1 for c in cells)
        cases.append({"file": path, "values": [float(x) for x in flat], "distinct": len(values),
                      "thresholds": thresholds, "fills": fills, "cells": cells if fit else None})
    print(json.dumps({"size": [shape[2], shape[1], shape[0]], "cases": cases}))


def ranked_filters(folder):
    np = need("numpy")
    tifffile = need("tifffile")
    ndi = need("scipy.ndimage").ndimage
    shape = (16, 96, 96)  # z, y, x
    z, y, x = np.mgrid[0:shape[0], 0:shape[1], 0:shape[2]]
    # Photon counts over smooth bright cells on a dim background; an exponential ramp along x and y.
    rng = np.random.default_rng(7)
    cells = (np.sin(x * 0.13) * np.sin(y * 0.11) * np.cos(z * 0.3)) ** 2
    counts = rng.poisson(150 + 110000 * cells ** 3).astype(np.float32)
    ramp = np.round(10 * np.exp((x + 96 * y) / 9215 * np.log(1e5))).astype(np.float32)
    files = []
    for name, v in [("counts.tif", counts), ("ramp.tif", ramp)]:
        path = os.path.join(folder, name)
        tifffile.imwrite(path, v, photometric="minisblack")
        v = tifffile.imread(path).astype(np.float64)
        blur = ndi.gaussian_filter(v, 1.0, mode="nearest", truncate=3.0)
        results = {
            # Gaussian Blur Stack, sigma 1 on a step of 1: cut at 3 sigma, the borders replicated.
            "gaussian": blur,
            # Average, radius 1.
            "average": ndi.uniform_filter(v, 3, mode="nearest"),
            # The file's values, for filters scipy has no peer of.
            "values": v,
            # Sharpen Stack, sigma 1, amount 0.5, one pass, held within the file's range.
            "sharpen": np.clip(v + 0.5 * (v - blur), v.min(), v.max()),
            # Combine Stacks "Average" of the store and its blur.
            "combine": (v + blur) / 2,
        }
        out = {"file": path, "low": float(v.min()), "high": float(v.max()), "distinct": int(np.unique(v).size)}
        for key, r in results.items():
            out[key] = os.path.join(folder, name + "." + key + ".f32")
            r.astype("<f4").tofile(out[key])
        files.append(out)
    print(json.dumps({"size": [shape[2], shape[1], shape[0]], "files": files}))


def cleared(folder):
    np = need("numpy")
    tifffile = need("tifffile")
    shape = (6, 20, 24)  # z, y, x
    z, y, x = np.mgrid[0:shape[0], 0:shape[1], 0:shape[2]]
    rng = np.random.default_rng(11)
    cells = (np.sin(x * 0.4) * np.sin(y * 0.35) * np.cos(z * 0.5)) ** 2
    counts = rng.poisson(150 + 160000 * cells ** 3).astype(np.float64)
    counts[0, 0, 0], counts[0, 0, 1] = 72, 160598
    signed = counts - 60000
    signed[signed == 0] = 1
    # A mask of a box inside, as 16-bit voxels.
    mask = np.zeros(shape, np.uint16)
    mask[1:5, 3:15, 4:20] = 65535
    volumes = [
        ("counts.tif", counts.astype(np.float32), 1000),
        ("signed.tif", signed.astype(np.float32), -50000),
        ("fractions.tif", (counts * 0.37 - 20.5).astype(np.float32), 3.5),
        # Trimmed at the middle one of its values: a limit between two values that share a level
        # would split the level.
        ("positive-fractions.tif", (counts * 0.37 + 3.1).astype(np.float32), None),
    ]
    mask_path = os.path.join(folder, "mask.raw")
    mask.tofile(mask_path)
    files = []
    for name, v, low in volumes:
        path = os.path.join(folder, name)
        tifffile.imwrite(path, v, photometric="minisblack")
        v = tifffile.imread(path)
        kind = v.dtype.type
        faces = np.unique(np.concatenate([v[0].ravel(), v[-1].ravel(), v[:, 0].ravel(), v[:, -1].ravel(),
                                          v[:, :, 0].ravel(), v[:, :, -1].ravel()]))
        # The middle one of the values: Apply Mask to Labels keeps the labels at or above it.
        distinct = np.unique(v)
        labels_at = float(distinct[distinct.size // 2])
        if low is None:
            low = labels_at
        results = {
            "trim": np.where(v < kind(low), 0, v),
            "mask": np.where(mask > 0, v, 0),
            "invert": np.where(mask > 0, 0, v),
            "labels": np.where(v >= kind(labels_at), v, 0),
            "border": np.where(np.isin(v, faces), 0, v),
        }
        out = {"file": path, "low": float(low), "labels_at": labels_at}
        for key, r in results.items():
            out[key] = [float(a) for a in r.astype(np.float64).ravel()]
        files.append(out)
    print(json.dumps({"size": [shape[2], shape[1], shape[0]], "mask": mask_path, "files": files}))


def main(argv):
    cmd, args = argv[1], argv[2:]
    if cmd == "vlts":
        read_vlts(*args)
    elif cmd == "vlts-write":
        write_vlts(args[0], args[1], *map(int, args[2:6]))
    elif cmd == "inr":
        check_inr(args[0], args[1], *map(int, args[2:5]), *map(float, args[5:8]))
    elif cmd == "tiff-read":
        tiff_read(args[0], args[1], *map(int, args[2:5]))
    elif cmd == "tiff-write":
        tiff_write(args[0], args[1], args[2], *map(int, args[3:6]), *map(float, args[6:9]))
    elif cmd == "png-series":
        png_series(args[0], args[1], *map(int, args[2:5]))
    elif cmd == "png-read":
        png_read(args[0])
    elif cmd == "tiff-time":
        tiff_time(args[0], int(args[1]))
    elif cmd == "tiff-compare":
        tiff_compare(*args)
    elif cmd == "float-cases":
        float_cases(args[0])
    elif cmd == "ranked-filters":
        ranked_filters(args[0])
    elif cmd == "cleared":
        cleared(args[0])
    else:
        raise SystemExit(f"unknown command {cmd}")


if __name__ == "__main__":
    main(sys.argv)
