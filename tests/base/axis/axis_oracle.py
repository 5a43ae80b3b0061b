"""Outside checks of the axis tests, reading JSON on stdin and writing JSON on stdout.

gradient: {"triangles": [[p0, p1, p2, [s0, s1, s2]], ...]} -> {"gradients": [[gx, gy, gz], ...]},
          the in-plane g with g.(p1 - p0) = s1 - s0, g.(p2 - p0) = s2 - s0, g.n = 0 by least squares;
          "meanSquare": the area-weighted mean of |g|^2.
eigh:     {"matrices": [[9 values, row major], ...]} -> {"values": [[descending]], "vectors": [[v1, v2, v3]]}
fan:      {"polygon": [[x, y, z], ...]} -> the polygon fanned from its vertex mean into triangles, each a
          point mass at its centroid with its area: the eigh of the covariance about the area-weighted
          centre, as {"values": [descending], "vectors": [v1, v2, v3]}.
csv:      {"file": path} -> {"columns": [...], "rows": [[...], ...]} as pandas reads the file.
Exits with 77 when a module is missing.
"""
import json
import sys

try:
    import numpy as np
    if sys.argv[1] == "csv":
        import pandas as pd
except ImportError as e:
    print(e, file=sys.stderr)
    sys.exit(77)

data = json.load(sys.stdin)
mode = sys.argv[1]


def eigh_desc(m):
    w, v = np.linalg.eigh(m)
    order = np.argsort(w)[::-1]
    return w[order].tolist(), v[:, order].T.tolist()


if mode == "gradient":
    out, total, area_sum = [], 0.0, 0.0
    for p0, p1, p2, s in data["triangles"]:
        p0, p1, p2 = np.array(p0), np.array(p1), np.array(p2)
        n = np.cross(p1 - p0, p2 - p0)
        area = np.linalg.norm(n) / 2
        a = np.array([p1 - p0, p2 - p0, n / np.linalg.norm(n)])
        b = np.array([s[1] - s[0], s[2] - s[0], 0.0])
        g = np.linalg.lstsq(a, b, rcond=None)[0]
        out.append(g.tolist())
        total += area * g.dot(g)
        area_sum += area
    print(json.dumps({"gradients": out, "meanSquare": total / area_sum}))
elif mode == "eigh":
    values, vectors = [], []
    for m in data["matrices"]:
        w, v = eigh_desc(np.array(m, dtype=float).reshape(3, 3))
        values.append(w)
        vectors.append(v)
    print(json.dumps({"values": values, "vectors": vectors}))
elif mode == "fan":
    p = np.array(data["polygon"], dtype=float)
    c = p.mean(axis=0)
    masses = []
    for i in range(len(p)):
        v, w = p[i], p[(i + 1) % len(p)]
        masses.append((np.linalg.norm(np.cross(v - c, w - c)) / 2, (v + w + c) / 3))
    total = sum(a for a, _ in masses)
    mean = sum(a * g for a, g in masses) / total
    cov = sum(a * np.outer(g - mean, g - mean) for a, g in masses) / total
    w, v = eigh_desc(cov)
    print(json.dumps({"values": w, "vectors": v}))
else:
    frame = pd.read_csv(data["file"], skipinitialspace=True)
    print(json.dumps({"columns": list(frame.columns), "rows": frame.values.tolist()}))
