#!/usr/bin/python3
# scipy on the systems of SolverBench.cpp: the triangulated side x side grid (edges right, down
# and down-right), diagonal 7 and couplings -1 for one component; for two components the blocks
# [[8, 0.5], [0.5, 8]] and [[-1, 0.1], [0.1, -1]] expanded into one CSR matrix. x[i] = sin(i).
# Prints "spmv1_ms <median of csr @ x> spmv2_ms <...> cg_ms <200 iterations of cg> cg_info <info>".
# Usage: scipy_solver.py side repeats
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

side, repeats = int(sys.argv[1]), int(sys.argv[2])
n = side * side
idx = np.arange(n).reshape(side, side)
pairs = [(idx[:, :-1], idx[:, 1:]), (idx[:-1, :], idx[1:, :]), (idx[:-1, :-1], idx[1:, 1:])]
a = np.concatenate([p[0].ravel() for p in pairs])
b = np.concatenate([p[1].ravel() for p in pairs])


def timed(f):
    times = []
    for _ in range(repeats):
        t0 = time.perf_counter()
        f()
        times.append(1000.0 * (time.perf_counter() - t0))
    return statistics.median(times)


rows = np.concatenate([np.arange(n), a, b])
cols = np.concatenate([np.arange(n), b, a])
vals = np.concatenate([np.full(n, 7.0), np.full(2 * a.size, -1.0)])
A1 = scipy.sparse.csr_matrix((vals, (rows, cols)), shape=(n, n))
x1 = np.sin(np.arange(n, dtype=float))
spmv1 = timed(lambda: A1 @ x1)

diag = np.array([[8.0, 0.5], [0.5, 8.0]])
off = np.array([[-1.0, 0.1], [0.1, -1.0]])
br, bc, bv = [], [], []
for (r, c, blk) in ((np.arange(n), np.arange(n), diag), (a, b, off), (b, a, off)):
    for i in range(2):
        for j in range(2):
            br.append(2 * r + i)
            bc.append(2 * c + j)
            bv.append(np.full(r.size, blk[i, j]))
A2 = scipy.sparse.csr_matrix((np.concatenate(bv), (np.concatenate(br), np.concatenate(bc))), shape=(2 * n, 2 * n))
x2 = np.sin(np.arange(2 * n, dtype=float))
spmv2 = timed(lambda: A2 @ x2)

result = {}


def run_cg():
    result["info"] = scipy.sparse.linalg.cg(A1, x1, tol=0.0, atol=0.0, maxiter=200)[1]


cg = timed(run_cg)
print("spmv1_ms %.3f spmv2_ms %.3f cg_ms %.3f cg_info %d" % (spmv1, spmv2, cg, result["info"]))
