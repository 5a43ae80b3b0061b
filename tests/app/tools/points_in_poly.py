#!/usr/bin/python3
# scikit-image's points_in_poly on the polygons and points of a file: for each polygon a line
# "n x0 y0 x1 y1 ...", then a line "m x0 y0 ..." of points; prints a line of 0/1 per polygon.
# Exits with 77 when numpy or scikit-image is missing.
# Usage: points_in_poly.py file
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402

np = need("numpy")
points_in_poly = need("skimage.measure").points_in_poly

with open(sys.argv[1]) as f:
    lines = f.read().split("\n")
out = []
for k in range(0, len(lines) - 1, 2):
    poly = np.array(lines[k].split()[1:], dtype=float).reshape(-1, 2)
    pts = np.array(lines[k + 1].split()[1:], dtype=float).reshape(-1, 2)
    out.append("".join("1" if b else "0" for b in points_in_poly(pts, poly)))
print("\n".join(out))
