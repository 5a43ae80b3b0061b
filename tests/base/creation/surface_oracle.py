#!/usr/bin/python3
"""Outside measures of a marching-cubes surface. Prints JSON on standard output.

    surface_oracle.py RAW X Y Z STEP OBJ...

RAW is a binary volume (unsigned 16-bit, x fastest) with its size and isotropic voxel size, each
OBJ a surface made from it as our OBJ export writes it, read with meshio. Prints, per surface, the
counts of vertices, edges and faces, VTK's border and non-manifold edges, the signed volume and the
area, and the area skimage's marching cubes finds on the volume at the voxel spacing.
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import load, need  # noqa: E402

np = need("numpy")
meshio = need("meshio")
vtk = need("vtk")
measure = need("skimage.measure")

raw = sys.argv[1]
size = [int(v) for v in sys.argv[2:5]]
step = float(sys.argv[5])


def measures(obj):
    mesh = meshio.read(obj)
    points = np.asarray(mesh.points, dtype=float)
    tris = np.concatenate([c.data for c in mesh.cells if c.type == "triangle"])

    edges = np.sort(np.concatenate([tris[:, [0, 1]], tris[:, [1, 2]], tris[:, [2, 0]]]), axis=1)
    edge_count = len(np.unique(edges, axis=0))

    a, b, c = points[tris[:, 0]], points[tris[:, 1]], points[tris[:, 2]]
    volume = float(np.einsum("ij,ij->i", a, np.cross(b, c)).sum() / 6)
    area = float(np.linalg.norm(np.cross(b - a, c - a), axis=1).sum() / 2)

    poly = vtk.vtkPolyData()
    vp = vtk.vtkPoints()
    for p in points:
        vp.InsertNextPoint(*p)
    poly.SetPoints(vp)
    cells = vtk.vtkCellArray()
    for t in tris:
        cells.InsertNextCell(3)
        for v in t:
            cells.InsertCellPoint(int(v))
    poly.SetPolys(cells)

    def feature_edges(boundary, non_manifold):
        f = vtk.vtkFeatureEdges()
        f.SetInputData(poly)
        f.SetBoundaryEdges(boundary)
        f.SetNonManifoldEdges(non_manifold)
        f.SetFeatureEdges(False)
        f.SetManifoldEdges(False)
        f.Update()
        return f.GetOutput().GetNumberOfCells()

    return {
        "vertices": len(points), "edges": int(edge_count), "faces": len(tris),
        "boundaryEdges": feature_edges(True, False), "nonManifoldEdges": feature_edges(False, True),
        "volume": volume, "area": area,
    }


volume_data = load(raw, size)
verts, faces, _, _ = measure.marching_cubes(volume_data.astype(np.float32), 0.5, spacing=(step, step, step))
print(json.dumps({
    "surfaces": [measures(obj) for obj in sys.argv[6:]],
    "skimageArea": float(measure.mesh_surface_area(verts, faces)),
}))
