#pragma once

// The standard subdivision hook: after a cell of a mesh's complex is split, the new cells take
// labels, selection, measures and signal values from the cells they came from.

#include "cc/CCIndex.h"
#include "cc/Subdivide.h"

#include <vector>

namespace vlt {

class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

class VLTSubdivide : public Subdivide
{
public:
  // No mesh: every call reports the missing index attribute.
  VLTSubdivide() = default;
  // Follows the mesh's index attribute and its signals of doubles that exist now.
  explicit VLTSubdivide(Mesh& mesh);

  void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                       CCIndex endA = CCIndex(), CCIndex endB = CCIndex(), double s = 0.5) override;
  // Side by side on all threads, the splits of one parent on one thread, when no hook follows.
  void splitCellsUpdate(unsigned short dim, const CCStructure& cs, const std::vector<SplitRecord>& splits) override;

  Mesh* mesh = nullptr;
  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;
  // Called after this hook with the same arguments; not owned.
  Subdivide* nextSubdivide = nullptr;
  std::vector<AttrMap<CCIndex, double>*> signalMaps;
};

} // namespace vlt
