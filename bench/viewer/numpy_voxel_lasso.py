#!/usr/bin/python3
# The peer of the lasso voxel edit: numpy computes the centres of a side^3 grid of unit voxels
# from the origin, takes them to the window (y down) through the case's matrices, and
# scikit-image's points_in_poly tests them against the lasso, slab of z slices after slab.
# Prints the median seconds of the work and the count inside ("<seconds> inside <count>"), or
# "skip <reason>".
# Usage: numpy_voxel_lasso.py case.json repeats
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

with open(sys.argv[1]) as f:
    case = json.load(f)
repeats = int(sys.argv[2])
side, origin = case["side"], case["origin"]
model = np.array(case["model"], dtype=float).reshape(4, 4).T
mvp = np.array(case["mvp"], dtype=float).reshape(4, 4).T
m = mvp @ model
w, h = case["width"], case["height"]
poly = np.array(case["lasso"], dtype=float)
chunk = 16
times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    count = 0
    for z0 in range(0, side, chunk):
        z, y, x = np.meshgrid(np.arange(z0, min(z0 + chunk, side)), np.arange(side), np.arange(side), indexing="ij")
        homo = np.stack([x.ravel() + 0.5 + origin, y.ravel() + 0.5 + origin, z.ravel() + 0.5 + origin,
                         np.ones(x.size)], axis=1)
        c = homo @ m.T
        sx = w * (c[:, 0] / c[:, 3] + 1) / 2
        sy = h - h * (c[:, 1] / c[:, 3] + 1) / 2
        count += int(points_in_poly(np.c_[sx, sy], poly).sum())
    times.append(time.perf_counter() - t0)
print("%.6f inside %d" % (statistics.median(times), count))
