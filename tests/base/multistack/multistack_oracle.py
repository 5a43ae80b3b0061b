#!/usr/bin/python3
"""Outside results for the stack processes of Vexolith that relate stores and stacks, computed with
numpy, scipy and pandas alone.

Volumes are raw unsigned 16-bit files, x fastest (numpy shape (Z, Y, X)). Exit code 77 means a
module is missing (the test then skips).

  jobs FILE.json             run the jobs the file lists; print one JSON result per job
  time-affine RAW N REPEAT   seconds of scipy.ndimage.affine_transform(order=1) of the N^3 volume,
                             turned by 1 degree about its centre's z axis (best of REPEAT)

A stack geometry is {size [X, Y, Z], step, origin, frame {pos, quat (x, y, z, w)}}.

Jobs (keys besides "op"):
  resample  src (raw), from (geometry of src), to (geometry), order (0 or 1), out (raw): the source
            seen from every voxel centre of "to", through both frames, by
            scipy.ndimage.affine_transform(mode="grid-constant"), truncated; with order 0 also mask
            (raw, one byte per voxel): 1 where a coordinate's fraction lies near one half, where
            rounding rules differ
  combine   dst, src (raws), method, out (raw): the rule applied to every voxel
  volumes   src (raw), step, csv: the CSV file read by pandas beside numpy's bincount times the
            voxel volume
  loadtxt   file: the 16 numbers of a transform file by numpy.loadtxt
  scales    size [X, Y, Z], out (a path prefix): float32 counts of whole numbers (<out>counts.f32) and
            their Gaussian blur (<out>blur.f32), and numpy's maximum, minimum and mean of the two
            (<out>max.f64, min.f64, mean.f64), raw, x fastest
"""
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import best_time, frame_matrix, load, need, print_jobs  # noqa: E402

np = need("numpy")


def voxels(path):
    return np.fromfile(path, dtype="<u2")


def index_to_coordinate(src, dst):
    """The affine map (A, b) from a voxel index of dst to the continuous voxel coordinate of src."""
    to_world = frame_matrix(dst["frame"])
    from_world = np.linalg.inv(frame_matrix(src["frame"]))
    m = from_world @ to_world
    step_d, origin_d = np.asarray(dst["step"], float), np.asarray(dst["origin"], float)
    step_s, origin_s = np.asarray(src["step"], float), np.asarray(src["origin"], float)
    # p = origin_d + (i + 0.5) step_d; c = (m p - origin_s) / step_s - 0.5
    a = (m[:3, :3] * step_d[None, :]) / step_s[:, None]
    b = (m[:3, :3] @ (origin_d + 0.5 * step_d) + m[:3, 3] - origin_s) / step_s - 0.5
    return a, b


def affine(data, a, b, shape, order):
    """scipy's affine_transform on x-fastest volumes, with the map given in x, y, z order."""
    ndimage = need("scipy.ndimage")
    return ndimage.affine_transform(data, a[::-1, ::-1], offset=b[::-1], output=np.float64,
                                    output_shape=tuple(shape[::-1]), order=order, mode="grid-constant",
                                    cval=0.0)


def resample(job):
    src, dst = job["from"], job["to"]
    a, b = index_to_coordinate(src, dst)
    out = affine(load(job["src"], src["size"]), a, b, dst["size"], job["order"])
    np.trunc(np.clip(out, 0, 65535)).astype("<u2").tofile(job["out"])
    if job["order"] == 0:
        X, Y, Z = dst["size"]
        z, y, x = np.meshgrid(np.arange(Z), np.arange(Y), np.arange(X), indexing="ij")
        near = np.zeros((Z, Y, X), dtype=bool)
        for k in range(3):
            c = a[k, 0] * x + a[k, 1] * y + a[k, 2] * z + b[k]
            near |= np.abs(c - np.floor(c) - 0.5) < 1e-3
        near.astype(np.uint8).tofile(job["mask"])
    return {}


def combine(job):
    d = voxels(job["dst"]).astype(np.int64)
    s = voxels(job["src"]).astype(np.int64)
    f32 = np.float32
    full = f32(65535)
    rules = {
        "max": lambda: np.maximum(d, s),
        "min": lambda: np.minimum(d, s),
        "average": lambda: (d + s) // 2,
        "product": lambda: np.trunc((d.astype(f32) / full) * (s.astype(f32) / full) * full).astype(np.int64),
        "add": lambda: np.minimum(d + s, 65535),
        "subtract": lambda: np.maximum(s - d, 0),
    }
    rules[job["method"]]().astype("<u2").tofile(job["out"])
    return {}


def volumes(job):
    pd = need("pandas")
    table = pd.read_csv(job["csv"], encoding="utf-8")
    counts = np.bincount(voxels(job["src"]), minlength=65536)
    labels = np.nonzero(counts[1:])[0] + 1
    voxel = np.float32(np.prod(np.asarray(job["step"], float)))
    return {"header": list(table.columns), "labels": table.iloc[:, 0].astype(int).tolist(),
            "volumes": table.iloc[:, 1].astype(float).tolist(), "numpy_labels": labels.tolist(),
            "numpy_volumes": (counts[labels].astype(np.float32) * voxel).astype(float).tolist()}


def loadtxt(job):
    return {"values": np.loadtxt(job["file"]).reshape(-1).tolist()}


def scales(job):
    ndimage = need("scipy.ndimage")
    X, Y, Z = job["size"]
    z, y, x = np.mgrid[0:Z, 0:Y, 0:X]
    rng = np.random.default_rng(5)
    cells = (np.sin(x * 0.45) * np.sin(y * 0.4) * np.cos(z * 0.6)) ** 2
    counts = rng.poisson(150 + 160000 * cells ** 3).astype(np.float32)
    counts.flat[:2] = 72, 160598
    blur = ndimage.gaussian_filter(counts, 1.5).astype(np.float32)
    out = job["out"]
    counts.tofile(out + "counts.f32")
    blur.tofile(out + "blur.f32")
    np.maximum(counts, blur).astype("<f8").tofile(out + "max.f64")
    np.minimum(counts, blur).astype("<f8").tofile(out + "min.f64")
    ((counts.astype(np.float64) + blur) / 2).astype("<f8").tofile(out + "mean.f64")
    return {}


OPS = {"resample": resample, "combine": combine, "volumes": volumes, "loadtxt": loadtxt, "scales": scales}


def time_affine(raw, n, repeat):
    data = load(raw, [n, n, n])
    turn = np.radians(1.0)
    a = np.array([[np.cos(turn), -np.sin(turn), 0], [np.sin(turn), np.cos(turn), 0], [0, 0, 1]])
    centre = np.full(3, (n - 1) / 2.0)
    b = centre - a @ centre
    best, out = best_time(lambda: affine(data, a, b, [n, n, n], 1), repeat)
    assert out.size > 0
    return best


def main():
    args = sys.argv[1:]
    if args[:1] == ["jobs"]:
        print_jobs(OPS, args[1])
    elif args[:1] == ["time-affine"]:
        print(time_affine(args[1], int(args[2]), int(args[3])))
    else:
        print(__doc__, file=sys.stderr)
        sys.exit(2)


if __name__ == "__main__":
    main()
