#pragma once

// Selections that add vertices or volumes: the presets of the topology processes (vertices of
// selected faces or volumes, volumes of selected vertices or faces, adjacent volumes), and
// vertices of short edges, along the border, near selected vertices. Select Vertices of Multiple
// Volumes is declared in MeshProcessSelection.hpp, for the libraries that build it. None of them
// clears a flag. Lengths are in the units of the positions.

#include "MeshProcessSelection.hpp"

namespace vlt {

// "Mesh/Selection/Vertices/Select Vertices of Faces": Select Incident Cells from faces to vertices.
class MeshSelectVerticesOfFaces : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVerticesOfFaces(const Process& parent);
  ~MeshSelectVerticesOfFaces() override;

  bool run() override;
};

// "Mesh/Selection/Vertices/Select Vertices of Volumes": Select Incident Cells from volumes to
// vertices.
class MeshSelectVerticesOfVolumes : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVerticesOfVolumes(const Process& parent);
  ~MeshSelectVerticesOfVolumes() override;

  bool run() override;
};

// "Mesh/Selection/Volumes/Select Volumes of Vertices": Select Incident Cells from vertices to
// volumes.
class MeshSelectVolumesOfVertices : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVolumesOfVertices(const Process& parent);
  ~MeshSelectVolumesOfVertices() override;

  bool run() override;
};

// "Mesh/Selection/Volumes/Select Volumes of Faces": Select Incident Cells from faces to volumes.
class MeshSelectVolumesOfFaces : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVolumesOfFaces(const Process& parent);
  ~MeshSelectVolumesOfFaces() override;

  bool run() override;
};

// "Mesh/Selection/Volumes/Select Adjacent Volumes": Select Adjacent Cells on volumes.
class MeshSelectAdjacentVolumes : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectAdjacentVolumes(const Process& parent);
  ~MeshSelectAdjacentVolumes() override;

  bool run() override;
};

// "Mesh/Selection/Vertices/Select Vertices of Short Edges".
class MeshSelectVerticesShortEdges : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVerticesShortEdges(const Process& parent);
  ~MeshSelectVerticesShortEdges() override;

  bool run() override;
  // Selects both ends of every edge not longer than `threshold`. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double threshold);
};

// "Mesh/Selection/Vertices/Select Border Vertices".
class MeshSelectBorderVertices : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectBorderVertices(const Process& parent);
  ~MeshSelectBorderVertices() override;

  bool run() override;
  // Walks once around the border loop of the first border vertex s of the complex's list and
  // selects s and then each vertex at least `spacing` (straight line) from the last one selected;
  // 0 (or less) selects the whole loop. False, changing nothing, without a border vertex.
  //
  // Works on surfaces: a complex of another top dimension is refused. A walk that comes to a
  // vertex a second time (a border that touches itself there, so no single loop passes s) or
  // does not come back (more than twice as many steps as there are edges) ends with a message;
  // nothing is selected then.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double spacing);
};

// "Mesh/Selection/Vertices/Select Vertices Extend".
class MeshSelectVerticesExtend : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectVerticesExtend(const Process& parent);
  ~MeshSelectVerticesExtend() override;

  bool run() override;
  // Adds the neighbourhood of radius `distance` (vlt::neighbors) of every active vertex, taken
  // before any flag changes. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double distance);
};

} // namespace vlt
