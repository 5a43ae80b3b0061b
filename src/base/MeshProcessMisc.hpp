#pragma once

// Maintenance of cell complexes ("Mesh/Misc/..."): checking, repairing and orienting a complex,
// recomputing its geometry, converting it between the flip-table and the triangle-mesh form,
// reducing it to its faces, rebuilding it from its volumes, removing hanging cells, printing its
// flip table and drawing its normals and neighbourhoods for inspection.

#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

class QWidget;

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Mesh/Misc/Debug Draw": a segment along each vertex normal and one towards each edge neighbour,
// the k-th neighbour's k times as long, in an output complex of vertices and edges.
class DebugDraw : public Process {
public:
  DebugDraw(const Process& parent);
  ~DebugDraw() override;

  // Reads the parameters; run() uses what the last call read.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Replaces the output complex of mesh by the drawing of the source complex. Throws a QString,
  // changing nothing, when the source does not exist or the output names it.
  bool run(Mesh* mesh);

private:
  QString _sourceName;
  QString _outputName;
  bool _drawNormals = true;
  double _normalSize = 1.0;
  bool _drawNeighbourhoods = true;
  double _neighbourhoodSize = 0.2;
  double _neighbourhoodOffset = 0.01;
};

// "Mesh/Misc/Update Geometry".
class UpdateGeometry : public Process {
public:
  UpdateGeometry(const Process& parent);
  ~UpdateGeometry() override;

  bool run() override;
  // The normals, measures and centres of every cell (updateGeometry).
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

// "Mesh/Misc/Convert to TriMesh": the triangle-mesh form of a complex, as another complex.
class ConvertToTriMesh : public Process {
public:
  ConvertToTriMesh(const Process& parent);
  ~ConvertToTriMesh() override;

  bool run() override;
};

// "Mesh/Misc/Convert to CCF": the flip-table form of a complex, as another complex.
class ConvertToCCF : public Process {
public:
  ConvertToCCF(const Process& parent);
  ~ConvertToCCF() override;

  bool run() override;
};

// "Mesh/Misc/Verify Cell Complex": the checks of verifyCCStructure, findings on standard error.
class CellComplexVerify : public Process {
public:
  CellComplexVerify(const Process& parent);
  ~CellComplexVerify() override;

  bool run() override;
};

// "Mesh/Misc/Fix Global Orientation": reverses the top cells turned against their component.
class CellComplexGlobalOrient : public Process {
public:
  CellComplexGlobalOrient(const Process& parent);
  ~CellComplexGlobalOrient() override;

  bool run() override;
};

// "Mesh/Misc/Orient 3D Cell Faces": turns the faces of the active volumes to lie positively in
// them.
class Orient3DCellFaces : public Process {
public:
  Orient3DCellFaces(const Process& parent);
  ~Orient3DCellFaces() override;

  bool run() override;
};

// "Mesh/Misc/Repair Cell Complex": the flip-table form, with its border flips made again.
class CellComplexRepair : public Process {
public:
  CellComplexRepair(const Process& parent);
  ~CellComplexRepair() override;

  bool run() override;
};

// "Mesh/Misc/Delete Hanging Cells": removes vertices without edges, edges without faces and, in
// 3D, faces without volumes.
class CellComplexDeleteHanging : public Process {
public:
  CellComplexDeleteHanging(const Process& parent);
  ~CellComplexDeleteHanging() override;

  bool run() override;
};

// "Mesh/Misc/Print Flip Table": a readable dump of the current complex to a text file.
class PrintFlipTable : public Process {
public:
  PrintFlipTable(const Process& parent);
  ~PrintFlipTable() override;

  bool run() override;
};

// "Mesh/Misc/Reduce Dimension": the faces of a 3D complex as the 2D complex "<name> 2D".
class ReduceDimension : public Process {
public:
  ReduceDimension(const Process& parent);
  ~ReduceDimension() override;

  bool run() override;
};

// "Mesh/Misc/Rewrite Cell Complex 3D": rebuilds a 3D complex from its volumes, their faces and
// the faces' vertices, with new edges and flips.
class RewriteCellComplex3D : public Process {
public:
  RewriteCellComplex3D(const Process& parent);
  ~RewriteCellComplex3D() override;

  bool run() override;
  // Keeps the indices of the volumes, faces and vertices; cells in no volume are dropped. The
  // complex is replaced only when the rebuild succeeds: otherwise false with an error message,
  // and cs as it was. The index attribute is not read.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);
};

}
