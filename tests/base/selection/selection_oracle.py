#!/usr/bin/python3
# Outside references of the selection tests. Reads a JSON object on standard input, writes one on
# standard output; exits with oracle.SKIP (77) when a module it needs is missing.
#
#   components  {"faces": [[v...]...], "seeds": [f...]}: the faces connected to a seed face through
#               shared edges (networkx), as {"faces": [...]}; with "vertexSeeds" the vertices
#               connected to them through the faces' edges, as {"vertices": [...]}.
#   border      {"points": [[x,y,z]...], "faces": [[v...]...], "start": v}: the points of the
#               boundary loop through the start point (vtkFeatureEdges), as {"points": [[x,y,z]...]}.
#   aspect      {"points": ..., "triangles": [[a,b,c]...]}: vtkMeshQuality's radius ratio of each
#               triangle, as {"ratios": [...]}.
#   ball        {"points": ..., "sources": [i...], "targets": [[x,y,z]...], "min": r0, "max": r1}:
#               the targets with a source within [r0, r1] (cKDTree; r1 null for no maximum), as
#               {"hits": [...]}; with only "radius", the points within it of some source, as
#               {"points": [...]}.
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402


def components(q):
    nx = need("networkx")
    faces = q["faces"]
    out = {}
    if "seeds" in q:
        g = nx.Graph()
        g.add_nodes_from(range(len(faces)))
        by_edge = {}
        for i, f in enumerate(faces):
            for k in range(len(f)):
                by_edge.setdefault(frozenset((f[k], f[(k + 1) % len(f)])), []).append(i)
        for owners in by_edge.values():
            for a in owners:
                for b in owners:
                    if a < b:
                        g.add_edge(a, b)
        found = set()
        for s in q["seeds"]:
            found |= nx.node_connected_component(g, s)
        out["faces"] = sorted(found)
    if "vertexSeeds" in q:
        g = nx.Graph()
        for f in faces:
            for k in range(len(f)):
                g.add_edge(f[k], f[(k + 1) % len(f)])
        found = set()
        for s in q["vertexSeeds"]:
            found |= nx.node_connected_component(g, s)
        out["vertices"] = sorted(found)
    return out


def polydata(points, faces):
    vtk = need("vtk")
    pts = vtk.vtkPoints()
    pts.SetDataTypeToDouble()
    for p in points:
        pts.InsertNextPoint(*p)
    cells = vtk.vtkCellArray()
    for f in faces:
        cells.InsertNextCell(len(f))
        for v in f:
            cells.InsertCellPoint(v)
    poly = vtk.vtkPolyData()
    poly.SetPoints(pts)
    poly.SetPolys(cells)
    return vtk, poly


def border(q):
    vtk, poly = polydata(q["points"], q["faces"])
    edges = vtk.vtkFeatureEdges()
    edges.SetInputData(poly)
    edges.BoundaryEdgesOn()
    edges.FeatureEdgesOff()
    edges.ManifoldEdgesOff()
    edges.NonManifoldEdgesOff()
    edges.Update()
    out = edges.GetOutput()
    pos = [tuple(out.GetPoint(i)) for i in range(out.GetNumberOfPoints())]
    nb = {}
    lines = out.GetLines()
    lines.InitTraversal()
    ids = vtk.vtkIdList()
    while lines.GetNextCell(ids):
        for k in range(ids.GetNumberOfIds() - 1):
            a, b = ids.GetId(k), ids.GetId(k + 1)
            nb.setdefault(a, set()).add(b)
            nb.setdefault(b, set()).add(a)
    start = tuple(float(x) for x in q["points"][q["start"]])
    first = min(range(len(pos)), key=lambda i: sum((pos[i][k] - start[k]) ** 2 for k in range(3)))
    seen, todo = {first}, [first]
    while todo:
        a = todo.pop()
        for b in nb.get(a, ()):
            if b not in seen:
                seen.add(b)
                todo.append(b)
    return {"points": [list(pos[i]) for i in sorted(seen)]}


def aspect(q):
    vtk, poly = polydata(q["points"], q["triangles"])
    quality = vtk.vtkMeshQuality()
    quality.SetInputData(poly)
    quality.SetTriangleQualityMeasureToRadiusRatio()
    quality.Update()
    values = quality.GetOutput().GetCellData().GetArray("Quality")
    return {"ratios": [values.GetValue(i) for i in range(values.GetNumberOfTuples())]}


def ball(q):
    np = need("numpy")
    spatial = need("scipy.spatial")
    points = np.array(q["points"], dtype=float)
    if "radius" in q:
        found = set()
        for hits in spatial.cKDTree(points).query_ball_point(points[q["sources"]], q["radius"]):
            found |= set(hits)
        return {"points": sorted(found)}
    tree = spatial.cKDTree(points[q["sources"]])
    targets = np.array(q["targets"], dtype=float)
    lo, hi = q["min"], q["max"]
    hits = []
    if hi is None:
        d = np.sqrt(((targets[:, None, :] - points[q["sources"]][None, :, :]) ** 2).sum(axis=2))
        hits = [int(i) for i in np.nonzero((d >= lo).any(axis=1))[0]]
    else:
        for i, near in enumerate(tree.query_ball_point(targets, hi)):
            if any(np.linalg.norm(targets[i] - tree.data[j]) >= lo for j in near):
                hits.append(i)
    return {"hits": hits}


if __name__ == "__main__":
    command = sys.argv[1]
    query = json.load(sys.stdin)
    print(json.dumps({"components": components, "border": border, "aspect": aspect, "ball": ball}[command](query)))
