"""Checks a tissue's dual graph against the graph of cells that touch along a segment.

Reads JSON on standard input: "polygons" (each a list of [x, y] corners) and the dual graph's
"cells" and "edges" ([cell a, cell b, measure]), cells named by any integers. Two polygons are
adjacent when they share a side between two corners; the weight is the summed length of the
shared sides.
Prints {"isomorphic": bool, "nodes": n, "edges": m} for the polygon graph.
"""
import json
import math
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
import oracle  # noqa: E402

nx = oracle.need("networkx")


def key(p):
    return (round(p[0], 9), round(p[1], 9))


def main():
    data = json.load(sys.stdin)
    sides = {}
    for i, poly in enumerate(data["polygons"]):
        for a, b in zip(poly, poly[1:] + poly[:1]):
            sides.setdefault(frozenset((key(a), key(b))), []).append((i, math.dist(a, b)))
    walls = nx.Graph()
    walls.add_nodes_from(range(len(data["polygons"])))
    for owners in sides.values():
        if len(owners) == 2:
            (a, length), (b, _) = owners
            w = walls.get_edge_data(a, b, {"w": 0.0})["w"]
            walls.add_edge(a, b, w=w + length)
    dual = nx.Graph()
    dual.add_nodes_from(data["cells"])
    for a, b, w in data["edges"]:
        dual.add_edge(a, b, w=w)
    same = nx.is_isomorphic(walls, dual, edge_match=lambda x, y: abs(x["w"] - y["w"]) < 1e-9)
    print(json.dumps({"isomorphic": same, "nodes": walls.number_of_nodes(), "edges": walls.number_of_edges()}))


main()
