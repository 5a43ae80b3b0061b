#pragma once

// Face selections: presets of the topology processes (faces of selected vertices or volumes,
// adjacent faces), growth across edges that exactly two faces share, the boundary faces of a 3D
// complex, faces whose outline crosses itself, faces by the angle of their normal, and growth to
// nearby faces of similar normal. Processes that set flags in bulk list each face whose flag they
// set in the draw parameters' changed faces, once, for the display refresh.

#include "MeshProcessSelection.hpp"

#include "geom/Vector.h"

namespace vlt {

// "Mesh/Selection/Faces/Select Faces of Vertices": Select Incident Cells from vertices to faces.
class MeshSelectFacesOfVertices : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectFacesOfVertices(const Process& parent);
  ~MeshSelectFacesOfVertices() override;

  bool run() override;
};

// "Mesh/Selection/Faces/Select Faces of Volumes": Select Incident Cells from volumes to faces.
class MeshSelectFacesOfVolumes : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectFacesOfVolumes(const Process& parent);
  ~MeshSelectFacesOfVolumes() override;

  bool run() override;
};

// "Mesh/Selection/Faces/Select Adjacent Faces": Select Adjacent Cells on faces.
class MeshSelectAdjacentFaces : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectAdjacentFaces(const Process& parent);
  ~MeshSelectAdjacentFaces() override;

  bool run() override;
};

// "Mesh/Selection/Faces/Select Adjacent Faces 3D Boundary".
class MeshSelectAdjacentFaces3DBoundary : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectAdjacentFaces3DBoundary(const Process& parent);
  ~MeshSelectAdjacentFaces3DBoundary() override;

  bool run() override;
  // One ring of faces around the selected ones, crossing only edges of exactly two faces (not
  // where a cell wall meets the surface, nor at the border). True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr);
};

// "Mesh/Selection/Faces/Select Boundary Faces".
class MeshSelectBoundaryFaces : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectBoundaryFaces(const Process& parent);
  ~MeshSelectBoundaryFaces() override;

  bool run() override;
  // Adds the faces of exactly one volume. True.
  bool run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr);
};

// "Mesh/Selection/Faces/Select Faces Self Intersect".
class MeshSelectFacesSelfIntersect : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectFacesSelfIntersect(const Process& parent);
  ~MeshSelectFacesSelfIntersect() override;

  bool run() override;
  // Adds the faces of more than three vertices whose outline, turned into the plane of the
  // face's normal, has two vertices closer than 1e-8 or two edges without a common vertex that
  // cross strictly inside both. True.
  bool run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr);
};

// "Mesh/Selection/Faces/Select Faces by Angle".
class MeshSelectFacesByAngle : public SelectionProcess {
  Q_OBJECT
public:
  MeshSelectFacesByAngle(const Process& parent);
  ~MeshSelectFacesByAngle() override;

  bool run() override;
  // Faces whose normal makes an angle of less than `angle` degrees with the direction get the
  // flag `select`; a face with a zero normal keeps its flag. True.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const Vector<3, double>& direction, double angle,
           bool select);
};

// "Mesh/Selection/Faces/Extend Faces Normal Distance".
class MeshExtendFaceSelectionByNormal : public SelectionProcess {
  Q_OBJECT
public:
  MeshExtendFaceSelectionByNormal(const Process& parent);
  ~MeshExtendFaceSelectionByNormal() override;

  bool run() override;
  // Adds each face within `distance` (centre to centre) of a face selected at the start whose
  // normal makes at most `angle` degrees with that face's normal; with "Only Periclinal Outer
  // Faces" exactly "True", only faces on the border of the complex. The seeds are shared out
  // among the threads; a face several threads reach is set and listed once. True.
  bool run(const CCStructure& cs, CCDrawParms& drawParms, CCIndexDataAttr& indexAttr, double angle, double distance);
};

} // namespace vlt
