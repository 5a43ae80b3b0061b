#!/usr/bin/python3
# Time of skimage.measure.marching_cubes beside MarchingCubesBench.cpp, on one of two volumes:
# the binary ball (a side^3 volume of unit voxels with a ball of the given radius, one-voxel
# steps), or the voxels of a raw file (uint16, x fastest) at or above a threshold, at the given
# spacing. Both are surfaced at level 0.5. Prints the median seconds of the marching_cubes call
# alone, then the vertex and triangle counts.
# Usage: skimage_marching_cubes.py side radius repeats
#        skimage_marching_cubes.py file.raw nx ny nz sx sy sz threshold repeats
import statistics
import sys
import time

try:
    import numpy as np
    from skimage import measure
except ImportError as e:
    print("skip", e)
    sys.exit(0)

if len(sys.argv) == 4:
    side, radius, repeats = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
    z, y, x = np.ogrid[:side, :side, :side]
    c = side / 2
    volume = ((x - c + 0.3) ** 2 + (y - c - 0.1) ** 2 + (z - c + 0.7) ** 2 <= radius * radius).astype(np.float32)
    spacing = (1.0, 1.0, 1.0)
else:
    nx, ny, nz = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
    sx, sy, sz = float(sys.argv[5]), float(sys.argv[6]), float(sys.argv[7])
    threshold, repeats = int(sys.argv[8]), int(sys.argv[9])
    voxels = np.fromfile(sys.argv[1], dtype=np.uint16).reshape(nz, ny, nx)
    volume = (voxels >= threshold).astype(np.float32)
    spacing = (sz, sy, sx)

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    verts, faces, _, _ = measure.marching_cubes(volume, 0.5, spacing=spacing, step_size=1)
    times.append(time.perf_counter() - t0)
print(statistics.median(times), "vertices", len(verts), "triangles", len(faces))
