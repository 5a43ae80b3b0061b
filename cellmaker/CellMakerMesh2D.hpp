#pragma once

// The 2-D cell makers, and the layered dart thrower they build seeds with.

#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Tools/Cell Maker/Point Cloud/Dart Throw On Mesh": random points on the current complex and, with
// more layers, at increasing depths under it, as the vertices of "Point Cloud".
class DartThrowOnMesh : public Process {
public:
  DartThrowOnMesh(const Process& parent);
  ~DartThrowOnMesh() override;

  bool run() override;
  // Empties `out` and fills it with up to `points` vertices per layer, layer i at the depth
  // shift + i * thickness against the face normals, no two closer than minDist (across layers) and,
  // when minBorderDist > 0, none within that of the surface's border. `weights` sets nothing:
  // every layer gets the same number of points. `cs` keeps its cells; its faces' geometry is
  // refreshed in the index attribute. Returns true.
  bool run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, int points, double minDist,
           double shift, int layers, double thickness, double minBorderDist, const QString& weights);
};

}
