#pragma once

// Selections by geometry and local structure: vertices joined by more than one edge, badly shaped
// triangles, the rim of a layer of wedges, and cells near the selected cells. None clears a flag.

#include "MeshProcessSelection.hpp"

#include <vector>

namespace vlt {

// "Mesh/Selection/Edges/Select Duplicate Edges".
class MeshSelectDuplicateEdges : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectDuplicateEdges(const Process& parent);
  ~MeshSelectDuplicateEdges() override;

  bool run() override;
  // Selects the two ends of every edge that joins the same two vertices as an earlier edge, and
  // lists both (smaller index first) in the changed vertices at every such edge: three parallel
  // edges list four entries. True.
  bool run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr);
};

// "Mesh/Selection/Triangle/Select Aspect Ratio".
class MeshSelectTriangleAspectRatio : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectTriangleAspectRatio(const Process& parent);
  ~MeshSelectTriangleAspectRatio() override;

  bool run() override;
  // Selects the triangles whose ratio of circumradius to twice the inradius, abc / (8 (s - a)
  // (s - b) (s - c)), is at least `threshold` (a degenerate triangle counts as the largest
  // double); the status counts them. Throws for a threshold of 1 or less.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double threshold);
};

// "Mesh/Selection/Wedge/Select Margin Wedge".
class MeshSelectMarginWedge : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectMarginWedge(const Process& parent);
  ~MeshSelectMarginWedge() override;

  bool run() override;
  // Margin faces: border faces (of one volume) of which at least two edges are shared, inside
  // their volume, with another border face, as the side faces on the rim of a layer of wedges.
  // Selects, in parallel, the cells of the listed dimensions incident to a margin face (for 2
  // the face itself). Throws for a complex without volumes.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& dims);
};

// "Mesh/Selection/Distance/Select By Distance".
class MeshSelectByDistance : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectByDistance(const Process& parent);
  ~MeshSelectByDistance() override;

  bool run() override;
  // Selects each unselected cell of the select dimensions whose position lies within [minDist,
  // maxDist] (both inclusive) of the position of some selected cell of the source dimensions, the
  // sources taken before any change. Edges take part on neither side, nor do cells whose position
  // is not finite (their number goes to the status line). Reports the counts on standard error.
  // True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<int>& cellDims,
           const std::vector<int>& selectDims, double minDist, double maxDist);
};

} // namespace vlt
