"""Outside check of the label walls: the volume VTK's discrete marching cubes encloses per label.

  volumes  {"size": [X, Y, Z], "voxels": [...x fastest], "step": [sx, sy, sz]}
           -> {"labels": [l, ...], "volumes": [v, ...]}

The image is padded by one voxel of background so that every surface closes. A missing module
exits with 77 (the tests then skip).
"""
import json
import os
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "../../support"))
from oracle import need  # noqa: E402


def volumes(q):
    np = need("numpy")
    vtk = need("vtk")
    from vtk.util import numpy_support
    X, Y, Z = q["size"]
    a = np.array(q["voxels"], dtype=np.uint16).reshape(Z, Y, X)
    a = np.pad(a, 1)
    image = vtk.vtkImageData()
    image.SetDimensions(X + 2, Y + 2, Z + 2)
    image.SetSpacing(*q["step"])
    image.GetPointData().SetScalars(numpy_support.numpy_to_vtk(a.ravel(), deep=True, array_type=vtk.VTK_UNSIGNED_SHORT))
    labels = sorted(int(v) for v in np.unique(a) if v != 0)
    out = []
    for label in labels:
        mc = vtk.vtkDiscreteMarchingCubes()
        mc.SetInputData(image)
        mc.SetValue(0, label)
        mc.Update()
        mass = vtk.vtkMassProperties()
        mass.SetInputData(mc.GetOutput())
        mass.Update()
        out.append(mass.GetVolume())
    return {"labels": labels, "volumes": out}


def main():
    q = json.loads(sys.stdin.read())
    print(json.dumps({"volumes": volumes}[sys.argv[1]](q)))


if __name__ == "__main__":
    main()
