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
"""
import json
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
    else:
        raise SystemExit(f"unknown command {cmd}")


if __name__ == "__main__":
    main(sys.argv)
