#!/usr/bin/python3
# scipy on the systems of SolverBench.cpp: the triangulated side x side grid (edges right, down
# and down-right), diagonal 7 and couplings -1 for one component; for two components the blocks
# [[8, 0.5], [0.5, 8]] and [[-1, 0.1], [0.1, -1]] expanded into one CSR matrix; x[i] = sin(i).
# Prints the median seconds of `repeats` runs of the job alone (the matrix is built beforehand):
#   spmv1, spmv2: csr_matrix @ x;  cg: 200 iterations of scipy.sparse.linalg.cg on the first system;
#   cg3: the same on the three-component system of bench/fem/FemSolverBench.cpp (blocks 9 / 0.5).
# Usage: scipy_solver.py spmv1|spmv2|cg|cg3 side repeats
import statistics
import sys
import time

try:
    import numpy as np
    import scipy.sparse
    import scipy.sparse.linalg
except ImportError as e:
    print("skip", e)
    sys.exit(0)

job, side, repeats = sys.argv[1], int(sys.argv[2]), int(sys.argv[3])
n = side * side
idx = np.arange(n).reshape(side, side)
pairs = [(idx[:, :-1], idx[:, 1:]), (idx[:-1, :], idx[1:, :]), (idx[:-1, :-1], idx[1:, 1:])]
a = np.concatenate([p[0].ravel() for p in pairs])
b = np.concatenate([p[1].ravel() for p in pairs])

# Block systems: spmv2 with two components, cg3 (bench/fem/FemSolverBench.cpp) with three, diagonal
# blocks with 0.5 off the diagonal and couplings with 0.1 off the diagonal.
blocks = {"spmv2": (2, 8.0), "cg3": (3, 9.0)}
if job in blocks:
    N, d = blocks[job]
    diag = np.full((N, N), 0.5) + np.diag([d - 0.5] * N)
    off = np.full((N, N), 0.1) + np.diag([-1.1] * N)
    br, bc, bv = [], [], []
    for (r, c, blk) in ((np.arange(n), np.arange(n), diag), (a, b, off), (b, a, off)):
        for i in range(N):
            for j in range(N):
                br.append(N * r + i)
                bc.append(N * c + j)
                bv.append(np.full(r.size, blk[i, j]))
    size = N * n
    A = scipy.sparse.csr_matrix((np.concatenate(bv), (np.concatenate(br), np.concatenate(bc))), shape=(size, size))
else:
    size = n
    rows = np.concatenate([np.arange(n), a, b])
    cols = np.concatenate([np.arange(n), b, a])
    vals = np.concatenate([np.full(n, 7.0), np.full(2 * a.size, -1.0)])
    A = scipy.sparse.csr_matrix((vals, (rows, cols)), shape=(n, n))
x = np.sin(np.arange(size, dtype=float))

if job in ("cg", "cg3"):
    def work():
        info = scipy.sparse.linalg.cg(A, x, tol=0.0, atol=0.0, maxiter=200)[1]
        if info != 200:
            sys.exit("cg stopped after %d iterations" % info)
else:
    def work():
        return A @ x

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    work()
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
