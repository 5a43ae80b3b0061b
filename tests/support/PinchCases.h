#pragma once

#include "geom/Vector.h"

#include <QtGlobal>

#include <random>
#include <vector>

namespace vlt::test {

// Label volumes whose voxel faces pinch: first a 8 x 8 x 3 stack with two pinched edges where
// relabelling either voxel pinches the other edge, then 24 random 8 x 8 x 4 volumes of labels 0 to 2.
struct LabelVolume {
  Vector<3, unsigned> size;
  std::vector<ushort> voxels;
};

inline std::vector<LabelVolume> pinchedLabelVolumes()
{
  std::vector<LabelVolume> volumes = {
    {{8, 8, 3},
     {2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
      0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1,
      2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 2, 0, 2, 0, 0, 0,
      0, 0, 2, 2, 2, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 1, 1, 0, 0, 1, 1, 0, 0, 0, 1, 0, 0, 0, 1,
      0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 2, 0, 0, 0, 0, 0, 1, 0, 2, 0, 0, 0,
      0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0}}};
  std::mt19937 gen(89);
  for(int i = 0; i < 24; ++i) {
    std::vector<ushort> v(8 * 8 * 4);
    for(ushort& label : v)
      label = ushort(gen() % 3);
    volumes.push_back({{8, 8, 4}, v});
  }
  return volumes;
}

}
