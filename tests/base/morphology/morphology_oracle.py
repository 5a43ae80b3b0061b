#!/usr/bin/python3
"""Outside results for Vexolith's morphology and label clean-up processes, computed with numpy,
scipy.ndimage and scikit-image.

Volumes are raw unsigned 16-bit files, x fastest (numpy shape (Z, Y, X)). Exit code 77 means a
module is missing (the test then skips).

  jobs FILE.json                   run the jobs the file lists; each writes its "out" file
  time-closing RAW N RADIUS REPEAT  seconds (best of REPEAT) of grey_closing of the zero-padded N^3
                                    volume with the ellipsoid of that radius

Jobs (keys besides "op", "in", "out" and "size" = [X, Y, Z]):
  dilate, erode, opening, tophat   radius [x, y, z], round: grey_dilation, grey_erosion,
                                   grey_opening, white_tophat (mode "nearest")
  closing      radius, round: grey_closing of the volume centred in zeros, radius wide on every
               side (mode "nearest"), cut back to the volume
  boundary     find_boundaries(mode="thick", connectivity=1) x 65535, within the slice for one slice
  clearborder  clear_border
  threshold    min, max: labels whose bincount lies outside [min, max] (max 0: no bound) become 0
  relabel      relabel_sequential
"""
import json
import os
import sys
import time

here = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(here, "../../support"))
sys.path.insert(0, os.path.join(here, "../../libvlt/stack"))
from oracle import load, need  # noqa: E402
from kernel_oracle import footprint  # noqa: E402

np = need("numpy")
ndi = need("scipy.ndimage")


def closing(v, radius, fp):
    pad = [(r, r) for r in reversed(radius)]
    c = ndi.grey_closing(np.pad(v, pad), footprint=fp, mode="nearest")
    rx, ry, rz = radius
    return c[rz:rz + v.shape[0], ry:ry + v.shape[1], rx:rx + v.shape[2]]


def run(job):
    v = load(job["in"], job["size"])
    op = job["op"]
    if op in ("dilate", "erode", "opening", "closing", "tophat"):
        fp = footprint(job["radius"], job["round"])
        if op == "closing":
            out = closing(v, job["radius"], fp)
        else:
            f = {"dilate": ndi.grey_dilation, "erode": ndi.grey_erosion, "opening": ndi.grey_opening,
                 "tophat": ndi.white_tophat}[op]
            out = f(v, footprint=fp, mode="nearest")
    elif op == "boundary":
        seg = need("skimage.segmentation")
        src = v[0] if v.shape[0] == 1 else v
        out = (seg.find_boundaries(src, mode="thick", connectivity=1).astype(np.uint32) * 65535).reshape(v.shape)
    elif op == "clearborder":
        seg = need("skimage.segmentation")
        out = seg.clear_border(v.astype(np.int64))
    elif op == "threshold":
        count = np.bincount(v.ravel(), minlength=65536)
        lo, hi = job["min"], job["max"]
        bad = (count < lo) | ((count > hi) if hi else False)
        out = np.where(bad[v], 0, v)
    elif op == "relabel":
        seg = need("skimage.segmentation")
        out = seg.relabel_sequential(v.astype(np.int64))[0]
    else:
        raise SystemExit(f"unknown op {op}")
    np.ascontiguousarray(out).astype("<u2").tofile(job["out"])


def main():
    if len(sys.argv) < 3:
        raise SystemExit(__doc__)
    if sys.argv[1] == "jobs":
        with open(sys.argv[2]) as f:
            for job in json.load(f)["jobs"]:
                run(job)
        return
    if sys.argv[1] != "time-closing":
        raise SystemExit(__doc__)
    n, r, repeat = int(sys.argv[3]), int(sys.argv[4]), int(sys.argv[5])
    v = np.fromfile(sys.argv[2], dtype="<u2").reshape(n, n, n)
    fp = footprint([r, r, r], True)
    best = None
    for _ in range(repeat):
        start = time.perf_counter()
        closing(v, [r, r, r], fp)
        seconds = time.perf_counter() - start
        best = seconds if best is None else min(best, seconds)
    print(best)


if __name__ == "__main__":
    main()
