#pragma once

// Voxels inside a closed triangle surface.

#include "base/HostVector.h"
#include "geom/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vlt {

// Marks with 1 in `mask` every voxel of the box of `size` voxels that starts at voxel `base` whose
// centre (origin + (index + 0.5) * step per axis) lies inside the closed surface, by the parity of
// the surface crossings along the row of voxels in x; others get 0. The mask holds one entry per
// box voxel, x fastest, and is resized to fit. A triangle with a corner that is not finite is left
// out (it crosses no row); their number goes to *leftOut when given. Returns 0, or 1 when a
// triangle names a vertex that does not exist or the box is negative. Runs on the CPU over the
// box's slices in parallel.
int insideMeshGPU(const Vector<3, int>& base, const Vector<3, int>& size, const Vector<3, float>& step,
                  const Vector<3, float>& origin, const HostVector<Vector<3, float>>& vertices,
                  const HostVector<Vector<3, unsigned>>& triangles, const HostVector<Vector<3, float>>& normals,
                  HostVector<std::uint16_t>& mask, std::size_t* leftOut = nullptr);

} // namespace vlt
