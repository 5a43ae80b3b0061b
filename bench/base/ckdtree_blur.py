#!/usr/bin/python3
# Time of a Gaussian blur of the sheet of SignalFilterBench.cpp with scipy's cKDTree and numpy:
# the same points, values and radius, neighbours within the radius, weights exp(-d^2 / (2 sigma^2))
# with sigma = radius / 2 over the members closer than the radius. Prints the median seconds of
# tree, neighbour search and blur (the points are made beforehand), then "vertices <n>".
# The pairs are gathered a block of points at a time so the memory stays small.
# Usage: ckdtree_blur.py side spacing radius repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import cKDTree
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, spacing, radius, repeats = int(sys.argv[1]), float(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
j, i = np.meshgrid(np.arange(side), np.arange(side), indexing="ij")
x, y = spacing * i.ravel(), spacing * j.ravel()
points = np.stack([x, y, np.sin(x / 20) * np.cos(y / 20)], axis=1)
values = ((i.ravel() * 7 + j.ravel() * 13) % 1000).astype(float)
sigma = radius / 2


def blur():
    tree = cKDTree(points)
    num = np.zeros(len(points))
    den = np.zeros(len(points))
    block = 50000
    for start in range(0, len(points), block):
        pairs = cKDTree(points[start:start + block]).sparse_distance_matrix(tree, radius, output_type="ndarray")
        pairs = pairs[pairs["v"] < radius]
        w = np.exp(-pairs["v"] ** 2 / (2 * sigma ** 2))
        at = pairs["i"] + start
        num += np.bincount(at, weights=w * values[pairs["j"]], minlength=len(points))
        den += np.bincount(at, weights=w, minlength=len(points))
    return num / den


times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    out = blur()
    times.append(time.perf_counter() - t0)
print("%.6f vertices %d" % (statistics.median(times), out.size))
