#!/usr/bin/python3
# scipy's conjugate gradient on the three-component system of FemSolverBench.cpp: the triangulated
# side x side grid (edges right, down and down-right), diagonal blocks [[9, .5, .5], ...] and
# couplings [[-1, .1, .1], ...] expanded into one CSR matrix, b[i] = sin(i). Prints the median
# seconds of `repeats` runs of 200 iterations (the matrix is built beforehand).
# Usage: scipy_cg3.py side repeats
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
diag = np.full((3, 3), 0.5) + np.diag([8.5] * 3)
off = np.full((3, 3), 0.1) + np.diag([-1.1] * 3)
br, bc, bv = [], [], []
for (r, c, blk) in ((np.arange(n), np.arange(n), diag), (a, b, off), (b, a, off)):
    for i in range(3):
        for j in range(3):
            br.append(3 * r + i)
            bc.append(3 * c + j)
            bv.append(np.full(r.size, blk[i, j]))
size = 3 * n
A = scipy.sparse.csr_matrix((np.concatenate(bv), (np.concatenate(br), np.concatenate(bc))), shape=(size, size))
x = np.sin(np.arange(size, dtype=float))


def work():
    try:
        info = scipy.sparse.linalg.cg(A, x, rtol=0.0, atol=0.0, maxiter=200)[1]
    except TypeError:
        info = scipy.sparse.linalg.cg(A, x, tol=0.0, atol=0.0, maxiter=200)[1]
    if info != 200:
        sys.exit("cg stopped after %d iterations" % info)


times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    work()
    times.append(time.perf_counter() - t0)
print(statistics.median(times))
