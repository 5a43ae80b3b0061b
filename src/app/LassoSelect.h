#pragma once

#include "geom/Vector.h"

#include <limits>
#include <vector>

namespace vlt {

// The lasso of the selection and voxel tools: a closed polygon in window pixels (x right, y down,
// z unused) with its bounding box.
class LassoSelect {
public:
  std::vector<Vector<3, double>> points;
  double minX = std::numeric_limits<double>::max();
  double minY = std::numeric_limits<double>::max();
  double maxX = -std::numeric_limits<double>::max();
  double maxY = -std::numeric_limits<double>::max();

  // Empties the polygon and resets the box.
  void clear();
  void addPoint(const Vector<3, double>& p);
  // Even-odd rule by a ray toward decreasing x. The box is half open: a point on its right or
  // bottom bound is outside. The empty lasso holds nothing.
  bool lassoContains(const Vector<3, double>& p) const;
};

}
