"""The heat-method distance from vertex 0 of a sphere mesh with scipy's sparse direct solver: the
cotangent Laplacian L and lumped areas M from the geometry, (M + t L) u = M delta with
t = scale * h^2 (h the mean edge length), the normalised negative gradient of u per face, its
integrated divergence per vertex, -L phi = div with vertex 0 fixed, phi - min; both systems are
factorised by splu in the minimum-degree order of the symmetric pattern.

    heat_distance_scipy.py points.f64 triangles.i32 scale

The files hold the points (x, y, z, float64) and the triangles (three int32 each). Prints the
seconds of the work (reading excluded) and the mean relative error against the great-circle
distance on the sphere of the points' radius.
"""
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../tests/support"))
import oracle  # noqa: E402

np = oracle.need("numpy")
sparse = oracle.need("scipy.sparse")
linalg = oracle.need("scipy.sparse.linalg")


def heat_distance(P, T, scale):
    n = len(P)
    corners = [P[T[:, k]] for k in range(3)]
    normal = np.cross(corners[1] - corners[0], corners[2] - corners[0])
    twice_area = np.linalg.norm(normal, axis=1)
    unit = normal / twice_area[:, None]
    # Corner k sees the edge from corner k+1 to corner k+2.
    cot = []
    for k in range(3):
        a, b = corners[(k + 1) % 3] - corners[k], corners[(k + 2) % 3] - corners[k]
        cot.append(np.einsum("ij,ij->i", a, b) / np.linalg.norm(np.cross(a, b), axis=1))
    rows, cols, vals = [], [], []
    for k in range(3):
        i, j, w = T[:, (k + 1) % 3], T[:, (k + 2) % 3], 0.5 * cot[k]
        rows += [i, j, i, j]
        cols += [j, i, i, j]
        vals += [-w, -w, w, w]
    L = sparse.csc_matrix((np.concatenate(vals), (np.concatenate(rows), np.concatenate(cols))), shape=(n, n))
    dual = np.bincount(T.ravel(), weights=np.repeat(twice_area / 6, 3), minlength=n)
    lengths = [np.linalg.norm(corners[(k + 1) % 3] - corners[k], axis=1) for k in range(3)]
    h = np.mean(np.concatenate(lengths))

    delta = np.zeros(n)
    delta[0] = dual[0]
    u = linalg.splu((sparse.diags(dual) + scale * h * h * L).tocsc(), permc_spec="MMD_AT_PLUS_A").solve(delta)

    g = np.zeros_like(normal)
    for k in range(3):
        g += u[T[:, (k + 2) % 3], None] * np.cross(unit, corners[(k + 1) % 3] - corners[k])
    X = -g / np.linalg.norm(g, axis=1)[:, None]
    div = np.zeros(n)
    for k in range(3):
        e1, e2 = corners[(k + 1) % 3] - corners[k], corners[(k + 2) % 3] - corners[k]
        contribution = 0.5 * (cot[(k + 2) % 3] * np.einsum("ij,ij->i", X, e1)
                              + cot[(k + 1) % 3] * np.einsum("ij,ij->i", X, e2))
        div += np.bincount(T[:, k], weights=contribution, minlength=n)
    phi = np.zeros(n)
    phi[1:] = linalg.splu((-L)[1:, 1:].tocsc(), permc_spec="MMD_AT_PLUS_A").solve(div[1:])
    return phi - phi.min()


def main():
    P = np.fromfile(sys.argv[1], dtype="<f8").reshape(-1, 3)
    T = np.fromfile(sys.argv[2], dtype="<i4").reshape(-1, 3).astype(np.int64)
    start = time.perf_counter()
    d = heat_distance(P, T, float(sys.argv[3]))
    seconds = time.perf_counter() - start
    radius = np.linalg.norm(P[0])
    arc = radius * np.arccos(np.clip(P @ P[0] / (radius * radius), -1, 1))
    error = np.mean(np.abs(d[1:] - arc[1:]) / arc[1:])
    print(f"{seconds} {error}")


main()
