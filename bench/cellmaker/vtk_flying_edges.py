#!/usr/bin/python3
# The peer of the label-mesh benchmarks: VTK's vtkDiscreteFlyingEdges3D over every label of the
# stack in the file (uint16, x fastest, n^3 voxels). Prints the median seconds of the extraction.
# Usage: vtk_flying_edges.py labels.raw n repeats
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

n = int(sys.argv[2])
a = np.fromfile(sys.argv[1], dtype=np.uint16)
labels = int(a.max())
image = vtk.vtkImageData()
image.SetDimensions(n, n, n)
image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(a, deep=True, array_type=vtk.VTK_UNSIGNED_SHORT))
times = []
for _ in range(int(sys.argv[3])):
    fe = vtk.vtkDiscreteFlyingEdges3D()
    fe.SetInputData(image)
    fe.GenerateValues(labels, 1, labels)
    t0 = time.perf_counter()
    fe.Update()
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
