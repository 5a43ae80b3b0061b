#!/usr/bin/python3
# Outside checks of the mesh signal processes. Each command reads a JSON file and prints JSON.
#   project in.json  the mean or maximum of the voxels sampled along each cell's negative normal,
#                    written with numpy from the sampling rule alone
#   vtkcurv in.json  VTK's vtkCurvatures (Gaussian and mean) at the points of a triangle mesh
#   csv file         the rows and columns pandas reads from a CSV file
# Exit status 77 when a module is missing.
import json
import sys

try:
    import numpy as np
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)


def project(spec):
    size = np.array(spec["size"])
    step = np.array(spec["step"], dtype=float)
    origin = np.array(spec["origin"], dtype=float)
    vox = np.fromfile(spec["voxels"], dtype="<u2").reshape(size[2], size[1], size[0])
    cells = np.array(spec["cells"], dtype=float).reshape(-1, 6)
    lo, hi, use_max = float(spec["minDist"]), float(spec["maxDist"]), bool(spec["max"])

    def index(w):
        return np.trunc((w - origin) / step - 0.5)

    p, n = cells[:, :3], cells[:, 3:]
    far, near = p - n * hi, p - n * lo
    d = index(far) - index(near)
    count = 2 * np.trunc(np.sqrt(np.sum(d * d, axis=1))).astype(np.int64) + 3
    # Every sample of every cell in one array: cell number, and j / N along the cell's segment.
    cell = np.repeat(np.arange(len(cells)), count + 1)
    j = np.arange(len(cell)) - np.repeat(np.cumsum(count + 1) - (count + 1), count + 1)
    t = j / count[cell]
    i = index(far[cell] + (n[cell] * (hi - lo)) * t[:, None])
    inside = np.all((i >= 0) & (i < size[None, :]), axis=1)
    cell, i = cell[inside], i[inside].astype(np.int64)
    picked = vox[i[:, 2], i[:, 1], i[:, 0]].astype(float)
    counted = np.bincount(cell, minlength=len(cells)) > 0
    if use_max:
        best = np.full(len(cells), -np.inf)
        np.maximum.at(best, cell, picked)
        values = np.where(counted, best, 0.0)
    else:
        values = np.bincount(cell, weights=picked, minlength=len(cells)) / (count + 1)
    return {"values": values.tolist()}


def vtk_curvatures(spec):
    try:
        import vtk
        from vtk.util.numpy_support import vtk_to_numpy
    except ImportError as e:
        print(e, file=sys.stderr)
        sys.exit(77)
    points = vtk.vtkPoints()
    for p in spec["points"]:
        points.InsertNextPoint(*p)
    polys = vtk.vtkCellArray()
    for t in spec["triangles"]:
        polys.InsertNextCell(3, t)
    mesh = vtk.vtkPolyData()
    mesh.SetPoints(points)
    mesh.SetPolys(polys)
    out = {}
    for name, kind in (("gauss", "SetCurvatureTypeToGaussian"), ("mean", "SetCurvatureTypeToMean")):
        f = vtk.vtkCurvatures()
        f.SetInputData(mesh)
        getattr(f, kind)()
        f.Update()
        out[name] = vtk_to_numpy(f.GetOutput().GetPointData().GetScalars()).tolist()
    return out


def csv_table(path):
    try:
        import pandas as pd
    except ImportError as e:
        print(e, file=sys.stderr)
        sys.exit(77)
    table = pd.read_csv(path, encoding="utf-8")
    return {"rows": len(table), "columns": list(table.columns),
            "X": table["X"].tolist(), "Label": table["Label"].tolist(), "k1": table.iloc[:, 10].tolist()}


command, arg = sys.argv[1], sys.argv[2]
if command == "csv":
    result = csv_table(arg)
else:
    with open(arg) as f:
        spec = json.load(f)
    result = project(spec) if command == "project" else vtk_curvatures(spec)
print(json.dumps(result))
