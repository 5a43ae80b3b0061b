#!/usr/bin/python3
# The peer of the rectangle selection: numpy projects the points (float32 x y z, raw) with the
# case's matrices and scikit-image's points_in_poly tests them against the rectangle as a polygon.
# Prints the median seconds of the work and the count inside ("<seconds> inside <count>"), or
# "skip <reason>".
# Usage: numpy_select.py points.f32 case.json repeats
import json
import statistics
import sys
import time

try:
    import numpy as np
    from skimage.measure import points_in_poly
except ImportError as e:
    print("skip", e)
    sys.exit(0)

pts = np.fromfile(sys.argv[1], dtype=np.float32).reshape(-1, 3).astype(np.float64)
with open(sys.argv[2]) as f:
    case = json.load(f)
repeats = int(sys.argv[3])
model = np.array(case["model"], dtype=float).reshape(4, 4).T
mvp = np.array(case["mvp"], dtype=float).reshape(4, 4).T
w, h = case["width"], case["height"]
x1, y1, x2, y2 = case["rect"]
# The tool takes the pixel nearest to a point: the polygon is the rectangle's pixels' outline.
poly = np.array([[x1 - 0.5, y1 - 0.5], [x2 + 0.5, y1 - 0.5], [x2 + 0.5, y2 + 0.5], [x1 - 0.5, y2 + 0.5]], dtype=float)
times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    homo = np.c_[pts, np.ones(len(pts))]
    c = homo @ (mvp @ model).T
    sx = w * (c[:, 0] / c[:, 3] + 1) / 2
    sy = h - h * (c[:, 1] / c[:, 3] + 1) / 2
    inside = points_in_poly(np.c_[sx, sy], poly)
    times.append(time.perf_counter() - t0)
print("%.6f inside %d" % (statistics.median(times), int(inside.sum())))
