#!/usr/bin/env python3
"""Draws Vexolith's simple icons: a rounded tile of one colour with a lighter inner mark.

Usage: make-icon.py OUT.png R G B [SIZE]
Only the standard library is used, so the icons can be redrawn on any machine.
"""
import struct
import sys
import zlib


def png(path, size, pixel):
    rows = []
    for y in range(size):
        row = bytearray([0])
        for x in range(size):
            row.extend(pixel(x, y))
        rows.append(bytes(row))
    raw = zlib.compress(b"".join(rows), 9)

    def chunk(kind, data):
        c = struct.pack(">I", len(data)) + kind + data
        return c + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)))
        f.write(chunk(b"IDAT", raw))
        f.write(chunk(b"IEND", b""))


def main():
    out, r, g, b = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    size = int(sys.argv[5]) if len(sys.argv) > 5 else 32
    m = size // 8

    def pixel(x, y):
        inside = m <= x < size - m and m <= y < size - m
        corner = (x < 2 * m or x >= size - 2 * m) and (y < 2 * m or y >= size - 2 * m)
        if not inside or (corner and min(abs(x - size / 2), abs(y - size / 2)) > size / 2 - 1.5 * m):
            return (0, 0, 0, 0)
        inner = 3 * m <= x < size - 3 * m and 3 * m <= y < size - 3 * m
        if inner:
            return (min(255, r + 80), min(255, g + 80), min(255, b + 80), 255)
        return (r, g, b, 255)

    png(out, size, pixel)


if __name__ == "__main__":
    main()
