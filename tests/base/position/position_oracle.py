#!/usr/bin/python3
# Outside references of the position and complex-tool tests. Reads a JSON object on standard
# input, writes one on standard output; exits with oracle.SKIP (77) when a module is missing.
#
#   rotate  {"points": [[x,y,z]...], "fixed": [x,y,z], "axis": [x,y,z], "angle": degrees}: the
#           points turned about the axis through the fixed point (scipy's Rotation.from_rotvec), as
#           {"points": [...]}.
#   clean   {"points": [[x,y,z]...], "polys": [[i...]...], "tolerance": t}: the points that
#           vtkCleanPolyData keeps with that absolute tolerance, as {"points": [...]}.
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402


def rotate(q):
    np = need("numpy")
    rotation = need("scipy.spatial.transform").Rotation
    axis = np.array(q["axis"], dtype=float)
    rotvec = axis / np.linalg.norm(axis) * np.radians(q["angle"])
    fixed = np.array(q["fixed"], dtype=float)
    points = np.array(q["points"], dtype=float)
    return {"points": (rotation.from_rotvec(rotvec).apply(points - fixed) + fixed).tolist()}


def clean(q):
    vtk = need("vtk")
    points = vtk.vtkPoints()
    for p in q["points"]:
        points.InsertNextPoint(*p)
    polys = vtk.vtkCellArray()
    for f in q["polys"]:
        polys.InsertNextCell(len(f), f)
    data = vtk.vtkPolyData()
    data.SetPoints(points)
    data.SetPolys(polys)
    cleaner = vtk.vtkCleanPolyData()
    cleaner.SetInputData(data)
    cleaner.ToleranceIsAbsoluteOn()
    cleaner.SetAbsoluteTolerance(q["tolerance"])
    cleaner.Update()
    out = cleaner.GetOutput().GetPoints()
    return {"points": [list(out.GetPoint(i)) for i in range(out.GetNumberOfPoints())]}


query = json.load(sys.stdin)
print(json.dumps({"rotate": rotate, "clean": clean}[query["op"]](query)))
