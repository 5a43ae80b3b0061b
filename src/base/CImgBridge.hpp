#pragma once

// The calls into the CImg image library. Only CImgBridge.cpp includes CImg; its exceptions (all
// derived from std::exception) pass through these functions unchanged.

#include "base/HostVector.h"
#include "geom/Vector.h"
#include "io/FloatVoxels.h"

#include <QString>

namespace vlt {

// A volume as CImg read it: size, voxel size and the first channel's voxels, x fastest.
struct CImgVolume {
  Vector<3, unsigned> size;
  Vector<3, float> voxelSize;
  HostVector<ushort> voxels;
  // Set when floating-point voxels were mapped onto 16 bits.
  FloatMapping floats;
};

// Reads an INRIMAGE-4 file; unsigned integers of 8 and 16 bits are kept, floating ones and the
// integers 16 unsigned bits do not hold (signed, 32-bit) are mapped as mapFloatVoxels does
// (floats tells how, naming integers by their type). The voxel size is 1, 1, 1
// unless the header gives VX, VY, VZ. A file shorter than its header announces is refused.
CImgVolume cimgLoadInr(const QString& fileName);

// Writes size.x x size.y x size.z voxels (one channel) as INRIMAGE-4 with the voxel size; no
// voxels gives an empty file. False, with the reason in `error` when given, when a write stopped
// short (a full disk).
bool cimgSaveInr(const QString& fileName, const ushort* voxels, const Vector<3, unsigned>& size,
                 const Vector<3, float>& voxelSize, QString* error = nullptr);

// Width and height of the image in a 2-D image file (PNG, JPEG, TIFF, BMP, PNM), found by
// decoding it.
Vector<2, unsigned> cimgImageSize(const QString& fileName);

// Reads a volume in CImg's own ".cimg" format (first image of the file, first channel). A header
// announcing more data than the file holds (or than a zlib stream of its size can unpack to) is
// refused before anything is allocated.
CImgVolume cimgLoadCImg(const QString& fileName);

// Moves the voxels of a size.x x size.y x size.z volume (one channel) in place by shift, along x,
// then y, then z, with zeros moved in: a shift by an axis's size or more clears the volume.
void cimgShift(ushort* voxels, const Vector<3, unsigned>& size, const Vector<3, int>& shift);

// The volume resampled to newSize (no axis 0) with boundary 0 and no centring offset: nearest
// neighbour, or with `cubic` CImg's cubic interpolation on an axis that grows (first and last
// voxels stay in place, values clamped to 0..65535) and its moving average on one that shrinks.
// A newSize equal to size gives a copy.
HostVector<ushort> cimgResize(const ushort* voxels, const Vector<3, unsigned>& size, const Vector<3, unsigned>& newSize,
                              bool cubic);

// Filters in place over the voxels of a size.x x size.y x size.z volume (one channel); a volume
// without voxels is left alone. Borders replicate outwards.

// CImg's recursive Gaussian of standard deviation sigma voxels along each axis longer than one
// voxel. Each axis's result is stored back truncated toward zero and clamped to 0..65535.
void cimgBlur(ushort* voxels, const Vector<3, unsigned>& size, float sigma);

// Median over CImg's window of n voxels along each axis longer than one voxel; n of 0 or 1
// changes nothing.
void cimgMedian(ushort* voxels, const Vector<3, unsigned>& size, unsigned n);

// The Laplacian (sum of the second differences along the axes longer than one voxel), each
// value truncated toward zero and its low 16 bits kept: -1 and -1.5 become 65535.
void cimgLaplace(ushort* voxels, const Vector<3, unsigned>& size);

// CImg's watershed: the non-zero labels grow into the zero voxels through the 6 face neighbours
// (4 in a volume of one slice), the voxel of highest priority first. Labels are kept as they are;
// a zero voxel that no seed reaches stays 0. priority holds the volume's voxel count.
void cimgWatershed(ushort* labels, const ushort* priority, const Vector<3, unsigned>& size);

}
