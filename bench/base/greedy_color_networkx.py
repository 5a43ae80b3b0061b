#!/usr/bin/python3
"""networkx's greedy colouring of the triangulated grid graph, the peer of the C++ benchmark.

Usage: greedy_color_networkx.py SIDE REPEATS
The graph has SIDE x SIDE nodes, each joined to its right, upper and upper-right neighbour. stdout
gets the median seconds of REPEATS colourings (largest-first order), then the colour count.
"""
import statistics
import sys
import time

try:
    import networkx as nx
except ImportError as e:
    print("skip", e)
    sys.exit(1)

side, repeats = int(sys.argv[1]), int(sys.argv[2])
G = nx.Graph()
G.add_nodes_from(range(side * side))
for y in range(side):
    for x in range(side):
        n = y * side + x
        if x + 1 < side:
            G.add_edge(n, n + 1)
        if y + 1 < side:
            G.add_edge(n, n + side)
        if x + 1 < side and y + 1 < side:
            G.add_edge(n, n + side + 1)
times = []
for _ in range(repeats):
    t0 = time.perf_counter()
    colors = nx.greedy_color(G, strategy="largest_first")
    times.append(time.perf_counter() - t0)
print("%.6f %d" % (statistics.median(times), max(colors.values()) + 1))
