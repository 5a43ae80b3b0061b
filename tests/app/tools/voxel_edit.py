#!/usr/bin/python3
# Which voxels the rectangle or lasso voxel edit takes, by numpy: voxel centres
# ((i + 0.5) step + origin) times the display scale, to the world by the display frame ("model",
# column-major), kept strictly inside every clip slab ({"frame": column-major world matrix,
# "normal", "width"}: less than half the width from the clip's origin across the unit normal),
# projected to window pixels (y down) by "mvp" and tested against the shape's pixel polygon with
# scikit-image's points_in_poly; with "control" the voxels outside the shape are taken. For each of
# the "shapes" ({"polygon", "control"}) writes one byte per voxel (x fastest) to the output file,
# one mask after the other.
# Usage: voxel_edit.py mask.u8 < case.json
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402

np = need("numpy")
points_in_poly = need("skimage.measure").points_in_poly
case = json.load(sys.stdin)
sx, sy, sz = case["size"]
step, origin, scale = (np.array(case[k], dtype=float) for k in ("step", "origin", "scale"))
z, y, x = np.meshgrid(np.arange(sz), np.arange(sy), np.arange(sx), indexing="ij")
idx = np.stack([x.ravel(), y.ravel(), z.ravel()], axis=1).astype(float)
local = ((idx + 0.5) * step + origin) * scale
model = np.array(case["model"], dtype=float).reshape(4, 4).T
world = np.c_[local, np.ones(len(local))] @ model.T
keep = np.ones(len(local), dtype=bool)
for clip in case["clips"]:
    frame = np.array(clip["frame"], dtype=float).reshape(4, 4).T
    n = np.array(clip["normal"], dtype=float)
    n = frame[:3, :3] @ (n / np.linalg.norm(n))
    d = (world[:, :3] - frame[:3, 3]) @ n
    keep &= np.abs(d) < clip["width"] / 2
mvp = np.array(case["mvp"], dtype=float).reshape(4, 4).T
c = world @ mvp.T
w, h = case["width"], case["height"]
px = w * (c[:, 0] / c[:, 3] + 1) / 2
py = h - h * (c[:, 1] / c[:, 3] + 1) / 2
with open(sys.argv[1], "wb") as out:
    for shape in case["shapes"]:
        inside = points_in_poly(np.c_[px, py], np.array(shape["polygon"], dtype=float))
        taken = (inside != bool(shape["control"])) & keep
        out.write(taken.astype(np.uint8).tobytes())
