"""Peer of the 3-D collision bench: vtkSelectEnclosedPoints of each cube's points against the other
cube's surface, from the bench's JSON job [cube A, cube B] of {"points", "triangles"}. Prints the
best time in seconds of three runs of the two selections."""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/support"))
import oracle  # noqa: E402

vtk = oracle.need("vtk")


def polydata(cube, with_cells):
    points = vtk.vtkPoints()
    points.SetDataTypeToDouble()
    for p in cube["points"]:
        points.InsertNextPoint(*p)
    poly = vtk.vtkPolyData()
    poly.SetPoints(points)
    if with_cells:
        cells = vtk.vtkCellArray()
        for t in cube["triangles"]:
            cells.InsertNextCell(3, t)
        poly.SetPolys(cells)
    return poly


with open(sys.argv[1]) as f:
    a, b = json.load(f)
selections = []
for probe, surface in ((b, a), (a, b)):
    select = vtk.vtkSelectEnclosedPoints()
    select.SetInputData(polydata(probe, False))
    select.SetSurfaceData(polydata(surface, True))
    selections.append(select)


def run():
    for s in selections:
        s.Modified()
        s.Update()


seconds, _ = oracle.best_time(run, 3)
print(seconds)
