#pragma once

// Where voxel faces cannot close around a label: two voxels of one label that meet across an
// edge while neither voxel between them carries the label (a pinched edge). Fix Topology repairs
// them; Mesh From Labels names them when its faces make no cell complex.

#include "geom/Vector.h"

#include <QtGlobal>

#include <cstddef>

namespace vlt {

// Voxels of a label store of this size, x fastest, then y, then z.
struct LabelVoxels {
  const ushort* voxels;
  Vector<3, int> size;

  bool inside(const Vector<3, int>& p) const
  {
    return p.x() >= 0 && p.y() >= 0 && p.z() >= 0 && p.x() < size.x() && p.y() < size.y() && p.z() < size.z();
  }
  std::size_t index(const Vector<3, int>& p) const
  {
    const std::size_t x = std::size_t(p.x()), y = std::size_t(p.y()), z = std::size_t(p.z());
    return x + std::size_t(size.x()) * (y + std::size_t(size.y()) * z);
  }
  ushort operator[](const Vector<3, int>& p) const { return voxels[index(p)]; }

  // Whether the edge neighbours a and b, both inside, pinch their edge.
  bool pinched(const Vector<3, int>& a, const Vector<3, int>& b) const;
};

// The pinched edges of a store: how many, of how many labels, and the first in the storage order
// of its lower voxel (a before b).
struct PinchedEdges {
  std::size_t edges = 0, labels = 0;
  ushort label = 0;
  Vector<3, int> a, b;
};
PinchedEdges findPinchedEdges(const LabelVoxels& store);

}
