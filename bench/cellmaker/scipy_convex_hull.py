#!/usr/bin/python3
# The peer of BM_ConvexHull: scipy's ConvexHull (Qhull) of the points in the file (float64 x, y, z
# after each other). Prints the median seconds of the hull alone.
# Usage: scipy_convex_hull.py points.bin repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import ConvexHull
except ImportError as e:
    print("skip", e)
    sys.exit(0)

points = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 3)
times = []
for _ in range(int(sys.argv[2])):
    t0 = time.perf_counter()
    ConvexHull(points)
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
