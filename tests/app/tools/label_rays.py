#!/usr/bin/python3
# The first labelled voxel along rays, by numpy sampling every stretch of each ray between the
# voxel faces it crosses: voxel i covers origin + [i, i + 1) step in the stack's local
# coordinates, which the stack frame ("frame", column-major world matrix) places in the world. Rays
# start at their origin and run along their direction (world coordinates); they are cut to the
# stack's box and kept where every clip slab ({"frame", "normal", "width"}) holds them, within half
# the width (bounds included). A stretch is read when the kept part of the ray goes on for more
# than 0.001 voxel beyond its start. Prints one label per ray (0 for none).
# Usage: label_rays.py voxels.u16 < case.json
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import load, need  # noqa: E402

np = need("numpy")
case = json.load(sys.stdin)
size = np.array(case["size"], dtype=int)
vox = load(sys.argv[1], size)
step, origin = np.array(case["step"], dtype=float), np.array(case["origin"], dtype=float)
frame = np.array(case["frame"], dtype=float).reshape(4, 4).T
to_world = frame @ np.block([[np.diag(step), origin[:, None]], [np.zeros((1, 3)), np.ones((1, 1))]])
to_voxel = np.linalg.inv(to_world)
clips = []
for clip in case["clips"]:
    f = np.array(clip["frame"], dtype=float).reshape(4, 4).T
    n = np.array(clip["normal"], dtype=float)
    clips.append((f[:3, :3] @ (n / np.linalg.norm(n)), f[:3, 3], clip["width"] / 2))

out = []
for ray in case["rays"]:
    ow, dw = np.array(ray[:3], dtype=float), np.array(ray[3:], dtype=float)
    dw /= np.linalg.norm(dw)
    s = to_voxel[:3, :3] @ ow + to_voxel[:3, 3]
    d = to_voxel[:3, :3] @ dw
    # The ray's parameter is its world length; voxel coordinates s + t d.
    cuts = [0.0]
    for a in range(3):
        if d[a] != 0:
            t = (np.arange(size[a] + 1) - s[a]) / d[a]
            cuts.extend(t[t > 0])
    for n, c, half in clips:
        if n @ dw != 0:
            for side in (-half, half):
                t = (side - n @ (ow - c)) / (n @ dw)
                if t > 0:
                    cuts.append(t)
    cuts = np.unique(cuts)
    mids = (cuts[:-1] + cuts[1:]) / 2
    lengths = cuts[1:] - cuts[:-1]
    p = s + mids[:, None] * d
    w = ow + mids[:, None] * dw
    kept = np.all((p >= 0) & (p <= size), axis=1)
    for n, c, half in clips:
        kept &= np.abs((w - c) @ n) <= half
    label = 0
    if kept.any():
        end = cuts[1:][kept].max()
        len_scale = np.linalg.norm(d)  # voxel lengths per world length
        for k in np.nonzero(kept & (lengths > 1e-9))[0]:
            if (end - cuts[k]) * len_scale <= 0.001:
                break
            cell = np.minimum(np.floor(p[k]).astype(int), size - 1)
            v = int(vox[cell[2], cell[1], cell[0]])
            if v:
                label = v
                break
    out.append(str(label))
print(" ".join(out))
