"""Outside checks of the stack and mesh processes. Reads one JSON request on standard input and
prints one JSON answer; the command is the first argument:
  enclosed  {"points": [[x,y,z]...], "polys": [[i,j,k]...], "queries": [[x,y,z]...]} -> {"inside": [0/1...]}
            (VTK vtkSelectEnclosedPoints)
  distance  {"points": ..., "polys": ..., "queries": ...} -> {"distance": [...]}
            (VTK vtkImplicitPolyDataDistance: signed, negative inside an outward surface)
  kdtree    {"targets": [[x,y,z]...], "queries": [[x,y,z]...]} -> {"distances": [...]}
            (scipy.spatial.cKDTree query, nearest target)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
import oracle  # noqa: E402


def polydata(req):
    vtk = oracle.need("vtk")
    pts = vtk.vtkPoints()
    for p in req["points"]:
        pts.InsertNextPoint(*p)
    cells = vtk.vtkCellArray()
    for poly in req["polys"]:
        cells.InsertNextCell(len(poly))
        for i in poly:
            cells.InsertCellPoint(i)
    pd = vtk.vtkPolyData()
    pd.SetPoints(pts)
    pd.SetPolys(cells)
    return vtk, pd


def main():
    cmd = sys.argv[1]
    req = json.load(sys.stdin)
    out = {}
    if cmd == "enclosed":
        vtk, pd = polydata(req)
        q = vtk.vtkPoints()
        for p in req["queries"]:
            q.InsertNextPoint(*p)
        qp = vtk.vtkPolyData()
        qp.SetPoints(q)
        sel = vtk.vtkSelectEnclosedPoints()
        sel.SetInputData(qp)
        sel.SetSurfaceData(pd)
        sel.SetTolerance(1e-6)
        sel.Update()
        out = {"inside": [sel.IsInside(i) for i in range(q.GetNumberOfPoints())]}
    elif cmd == "distance":
        vtk, pd = polydata(req)
        f = vtk.vtkImplicitPolyDataDistance()
        f.SetInput(pd)
        out = {"distance": [f.EvaluateFunction(p) for p in req["queries"]]}
    elif cmd == "kdtree":
        np = oracle.need("numpy")
        spatial = oracle.need("scipy.spatial")
        tree = spatial.cKDTree(np.array(req["targets"], dtype=float))
        d, _ = tree.query(np.array(req["queries"], dtype=float))
        out = {"distances": d.tolist()}
    print(json.dumps(out))


if __name__ == "__main__":
    main()
