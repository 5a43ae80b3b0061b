#pragma once

// Tools that move the vertices of an existing complex (noise, projections, scaling by a function)
// and the convex hull of a complex's vertices.

#include "cc/CCIndex.h"
#include "core/Process.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Tools/Cell Maker/Tools/Add Noise To Mesh".
class AddNoiseToPoints : public Process {
public:
  AddNoiseToPoints(const Process& parent);
  ~AddNoiseToPoints() override;

  bool run() override;
  // Adds to every selected vertex a random vector (randP3d for type "Equal", else randNormP3d, one
  // per selected vertex), on the axes switched on. Returns true.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, QString type, double mean, double variance,
           bool xDim, bool yDim, bool zDim);
};

// "Tools/Cell Maker/Tools/Scale Mesh with Function".
class ScaleMeshWithFunction : public Process {
public:
  ScaleMeshWithFunction(const Process& parent);
  ~ScaleMeshWithFunction() override;

  bool run() override;
  // Multiplies coordinate `axisScale` of every vertex by f(t) * scale, t the vertex's coordinate
  // `axisPos` normalised to [0, 1] over the complex. Failures are thrown before anything moves.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName, const QString& axisPos,
           const QString& axisScale, double scale);
};

// "Tools/Cell Maker/Tools/Convex Hull From Mesh": the hull of the current complex's vertices as
// the triangulated complex "Convex Hull".
class ConvexHullCGAL : public Process {
public:
  ConvexHullCGAL(const Process& parent);
  ~ConvexHullCGAL() override;

  bool run() override;
  // Builds into csOut the hull of the (selected) vertices of cs mapped through frameMatrix, points
  // closer than 1e-4 counted once. Throws for points in one plane and, leaving csOut as it was,
  // when the hull's complex cannot be built. cs is not changed.
  bool run(CCStructure& cs, CCStructure& csOut, AttrMap<CCIndex, CCIndexData>& indexAttr, bool workOnSelection,
           Matrix<4, 4, double> frameMatrix);
};

// "Tools/Cell Maker/Tools/Project on Sphere".
class ProjectOnSphere : public Process {
public:
  ProjectOnSphere(const Process& parent);
  ~ProjectOnSphere() override;

  bool run() override;
  // Moves each vertex radially onto the sphere; one at the centre stays. Returns true.
  bool run(AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& vertices,
           const Vector<3, double>& center, double radius);
};

// "Tools/Cell Maker/Tools/Project on Cylinder": the cylinder's axis is parallel to z.
class ProjectOnCylinder : public Process {
public:
  ProjectOnCylinder(const Process& parent);
  ~ProjectOnCylinder() override;

  bool run() override;
  // Moves each vertex radially in x and y onto the cylinder; one on the axis stays. Returns true.
  bool run(AttrMap<CCIndex, CCIndexData>& indexAttr, const std::vector<CCIndex>& vertices,
           const Vector<2, double>& center, double radius);
};

}
