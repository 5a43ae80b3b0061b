"""Outside checks of the cell makers' point clouds and hulls.

Each command reads JSON on standard input and writes JSON on standard output; a missing module
exits with 77 (the tests then skip).

  pairs     {"points": [[x, y, z], ...], "distance": d} -> {"pairs": number of pairs closer than d}
  polygon   {"polygon": [[x, y], ...], "points": [[x, y], ...]} -> {"inside": [bool, ...]}
            exact even-odd test over rationals, the border counting as outside
  hull      {"points": [[x, y, z], ...]} -> {"vertices": [index, ...], "volume": v}
  csv       {"file": name} -> {"columns": [...], "rows": [[...], ...], "text": raw text}
  centres   {"size": [sx, sy, sz], "voxels": [...x fastest], "origin": [...], "step": [...]}
            -> {"labels": [...], "centres": [[x, y, z], ...]} world positions of each label's
            centre of mass
"""
import json
import os
import sys
from fractions import Fraction

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402


def pairs(q):
    spatial = need("scipy.spatial")
    from scipy.spatial import cKDTree
    pts = q["points"]
    if len(pts) < 2:
        return {"pairs": 0}
    return {"pairs": len(cKDTree(pts).query_pairs(q["distance"]))}


def on_segment(p, a, b):
    cross = (b[0] - a[0]) * (p[1] - a[1]) - (b[1] - a[1]) * (p[0] - a[0])
    if cross != 0:
        return False
    return min(a[0], b[0]) <= p[0] <= max(a[0], b[0]) and min(a[1], b[1]) <= p[1] <= max(a[1], b[1])


def inside(p, poly):
    n = len(poly)
    if n < 3:
        return False
    for i in range(n):
        if on_segment(p, poly[i], poly[(i + 1) % n]):
            return False
    odd = False
    for i in range(n):
        a, b = poly[i], poly[(i + 1) % n]
        if (a[1] > p[1]) != (b[1] > p[1]):
            # x of the crossing, exactly
            x = a[0] + (p[1] - a[1]) * (b[0] - a[0]) / (b[1] - a[1])
            if x > p[0]:
                odd = not odd
    return odd


def polygon(q):
    poly = [(Fraction(x), Fraction(y)) for x, y in q["polygon"]]
    return {"inside": [inside((Fraction(x), Fraction(y)), poly) for x, y in q["points"]]}


def hull(q):
    need("scipy.spatial")
    from scipy.spatial import ConvexHull
    h = ConvexHull(q["points"])
    return {"vertices": sorted(int(i) for i in h.vertices), "volume": float(h.volume)}


def csv(q):
    pandas = need("pandas")
    with open(q["file"], "rb") as f:
        text = f.read().decode("ascii")
    frame = pandas.read_csv(q["file"])
    return {"columns": list(frame.columns), "rows": frame.values.tolist(), "text": text}


def centres(q):
    numpy = need("numpy")
    need("scipy.ndimage")
    from scipy import ndimage
    sx, sy, sz = q["size"]
    v = numpy.array(q["voxels"], dtype=numpy.uint16).reshape((sz, sy, sx))
    labels = sorted(int(l) for l in numpy.unique(v) if l != 0)
    com = ndimage.center_of_mass(numpy.ones_like(v, dtype=float), v, labels)
    out = []
    for z, y, x in com:
        idx = (x, y, z)
        out.append([q["origin"][a] + (idx[a] + 0.5) * q["step"][a] for a in range(3)])
    return {"labels": labels, "centres": out}


def main():
    command = sys.argv[1]
    q = json.load(sys.stdin)
    r = {"pairs": pairs, "polygon": polygon, "hull": hull, "csv": csv, "centres": centres}[command](q)
    json.dump(r, sys.stdout)


if __name__ == "__main__":
    main()
