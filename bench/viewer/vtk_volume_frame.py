#!/usr/bin/python3
# Frame time of VTK's GPU ray-cast volume mapper on a raw 16-bit volume, offscreen.
# Usage: vtk_volume_frame.py volume.raw size width height samples frames
# Prints "vtk_frame_ms <median>".
import statistics
import sys
import time

try:
    import numpy as np
    import vtk
    from vtk.util import numpy_support
except ImportError as e:
    print("skip", e)
    sys.exit(0)

path, n, w, h, samples, frames = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), \
    float(sys.argv[5]), int(sys.argv[6])
vox = np.fromfile(path, dtype=np.uint16)
img = vtk.vtkImageData()
img.SetDimensions(n, n, n)
img.SetSpacing(1.0, 1.0, 1.0)
img.SetOrigin(-n / 2.0, -n / 2.0, -n / 2.0)
arr = numpy_support.numpy_to_vtk(vox, deep=True, array_type=vtk.VTK_UNSIGNED_SHORT)
img.GetPointData().SetScalars(arr)

# The same ramp the viewer's transfer table holds.
color = vtk.vtkColorTransferFunction()
color.AddRGBPoint(0, 0.0, 0.0, 0.0)
color.AddRGBPoint(65535, 1.0, 0.8, 0.3)
opacity = vtk.vtkPiecewiseFunction()
opacity.AddPoint(0, 0.0)
opacity.AddPoint(65535, 0.2)
prop = vtk.vtkVolumeProperty()
prop.SetColor(color)
prop.SetScalarOpacity(opacity)
prop.SetInterpolationTypeToLinear()

mapper = vtk.vtkGPUVolumeRayCastMapper()
mapper.SetInputData(img)
mapper.SetAutoAdjustSampleDistances(False)
mapper.SetSampleDistance(samples)
volume = vtk.vtkVolume()
volume.SetMapper(mapper)
volume.SetProperty(prop)

ren = vtk.vtkRenderer()
ren.AddVolume(volume)
ren.SetBackground(0, 0, 0)
win = vtk.vtkRenderWindow()
win.SetOffScreenRendering(1)
win.SetSize(w, h)
win.AddRenderer(ren)
ren.GetActiveCamera().ParallelProjectionOn()
ren.ResetCamera()

win.Render()
pixels = vtk.vtkUnsignedCharArray()
times = []
for i in range(frames):
    ren.GetActiveCamera().Azimuth(1.0)
    t = time.perf_counter()
    win.Render()
    win.GetPixelData(0, 0, w - 1, h - 1, 1, pixels, 0)  # wait for the frame like a snapshot does
    times.append((time.perf_counter() - t) * 1000.0)
print("vtk_frame_ms", statistics.median(times))
