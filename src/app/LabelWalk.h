#pragma once

// The label under the pointer without the GPU: the view ray walked voxel by voxel through a store.

#include "geom/Vector.h"

#include <array>
#include <cstdint>
#include <iosfwd>
#include <vector>

namespace vlt {

// The value of the first non-zero voxel along a ray through an X x Y x Z buffer (voxel (i, j, k)
// at i + X (j + Y k)), 0 when there is none. The ray starts at `start` and runs along `direction`,
// both in voxel coordinates, in which voxel i is the cell [i, i + 1) of each axis. It is cut to the
// grid's box [0, X] x [0, Y] x [0, Z] and to the planes (a, b, c, d), kept where
// a x + b y + c z + d >= 0. The walk steps from cell to cell (all tied axes at once where the ray
// crosses an edge or a corner), never leaves the grid, takes at most X + Y + Z steps and does not
// read a last cell that the ray crosses for 0.001 voxel or less. With a trace it writes its steps.
int firstLabelOnRay(const std::uint16_t* voxels, const Vector<3, unsigned>& size, const Vector<3, double>& start,
                    const Vector<3, double>& direction, const std::vector<std::array<double, 4>>& planes,
                    std::ostream* trace = nullptr);

}
