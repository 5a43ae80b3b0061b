#pragma once

// Distances on a surface ("Mesh/Distance/..."): along the edges from chosen vertices (Graph
// Distance), and geodesic by the heat method on a triangle mesh (Hodge Distance), with the steps of
// that method as processes of their own: the Hodge star values (dual areas and cotangent weights),
// an initial condition from the selection, heat and Poisson solves on the cotangent Laplacian, and
// the distance field from a heat source.
//
// The Hodge signal holds, in one map, each face's area, each vertex's dual area (a third of the
// areas of its faces) and each edge's cotangent weight (half the sum of the cotangents of the
// angles opposite it). With M the diagonal of the dual areas and L the cotangent operator
// (L[v][v] = sum of the weights of v's edges, L[v][w] = -weight of the edge v-w), the solves are
//   heat: (M + t L) u = M u0,  Poisson: -L u = M f,  symmetric Poisson: -L u = f.
// Nothing is pinned: on a closed surface the Poisson operator is singular and the result is what
// conjugate gradients reach from a zero start; the distance is shifted to start at 0.

#include "SignalProcess.hpp"

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;
using CellSignal = AttrMap<CCIndex, double>;

// The record of one vertex of a Hodge system: solution (0 at the start), right-hand side and
// diagonal entry, as the one-component values the block solvers bind.
struct VertexData {
  Vector<1, double> x;
  Vector<1, double> b;
  Matrix<1, 1, double> diag;
};

// The record of one edge: the matrix entry between its two vertices, the same both ways.
struct EdgeData {
  Matrix<1, 1, double> offDiag;
};

// "Mesh/Distance/Hodge/Hodge Init": 1 at the listed (selected) vertices, 0 at every other vertex.
class HodgeInit : public SignalProcess {
  Q_OBJECT
public:
  HodgeInit(const Process& parent);
  ~HodgeInit() override;
  bool run() override;
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, CellSignal& signal);
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& vertices,
           CellSignal& signal);
};

// "Mesh/Distance/Hodge/Hodge Values": face areas, dual areas and cotangent weights, after the face
// geometry is refreshed (false when it cannot be). A face without area adds 0 to the weights of its
// edges (one line on standard error); an edge with no face or more than two gets 0.
class HodgeValues : public SignalProcess {
  Q_OBJECT
public:
  HodgeValues(const Process& parent);
  ~HodgeValues() override;
  bool run() override;
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, CellSignal& hodge);
};

// "Mesh/Distance/Hodge/Solve Heat": one backward Euler step of the heat equation of length t, by
// Jacobi-preconditioned conjugate gradients.
class HodgeSolveHeat : public SignalProcess {
  Q_OBJECT
public:
  HodgeSolveHeat(const Process& parent);
  ~HodgeSolveHeat() override;
  bool run() override;
  bool run(const CCStructure& cs, double t, const CellSignal& hodge, const CellSignal& input, CellSignal& output);
};

// "Mesh/Distance/Hodge/Solve Poisson": -L u = M f by conjugate gradients.
class HodgeSolvePoisson : public SignalProcess {
  Q_OBJECT
public:
  HodgeSolvePoisson(const Process& parent);
  ~HodgeSolvePoisson() override;
  bool run() override;
  bool run(const CCStructure& cs, const CellSignal& hodge, const CellSignal& input, CellSignal& output);
};

// "Mesh/Distance/Hodge/Solve Symmetric Poisson": -L u = f, f already integrated over the dual cells.
class HodgeSolveSymmetricPoisson : public SignalProcess {
  Q_OBJECT
public:
  HodgeSolveSymmetricPoisson(const Process& parent);
  ~HodgeSolveSymmetricPoisson() override;
  bool run() override;
  bool run(const CCStructure& cs, const CellSignal& hodge, const CellSignal& input, CellSignal& output);
};

// "Mesh/Distance/Hodge/Distance Field": the heat method from an initial condition. Heat flows for
// t = scale h^2 (h the mean edge length); its normalised negative gradient on the faces, integrated
// as a divergence at the vertices, is the right-hand side of the symmetric Poisson solve, whose
// solution shifted to start at 0 is the distance. Throws when the solution is not a number.
class HodgeDistanceField : public SignalProcess {
  Q_OBJECT
public:
  HodgeDistanceField(const Process& parent);
  ~HodgeDistanceField() override;
  bool run() override;
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, double scale, const CellSignal& hodge,
           const CellSignal& init, CellSignal& output);
};

// "Mesh/Distance/Hodge Distance": Hodge Init, Hodge Values and Distance Field from the selected
// vertices; a scale of 0 or less becomes twice the diagonal of the vertices' bounding box. A failed
// step is reported on standard error and gives false.
class HodgeDistance : public SignalProcess {
  Q_OBJECT
public:
  HodgeDistance(const Process& parent);
  ~HodgeDistance() override;
  bool run() override;
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, double scale, CellSignal& hodge, CellSignal& init,
           CellSignal& output);
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& sources, double scale,
           CellSignal& hodge, CellSignal& init, CellSignal& output);
};

// "Mesh/Distance/Graph Distance": the shortest path along edges to the sources (the selected
// vertices, or the vertices of a source complex starting at their source/sink amounts). The signal
// is replaced: unreached vertices hold no value, faces get the mean of their vertices.
class GraphDistance : public SignalProcess {
  Q_OBJECT
public:
  GraphDistance(const Process& parent);
  ~GraphDistance() override;
  bool run() override;
  // weights: empty, or one start value per source.
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& sources,
           const std::vector<double>& weights, CellSignal& signal);
};

} // namespace vlt
