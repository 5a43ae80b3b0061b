#!/usr/bin/python3
"""How well a signal projected on the sample dome's surface shows its cell walls.

Reads one face a line on standard input: its centre in voxel coordinates (x y z), its outward unit
normal and its signal. Each face is placed against the sample's own cells (the seeds the sample
script draws): a face over a wall has its point 1.5 um below the surface within 1 um of the wall
between two cells, a face inside a cell more than 4 um from every wall. Faces of the flat base
are left out. Prints, as JSON, the counts of both and the chance that a face over a wall is
brighter than a face inside a cell (1: always, 0.5: no better than chance).
"""
import json
import os
import sys
from importlib.machinery import SourceFileLoader
from importlib.util import module_from_spec, spec_from_loader

try:
    import numpy as np
except ImportError as missing:
    sys.stderr.write("sample_walls needs %s\n" % missing.name)
    sys.exit(77)

script = os.path.join(os.path.dirname(__file__), "..", "..", "..", "scripts", "make-sample-stack")
spec = spec_from_loader("make_sample_stack", SourceFileLoader("make_sample_stack", script))
sample = module_from_spec(spec)
spec.loader.exec_module(sample)  # exits with 77 itself when scipy or tifffile is missing

faces = np.loadtxt(sys.stdin, ndmin=2)
centre, normal, signal = faces[:, 0:3], faces[:, 3:6], faces[:, 6]
_, seeds = sample.tissue(np.random.default_rng(sample.SEED))
below = centre - 1.5 * normal
wall = sample.wall_distance(seeds, below[:, ::-1])
side = normal[:, 2] > -0.5
on_wall = np.sort(signal[side & (wall < 1.0)])
in_cell = np.sort(signal[side & (wall > 4.0)])
# The chance that a wall face is brighter than a cell face, ties counted half.
lower = np.searchsorted(in_cell, on_wall, side="left")
upper = np.searchsorted(in_cell, on_wall, side="right")
brighter = float((lower + upper).sum()) / (2.0 * len(on_wall) * len(in_cell)) if len(on_wall) and len(in_cell) else 0.0
print(json.dumps({"walls": int(len(on_wall)), "cells": int(len(in_cell)), "brighter": brighter}))
