#!/usr/bin/python3
# The peer of BM_ConvexHull and BM_Voronoi3D: scipy's ConvexHull or Voronoi (Qhull) of the points
# in the file (float64 x, y, z after each other). Prints the median seconds of the Qhull call alone.
# Usage: scipy_qhull.py ConvexHull|Voronoi points.bin repeats
import statistics
import sys
import time

try:
    import numpy as np
    import scipy.spatial
except ImportError as e:
    print("skip", e)
    sys.exit(0)

build = {"ConvexHull": scipy.spatial.ConvexHull, "Voronoi": scipy.spatial.Voronoi}[sys.argv[1]]
points = np.fromfile(sys.argv[2], dtype=np.float64).reshape(-1, 3)
times = []
for _ in range(int(sys.argv[3])):
    t0 = time.perf_counter()
    build(points)
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
