#pragma once

// Voxels within a band of signed distances from the vertices of a surface.

#include "base/HostVector.h"
#include "geom/Vector.h"

#include <cstddef>
#include <cstdint>

namespace vlt {

// Marks with 1 in `mask` every voxel of the box of `size` voxels that starts at voxel `base` whose
// signed distance d from the surface lies in [minDist, maxDist]; others get 0. The surface is
// known only by its points and their normals, so d is measured at the point p nearest (Euclidean)
// to the voxel centre c (origin + (index + 0.5) * step per axis), along that point's unit normal n:
// d = n . (p - c). It is positive against the normals: with outward normals, inside a closed
// surface. A point whose normal is zero gives d = |p - c|. The mask holds one entry per box voxel,
// x fastest, and is resized to fit; a box with a negative or zero extent gives an empty mask, as
// does a surface without points (every voxel 0). A point with a coordinate that is not finite is
// left out (is nearest to no voxel); their number goes to *leftOut when given. Returns 0, or 1 when
// points and normals differ in number. Runs on the CPU over the box's slices in parallel; the
// result does not depend on the thread count.
int nearMeshGPU(const Vector<3, int>& base, const Vector<3, int>& size, const Vector<3, float>& step,
                const Vector<3, float>& origin, const HostVector<Vector<3, float>>& points,
                const HostVector<Vector<3, float>>& normals, float minDist, float maxDist,
                HostVector<std::uint16_t>& mask, std::size_t* leftOut = nullptr);

} // namespace vlt
