# Data as a user brings it, made with the outside tools: an 8-bit CT-like volume (TIFF), a float
# fluorescence-like volume (INR) and a scanned-like closed surface (binary PLY).
# Usage: readable_fixtures.py ct8|float|surface <file>. Exits with 77 when a module is missing.
import sys

try:
    import numpy as np
except ImportError:
    sys.exit(77)


def ct8(path):
    try:
        import tifffile
    except ImportError:
        sys.exit(77)
    rng = np.random.default_rng(7)
    z, y, x = np.mgrid[0:40, 0:72, 0:88].astype(np.float64)
    # Air with detector noise, a soft-tissue body and two dense rods through it.
    vol = rng.normal(8.0, 3.0, z.shape)
    body = ((x - 44) / 36) ** 2 + ((y - 36) / 28) ** 2 + ((z - 20) / 17) ** 2 < 1.0
    vol[body] = rng.normal(110.0, 12.0, int(body.sum()))
    for cx in (30, 58):
        rod = ((x - cx) / 5) ** 2 + ((y - 36) / 5) ** 2 < 1.0
        rod &= body
        vol[rod] = rng.normal(235.0, 8.0, int(rod.sum()))
    vol = np.clip(vol, 0, 255).astype(np.uint8)
    tifffile.imwrite(path, vol, imagej=True, resolution=(1.0, 1.0), metadata={"spacing": 2.0, "unit": "um"})


def float_volume(path):
    rng = np.random.default_rng(11)
    nz, ny, nx = 32, 64, 80
    z, y, x = np.mgrid[0:nz, 0:ny, 0:nx].astype(np.float64)
    # Nuclei as blurred blobs of a few thousand counts over a dim background.
    vol = np.full((nz, ny, nx), 40.0)
    for _ in range(25):
        c = rng.uniform((4, 8, 8), (nz - 4, ny - 8, nx - 8))
        r2 = ((z - c[0]) / 3.0) ** 2 + ((y - c[1]) / 5.0) ** 2 + ((x - c[2]) / 5.0) ** 2
        vol += rng.uniform(1500, 3000) * np.exp(-r2)
    vol += rng.normal(0.0, 15.0, vol.shape)
    vol = vol.astype("<f4")
    header = "#INRIMAGE-4#{\nXDIM=%d\nYDIM=%d\nZDIM=%d\nVDIM=1\nTYPE=float\nPIXSIZE=32 bits\nCPU=decm\n" \
             "VX=1\nVY=1\nVZ=2\n" % (nx, ny, nz)
    header += "\n" * (252 - len(header)) + "##}\n"
    with open(path, "wb") as f:
        f.write(header.encode("ascii"))
        f.write(vol.tobytes())


def surface(path):
    try:
        import vtk
    except ImportError:
        sys.exit(77)
    # A closed surface of about 40 x 30 x 24 um with the bumps of a scan, off the origin.
    sphere = vtk.vtkSphereSource()
    sphere.SetThetaResolution(64)
    sphere.SetPhiResolution(48)
    sphere.SetRadius(1.0)
    sphere.Update()
    poly = sphere.GetOutput()
    rng = np.random.default_rng(3)
    points = poly.GetPoints()
    phases = rng.uniform(0, 2 * np.pi, 3)
    for i in range(points.GetNumberOfPoints()):
        px, py, pz = points.GetPoint(i)
        bump = 1.0 + 0.06 * np.sin(7 * px + phases[0]) * np.sin(5 * py + phases[1]) + 0.03 * np.sin(9 * pz + phases[2])
        points.SetPoint(i, 20 * px * bump + 6, 15 * py * bump - 4, 12 * pz * bump + 2)
    writer = vtk.vtkPLYWriter()
    writer.SetFileName(path)
    writer.SetInputData(poly)
    writer.SetFileTypeToBinary()
    if not writer.Write():
        sys.exit(1)


if __name__ == "__main__":
    kind, out = sys.argv[1], sys.argv[2]
    {"ct8": ct8, "float": float_volume, "surface": surface}[kind](out)
