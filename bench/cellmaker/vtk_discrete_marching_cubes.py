#!/usr/bin/python3
# The peer of BM_MarchingCubes3D: VTK's vtkDiscreteMarchingCubes over labels 1..n of a raw cube of
# 16-bit voxels (x fastest). Prints the median seconds of the filter alone.
# Usage: vtk_discrete_marching_cubes.py labels.raw side labels repeats
import statistics
import sys
import time

try:
    import numpy as np
    import vtk
    from vtk.util import numpy_support
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, labels, repeats = int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4])
voxels = np.fromfile(sys.argv[1], dtype=np.uint16)
image = vtk.vtkImageData()
image.SetDimensions(side, side, side)
image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(voxels, deep=True, array_type=vtk.VTK_UNSIGNED_SHORT))
times = []
for _ in range(repeats):
    mc = vtk.vtkDiscreteMarchingCubes()
    mc.SetInputData(image)
    mc.GenerateValues(labels, 1, labels)
    t0 = time.perf_counter()
    mc.Update()
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
