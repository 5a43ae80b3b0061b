#!/usr/bin/python3
# Time of VTK's vtkLinearSubdivisionFilter (one level: every triangle into four) on a grid of
# n x n squares, two triangles each; prints the seconds of the filter alone.
# Usage: vtk_linear_subdivision.py n
import sys
import time

try:
    import numpy as np
    import vtk
    from vtk.util.numpy_support import numpy_to_vtk, numpy_to_vtkIdTypeArray
except ImportError:
    sys.exit(0)

n = int(sys.argv[1])
side = n + 1
y, x = np.mgrid[0:side, 0:side]
points = np.column_stack([x.ravel(), y.ravel(), 0.001 * ((x * 7 + y * 3) % 97).ravel()]).astype(float)
a = (np.arange(n)[None, :] + side * np.arange(n)[:, None]).ravel()
b, c, d = a + 1, a + side, a + side + 1
tris = np.vstack([np.column_stack([a, b, d]), np.column_stack([a, d, c])])
cells = np.hstack([np.full((len(tris), 1), 3), tris]).ravel().astype(np.int64)

poly = vtk.vtkPolyData()
pts = vtk.vtkPoints()
pts.SetData(numpy_to_vtk(points, deep=True))
poly.SetPoints(pts)
polys = vtk.vtkCellArray()
polys.SetCells(len(tris), numpy_to_vtkIdTypeArray(cells, deep=True))
poly.SetPolys(polys)

f = vtk.vtkLinearSubdivisionFilter()
f.SetNumberOfSubdivisions(1)
f.SetInputData(poly)
t0 = time.perf_counter()
f.Update()
seconds = time.perf_counter() - t0
assert f.GetOutput().GetNumberOfCells() == 4 * len(tris)
print("%.6f" % seconds)
