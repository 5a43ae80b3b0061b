#!/usr/bin/python3
# Time of skimage.measure.marching_cubes on the binary ball of MarchingCubesBench.cpp: a side^3
# volume of unit voxels with a ball of the given radius, surfaced at level 0.5 with one-voxel
# steps. Prints the median seconds of the marching_cubes call alone, then the vertex and
# triangle counts. Usage: skimage_marching_cubes.py side radius repeats
import statistics
import sys
import time

try:
    import numpy as np
    from skimage import measure
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, radius, repeats = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
z, y, x = np.ogrid[:side, :side, :side]
c = side / 2
ball = ((x - c + 0.3) ** 2 + (y - c - 0.1) ** 2 + (z - c + 0.7) ** 2 <= radius * radius).astype(np.float32)

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    verts, faces, _, _ = measure.marching_cubes(ball, 0.5, spacing=(1.0, 1.0, 1.0), step_size=1)
    times.append(time.perf_counter() - t0)
print(statistics.median(times), "vertices", len(verts), "triangles", len(faces))
