#!/usr/bin/python3
# scipy on the graph of DistanceBench.cpp: the side x side grid of unit spacing with edges to the
# right, down and down-right (lengths 1, 1 and sqrt 2). Prints the median seconds of `repeats`
# runs of scipy.sparse.csgraph.dijkstra from vertex 0 alone (the matrix is built beforehand).
# Usage: scipy_dijkstra.py side repeats
import statistics
import sys
import time

try:
    import numpy as np
    import scipy.sparse
    import scipy.sparse.csgraph
except ImportError as e:
    print("skip", e)
    sys.exit(0)

side, repeats = int(sys.argv[1]), int(sys.argv[2])
n = side * side
idx = np.arange(n).reshape(side, side)
pairs = [(idx[:, :-1], idx[:, 1:], 1.0), (idx[:-1, :], idx[1:, :], 1.0), (idx[:-1, :-1], idx[1:, 1:], np.sqrt(2.0))]
a = np.concatenate([p[0].ravel() for p in pairs])
b = np.concatenate([p[1].ravel() for p in pairs])
w = np.concatenate([np.full(p[0].size, p[2]) for p in pairs])
g = scipy.sparse.csr_matrix((w, (a, b)), shape=(n, n))

times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    d = scipy.sparse.csgraph.dijkstra(g, directed=False, indices=0)
    times.append(time.perf_counter() - t0)
print(statistics.median(times))
