"""Outside checks of the measures. Reads one JSON request on standard input and prints one JSON
answer; the command is the first argument:
  mass      {"points": [[x,y,z]...], "polys": [[i,j,k,...]...]}  -> {"volume", "area"} (VTK)
  shoelace  {"polygons": [[[x,y]...]...]}                       -> {"areas", "perimeters"}
  graph     {"edges": [[a,b]...], "sources": [...]}            -> {"degree": {n: d}, "distance": {n: d}}
  inverse   {"matrices": [[[...]x4]...]}                        -> {"inverses": [...]}
  kdtree    {"targets": [[x,y,z]...], "queries": [[x,y,z]...]}  -> {"distances": [...]}
  bincount  {"labels": [...], "weights": [...], "values": [...]} -> {"total": [...], "average": [...]}
  com       {"path": file, "size": [x,y,z], "step": [..], "origin": [..]} -> {"centre": [x,y,z]}
  enclosed  {"points": ..., "polys": ..., "queries": [[x,y,z]...]} -> {"inside": [0/1...]}
  distance  {"points": ..., "polys": ..., "queries": [[x,y,z]...]} -> {"distance": [...]}
            (vtkImplicitPolyDataDistance: signed, negative inside an outward surface)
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
    if cmd == "mass":
        vtk, pd = polydata(req)
        tri = vtk.vtkTriangleFilter()
        tri.SetInputData(pd)
        mp = vtk.vtkMassProperties()
        mp.SetInputConnection(tri.GetOutputPort())
        mp.Update()
        out = {"volume": mp.GetVolume(), "area": mp.GetSurfaceArea()}
    elif cmd == "shoelace":
        areas, perims = [], []
        for poly in req["polygons"]:
            n = len(poly)
            a = sum(poly[i][0] * poly[(i + 1) % n][1] - poly[(i + 1) % n][0] * poly[i][1] for i in range(n))
            areas.append(abs(a) / 2)
            perims.append(sum(((poly[i][0] - poly[(i + 1) % n][0]) ** 2 + (poly[i][1] - poly[(i + 1) % n][1]) ** 2)
                              ** 0.5 for i in range(n)))
        out = {"areas": areas, "perimeters": perims}
    elif cmd == "graph":
        nx = oracle.need("networkx")
        g = nx.Graph()
        g.add_edges_from(req["edges"])
        dist = nx.multi_source_dijkstra_path_length(g, set(req["sources"])) if req["sources"] else {}
        out = {"degree": {str(n): d for n, d in g.degree()}, "distance": {str(n): d for n, d in dist.items()}}
    elif cmd == "inverse":
        np = oracle.need("numpy")
        out = {"inverses": [np.linalg.inv(np.array(m)).tolist() for m in req["matrices"]]}
    elif cmd == "kdtree":
        spatial = oracle.need("scipy.spatial")
        d, _ = spatial.cKDTree(req["targets"]).query(req["queries"])
        out = {"distances": [float(x) for x in d]}
    elif cmd == "bincount":
        np = oracle.need("numpy")
        labels = np.array(req["labels"])
        w = np.array(req["weights"])
        v = np.array(req["values"])
        total = np.bincount(labels, weights=w * v)
        area = np.bincount(labels, weights=w)
        with np.errstate(invalid="ignore", divide="ignore"):
            average = total / area
        # Labels without area have no average (JSON has no NaN).
        out = {"total": total.tolist(), "average": [float(a) if np.isfinite(a) else None for a in average]}
    elif cmd == "com":
        np = oracle.need("numpy")
        ndimage = oracle.need("scipy.ndimage")
        vol = oracle.load(req["path"], req["size"]).astype(float)
        z, y, x = ndimage.center_of_mass(vol)
        out = {"centre": [req["origin"][a] + (c + 0.5) * req["step"][a] for a, c in enumerate((x, y, z))]}
    elif cmd == "enclosed":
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
    print(json.dumps(out))


if __name__ == "__main__":
    main()
