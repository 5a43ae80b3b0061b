#pragma once

// The enclosed volume of a closed triangle surface, by CGAL's polygon mesh processing. The header
// is CGAL-free, so that only CgalVolume.cpp compiles CGAL.

#include "geom/Vector.h"

#include <array>
#include <vector>

namespace tissuetest {

// False when CGAL is not there.
bool haveCgal();

// NaN when the triangles do not make a closed surface.
double cgalVolume(const std::vector<vlt::Vector<3, double>>& points,
                  const std::vector<std::array<unsigned, 3>>& triangles);

} // namespace tissuetest
