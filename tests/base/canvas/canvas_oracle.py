#!/usr/bin/python3
"""Outside results for the canvas processes of Vexolith, computed with numpy and scipy alone.

Volumes are raw unsigned 16-bit files, x fastest (numpy shape (Z, Y, X)). Exit code 77 means a
module is missing (the test then skips).

  jobs FILE.json      run the jobs the file lists; print one JSON result per job
  time-clip RAW N REPEAT          seconds of the label slab test on the N^3 volume (best of REPEAT)
  time-zoom RAW N PERCENT REPEAT  seconds of scipy.ndimage.zoom(order=3) of the N^3 volume

Jobs (keys besides "op"; "in" and "out" are raw files, "size" is [X, Y, Z]):
  clip    step, origin, stack {pos, quat}, clips [{pos, quat, normal, width, use}], labels
  trim    given (raw of the store giving the box), threshold; writes "in" cropped by the box
  shift   by [dx, dy, dz]: zeros move in
  resize  to [X', Y', Z'], center: the old voxel i lands at i + trunc((new - old) / 2) (centre)
  flip    axes [x, y, z] as booleans
  zoom    to [X', Y', Z']: scipy.ndimage.zoom(order=3, mode="nearest"), written as float32
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import best_time, frame_matrix, load, need, print_jobs  # noqa: E402

np = need("numpy")


def outside_mask(job):
    X, Y, Z = job["size"]
    f32 = np.float32
    step = np.asarray(job["step"], dtype=f32).astype(np.float64)
    origin = np.asarray(job["origin"], dtype=f32).astype(np.float64)
    # Voxel centres in double, rounded to float per axis.
    px = (origin[0] + (np.arange(X) + 0.5) * step[0]).astype(f32)[None, None, :]
    py = (origin[1] + (np.arange(Y) + 0.5) * step[1]).astype(f32)[None, :, None]
    pz = (origin[2] + (np.arange(Z) + 0.5) * step[2]).astype(f32)[:, None, None]
    to_world = frame_matrix(job["stack"])
    outside = np.zeros((Z, Y, X), dtype=bool)
    for clip in job["clips"]:
        if not clip["use"]:
            continue
        n = np.asarray(clip["normal"], dtype=np.float64)
        n = n / np.linalg.norm(n)
        half = np.float32(clip["width"]) / 2.0
        to_plane = np.linalg.inv(frame_matrix(clip)) @ to_world
        for e in (np.append(n, half), np.append(-n, half)):
            a, b, c, d = (to_plane.T @ e).astype(f32)
            value = a * px + b * py
            value = value + c * pz
            value = value + d
            outside |= value < 0
    return outside


def clip(job):
    data = load(job["in"], job["size"])
    outside = outside_mask(job)
    if job["labels"]:
        drop = np.isin(data, np.unique(data[outside]))
    else:
        drop = outside
    np.where(drop, 0, data).astype("<u2").tofile(job["out"])
    return {"dropped": int(drop.sum())}


def trim(job):
    given = load(job["given"], job["size"])
    found = np.argwhere(given.astype(np.int64) > job["threshold"])
    if len(found) == 0:
        return {"empty": True}
    lo, hi = found.min(axis=0), found.max(axis=0)
    data = load(job["in"], job["size"])
    data[lo[0]:hi[0] + 1, lo[1]:hi[1] + 1, lo[2]:hi[2] + 1].astype("<u2").tofile(job["out"])
    return {"lo": [int(lo[2]), int(lo[1]), int(lo[0])], "hi": [int(hi[2]), int(hi[1]), int(hi[0])]}


def shift(job):
    data = load(job["in"], job["size"])
    out = np.zeros_like(data)
    src, dst = [], []
    for axis, d in zip((2, 1, 0), job["by"]):
        n = data.shape[axis]
        if abs(d) >= n:
            out.tofile(job["out"])
            return {}
        src.append(slice(max(0, -d), n - max(0, d)))
        dst.append(slice(max(0, d), n - max(0, -d)))
    out[dst[2], dst[1], dst[0]] = data[src[2], src[1], src[0]]
    out.astype("<u2").tofile(job["out"])
    return {}


def resize(job):
    data = load(job["in"], job["size"])
    new = job["to"]
    out = np.zeros((new[2], new[1], new[0]), dtype=data.dtype)
    src, dst = [], []
    for axis, (o, n) in zip((2, 1, 0), zip(job["size"], new)):
        s = int((n - o) / 2) if job["center"] else 0
        lo, hi = max(0, s), min(n, o + s)
        if lo >= hi:
            out.tofile(job["out"])
            return {}
        src.append(slice(lo - s, hi - s))
        dst.append(slice(lo, hi))
    out[dst[2], dst[1], dst[0]] = data[src[2], src[1], src[0]]
    out.astype("<u2").tofile(job["out"])
    return {}


def flip(job):
    data = load(job["in"], job["size"])
    axes = tuple(a for a, on in zip((2, 1, 0), job["axes"]) if on)
    np.flip(data, axis=axes).astype("<u2").tofile(job["out"])
    return {}


def zoom(job):
    ndimage = need("scipy.ndimage")
    data = load(job["in"], job["size"]).astype(np.float64)
    factors = [n / o for n, o in zip(reversed(job["to"]), reversed(job["size"]))]
    out = ndimage.zoom(data, factors, order=3, mode="nearest")
    assert out.shape == tuple(reversed(job["to"])), out.shape
    out.astype("<f4").tofile(job["out"])
    return {}


OPS = {"clip": clip, "trim": trim, "shift": shift, "resize": resize, "flip": flip, "zoom": zoom}


def time_clip(raw, n, repeat):
    """The slabs of the benchmark: the stack turned by 30 degrees about z, two slabs of width n/2."""
    data = load(raw, [n, n, n])
    job = {"size": [n, n, n], "step": [1, 1, 1], "origin": [-n / 2] * 3,
           "stack": {"pos": [0, 0, 0], "quat": [0, 0, 0.25881904510252074, 0.9659258262890683]},
           "clips": [{"pos": [0, 0, 0], "quat": [0, 0, 0, 1], "normal": [1, 0, 0], "width": n / 2, "use": 1},
                     {"pos": [0, 0, 0], "quat": [0, 0, 0, 1], "normal": [0, 1, 0], "width": n / 2, "use": 1},
                     {"pos": [0, 0, 0], "quat": [0, 0, 0, 1], "normal": [0, 0, 1], "width": n, "use": 0}]}
    def work():
        outside = outside_mask(job)
        return np.where(np.isin(data, np.unique(data[outside])), 0, data)

    best, result = best_time(work, repeat)
    assert result.shape == data.shape
    return best


def time_zoom(raw, n, percent, repeat):
    ndimage = need("scipy.ndimage")
    data = load(raw, [n, n, n])
    best, out = best_time(lambda: ndimage.zoom(data, percent / 100.0, order=3), repeat)
    assert out.size > 0
    return best


def main():
    args = sys.argv[1:]
    if args[:1] == ["jobs"]:
        print_jobs(OPS, args[1])
    elif args[:1] == ["time-clip"]:
        print(time_clip(args[1], int(args[2]), int(args[3])))
    elif args[:1] == ["time-zoom"]:
        print(time_zoom(args[1], int(args[2]), float(args[3]), int(args[4])))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
