"""Outside answers for the growth-model tests.

Reads JSON on standard input and prints JSON; the command is the first argument.
  centroid:   "polygons", each a list of [r, theta] corners in cyclic order. Prints "centroids",
              [r, theta] of each polygon's area centroid in the plane of (r cos theta, r sin theta)
              (numpy, shoelace formula).
  meinhardt:  the activator-inhibitor system on a cell graph: "a", "h" (initial values), "area",
              "dist" (distance of each cell from the origin), "edges" ([i, j, measure]), "parms" and
              "T". Prints "a" and "h" at T from scipy.integrate.solve_ivp (BDF, tight tolerances).
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
import oracle  # noqa: E402

np = oracle.need("numpy")


def centroid(data):
    out = []
    for poly in data["polygons"]:
        rt = np.array(poly, dtype=float)
        x = rt[:, 0] * np.cos(rt[:, 1])
        y = rt[:, 0] * np.sin(rt[:, 1])
        xn, yn = np.roll(x, -1), np.roll(y, -1)
        cross = x * yn - xn * y
        area = cross.sum() / 2
        cx = ((x + xn) * cross).sum() / (6 * area)
        cy = ((y + yn) * cross).sum() / (6 * area)
        out.append([float(np.hypot(cx, cy)), float(np.arctan2(cy, cx))])
    return {"centroids": out}


def meinhardt(data):
    integrate = oracle.need("scipy.integrate")
    p = data["parms"]
    area = np.array(data["area"], dtype=float)
    dist = np.array(data["dist"], dtype=float)
    n = len(area)
    # Graph Laplacian weighted by m(e) / m(v), row by row.
    lap = np.zeros((n, n))
    for i, j, m in data["edges"]:
        for u, v in ((i, j), (j, i)):
            lap[u, v] += m / area[u]
            lap[u, u] -= m / area[u]
    lo, hi = p["AProdDist"]
    band = (dist >= lo) & ((hi == 0) | (dist <= hi))
    base = np.where(band, p["AProd"], 0.0)

    def rhs(_t, y):
        a, h = y[:n], y[n:]
        da = base + p["AAProd"] * a * a / (1 + h) - p["ADecay"] * a + p["ADiff"] * lap @ a
        dh = p["HAProd"] * a * a + p["HProd"] - p["HDecay"] * h + p["HDiff"] * lap @ h
        return np.concatenate([da, dh])

    y0 = np.concatenate([data["a"], data["h"]])
    sol = integrate.solve_ivp(rhs, (0, data["T"]), y0, method="BDF", rtol=1e-10, atol=1e-12)
    y = sol.y[:, -1]
    return {"a": y[:n].tolist(), "h": y[n:].tolist()}


def main():
    data = json.load(sys.stdin)
    print(json.dumps({"centroid": centroid, "meinhardt": meinhardt}[sys.argv[1]](data)))


if __name__ == "__main__":
    main()
