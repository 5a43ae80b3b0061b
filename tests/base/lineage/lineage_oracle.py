"""Outside checks of the lineage tests, reading JSON on stdin and writing JSON on stdout.

centers: {"own": [[x, y, z, area, label], ...], "other": [...]} -> {"label": nearest other label}
         by area-weighted centroids of the faces of positive area and a cKDTree query.
graph:   {"faces": [[label, [v0, v1, ...]], ...]} -> {"label": [neighbour labels]}, two labels
         being neighbours when faces of theirs share an edge (a networkx graph of the faces).
csv:     {"file": path} -> {"columns": [...], "rows": [[a, b], ...]} as pandas reads the file.
Exits with 77 when a module is missing.
"""
import json
import sys

try:
    import numpy as np
    if sys.argv[1] == "centers":
        from scipy.spatial import cKDTree
    elif sys.argv[1] == "graph":
        import networkx as nx
    else:
        import pandas as pd
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)

data = json.load(sys.stdin)
mode = sys.argv[1]


def centroids(faces):
    sums = {}
    for x, y, z, a, label in faces:
        if a > 0:
            s = sums.setdefault(int(label), [np.zeros(3), 0.0])
            s[0] += np.array([x, y, z]) * a
            s[1] += a
    labels = sorted(sums)
    return labels, np.array([sums[k][0] / sums[k][1] for k in labels])


if mode == "centers":
    own, own_c = centroids(data["own"])
    other, other_c = centroids(data["other"])
    _, nearest = cKDTree(other_c).query(own_c)
    out = {str(l): other[int(n)] for l, n in zip(own, nearest)}
elif mode == "graph":
    g = nx.Graph()
    edge_faces = {}
    for i, (label, cycle) in enumerate(data["faces"]):
        g.add_node(i, label=label)
        for k in range(len(cycle)):
            e = tuple(sorted((cycle[k], cycle[(k + 1) % len(cycle)])))
            edge_faces.setdefault(e, []).append(i)
    for faces in edge_faces.values():
        for a in faces:
            for b in faces:
                if a < b:
                    g.add_edge(a, b)
    out = {}
    for a, b in g.edges():
        la, lb = g.nodes[a]["label"], g.nodes[b]["label"]
        if la != lb:
            out.setdefault(str(la), set()).add(lb)
            out.setdefault(str(lb), set()).add(la)
    out = {k: sorted(v) for k, v in out.items()}
else:
    frame = pd.read_csv(data["file"], skipinitialspace=True)
    out = {"columns": list(frame.columns), "rows": frame.values.tolist()}
json.dump(out, sys.stdout)
