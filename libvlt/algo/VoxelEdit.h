#pragma once

// Hand edits of a stack's voxels where the viewer shows them. Voxel (x, y, z) of an X x Y x Z store
// (at x + X (y + Y z)) has its centre at ((i + 0.5) step + origin) times the display scale, in the
// coordinates of the stack's display frame ("display coordinates"). Here: the clip slabs as the
// edits see them, the brush dab, the value an edit writes and relabelling.

#include "geom/BoundingBox.h"
#include "geom/Vector.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace qglviewer {
class Frame;
}

namespace vlt {

class Clip;
class Stack;

// The voxel grid of a stack as the edits place it.
struct VoxelPlacement {
  Vector<3, unsigned> size;
  Vector<3, double> step{1.0, 1.0, 1.0};
  Vector<3, double> origin;
  Vector<3, double> scale{1.0, 1.0, 1.0};

  static VoxelPlacement of(const Stack& stack);
  bool empty() const { return size[0] == 0 || size[1] == 0 || size[2] == 0; }
  // The centre of voxel (x, y, z) in display coordinates.
  Vector<3, double> centre(double x, double y, double z) const
  {
    return Vector<3, double>(((x + 0.5) * step[0] + origin[0]) * scale[0], ((y + 0.5) * step[1] + origin[1]) * scale[1],
                             ((z + 0.5) * step[2] + origin[2]) * scale[2]);
  }
};

// The enabled clip slabs as the view draws them, over display coordinates: a point is kept when it
// lies strictly within half the slab's width of the clip's origin, across its unit normal, for
// every slab.
class VoxelSlabs {
public:
  // Adds the slab of the clip when it is enabled; display is the stack's display frame.
  void add(const Clip& clip, const qglviewer::Frame& display);
  bool keeps(const Vector<3, double>& p) const;
  bool empty() const { return slabs_.empty(); }
  // Narrows [lo, hi] to the t for which p + t v can lie in every slab (bounds included: callers
  // test the points at the ends themselves).
  void narrow(const Vector<3, double>& p, const Vector<3, double>& v, double& lo, double& hi) const;

private:
  struct Slab {
    Vector<3, double> n;  // |n.p + d| < half
    double d = 0.0;
    double half = 0.0;
  };
  std::vector<Slab> slabs_;
};

// The value a rectangle, lasso or brush edit writes: 0 when not filling, 36863 into a store of
// intensities, the low 16 bits of the label (or, with seeds, of the seed counter) into a store of
// labels.
std::uint16_t voxelEditValue(bool fill, bool labels, bool seeds, int label, int seedCounter);
// The voxel seed counter after one more seed: one up, from 65535 (or from anything outside
// 1..65534) back to 1, so that a seed is never 0, "no label".
int nextVoxelSeed(int counter);

// One brush dab in display coordinates. On the cutting surface it holds the ball of the radius
// around the centre; otherwise the pointer's circle swept through the volume: the points behind
// the centre's plane along z (into the screen) whose distance from the line through the centre
// along z, measured over the screen axes x and y, is below the radius.
struct VoxelDab {
  double radius = 0.0;
  Vector<3, double> centre;
  Vector<3, double> x{1.0, 0.0, 0.0}, y{0.0, 1.0, 0.0}, z{0.0, 0.0, 1.0};
  bool ball = false;

  bool holds(const Vector<3, double>& p) const;
};

// Writes value into every voxel of the buffer whose centre the dab holds and the slabs keep, in
// parallel over z with `threads` threads. Returns the box of the voxels written (empty for none).
BoundingBox<3, int> paintVoxelDab(std::uint16_t* voxels, const VoxelPlacement& at, const VoxelDab& dab,
                                  const VoxelSlabs& slabs, std::uint16_t value, int threads);
// The box of the voxels whose centres the slabs keep: the whole grid without slabs.
BoundingBox<3, int> voxelsKeptBy(const VoxelPlacement& at, const VoxelSlabs& slabs, int threads);
// Gives every voxel of value `from` the value `to`, in parallel over z. Returns the box of the
// voxels changed.
BoundingBox<3, int> replaceVoxelValue(std::uint16_t* voxels, const Vector<3, unsigned>& size, std::uint16_t from,
                                      std::uint16_t to, int threads);

}
