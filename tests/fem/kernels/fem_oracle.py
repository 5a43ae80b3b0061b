#!/usr/bin/python3
"""Outside checks of the finite-element kernels, written from the mechanics alone with numpy and
scipy (never with Vexolith's code). Reads one JSON request on stdin, writes the JSON answer on
stdout. Exit code 77 means a module is missing (the test then skips).

Requests ("mode" and its fields):
  polar      Fs: 3x3 matrices (9 numbers, row after row) -> Rs, the rotation of F = R U (scipy)
  eigh       Ms: symmetric 2x2 matrices -> values (ascending) and vectors (columns), numpy
  transiso   cases: [Ep, Ef, nu, axis] -> Ds, inverses of the transversely isotropic compliance
  tetra_k0   X: 4 node positions, Ep, Ef, nu (fibres along y) -> K = V B0^T W D B0 of the
             undeformed linear tetra
  tl_forces  shape ("wedge" | "tetra"), X: reference nodes, x: current nodes, material
             ["svk", E, nu] | ["neohooke", c1, c2] -> forces, total Lagrangian, internal
"""
import json
import sys

SKIP = 77


def need(module):
    try:
        return __import__(module)
    except ImportError:
        print(f"python module {module} is missing", file=sys.stderr)
        sys.exit(SKIP)


np = need("numpy")

# Voigt order (xx, yy, zz, xy, xz, yz); strains carry tensor shear components.
VOIGT = [(0, 0), (1, 1), (2, 2), (0, 1), (0, 2), (1, 2)]


def compliance(Ep, Ef, nu, axis):
    """Transversely isotropic compliance on tensor strains. The isotropy plane holds the two axes
    other than the fibre axis; fibre-plane Poisson ratio nu, plane Poisson ratio 2 nu - nu Ep / Ef."""
    f = {"y": 1, "z": 2}[axis]
    plane = [a for a in range(3) if a != f]
    nup = nu if Ep == Ef else 2 * nu - nu * Ep / Ef
    C = np.zeros((6, 6))
    C[f, f] = 1 / Ef
    for a in plane:
        C[a, a] = 1 / Ep
        C[a, f] = C[f, a] = -nu / Ef
    C[plane[0], plane[1]] = C[plane[1], plane[0]] = -nup / Ep
    for k, (a, b) in enumerate(VOIGT):
        if k < 3:
            continue
        # tensor shear strain = shear stress / (2 G)
        if f in (a, b):
            C[k, k] = (1 + nu) / Ep
        else:
            C[k, k] = (1 + nup) / Ep
    return C


def stiffness(Ep, Ef, nu, axis):
    return np.linalg.inv(compliance(Ep, Ef, nu, axis))


def tetra_gradients(X):
    """Gradients of the four barycentric coordinates (rows)."""
    A = np.array([X[1] - X[0], X[2] - X[0], X[3] - X[0]])
    g = np.linalg.inv(A).T  # row i: gradient of N(i+1)
    return np.vstack([-g.sum(axis=0), g])


def b_matrix(grads):
    n = len(grads)
    B = np.zeros((6, 3 * n))
    for i, g in enumerate(grads):
        for k, (a, b) in enumerate(VOIGT):
            if a == b:
                B[k, 3 * i + a] = g[a]
            else:
                B[k, 3 * i + a] += g[b] / 2
                B[k, 3 * i + b] += g[a] / 2
    return B


def wedge_points():
    """Nodes in natural coordinates and the six-point rule."""
    nodes = [(0, 1, -1), (1, 0, -1), (0, 0, -1), (0, 0, 1), (1, 0, 1), (0, 1, 1)]
    g = 1 / np.sqrt(3)
    tri = [(2 / 3, 1 / 6), (1 / 6, 2 / 3), (1 / 6, 1 / 6)]
    pts = [(a, b, z) for z in (-g, g) for a, b in tri]
    return nodes, pts, [1 / 6] * 6


def wedge_natural_gradients(p, nodes):
    """dN/d(xi, eta, zeta) of the six nodes (rows) at the natural point p."""
    xi, eta, zeta = p
    out = []
    for (a, b, c) in nodes:
        if (a, b) == (1, 0):
            L, dL = xi, (1, 0)
        elif (a, b) == (0, 1):
            L, dL = eta, (0, 1)
        else:
            L, dL = 1 - xi - eta, (-1, -1)
        h = (1 + c * zeta) / 2
        out.append([dL[0] * h, dL[1] * h, L * c / 2])
    return np.array(out)


def pk2(E, material):
    kind = material[0]
    if kind == "svk":
        Y, nu = material[1], material[2]
        lam = Y * nu / ((1 + nu) * (1 - 2 * nu))
        mu = Y / (2 * (1 + nu))
        return lam * np.trace(E) * np.eye(3) + 2 * mu * E
    c1, c2 = material[1], material[2]
    C = np.eye(3) + 2 * E
    Ci = np.linalg.inv(C)
    return 2 * c1 * (np.eye(3) - Ci) + 2 * c2 * np.log(np.linalg.det(C)) * Ci


def tl_forces(shape, X, x, material):
    """Internal nodal forces -sum_g w detJ P grad N of a total Lagrangian element."""
    X, x = np.array(X), np.array(x)
    if shape == "tetra":
        rule = [(None, abs(np.linalg.det(np.array([X[1] - X[0], X[2] - X[0], X[3] - X[0]]))) / 6)]
    else:
        nodes, pts, weights = wedge_points()
        rule = list(zip(pts, weights))
    f = np.zeros_like(x)
    for p, w in rule:
        if shape == "tetra":
            G, scale = tetra_gradients(X), w
        else:
            dn = wedge_natural_gradients(p, nodes)
            J = dn.T @ X  # J[j, k] = d X_k / d natural_j
            G = dn @ np.linalg.inv(J).T
            scale = w * np.linalg.det(J)
        F = x.T @ G
        E = (F.T @ F - np.eye(3)) / 2
        P = F @ pk2(E, material)
        f -= scale * G @ P.T
    return f


def main():
    req = json.load(sys.stdin)
    mode = req["mode"]
    if mode == "polar":
        need("scipy")
        import scipy.linalg
        out = {"Rs": [scipy.linalg.polar(np.array(F).reshape(3, 3), side="right")[0].ravel().tolist()
                      for F in req["Fs"]]}
    elif mode == "eigh":
        vals, vecs = [], []
        for M in req["Ms"]:
            w, v = np.linalg.eigh(np.array(M).reshape(2, 2))
            vals.append(w.tolist())
            vecs.append(v.ravel().tolist())
        out = {"values": vals, "vectors": vecs}
    elif mode == "transiso":
        out = {"Ds": [stiffness(*c).ravel().tolist() for c in req["cases"]]}
    elif mode == "tetra_k0":
        X = np.array(req["X"]).reshape(4, 3)
        V = abs(np.linalg.det(np.array([X[1] - X[0], X[2] - X[0], X[3] - X[0]]))) / 6
        B = b_matrix(tetra_gradients(X))
        W = np.diag([1, 1, 1, 2, 2, 2])
        D = stiffness(req["Ep"], req["Ef"], req["nu"], "y")
        out = {"K": (V * B.T @ W @ D @ B).ravel().tolist()}
    elif mode == "tl_forces":
        n = 4 if req["shape"] == "tetra" else 6
        X = np.array(req["X"]).reshape(n, 3)
        x = np.array(req["x"]).reshape(n, 3)
        out = {"forces": tl_forces(req["shape"], X, x, req["material"]).ravel().tolist()}
    else:
        print("unknown mode " + mode, file=sys.stderr)
        sys.exit(2)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
