#!/usr/bin/python3
"""Independent references for the morphogen tests, with struct, numpy and scipy.

  blocks:   reads a JSON list of {"type", "hex"} on standard input and prints per block
            {"count", "entries": [[key, fields...]], "default": [fields...], "size", "filler"}.
  gauss:    prints the triangle and tetrahedron Gauss rules built from scipy's roots_jacobi and
            roots_legendre on [0, 1]: {"tetraPoints", "tetraWeights"}.
  assemble: reads {"points": [[x, y, z]...], "cells": [[i, j, k(, l)]...]} and prints the
            assembled linear-element stiffness and mass matrices {"K", "M"} (dense).
"""
import json
import struct
import sys

PAYLOAD = {"Morphogen": "<d", "Dirichlet": "<I4sd", "Triangle": "<3Q", "Tetra": "<4Q", "Wedge": "<6Q"}


def blocks():
    out = []
    for b in json.load(sys.stdin):
        fmt = PAYLOAD[b["type"]]
        data = bytes.fromhex(b["hex"])
        size = struct.calcsize(fmt)
        (count,) = struct.unpack_from("<Q", data, 0)
        pos, entries, filler = 8, [], True

        def fields(at):
            nonlocal filler
            values = struct.unpack_from(fmt, data, at)
            kept = []
            for v in values:
                if isinstance(v, bytes):
                    filler = filler and v == bytes(len(v))
                else:
                    kept.append("nan" if v != v else v)
            return kept

        for _ in range(count):
            (key,) = struct.unpack_from("<I", data, pos)
            entries.append([key] + fields(pos + 4))
            pos += 4 + size
        default = fields(pos)
        pos += size
        out.append({"count": count, "entries": entries, "default": default, "size": len(data),
                    "consumed": pos, "filler": filler})
    print(json.dumps(out))


def gauss():
    try:
        from scipy.special import roots_jacobi, roots_legendre
    except ImportError as e:
        print("missing", e, file=sys.stderr)
        sys.exit(77)
    # On [0, 1] with weight (1 - x)^a: nodes (1 + t) / 2 of the Jacobi rule (alpha a, beta 0),
    # weights scaled by 2^-(a + 1).
    def jacobi01(a):
        t, w = roots_jacobi(2, a, 0)
        pairs = sorted(zip((1 + t) / 2, w / 2 ** (a + 1)), reverse=True)
        return pairs
    xi, s = jacobi01(2), jacobi01(1)
    t, w = roots_legendre(2)
    legendre = sorted(zip((1 + t) / 2, w / 2))
    points, weights = [], []
    for x, wx in xi:
        for y, wy in s:
            for z, wz in legendre:
                points.append([x, y * (1 - x), z * (1 - x) * (1 - y)])
                weights.append(wx * wy * wz)
    print(json.dumps({"tetraPoints": points, "tetraWeights": weights}))


def assemble():
    try:
        import numpy as np
    except ImportError as e:
        print("missing", e, file=sys.stderr)
        sys.exit(77)
    data = json.load(sys.stdin)
    p = np.array(data["points"], dtype=float)
    n = len(p)
    K = np.zeros((n, n))
    M = np.zeros((n, n))
    for cell in data["cells"]:
        c = list(cell)
        k = len(c)
        X = p[c]
        E = (X[1:] - X[0]).T  # 3 x (k - 1) edge matrix
        # Gradients of the barycentric coordinates 1..k-1 by the pseudo-inverse of the edges
        # (the element's own plane for a triangle in space); that of node 0 is minus their sum.
        G = np.linalg.pinv(E)  # (k - 1) x 3
        grads = np.vstack([-G.sum(axis=0), G])
        if k == 3:
            size = 0.5 * np.linalg.norm(np.cross(E[:, 0], E[:, 1]))
            mass = size / 12.0 * (np.ones((3, 3)) + np.eye(3))
        else:
            size = abs(np.linalg.det(E)) / 6.0
            mass = size / 20.0 * (np.ones((4, 4)) + np.eye(4))
        K[np.ix_(c, c)] += size * grads @ grads.T
        M[np.ix_(c, c)] += mass
    print(json.dumps({"K": K.tolist(), "M": M.tolist()}))


{"blocks": blocks, "gauss": gauss, "assemble": assemble}[sys.argv[1]]()
