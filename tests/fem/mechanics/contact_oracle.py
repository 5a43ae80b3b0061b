"""Outside readings of what the contact providers and experiments leave behind, as JSON on stdout.

    contact_oracle.py csv FILE             pandas' reading of an experiment's CSV file
    contact_oracle.py payload FILE         an air-triangle attribute payload decoded with struct
    contact_oracle.py closest FILE         VTK's vtkCellLocator closest points of the cases in FILE
    contact_oracle.py enclosed FILE        VTK's vtkSelectEnclosedPoints flags of the points in FILE
"""
import json
import os
import struct
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
import oracle  # noqa: E402


def read_csv(path):
    pd = oracle.need("pandas")
    frame = pd.read_csv(path, skipinitialspace=True)
    columns = list(frame.columns)
    # A row with one field more than the header makes its first field the index: keep it.
    if not isinstance(frame.index, pd.RangeIndex):
        frame = frame.reset_index()
    return {"columns": columns, "rows": frame.values.tolist()}


def payload(path):
    with open(path, "rb") as f:
        data = f.read()
    (count,) = struct.unpack_from("<Q", data, 0)
    pos = 8
    entries = []
    for _ in range(count):
        (key,) = struct.unpack_from("<I", data, pos)
        vertices = struct.unpack_from("<3Q", data, pos + 4)
        entries.append([key] + list(vertices))
        pos += 4 + 24
    default = list(struct.unpack_from("<3Q", data, pos))
    pos += 24
    return {"entries": entries, "default": default, "rest": len(data) - pos}


def closest(path):
    """Cases of 12 doubles (point, then three corners), the triangles laid apart on a lattice of
    spacing 10 so that one locator holds them all and each point's nearest cell is its own."""
    np = oracle.need("numpy")
    vtk = oracle.need("vtk")
    cases = np.fromfile(path, dtype="<f8").reshape(-1, 12)
    points = vtk.vtkPoints()
    points.SetDataTypeToDouble()
    cells = vtk.vtkCellArray()
    side = int(np.ceil(len(cases) ** (1 / 3)))
    offsets = []
    for i, c in enumerate(cases):
        o = 10.0 * np.array([i % side, (i // side) % side, i // (side * side)])
        offsets.append(o)
        ids = [points.InsertNextPoint(*(c[3 * k + 3:3 * k + 6] + o)) for k in range(3)]
        cells.InsertNextCell(3, ids)
    poly = vtk.vtkPolyData()
    poly.SetPoints(points)
    poly.SetPolys(cells)
    locator = vtk.vtkCellLocator()
    locator.SetDataSet(poly)
    locator.BuildLocator()
    out = []
    q = [0.0, 0.0, 0.0]
    cell_id = vtk.reference(0)
    sub_id = vtk.reference(0)
    dist2 = vtk.reference(0.0)
    for c, o in zip(cases, offsets):
        locator.FindClosestPoint(list(c[:3] + o), q, cell_id, sub_id, dist2)
        out.extend((np.array(q) - o).tolist())
    return {"closest": out}


def enclosed(path):
    """A surface (point count, triangle count, points, triangles) and the points to test."""
    np = oracle.need("numpy")
    vtk = oracle.need("vtk")
    with open(path) as f:
        job = json.load(f)
    points = vtk.vtkPoints()
    points.SetDataTypeToDouble()
    for p in job["surface"]:
        points.InsertNextPoint(*p)
    cells = vtk.vtkCellArray()
    for t in job["triangles"]:
        cells.InsertNextCell(3, t)
    surface = vtk.vtkPolyData()
    surface.SetPoints(points)
    surface.SetPolys(cells)
    tests = vtk.vtkPoints()
    tests.SetDataTypeToDouble()
    for p in job["points"]:
        tests.InsertNextPoint(*p)
    probe = vtk.vtkPolyData()
    probe.SetPoints(tests)
    select = vtk.vtkSelectEnclosedPoints()
    select.SetInputData(probe)
    select.SetSurfaceData(surface)
    select.SetTolerance(1e-9)
    def run():
        select.Modified()
        select.Update()
    seconds, _ = oracle.best_time(run, job.get("repeat", 1))
    flags = [select.IsInside(i) for i in range(tests.GetNumberOfPoints())]
    return {"inside": flags, "seconds": seconds}


OPS = {"csv": read_csv, "payload": payload, "closest": closest, "enclosed": enclosed}

if __name__ == "__main__":
    print(json.dumps(OPS[sys.argv[1]](sys.argv[2])))
