#!/usr/bin/python3
# Which mesh points a rectangle or lasso drag takes, by a numpy projection with the given matrices:
# mesh -> world ("model", column-major), world -> clip ("mvp", column-major), the window's pixels
# (y down), the clip slabs ({"frame": column-major world matrix, "normal", "width"}: kept within
# half the width on either side, across the unit normal) and the rectangle (the nearest pixel,
# edges included) or the lasso (scikit-image's points_in_poly). Prints one 0/1 per point; exits
# with 77 when numpy or scikit-image is missing.
# Usage: project_select.py case.json
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402

with open(sys.argv[1]) as f:
    case = json.load(f)
np = need("numpy")
if "lasso" in case:
    points_in_poly = need("skimage.measure").points_in_poly
pts = np.array(case["points"], dtype=float).reshape(-1, 3)
homo = np.c_[pts, np.ones(len(pts))]
model = np.array(case["model"], dtype=float).reshape(4, 4).T
mvp = np.array(case["mvp"], dtype=float).reshape(4, 4).T
world = homo @ model.T
keep = np.ones(len(pts), dtype=bool)
for clip in case["clips"]:
    frame = np.array(clip["frame"], dtype=float).reshape(4, 4).T
    n = np.array(clip["normal"], dtype=float)
    n = frame[:3, :3] @ (n / np.linalg.norm(n))
    d = (world[:, :3] - frame[:3, 3]) @ n
    keep &= np.abs(d) <= clip["width"] / 2
c = world @ mvp.T
w, h = case["width"], case["height"]
sx = w * (c[:, 0] / c[:, 3] + 1) / 2
sy = h - h * (c[:, 1] / c[:, 3] + 1) / 2
if "rect" in case:
    x1, y1, x2, y2 = case["rect"]
    px, py = np.trunc(sx + 0.5), np.trunc(sy + 0.5)
    inside = (px >= x1) & (px <= x2) & (py >= y1) & (py <= y2)
else:
    inside = points_in_poly(np.c_[sx, sy], np.array(case["lasso"], dtype=float))
print("".join("1" if b else "0" for b in (inside & keep)))
