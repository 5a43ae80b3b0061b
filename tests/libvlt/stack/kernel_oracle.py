#!/usr/bin/python3
"""Outside results for Vexolith's voxel kernels, computed with numpy, scipy and scikit-image.

Volumes are raw unsigned 16-bit files, x fastest (numpy shape (Z, Y, X)); every neighbourhood
reads the nearest voxel past the border (mode "nearest"). Exit code 77 means a module is missing
(the test then skips).

  jobs FILE.json                   run the jobs the file lists; each writes its "out" file
  time-gaussian RAW N SIGMA REPEAT  seconds of gaussian_filter(sigma, truncate=3) of the N^3 volume
  time-median RAW N RADIUS REPEAT   seconds of median_filter(size=2 r + 1)
  time-dilate RAW N RADIUS REPEAT   seconds of grey_dilation(size=2 r + 1)
Timings print the best of REPEAT runs.

Jobs (keys besides "op", "in", "out" and "size" = [X, Y, Z]; radii and sigmas are [x, y, z]):
  gaussian  sigma (voxels): float32 result of the filter in double precision
  sharpen   sigma (voxels), amount: float32 of v + amount (v - gaussian)
  convolve  kernels [kx, ky, kz] (empty: axis left alone): float32 of convolve1d along each axis
  uniform   radius: the box mean rounded
  median    radius
  mom       radius: median along x, then y, then z
  dilate, erode   radius, round (ellipsoid footprint)
  erodelabels     radius, round: the label where the footprint's minimum equals its maximum, else 0
  relabel   start: skimage.segmentation.relabel_sequential with that offset
"""
import json
import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import load, need  # noqa: E402

np = need("numpy")
ndi = need("scipy.ndimage")


def zyx(v):
    return (v[2], v[1], v[0])


def box(radius):
    return zyx([2 * r + 1 for r in radius])


def footprint(radius, round_):
    """The box, or the offsets with sum (d / r)^2 <= 1 (exactly, in integers); r = 0 allows 0."""
    rx, ry, rz = radius
    if not round_:
        return np.ones(box(radius), dtype=bool)
    fp = np.zeros(box(radius), dtype=bool)
    scale = [r * r if r > 0 else 1 for r in (rx, ry, rz)]
    total = scale[0] * scale[1] * scale[2]
    for dz in range(-rz, rz + 1):
        for dy in range(-ry, ry + 1):
            for dx in range(-rx, rx + 1):
                terms = 0
                ok = True
                for d, r, k in ((dx, rx, 0), (dy, ry, 1), (dz, rz, 2)):
                    if r == 0:
                        ok = ok and d == 0
                    else:
                        terms += d * d * (total // scale[k])
                fp[dz + rz, dy + ry, dx + rx] = ok and terms <= total
    return fp


def rounded(v):
    return np.clip(np.rint(v), 0, 65535).astype("<u2")


def run(job):
    size = job["size"]
    v = load(job["in"], size)
    op = job["op"]
    f = v.astype(np.float64)
    if op == "gaussian":
        out = ndi.gaussian_filter(f, zyx(job["sigma"]), truncate=3.0, mode="nearest").astype("<f4")
    elif op == "sharpen":
        g = ndi.gaussian_filter(f, zyx(job["sigma"]), truncate=3.0, mode="nearest")
        out = (f + job["amount"] * (f - g)).astype("<f4")
    elif op == "convolve":
        out = f
        for axis, k in zip((2, 1, 0), job["kernels"]):
            if k:
                out = ndi.convolve1d(out, np.asarray(k, dtype=np.float32).astype(np.float64), axis=axis,
                                     mode="nearest")
        out = out.astype("<f4")
    elif op == "uniform":
        out = rounded(ndi.uniform_filter(f, box(job["radius"]), mode="nearest"))
    elif op == "median":
        out = ndi.median_filter(v, box(job["radius"]), mode="nearest")
    elif op == "mom":
        out = v
        for axis, r in zip((2, 1, 0), job["radius"]):
            size1 = [1, 1, 1]
            size1[axis] = 2 * r + 1
            out = ndi.median_filter(out, tuple(size1), mode="nearest")
    elif op in ("dilate", "erode", "erodelabels"):
        fp = footprint(job["radius"], job["round"])
        if op == "dilate":
            out = ndi.grey_dilation(v, footprint=fp, mode="nearest")
        elif op == "erode":
            out = ndi.grey_erosion(v, footprint=fp, mode="nearest")
        else:
            lo = ndi.grey_erosion(v, footprint=fp, mode="nearest")
            hi = ndi.grey_dilation(v, footprint=fp, mode="nearest")
            out = np.where(lo == hi, v, 0)
    elif op == "relabel":
        seg = need("skimage.segmentation")
        out = seg.relabel_sequential(v.astype(np.int64), offset=job["start"])[0].astype("<u2")
    else:
        raise SystemExit(f"unknown op {op}")
    np.ascontiguousarray(out).astype(out.dtype.newbyteorder("<")).tofile(job["out"])


def best(work, repeat):
    times = []
    for _ in range(repeat):
        t = time.perf_counter()
        work()
        times.append(time.perf_counter() - t)
    return min(times)


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    cmd = sys.argv[1]
    if cmd == "jobs":
        with open(sys.argv[2]) as f:
            for job in json.load(f)["jobs"]:
                run(job)
        return
    n = int(sys.argv[3])
    v = np.fromfile(sys.argv[2], dtype="<u2").reshape(n, n, n)
    value, repeat = float(sys.argv[4]), int(sys.argv[5])
    if cmd == "time-gaussian":
        work = lambda: ndi.gaussian_filter(v, value, truncate=3.0, mode="nearest")
    elif cmd == "time-median":
        work = lambda: ndi.median_filter(v, size=2 * int(value) + 1, mode="nearest")
    elif cmd == "time-dilate":
        work = lambda: ndi.grey_dilation(v, size=2 * int(value) + 1, mode="nearest")
    else:
        raise SystemExit(__doc__)
    print(best(work, repeat))


if __name__ == "__main__":
    main()
