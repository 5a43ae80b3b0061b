#!/usr/bin/python3
"""Outside checks of the cell outlines and the label graph colouring. Each mode reads a JSON object
on stdin and prints one.

  delaunay   {"sizes": [n, ...], "seed": s} -> {"meshes": [{"points": [[x, y], ...],
             "triangles": [[i, j, k], ...]}, ...]}: Delaunay triangulations (scipy.spatial) of n
             random points, triangles counter-clockwise
  check      {"seed": s, "runs": [{"n": n, "colors": [c_0, ...]}, ...]}: one colour per point of
             the triangulation of n points -> {"runs": [{"conflicts", "maxdegree", "maxcolor",
             "movefits"}, ...]}: equal colours on an edge (networkx), the greatest degree and
             colour, and whether a point could still move from a class above A + 1 into one below
             A (colour at most 32) that its neighbours lack
  outlines   {"cases": [{"faces": [[v, ...], ...], "labels": [...], "active": [0/1, ...],
             "border": 0/1}, ...]} -> {"cases": [{"edges": [[a, b], ...]}, ...]}: the edges (a < b)
             of the active faces on the rim or between two labels (with border: two labels not
             both among the active faces' labels), found with numpy
A script exits with 77 when a module is missing.
"""
import json
import sys

try:
    import numpy as np
    import networkx as nx
    from scipy.spatial import Delaunay
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)


def triangulation(n, seed):
    pts = np.random.default_rng(seed).random((n, 2))
    tri = Delaunay(pts).simplices.copy()
    a, b, c = pts[tri[:, 0]], pts[tri[:, 1]], pts[tri[:, 2]]
    turn = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0])
    tri[turn < 0] = tri[turn < 0][:, [0, 2, 1]]
    return pts, tri


def check(n, seed, colors):
    _, tri = triangulation(n, seed)
    g = nx.Graph()
    g.add_nodes_from(range(n))
    for t in tri:
        g.add_edges_from([(t[0], t[1]), (t[1], t[2]), (t[2], t[0])])
    classes = {}
    for node, c in enumerate(colors):
        if c > 0:
            classes.setdefault(c, []).append(node)
    mean = sum(len(v) for v in classes.values()) // len(classes)
    small = {c for c, v in classes.items() if len(v) < mean and c <= 32}
    fits = any(small - {colors[m] for m in g.neighbors(node)}
               for members in classes.values() if len(members) > mean + 1 for node in members)
    return {"conflicts": sum(1 for u, v in g.edges if colors[u] == colors[v]),
            "maxdegree": max(d for _, d in g.degree), "maxcolor": max(colors), "movefits": fits}


def outlines(case):
    faces, labels = case["faces"], np.array(case["labels"])
    active = np.array(case["active"], dtype=bool)
    pairs, owner = [], []
    for f, vs in enumerate(faces):
        for k in range(len(vs)):
            a, b = vs[k], vs[(k + 1) % len(vs)]
            pairs.append((min(a, b), max(a, b)))
            owner.append(f)
    pairs, owner = np.array(pairs), np.array(owner)
    edges, inverse, counts = np.unique(pairs, axis=0, return_inverse=True, return_counts=True)
    inverse = inverse.reshape(-1)
    touched = np.zeros(len(edges), dtype=bool)
    touched[inverse[active[owner]]] = True
    active_labels = set(labels[active].tolist())
    out = []
    for e in np.nonzero(touched)[0]:
        cofaces = owner[inverse == e]
        if counts[e] == 1:
            out.append(edges[e].tolist())
            continue
        la, lb = labels[cofaces.min()], labels[cofaces.max()]
        if la == lb:
            continue
        if not case["border"] or la not in active_labels or lb not in active_labels:
            out.append(edges[e].tolist())
    return {"edges": out}


spec = json.load(sys.stdin)
if sys.argv[1] == "delaunay":
    meshes = []
    for n in spec["sizes"]:
        pts, tri = triangulation(n, spec["seed"])
        meshes.append({"points": pts.tolist(), "triangles": tri.tolist()})
    print(json.dumps({"meshes": meshes}))
elif sys.argv[1] == "check":
    print(json.dumps({"runs": [check(r["n"], spec["seed"], r["colors"]) for r in spec["runs"]]}))
else:
    print(json.dumps({"cases": [outlines(c) for c in spec["cases"]]}))
