#!/usr/bin/python3
# Time of skimage.segmentation.watershed on a side x side image of 16-bit values from the 16-bit
# markers of MeshWatershedBench.cpp. Prints the median seconds of the watershed call alone.
# Usage: skimage_watershed_2d.py signal.raw markers.raw side repeats
import statistics
import sys
import time

try:
    import numpy as np
    from skimage.segmentation import watershed
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, repeats = int(sys.argv[3]), int(sys.argv[4])
image = np.fromfile(sys.argv[1], dtype="<u2").reshape(side, side)
markers = np.fromfile(sys.argv[2], dtype="<u2").reshape(side, side).astype(np.int32)

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    watershed(image, markers)
    times.append(time.perf_counter() - t0)
print(statistics.median(times))
