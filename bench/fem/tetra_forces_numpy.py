#!/usr/bin/python3
"""The tetra force kernel vectorised with numpy (einsum), the peer of the C++ benchmark.

Usage: tetra_forces_numpy.py INPUT OUTPUT REPEATS
INPUT holds n, E1E3, E2, nu, the fibre angle form (4 numbers), then per element the current
positions (12 numbers) and the six reference lengths, as little-endian doubles. The forces (n x 12)
go to OUTPUT; stdout gets the median seconds of REPEATS runs.
Same steps as the element: reference frame from the lengths, oriented like the current shape,
turned so the fibres lie on y, Green strain, S = D E, nodal forces -V F S grad N.
"""
import statistics
import sys
import time

try:
    import numpy as np
except ImportError as e:
    print("skip", e)
    sys.exit(1)

VOIGT = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]


def stiffness(Ep, Ef, nu):
    """Transversely isotropic stiffness, fibres along y, on tensor strains."""
    nupf, nup = (nu, nu) if Ep == Ef else (nu / (Ef / Ep), 2 * nu - nu / (Ef / Ep))
    d = (1 + nup) * (1 - nup - 2 * nupf * nu)
    a, b = Ep * (1 - nupf * nu) / d, Ef * (1 - nup * nup) / d
    p, q = Ep * (nup + nupf * nu) / d, Ep * nu * (1 + nup) / d
    D = np.zeros((6, 6))
    D[0, 0], D[1, 1], D[2, 2] = a, b, a
    D[0, 1] = D[1, 0] = D[1, 2] = D[2, 1] = q
    D[0, 2] = D[2, 0] = p
    D[3, 3], D[4, 4], D[5, 5] = Ep / (1 + nu), Ep / (1 + nup), Ep / (1 + nu)
    return D


def forces(p, l, d, D):
    n = p.shape[0]
    # Reference frame from the lengths.
    l0, l1, l2, l3, l4, l5 = l.T
    x2 = (l0 * l0 + l2 * l2 - l1 * l1) / (2 * l0)
    y2 = -np.sqrt(l2 * l2 - x2 * x2)
    x3 = (l0 * l0 + l3 * l3 - l4 * l4) / (2 * l0)
    y3 = (x2 * x2 + y2 * y2 + l3 * l3 - l5 * l5 - 2 * x2 * x3) / (2 * y2)
    z3 = np.sqrt(l3 * l3 - x3 * x3 - y3 * y3)
    q = p - p[:, :1, :]
    normal = np.cross(q[:, 2], q[:, 1])
    z3 = np.where(np.einsum("ij,ij->i", q[:, 3], normal) < 0, -z3, z3)
    X = np.zeros((n, 3, 3))  # nodes 1..3, node 0 at the origin
    X[:, 0, 0] = l0
    X[:, 1, 0], X[:, 1, 1] = x2, y2
    X[:, 2, 0], X[:, 2, 1], X[:, 2, 2] = x3, y3, z3
    # Turn the fibre direction onto y.
    u = np.array([d[0] * d[3], d[1] * d[3], d[2]])
    k = np.array([-u[2], 0.0, u[0]])
    s = np.linalg.norm(k)
    if s > 1e-25:
        a = k / s
        K = np.array([[0, -a[2], a[1]], [a[2], 0, -a[0]], [-a[1], a[0], 0]])
        R = u[1] * np.eye(3) + (1 - u[1]) * np.outer(a, a) + s * K
    else:
        R = np.eye(3) if u[1] >= 0 else np.diag([-1.0, -1.0, 1.0])
    X = np.einsum("ij,nkj->nki", R, X)
    V = np.abs(np.linalg.det(X)) / 6
    g = np.linalg.inv(X)  # columns: gradients of N1..N3
    grads = np.concatenate([-g.sum(axis=2, keepdims=True), g], axis=2)  # (n, 3, 4): column m = grad N_m
    F = np.einsum("nmi,nam->nia", q[:, 1:], grads[:, :, 1:])
    E = 0.5 * (np.einsum("nki,nkj->nij", F, F) - np.eye(3))
    Ev = np.stack([E[:, a, b] for a, b in VOIGT], axis=1)
    Sv = Ev @ D.T
    S = np.empty((n, 3, 3))
    for k_, (a_, b_) in enumerate(VOIGT):
        S[:, a_, b_] = Sv[:, k_]
        S[:, b_, a_] = Sv[:, k_]
    P = np.einsum("nij,njk->nik", F, S)
    f = -V[:, None, None] * np.einsum("nik,nkm->nmi", P, grads)
    return f.reshape(n, 12)


def main():
    path, out, repeats = sys.argv[1], sys.argv[2], int(sys.argv[3])
    raw = np.fromfile(path, dtype="<f8")
    n = int(raw[0])
    E1E3, E2, nu = raw[1:4]
    d = raw[4:8]
    body = raw[8:].reshape(n, 18)
    p = body[:, :12].reshape(n, 4, 3).copy()
    l = body[:, 12:].copy()
    D = stiffness(E1E3, E2, nu)
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        f = forces(p, l, d, D)
        times.append(time.perf_counter() - t0)
    f.astype("<f8").tofile(out)
    print("%.6f" % statistics.median(times))


if __name__ == "__main__":
    main()
