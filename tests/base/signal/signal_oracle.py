#!/usr/bin/python3
# Outside checks of the mesh signal processes. Each command reads a JSON file and prints JSON.
#   project in.json  the mean or maximum of the voxels sampled along each cell's negative normal,
#                    written with numpy from the sampling rule alone
#   labels in.json   the labels most of those samples carry (0 not counted): one when it wins
#                    outright, all that tie for the most, none where no sample is labelled
#   components in.json  networkx's connected components of faces joined through shared edges
#   vtkcurv in.json  VTK's vtkCurvatures (Gaussian and mean) at the points of a triangle mesh
#   ball in.json     blur, difference of Gaussians, normalisation, dilation, erosion and local
#                    minima of vertex values over the balls scipy's cKDTree finds
#   csv file         the rows and columns pandas reads from a CSV file
# Exit status 77 when a module is missing.
import json
import sys

try:
    import numpy as np
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)


def samples(spec):
    """The voxel of every sample inside the stack, with its cell's number, and N per cell."""
    size = np.array(spec["size"])
    step = np.array(spec["step"], dtype=float)
    origin = np.array(spec["origin"], dtype=float)
    vox = np.fromfile(spec["voxels"], dtype="<u2").reshape(size[2], size[1], size[0])
    cells = np.array(spec["cells"], dtype=float).reshape(-1, 6)
    lo, hi = float(spec["minDist"]), float(spec["maxDist"])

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
    return cell, vox[i[:, 2], i[:, 1], i[:, 0]], count, len(cells)


def project(spec):
    cell, picked, count, cells = samples(spec)
    picked = picked.astype(float)
    use_max = bool(spec["max"])
    counted = np.bincount(cell, minlength=cells) > 0
    if use_max:
        best = np.full(cells, -np.inf)
        np.maximum.at(best, cell, picked)
        values = np.where(counted, best, 0.0)
    else:
        values = np.bincount(cell, weights=picked, minlength=cells) / (count + 1)
    return {"values": values.tolist()}


def majority_labels(spec):
    cell, picked, _, cells = samples(spec)
    labels = []
    for c in range(cells):
        found, votes = np.unique(picked[(cell == c) & (picked != 0)], return_counts=True)
        labels.append([int(l) for l, v in zip(found, votes) if v == votes.max()])
    return {"labels": labels}


def components(spec):
    try:
        import networkx as nx
    except ImportError as e:
        print(e, file=sys.stderr)
        sys.exit(77)
    faces = spec["faces"]
    graph = nx.Graph()
    graph.add_nodes_from(range(len(faces)))
    by_edge = {}
    for f, vertices in enumerate(faces):
        for a, b in zip(vertices, vertices[1:] + vertices[:1]):
            by_edge.setdefault((min(a, b), max(a, b)), []).append(f)
    for sharing in by_edge.values():
        graph.add_edges_from((sharing[0], g) for g in sharing[1:])
    return {"components": [sorted(c) for c in nx.connected_components(graph)]}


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


def ball_filters(spec):
    try:
        from scipy.spatial import cKDTree
    except ImportError as e:
        print(e, file=sys.stderr)
        sys.exit(77)
    points = np.array(spec["points"], dtype=float).reshape(-1, 3)
    values = np.array(spec["values"], dtype=float)
    tree = cKDTree(points)

    def balls(radius):
        # Radii travel as single-precision numbers.
        return tree.query_ball_point(points, float(np.float32(radius)))

    def blur(radius):
        out = np.empty(len(points))
        sigma = radius / 2
        for i, ball in enumerate(balls(radius)):
            ball = np.array(ball)
            d = np.linalg.norm(points[ball] - points[i], axis=1)
            keep = ball[d < radius]
            w = np.exp(-d[d < radius] ** 2 / (2 * sigma ** 2))
            out[i] = np.sum(w * values[keep]) / np.sum(w)
        return out

    def over_balls(radius, f):
        return np.array([f(values[np.array(ball)], i) for i, ball in enumerate(balls(radius))])

    def normalise(v, i):
        lo, hi = v.min(), max(v.max(), 0.0)
        return 65535 * (values[i] - lo) / (hi - lo) if hi > lo else values[i]

    r = spec["radius"]
    return {
        "blur": blur(r["blur"]).tolist(),
        "dog": (blur(r["dog1"]) - blur(r["dog2"])).tolist(),
        "normalise": over_balls(r["normalise"], normalise).tolist(),
        "dilate": over_balls(r["morph"], lambda v, i: v.max()).tolist(),
        "erode": over_balls(r["morph"], lambda v, i: v.min()).tolist(),
        "minima": np.flatnonzero(over_balls(r["seed"], lambda v, i: values[i] <= v.min())).tolist(),
    }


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
    result = {"project": project, "labels": majority_labels, "components": components, "vtkcurv": vtk_curvatures,
              "ball": ball_filters}[command](spec)
print(json.dumps(result))
