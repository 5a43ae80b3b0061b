#!/usr/bin/python3
# The peers of the 2-D cell-maker benchmarks; each prints the median seconds of the work alone.
#   voronoi centres.bin repeats: scipy's Voronoi of the centres (float64 x, y) and their mirror
#       images across the sides of [0, 1000]^2, which clips every cell to the square, and the
#       vertex list of each centre's cell
#   labels image.bin repeats: skimage's regionprops of the 2048 x 2048 uint16 label image, with the
#       area and the bounding box of every region
# Usage: scipy_mesh2d.py voronoi|labels file repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy.spatial import Voronoi
    from skimage.measure import regionprops
except ImportError as e:
    print("skip", e)
    sys.exit(0)


def voronoi(data):
    c = data.reshape(-1, 2)
    parts = [c]
    for axis, edge in ((0, 0.0), (0, 1000.0), (1, 0.0), (1, 1000.0)):
        m = c.copy()
        m[:, axis] = 2 * edge - m[:, axis]
        parts.append(m)
    vor = Voronoi(np.vstack(parts))
    return [vor.vertices[vor.regions[vor.point_region[i]]] for i in range(len(c))]


def labels(data):
    props = regionprops(data.reshape(2048, 2048))
    return [(p.area, p.bbox) for p in props]


kind, name, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
data = np.fromfile(name, dtype=np.float64 if kind == "voronoi" else np.uint16)
work = voronoi if kind == "voronoi" else labels
times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    work(data)
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
