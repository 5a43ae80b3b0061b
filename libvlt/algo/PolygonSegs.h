#pragma once

#include "geom/Vector.h"

#include <utility>
#include <vector>

namespace vlt {

// The points of a polygon given as unordered segments, in order along it. Segments join where
// their ends are equal (either way round); a point where more than two segments meet is left by
// the first unused one. The segments may form several chains (a border with holes, or several
// pieces): with `closed` the chains are taken as loops and the loop of largest area in the xy
// plane is returned, its start point not repeated; without it the chain with the most points,
// from one open end to the other. The first chain starts at the first segment's first end and
// goes on to its second end. No segments: no points.
std::vector<Vector<3, double>> orderPolygonSegs(const std::vector<std::pair<Vector<3, double>, Vector<3, double>>>& segs,
                                                bool closed);

}
