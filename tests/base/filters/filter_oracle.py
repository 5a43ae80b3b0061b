#!/usr/bin/python3
"""Outside results for the CImg filters and the 3D segmentation, computed with numpy, scipy and
scikit-image.

Volumes are raw unsigned 16-bit files, x fastest (numpy shape (Z, Y, X)). Exit code 77 means a
module is missing (the test then skips).

  jobs FILE.json                    run the jobs the file lists; each writes its "out" file
  time-watershed SIGNAL SEEDS N REPEAT
                                    seconds of watershed(signal, seeds, connectivity=1) on N^3
Timings print the best of REPEAT runs.

Jobs (keys besides "op", "in", "out" and "size" = [X, Y, Z]):
  laplace     scipy.ndimage.laplace (mode "nearest"), truncated toward zero, low 16 bits kept
  gauss1d     sigma (voxels): float32 of gaussian_filter1d along x (mode "nearest")
  localmax    radius [x, y, z] (voxels), min, start: the maxima of the box numbered in C order
              from start (65423 when start is 0), 0 elsewhere
  watershed   seeds: skimage.segmentation.watershed(in, seeds, connectivity=1)
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import best_time, load, need, print_jobs  # noqa: E402

np = need("numpy")
ndi = need("scipy.ndimage")


def laplace(job):
    img = load(job["in"], job["size"]).astype(np.float64)
    lap = ndi.laplace(img, mode="nearest")
    out = (np.trunc(lap).astype(np.int64) & 0xFFFF).astype("<u2")
    out.tofile(job["out"])
    return "laplace"


def gauss1d(job):
    img = load(job["in"], job["size"]).astype(np.float64)
    out = ndi.gaussian_filter1d(img, job["sigma"], axis=2, mode="nearest", truncate=8.0)
    out.astype("<f4").tofile(job["out"])
    return "gauss1d"


def localmax(job):
    img = load(job["in"], job["size"])
    rx, ry, rz = job["radius"]
    dilated = ndi.grey_dilation(img, size=(2 * rz + 1, 2 * ry + 1, 2 * rx + 1), mode="nearest")
    peaks = (img == dilated) & (img >= job["min"]) & (dilated > 0)
    out = np.zeros(img.shape, dtype=np.int64)
    if job["start"] == 0:
        out[peaks] = 65423
    else:
        out[peaks] = job["start"] + np.arange(int(peaks.sum()))
    out.astype("<u2").tofile(job["out"])
    return int(peaks.sum())


def watershed(job):
    seg = need("skimage.segmentation")
    signal = load(job["in"], job["size"])
    seeds = load(job["seeds"], job["size"]).astype(np.int32)
    seg.watershed(signal, seeds, connectivity=1).astype("<u2").tofile(job["out"])
    return "watershed"


def main():
    cmd = sys.argv[1]
    if cmd == "jobs":
        print_jobs({"laplace": laplace, "gauss1d": gauss1d, "localmax": localmax, "watershed": watershed},
                   sys.argv[2])
    elif cmd == "time-watershed":
        seg = need("skimage.segmentation")
        n, repeat = int(sys.argv[4]), int(sys.argv[5])
        signal = load(sys.argv[2], [n, n, n])
        seeds = load(sys.argv[3], [n, n, n]).astype(np.int32)
        seconds, _ = best_time(lambda: seg.watershed(signal, seeds, connectivity=1), repeat)
        print("%.6f" % seconds)
    else:
        sys.exit("unknown command " + cmd)


if __name__ == "__main__":
    main()
