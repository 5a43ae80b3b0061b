#pragma once

#include "base/HostVector.h"
#include "geom/Vector.h"
#include "io/FloatVoxels.h"

#include <QtGlobal>

namespace vlt {

// A view of a voxel buffer (usually a store's) with the geometry the image readers and writers
// fill in or use. The readers replace the buffer's contents only when they succeed. A default
// image has no buffer: reading into it only probes the file's size.
struct Image3D {
  Image3D()
  {
    for(size_t k = 0; k < 3; ++k) {
      size[k] = 0;
      step[k] = 1.0f;
      origin[k] = 0.0f;
    }
  }
  Image3D(HostVector<ushort>& buffer, const Vector<3, unsigned>& size, const Vector<3, float>& step,
          bool labels = false)
    : Image3D()
  {
    data = &buffer;
    this->size = size;
    this->step = step;
    this->labels = labels;
  }

  HostVector<ushort>* data = nullptr;
  Vector<3, unsigned> size;
  Vector<3, float> step;  // micrometres per voxel
  Vector<3, float> origin;
  bool labels = false;
  // Set by a reader that mapped floating-point voxels onto 16 bits.
  FloatMapping floats;

  // Running intensity range of single-slice reads (before clipping at 65535).
  unsigned minc = 65535;
  unsigned maxc = 0;
  // Factor applied to every intensity of a single-slice read.
  float brightness = 1.0f;
  // The slice a single-slice read fills.
  unsigned plane = 0;
};

}
