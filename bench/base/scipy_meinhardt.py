#!/usr/bin/python3
# The activator-inhibitor system of ModelBench.cpp in numpy with a scipy.sparse Laplacian: the
# side x side grid of cells (edges right and down, walls of length 1), cell i of area
# 1 + 0.001 (row + column), a = 1 + 0.3 sin(i), h = 0.5 + 0.2 cos(i), the bench model's
# parameters. Prints the median seconds of `repeats` evaluations of one Euler step
# (y + dt f(y)); the matrix is built beforehand.
# Usage: scipy_meinhardt.py side repeats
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
n = side * side
idx = np.arange(n).reshape(side, side)
a_ = np.concatenate([idx[:, :-1].ravel(), idx[:-1, :].ravel()])
b_ = np.concatenate([idx[:, 1:].ravel(), idx[1:, :].ravel()])

area = 1 + 0.001 * (np.repeat(np.arange(side), side) + np.tile(np.arange(side), side))
rows = np.concatenate([a_, b_])
cols = np.concatenate([b_, a_])
w = 1.0 / area[rows]
W = scipy.sparse.csr_matrix((w, (rows, cols)), shape=(n, n))
deg = np.asarray(W.sum(axis=1)).ravel()
L = (W - scipy.sparse.diags(deg)).tocsr()

AProd, AAProd, ADecay, ADiff = 0.1, 1.0, 1.0, 0.5
HProd, HAProd, HDecay, HDiff = 0.05, 1.0, 1.5, 2.0
a = 1 + 0.3 * np.sin(np.arange(n, dtype=float))
h = 0.5 + 0.2 * np.cos(np.arange(n, dtype=float))
dt = 0.01

def step(a, h):
    a2 = a * a
    da = AProd + AAProd * a2 / (1 + h) - ADecay * a + ADiff * (L @ a)
    dh = HAProd * a2 + HProd - HDecay * h + HDiff * (L @ h)
    return a + dt * da, h + dt * dh

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    step(a, h)
    times.append(time.perf_counter() - t0)
print("%.6f" % statistics.median(times))
