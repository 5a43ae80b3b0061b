#pragma once

// Processes that move the vertices of a cell complex: translate, rotate, centre, bake the stack
// frame into the positions, smooth, shrink along the normals and scale. They change positions in
// the mesh's index attribute only; no normal, length, area or volume is recomputed.

#include "algo/CellSets.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "geom/Vector.h"

#include <QString>

namespace vlt {

class CCStructure;

using Point3d = Vector<3, double>;

// "Mesh/Position/Translate Mesh".
class TranslateMesh : public Process {
public:
  TranslateMesh(const Process& parent);
  ~TranslateMesh() override;
  bool run() override;
  // Adds the translation to every active vertex (the selected ones when any is, else all).
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const Point3d& translation);
};

// "Mesh/Position/Rotate Mesh".
class RotateMesh : public Process {
public:
  RotateMesh(const Process& parent);
  ~RotateMesh() override;
  bool run() override;
  // Turns the active vertices by angle degrees (right-handed) about the axis through the fixed
  // point. Throws a QString for an axis of squared length below 1e-9.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const Point3d& fixedPoint, const Point3d& axis,
           double angle);
};

// "Mesh/Position/Center Mesh".
class CenterMesh : public Process {
public:
  CenterMesh(const Process& parent);
  ~CenterMesh() override;
  bool run() override;
  // Moves the centre of the bounding box of all vertices (the selection is ignored) to the origin.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr);
};

// "Mesh/Position/Transform Mesh by frame".
class TransformMeshByFrame : public Process {
public:
  TransformMeshByFrame(const Process& parent);
  ~TransformMeshByFrame() override;
  bool run() override;
  // Writes the placement of the mesh's stack frame into the positions and resets the frame to the
  // identity. The frame places every complex of the mesh, so every vertex of every complex is
  // mapped (once, in double precision); ccName is the complex whose update is posted. Throws a
  // QString when the mesh's stack is missing.
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, Mesh* mesh, const QString& ccName);
};

// "Mesh/Position/Smooth Mesh". Its typed run is also called by other libraries.
class SmoothMesh : public Process {
public:
  SmoothMesh(const Process& parent) : Process(parent)
  {
    setName("Mesh/Position/Smooth Mesh");
    setDesc("Average each vertex position based on its neighbors.");
    setIcon(QIcon(":/images/SmoothMesh.png"));
    addParm("Passes", "Number of smoothing passed to do", "1");
    addParm("Only Select", "Use only selected neighbors", "No", booleanChoice());
  }
  ~SmoothMesh() override;

  bool run() override
  {
    Mesh* mesh = currentMesh();
    if(!mesh)
      throw QString("%1::run No mesh selected").arg(name());
    const QString ccName = mesh->ccName();
    if(ccName.isEmpty())
      throw QString("%1::run No cell complex").arg(name());
    const int passes = parmInt("Passes");
    progressStart("Smoothing mesh", 0, true);
    CCStructure& cs = mesh->ccStructure(ccName);
    mesh->updatePositions(ccName);
    run(cs, mesh->indexAttr(), passes, stringToBool(parm("Only Select")));
    setStatus(QString("Smoothed %1 vertices.").arg(vertexCount(cs)), true);
    return true;
  }
  // passes smoothing steps (smoothVertices) of the vertices active at the call; a cancel before a
  // pass throws UserCancelException, keeping the passes done. Posts nothing.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, int passes, bool onlySelected);

private:
  static std::size_t vertexCount(const CCStructure& cs);
};

// "Mesh/Position/Smooth Border".
class SmoothBorder : public Process {
public:
  SmoothBorder(const Process& parent);
  ~SmoothBorder() override;
  bool run() override;
  // passes Jacobi steps moving each active border vertex to the mean of itself and its border
  // neighbours; a cancel before a pass throws UserCancelException, keeping the passes done.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, unsigned passes);
};

// "Mesh/Position/Shrink Mesh".
class ShrinkMesh : public Process {
public:
  ShrinkMesh(const Process& parent);
  ~ShrinkMesh() override;
  bool run() override;
  // Moves each active vertex by -distance times its stored normal; false when there is none.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, double distance);
};

// "Mesh/Position/Scale Mesh".
class ScaleMesh : public Process {
public:
  ScaleMesh(const Process& parent);
  ~ScaleMesh() override;
  bool run() override;
  // Multiplies the coordinates of every active vertex by the factors (about the origin).
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, double x, double y, double z);
};

}
