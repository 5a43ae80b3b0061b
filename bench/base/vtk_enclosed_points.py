#!/usr/bin/python3
# The peer of BM_InsideMeshIcosphere: the icosahedron cut `levels` times into four, on the sphere
# of radius r about the centre of a side^3 box of unit voxels, and vtkSelectEnclosedPoints asked
# for every voxel centre. Prints the seconds of the selection alone.
# Usage: vtk_enclosed_points.py side radius levels
import sys
import time

try:
    import numpy as np
    import vtk
    from vtk.util import numpy_support
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, radius, levels = int(sys.argv[1]), float(sys.argv[2]), int(sys.argv[3])
t = (1 + 5 ** 0.5) / 2
pts = [(-1, t, 0), (1, t, 0), (-1, -t, 0), (1, -t, 0), (0, -1, t), (0, 1, t),
       (0, -1, -t), (0, 1, -t), (t, 0, -1), (t, 0, 1), (-t, 0, -1), (-t, 0, 1)]
pts = [np.array(p) / np.linalg.norm(p) for p in pts]
tris = [(0, 11, 5), (0, 5, 1), (0, 1, 7), (0, 7, 10), (0, 10, 11), (1, 5, 9), (5, 11, 4), (11, 10, 2),
        (10, 7, 6), (7, 1, 8), (3, 9, 4), (3, 4, 2), (3, 2, 6), (3, 6, 8), (3, 8, 9), (4, 9, 5),
        (2, 4, 11), (6, 2, 10), (8, 6, 7), (9, 8, 1)]
for _ in range(levels):
    mid = {}

    def midpoint(a, b):
        key = (min(a, b), max(a, b))
        if key not in mid:
            p = pts[a] + pts[b]
            pts.append(p / np.linalg.norm(p))
            mid[key] = len(pts) - 1
        return mid[key]

    nxt = []
    for a, b, c in tris:
        ab, bc, ca = midpoint(a, b), midpoint(b, c), midpoint(c, a)
        nxt += [(a, ab, ca), (b, bc, ab), (c, ca, bc), (ab, bc, ca)]
    tris = nxt

centre = side / 2.0
surface_points = vtk.vtkPoints()
for p in pts:
    surface_points.InsertNextPoint(*(centre + radius * p))
cells = vtk.vtkCellArray()
for tri in tris:
    cells.InsertNextCell(3)
    for i in tri:
        cells.InsertCellPoint(i)
surface = vtk.vtkPolyData()
surface.SetPoints(surface_points)
surface.SetPolys(cells)

g = np.arange(side, dtype=float) + 0.5
z, y, x = np.meshgrid(g, g, g, indexing="ij")
query_points = vtk.vtkPoints()
query_points.SetData(numpy_support.numpy_to_vtk(np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1), deep=True))
queries = vtk.vtkPolyData()
queries.SetPoints(query_points)

t0 = time.perf_counter()
select = vtk.vtkSelectEnclosedPoints()
select.SetInputData(queries)
select.SetSurfaceData(surface)
select.Update()
print("%.6f" % (time.perf_counter() - t0))
