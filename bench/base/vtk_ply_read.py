#!/usr/bin/python3
# Time of VTK's vtkPLYReader on a PLY file: reads it `repeats` times and prints
# "vtk_ply_ms <median> points <n> cells <m>".
# Usage: vtk_ply_read.py file.ply repeats
import statistics
import sys
import time

try:
    import vtk
except ImportError as e:
    print("skip", e)
    sys.exit(0)

path, repeats = sys.argv[1], int(sys.argv[2])
times = []
for _ in range(repeats):
    reader = vtk.vtkPLYReader()
    reader.SetFileName(path)
    t0 = time.perf_counter()
    reader.Update()
    times.append(1000.0 * (time.perf_counter() - t0))
    out = reader.GetOutput()
print("vtk_ply_ms %.3f points %d cells %d" % (statistics.median(times), out.GetNumberOfPoints(), out.GetNumberOfCells()))
