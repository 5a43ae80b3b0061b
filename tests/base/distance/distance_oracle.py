#!/usr/bin/python3
# Outside answers for the distance and diffusion tests. Reads one JSON object from standard input
# and writes one JSON object to standard output; exit code 77 when numpy or scipy is missing.
#   cotan:    {"points": [[x, y, z], ...], "triangles": [[a, b, c], ...]}
#             -> {"face": [area], "vertex": [third of the areas around], "edges": [[a, b, weight]]}
#             with weight = half the sum of the cotangents of the angles opposite the edge.
#   poisson:  cotan input and {"u": [...], "f": [...], "weighted": bool}
#             -> {"residual": max |-L u - M f| / max |M f|} (M the identity unless weighted)
#   solves:   cotan input and {"t": t, "heat": [...], "poisson": [...], "symmetric": [...]}
#             -> {"heat", "poisson", "symmetric"}: (M + t L) x = M f, -L x = M f and -L x = f solved by
#             spsolve; the two singular ones with vertex 0 fixed, then shifted to mean 0.
#   held:     cotan input and {"D": D, "k": k, "input": [...]}
#             -> {"x": [...]}: (k M + D L) x = 0 at the vertices of zero input, x = input elsewhere.
#   dijkstra: {"n": n, "edges": [[a, b, length]], "sources": [...], "weights": [...] or absent}
#             -> {"d": [distance or null]}; weights go on the edges of an added super-source.
#   steady:   {"n": n, "edges": [[a, b]], "fixed": [[vertex, value]]}
#             -> {"c": [...]}: every free vertex the mean of its neighbours, fixed ones held.
import json
import sys

try:
    import numpy as np
    import scipy.sparse
    import scipy.sparse.csgraph
    import scipy.sparse.linalg
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)

command = sys.argv[1]
data = json.load(sys.stdin)


def cotan_parts(points, triangles):
    p = np.array(points, dtype=float)
    t = np.array(triangles, dtype=int)
    face = 0.5 * np.linalg.norm(np.cross(p[t[:, 1]] - p[t[:, 0]], p[t[:, 2]] - p[t[:, 0]]), axis=1)
    vertex = np.zeros(len(p))
    for k in range(3):
        np.add.at(vertex, t[:, k], face / 3.0)
    weights = {}
    for k in range(3):
        i, j, o = t[:, (k + 1) % 3], t[:, (k + 2) % 3], t[:, k]
        d1, d2 = p[i] - p[o], p[j] - p[o]
        cot = np.einsum("ij,ij->i", d1, d2) / np.linalg.norm(np.cross(d1, d2), axis=1)
        for a, b, c in zip(i, j, cot):
            key = (min(a, b), max(a, b))
            weights[key] = weights.get(key, 0.0) + 0.5 * c
    return face, vertex, weights


def laplacian(n, weights):
    """The cotangent operator: L[a][a] = sum of the weights at a, L[a][b] = -weight of the edge."""
    rows, cols, vals = [], [], []
    for (a, b), w in weights.items():
        rows += [a, b, a, b]
        cols += [b, a, a, b]
        vals += [-w, -w, w, w]
    return scipy.sparse.csc_matrix((vals, (rows, cols)), shape=(n, n))


def kernel_free(a, b):
    """The solution of a singular system whose kernel is the constants, with mean 0."""
    x = np.zeros(len(b))
    x[1:] = scipy.sparse.linalg.spsolve(a[1:, 1:].tocsc(), b[1:])
    return x - x.mean()


if command == "cotan":
    face, vertex, weights = cotan_parts(data["points"], data["triangles"])
    print(json.dumps({"face": face.tolist(), "vertex": vertex.tolist(),
                      "edges": [[int(a), int(b), w] for (a, b), w in weights.items()]}))
elif command == "poisson":
    _, vertex, weights = cotan_parts(data["points"], data["triangles"])
    lap = laplacian(len(vertex), weights)
    f = np.array(data["f"], dtype=float)
    rhs = vertex * f if data["weighted"] else f
    residual = np.abs(-lap @ np.array(data["u"], dtype=float) - rhs).max() / np.abs(rhs).max()
    print(json.dumps({"residual": float(residual)}))
elif command == "solves":
    _, vertex, weights = cotan_parts(data["points"], data["triangles"])
    lap = laplacian(len(vertex), weights)
    mass = scipy.sparse.diags(vertex)
    heat = scipy.sparse.linalg.spsolve((mass + data["t"] * lap).tocsc(), vertex * np.array(data["heat"]))
    print(json.dumps({"heat": heat.tolist(),
                      "poisson": kernel_free(-lap, vertex * np.array(data["poisson"])).tolist(),
                      "symmetric": kernel_free(-lap, np.array(data["symmetric"], dtype=float)).tolist()}))
elif command == "held":
    _, vertex, weights = cotan_parts(data["points"], data["triangles"])
    a = (data["k"] * scipy.sparse.diags(vertex) + data["D"] * laplacian(len(vertex), weights)).tolil()
    f = np.array(data["input"], dtype=float)
    for v in np.nonzero(f)[0]:
        a.rows[v], a.data[v] = [v], [1.0]
    print(json.dumps({"x": scipy.sparse.linalg.spsolve(a.tocsc(), f).tolist()}))
elif command == "dijkstra":
    n = data["n"]
    e = np.array(data["edges"], dtype=float).reshape(-1, 3)
    a, b = list(e[:, 0].astype(int)), list(e[:, 1].astype(int))
    rows, cols, vals = a + b, b + a, list(e[:, 2]) * 2
    weights = data.get("weights")
    if weights:
        # The super-source n has one edge to each source, leading away from it only.
        rows += [n] * len(data["sources"])
        cols += data["sources"]
        vals += weights
        g = scipy.sparse.csr_matrix((vals, (rows, cols)), shape=(n + 1, n + 1))
        d = scipy.sparse.csgraph.dijkstra(g, directed=True, indices=n)[:n]
    else:
        g = scipy.sparse.csr_matrix((vals, (rows, cols)), shape=(n, n))
        d = scipy.sparse.csgraph.dijkstra(g, directed=True, indices=data["sources"], min_only=True)
    print(json.dumps({"d": [None if np.isinf(x) else float(x) for x in d]}))
elif command == "steady":
    n = data["n"]
    fixed = {int(v): float(c) for v, c in data["fixed"]}
    rows, cols, vals = [], [], []
    b = np.zeros(n)
    for a, c in data["edges"]:
        for i, j in ((a, c), (c, a)):
            if i in fixed:
                continue
            rows += [i, i]
            cols += [i, j]
            vals += [-1.0, 1.0]
    for v, c in fixed.items():
        rows.append(v)
        cols.append(v)
        vals.append(1.0)
        b[v] = c
    a = scipy.sparse.csr_matrix((vals, (rows, cols)), shape=(n, n))
    print(json.dumps({"c": scipy.sparse.linalg.spsolve(a.tocsc(), b).tolist()}))
else:
    print("unknown command " + command, file=sys.stderr)
    sys.exit(2)
