#!/usr/bin/python3
# The total area and the Euler characteristic (V - E + F) of polygon surfaces given as lists:
# {"surfaces": [{"points": [[x, y, z], ...], "faces": [[i, j, k, ...], ...]}, ...]} on standard
# input; writes {"figures": [{"area": a, "euler": e}, ...]}.
import json
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)



def figures(surface):
    points = np.array(surface["points"], dtype=float).reshape(-1, 3)
    area = 0.0
    edges = set()
    used = set()
    for face in surface["faces"]:
        p = points[face]
        # Newell's vector of a planar polygon is twice its area along the normal.
        area += 0.5 * np.linalg.norm(np.cross(p, np.roll(p, -1, axis=0)).sum(axis=0))
        for a, b in zip(face, face[1:] + face[:1]):
            edges.add((min(a, b), max(a, b)))
        used.update(face)
    return {"area": area, "euler": len(used) - len(edges) + len(surface["faces"])}


query = json.load(sys.stdin)
print(json.dumps({"figures": [figures(s) for s in query["surfaces"]]}))
