#!/usr/bin/python3
# The peer of BM_TrimStackToBezier: the points x samples of the plane of half extents 100 x 100
# about (128, 128, 128) across z, a cKDTree of them asked for the nearest sample to every voxel
# centre of a side^3 stack of 1 um voxels (slab after slab of 16 slices), each centre kept when
# that distance is below the distance. Prints the median seconds of building the tree, querying
# and comparing.
# Usage: ckdtree_trim_bezier.py side points distance repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import cKDTree
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, points, distance, repeats = int(sys.argv[1]), int(sys.argv[2]), float(sys.argv[3]), int(sys.argv[4])
t = np.linspace(0.0, 1.0, points)
u, v = np.meshgrid(t, t, indexing="ij")
samples = np.stack([28 + 200 * u.ravel(), 28 + 200 * v.ravel(), np.full(u.size, 128.0)], axis=1)
c = np.arange(side) + 0.5
y, x = np.meshgrid(c, c, indexing="ij")
plane = np.stack([x.ravel(), y.ravel(), np.zeros(x.size)], axis=1)

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    tree = cKDTree(samples)
    kept = 0
    for z0 in range(0, side, 16):
        slab = np.concatenate([plane + np.array([0.0, 0.0, z + 0.5]) for z in range(z0, min(z0 + 16, side))])
        d, _ = tree.query(slab)
        kept += int(np.count_nonzero(d < distance))
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
