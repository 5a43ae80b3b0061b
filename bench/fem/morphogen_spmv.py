#!/usr/bin/python3
# scipy on the sheet of MorphogenBench.cpp: the unit square cut into side x side squares of two
# triangles each, its linear-element stiffness matrix K assembled with numpy (built beforehand),
# c[i] = sin(i); prints the median seconds of `repeats` products K @ c.
# Usage: morphogen_spmv.py side repeats
import statistics
import sys
import time

try:
    import numpy as np
    import scipy.sparse
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, repeats = int(sys.argv[1]), int(sys.argv[2])
m = side + 1
j, i = np.divmod(np.arange(side * side), side)
at = lambda i, j: j * m + i
tris = np.concatenate([np.stack([at(i, j), at(i + 1, j), at(i + 1, j + 1)], axis=1),
                       np.stack([at(i, j), at(i + 1, j + 1), at(i, j + 1)], axis=1)])
jj, ii = np.divmod(np.arange(m * m), m)
pos = np.stack([ii, jj], axis=1) / side
X = pos[tris]                                   # triangles x 3 x 2
e1, e2 = X[:, 1] - X[:, 0], X[:, 2] - X[:, 0]
det = e1[:, 0] * e2[:, 1] - e1[:, 1] * e2[:, 0]
# Gradients of the barycentric coordinates of nodes 1 and 2, node 0 minus their sum.
g1 = np.stack([e2[:, 1], -e2[:, 0]], axis=1) / det[:, None]
g2 = np.stack([-e1[:, 1], e1[:, 0]], axis=1) / det[:, None]
G = np.stack([-g1 - g2, g1, g2], axis=1)        # triangles x 3 x 2
local = 0.5 * np.abs(det)[:, None, None] * np.einsum("tak,tbk->tab", G, G)
rows = np.repeat(tris, 3, axis=1).ravel()
cols = np.tile(tris, (1, 3)).ravel()
K = scipy.sparse.csr_matrix((local.ravel(), (rows, cols)), shape=(m * m, m * m))
c = np.sin(np.arange(m * m, dtype=float))

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    K @ c
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
