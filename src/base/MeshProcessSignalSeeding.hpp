#pragma once

// Seeds for the watershed segmentation of a mesh: a new label at every local minimum of a signal.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// Marks the i-th vertex of the list as a minimum when no vertex of its radius neighbourhood
// (vlt::neighbors with the radius as a float: the vertex and the vertices within the radius) has
// a smaller value. Equal values do not break the tie, a NaN neighbour lowers nothing and a NaN
// vertex is never a minimum; a vertex without a value counts with the signal's default. Writes
// only element i of `minima`.
class MeshLocalMinimaOp {
public:
  MeshLocalMinimaOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                    const AttrMap<CCIndex, double>& signal, const std::vector<CCIndex>& vertices, double radius,
                    std::vector<char>& minima);
  void operator()(int i) const;

private:
  const CCStructure& _cs;
  const AttrMap<CCIndex, CCIndexData>& _indexAttr;
  const AttrMap<CCIndex, double>& _signal;
  const std::vector<CCIndex>& _vertices;
  double _radius;
  std::vector<char>& _minima;
};

// "Mesh/Segmentation/Auto Seeding".
class MeshLocalMinima : public SignalProcess {
  Q_OBJECT
public:
  MeshLocalMinima(const Process& parent);
  ~MeshLocalMinima() override;

  bool run() override;
  // The seeds of the signal's minima: seeds(mesh, cs, indexAttr, minima(cs, indexAttr, signal,
  // radius)). A cancel, or a refusal, changes no label and leaves the mesh's label counter.
  bool run(Mesh& mesh, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
           const AttrMap<CCIndex, double>& signal, double radius);
  // The active vertices that are minima, in their order, found in parallel (cancellable). Changes
  // nothing.
  std::vector<CCIndex> minima(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                              const AttrMap<CCIndex, double>& signal, double radius);
  // Refuses, as the mesh does when no label is left, when the seeds' labels would pass the largest
  // label (see seeds).
  static void requireSeedLabels(const Mesh& mesh, std::size_t seeds);
  // With the counter at c, c + 1 is passed over and the minima get c + 2, c + 3, ... in their
  // order, each with the faces around it (a face around two seeds keeps the later one); the
  // counter ends at c + 1 + seeds. Last, every face takes its label from its vertices
  // (faceLabelsFromVertices, which keeps the seeds' faces). Other labels are not cleared. The mesh
  // serves only for its label counter.
  bool seeds(Mesh& mesh, const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
             const std::vector<CCIndex>& minima);
};

} // namespace vlt
