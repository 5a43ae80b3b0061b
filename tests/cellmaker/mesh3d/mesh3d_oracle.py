"""Outside checks of the 3-D cell makers.

Each command reads JSON on standard input and writes JSON on standard output; a missing module
exits with 77 (the tests then skip).

  mc       {"size": [sx, sy, sz], "voxels": [... x fastest], "labels": [l, ...]}
           -> {"volumes": [...], "areas": [...]} of skimage's marching_cubes surface of each
           label's voxels (unit voxels, level 0.5, padded so every surface closes)
  voronoi  {"points": [[x, y, z], ...], "cells": [i, ...]}
           -> {"volumes": [...]} of scipy's Voronoi region of each listed point (ConvexHull)
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402


def mc(q):
    np = need("numpy")
    need("skimage")
    from skimage.measure import marching_cubes, mesh_surface_area
    sx, sy, sz = q["size"]
    data = np.array(q["voxels"], dtype=np.int64).reshape((sz, sy, sx))
    volumes, areas = [], []
    for label in q["labels"]:
        mask = np.pad((data == label).astype(np.float64), 1)
        verts, faces, _, _ = marching_cubes(mask, 0.5)
        a, b, c = verts[faces[:, 0]], verts[faces[:, 1]], verts[faces[:, 2]]
        volumes.append(abs(float(np.einsum("ij,ij->i", a, np.cross(b, c)).sum()) / 6))
        areas.append(float(mesh_surface_area(verts, faces)))
    return {"volumes": volumes, "areas": areas}


def voronoi(q):
    np = need("numpy")
    need("scipy")
    from scipy.spatial import ConvexHull, Voronoi
    points = np.array(q["points"], dtype=np.float64)
    vor = Voronoi(points)
    volumes = []
    for i in q["cells"]:
        region = vor.regions[vor.point_region[i]]
        if -1 in region or not region:
            volumes.append(-1.0)
        else:
            volumes.append(float(ConvexHull(vor.vertices[region]).volume))
    return {"volumes": volumes}


def main():
    command = sys.argv[1]
    q = json.load(sys.stdin)
    out = {"mc": mc, "voronoi": voronoi}[command](q)
    json.dump(out, sys.stdout)


if __name__ == "__main__":
    main()
