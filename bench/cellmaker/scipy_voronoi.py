#!/usr/bin/python3
# The peer of BM_Voronoi3D: scipy's Voronoi (Qhull) of the centres in the file (float64 x, y, z
# after each other). Prints the median seconds of the tessellation alone.
# Usage: scipy_voronoi.py centres.bin repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import Voronoi
except ImportError as e:
    print("skip", e)
    sys.exit(0)

points = np.fromfile(sys.argv[1], dtype=np.float64).reshape(-1, 3)
times = []
for _ in range(int(sys.argv[2])):
    t0 = time.perf_counter()
    Voronoi(points)
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
