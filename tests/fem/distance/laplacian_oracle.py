"""The cotangent Laplacian of a triangle mesh computed from the geometry alone, and the systems of the
distance-field solvers solved with scipy's sparse direct solver.

Reads a JSON object from standard input: "points" (x, y, z per vertex), "triangles" (three vertex
numbers each) and the job's fields; writes a JSON object.

  hodge      face areas, vertex dual areas (a third of the adjacent areas) and, per edge [a, b], half
             the sum of the cotangents of the opposite angles
  solve      "t", "heat", "poisson", "symmetric" (one input per vertex): the heat step
             (M + t L) x = M f, and -L x = M f and -L x = f, the last two singular with the constants as
             kernel: solved with vertex 0 fixed, then shifted to mean 0
  diffusion  "D", "k", "input": (k M + D L) x = 0 on the vertices of zero input, x = input on the others
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
import oracle  # noqa: E402

np = oracle.need("numpy")
sparse = oracle.need("scipy.sparse")
linalg = oracle.need("scipy.sparse.linalg")


def geometry(points, triangles):
    P = np.asarray(points, dtype=float)
    T = np.asarray(triangles, dtype=int)
    areas = np.zeros(len(T))
    dual = np.zeros(len(P))
    weights = {}
    for f, (i, j, k) in enumerate(T):
        areas[f] = 0.5 * np.linalg.norm(np.cross(P[j] - P[i], P[k] - P[i]))
        for v in (i, j, k):
            dual[v] += areas[f] / 3
        for c, a, b in ((i, j, k), (j, k, i), (k, i, j)):
            u, w = P[a] - P[c], P[b] - P[c]
            key = (min(a, b), max(a, b))
            weights[key] = weights.get(key, 0.0) + 0.5 * np.dot(u, w) / np.linalg.norm(np.cross(u, w))
    return areas, dual, weights


def laplacian(n, weights):
    rows, cols, vals = [], [], []
    for (a, b), w in weights.items():
        rows += [a, b, a, b]
        cols += [b, a, a, b]
        vals += [-w, -w, w, w]
    return sparse.csc_matrix((vals, (rows, cols)), shape=(n, n))


def kernel_free(A, b):
    """The solution of the singular system A x = b whose kernel is the constants, mean 0."""
    x = np.zeros(len(b))
    x[1:] = linalg.spsolve(A[1:, 1:].tocsc(), b[1:])
    return x - x.mean()


def main():
    job = sys.argv[1]
    data = json.load(sys.stdin)
    areas, dual, weights = geometry(data["points"], data["triangles"])
    n = len(dual)
    if job == "hodge":
        out = {"areas": areas.tolist(), "dual": dual.tolist(),
               "weights": [[int(a), int(b), float(w)] for (a, b), w in weights.items()]}
    elif job == "solve":
        L = laplacian(n, weights)
        M = sparse.diags(dual)
        f = np.asarray(data["heat"])
        out = {"heat": linalg.spsolve((M + data["t"] * L).tocsc(), dual * f).tolist(),
               "poisson": kernel_free(-L, dual * np.asarray(data["poisson"])).tolist(),
               "symmetric": kernel_free(-L, np.asarray(data["symmetric"])).tolist()}
    elif job == "diffusion":
        L = laplacian(n, weights)
        A = (data["k"] * sparse.diags(dual) + data["D"] * L).tolil()
        f = np.asarray(data["input"])
        for v in np.nonzero(f)[0]:
            A.rows[v], A.data[v] = [v], [1.0]
        out = {"solution": linalg.spsolve(A.tocsc(), f).tolist()}
    else:
        sys.exit(f"unknown job {job}")
    json.dump(out, sys.stdout)


main()
