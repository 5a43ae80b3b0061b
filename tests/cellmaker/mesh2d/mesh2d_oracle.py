"""Outside checks of the 2-D cell makers.

Each command reads JSON on standard input and writes JSON on standard output; a missing module
exits with 77 (the tests then skip).

  voronoi  {"centres": [[x, y], ...], "box": [x0, y0, x1, y1]} -> {"areas": [...]} the area of each
           centre's Voronoi cell clipped to the box (scipy.spatial.Voronoi of the centres and their
           mirror images across the four sides, which closes every cell along the box)
  labels   {"size": [nx, ny], "labels": [... x fastest], "step": [sx, sy]}
           -> {"labels": [...], "sides": [...], "areas": [...]} per label (ascending): the pixel
           sides it shares with another label, the background or the image border (numpy), and
           its area from skimage's regionprops (pixel count x step area)
  ellipse  {"centres": [[x, y], ...], "a": a, "b": b} -> {"inside": n} centres strictly inside the
           ellipse of semi-axes a and b about (a, b), in single precision
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402


def shoelace(p):
    np = need("numpy")
    p = np.asarray(p)
    x, y = p[:, 0], p[:, 1]
    return float(abs(np.dot(x, np.roll(y, -1)) - np.dot(y, np.roll(x, -1))) / 2)


def voronoi(q):
    np = need("numpy")
    need("scipy.spatial")
    from scipy.spatial import Voronoi
    c = np.asarray(q["centres"], dtype=float)
    x0, y0, x1, y1 = q["box"]
    mirrors = [c]
    for axis, edge in ((0, x0), (0, x1), (1, y0), (1, y1)):
        m = c.copy()
        m[:, axis] = 2 * edge - m[:, axis]
        mirrors.append(m)
    vor = Voronoi(np.vstack(mirrors))
    areas = []
    for i in range(len(c)):
        region = vor.regions[vor.point_region[i]]
        areas.append(shoelace(vor.vertices[region]))
    return {"areas": areas}


def labels(q):
    np = need("numpy")
    need("skimage.measure")
    from skimage.measure import regionprops
    nx, ny = q["size"]
    img = np.asarray(q["labels"], dtype=np.int64).reshape(ny, nx)
    padded = np.pad(img, 1, constant_values=-1)
    inner = padded[1:-1, 1:-1]
    sides = {}
    for dy, dx in ((0, 1), (0, -1), (1, 0), (-1, 0)):
        other = padded[1 + dy:1 + dy + ny, 1 + dx:1 + dx + nx]
        differ = (inner != other) & (inner != 0)
        for lab, n in zip(*np.unique(inner[differ], return_counts=True)):
            sides[int(lab)] = sides.get(int(lab), 0) + int(n)
    sx, sy = q["step"]
    props = {p.label: p.area * sx * sy for p in regionprops(img)}
    labs = sorted(props)
    return {"labels": labs, "sides": [sides[l] for l in labs], "areas": [float(props[l]) for l in labs]}


def ellipse(q):
    np = need("numpy")
    c = np.asarray(q["centres"], dtype=np.float32)
    a, b = np.float32(q["a"]), np.float32(q["b"])
    x, y = c[:, 0] - a, c[:, 1] - b
    return {"inside": int(np.count_nonzero((x * x / a) / a + (y * y / b) / b < 1))}


if __name__ == "__main__":
    query = json.loads(sys.stdin.read())
    print(json.dumps({"voronoi": voronoi, "labels": labels, "ellipse": ellipse}[sys.argv[1]](query)))
