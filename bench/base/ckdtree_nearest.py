#!/usr/bin/python3
# The peer of BM_GrabLabels: the face centres of two grids of side x side squares cut into two
# triangles each, the second shifted by (0.37, 0.21), and a cKDTree of the second grid's centres
# asked for the nearest centre to every centre of the first. Prints the median seconds of
# building the tree and querying.
# Usage: ckdtree_nearest.py side repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import cKDTree
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, repeats = int(sys.argv[1]), int(sys.argv[2])
j, i = np.divmod(np.arange(side * side), side)
lower = np.stack([i + 2.0 / 3, j + 1.0 / 3, np.zeros(i.size)], axis=1)
upper = np.stack([i + 1.0 / 3, j + 2.0 / 3, np.zeros(i.size)], axis=1)
own = np.concatenate([lower, upper])
other = own + np.array([0.37, 0.21, 0.0])

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    cKDTree(other).query(own)
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
