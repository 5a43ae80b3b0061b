#!/usr/bin/python3
# The peer of BM_SelectByDistance: the same wavy sheet of side x side vertices, every `every`-th
# one a source, and a cKDTree of the sources asked for the number of sources within `reach` of
# every vertex. Prints the median seconds of building the tree and querying, then the count of
# vertices with a source in reach (the sources themselves included).
# Usage: ckdtree_ball.py side every reach repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import cKDTree
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, every, reach, repeats = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
k = np.arange(side * side)
x, y = (k % side).astype(float), (k // side).astype(float)
points = np.stack([x, y, 3.0 * np.sin(x / 40.0) * np.cos(y / 30.0)], axis=1)
sources = points[::every]

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    counts = cKDTree(sources).query_ball_point(points, reach, return_length=True)
    times.append(time.perf_counter() - t0)
print("%.6f within %d" % (statistics.median(times), int((counts > 0).sum())))
