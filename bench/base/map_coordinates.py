#!/usr/bin/python3
# Time of scipy.ndimage.map_coordinates (order 0) on the voxels that Project Signal samples for the
# cells of SignalBench.cpp: the same stack, the same cells and the same sampling rule. Prints the
# median seconds of the map_coordinates call alone, then "samples <n>".
# Usage: map_coordinates.py side repeats
import statistics
import sys
import time

try:
    import numpy as np
    from scipy import ndimage
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, repeats = int(sys.argv[1]), int(sys.argv[2])
size = np.array([512, 512, 100])
step = np.array([0.5, 0.5, 1.0])
origin = np.zeros(3)
x, y, z = np.meshgrid(np.arange(size[0]), np.arange(size[1]), np.arange(size[2]), indexing="ij")
vox = ((x * 7 + y * 13 + z * 101) % 65536).astype(np.uint16).transpose(2, 1, 0).copy()  # (z, y, x)
del x, y, z

# The cells: a side x side grid on a wavy sheet, normals of the sheet.
i, j = np.meshgrid(np.arange(side), np.arange(side), indexing="ij")
px = (256.0 / side) * i.ravel() + 128.0 / side
py = (256.0 / side) * j.ravel() + 128.0 / side
pz = 50 + 10 * np.sin(px / 20) * np.cos(py / 20)
n = np.stack([-0.5 * np.cos(px / 20) * np.cos(py / 20), 0.5 * np.sin(px / 20) * np.sin(py / 20), np.ones_like(px)], axis=1)
n /= np.linalg.norm(n, axis=1)[:, None]
p = np.stack([px, py, pz], axis=1)
lo, hi = 2.0, 6.0


def index(w):
    return np.trunc((w - origin) / step - 0.5)


far = p - n * hi
d = index(far) - index(p - n * lo)
count = 2 * np.trunc(np.sqrt(np.sum(d * d, axis=1))).astype(np.int64) + 3
cell = np.repeat(np.arange(len(p)), count + 1)
first = np.repeat(np.cumsum(count + 1) - (count + 1), count + 1)
t = (np.arange(len(cell)) - first) / count[cell]
samples = index(far[cell] + (n[cell] * (hi - lo)) * t[:, None])
coords = samples[:, ::-1].T.copy()  # (z, y, x) rows

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    values = ndimage.map_coordinates(vox, coords, order=0, mode="constant", cval=0.0)
    times.append(time.perf_counter() - t0)
print("%.6f samples %d" % (statistics.median(times), values.size))
