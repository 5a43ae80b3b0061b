#pragma once

// Distance fields on triangulated cell complexes ("Distance Field/..."): the two-dimensional Hodge
// values (face areas, vertex dual areas, edge cotangent weights), a 0/1 initial set from the vertex
// selection, linear solves with the cotangent Laplacian L and the lumped area matrix M,
//   heat: (M + D L) x = M f,  Poisson: -L x = M f,  symmetric Poisson: -L x = f,
//   diffusion: (k M + D L) x = 0 with every vertex of nonzero input held at its input,
// the geodesic distance by the heat method, and the processes that turn the vertex selection of
// a triangle or a wedge mesh into a distance or diffusion signal. Model plug-ins construct and
// register the classes; the composite ones run the others directly as short-lived children.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QString>

namespace vlt {
class CCStructure;
class Mesh;
}

// The record of one vertex of a Laplacian system: the solution (initial guess on the way in), the
// right-hand side and the diagonal coefficient of its row.
struct VertexData {
  vlt::Vector<1, double> solution;
  vlt::Vector<1, double> rhs;
  vlt::Matrix<1, 1, double> diagonal;
};

// The coefficient that couples the two vertices of an edge (per row in the diffusion system).
struct EdgeData {
  vlt::Matrix<1, 1, double> offDiagonal;
};

// Builds, from a three-dimensional flip-table complex and one triangular border face, the
// two-dimensional complex of the triangular border faces reachable from it across border edges
// without crossing a non-triangular border face; those become its outside. The new complex keeps
// the cell indices of the volume complex. False (after a message on standard error) when it cannot
// be built; `surface` is unchanged when the inputs are refused and partly built after a later
// failure.
bool ExtractTriangularSurface(const vlt::CCStructure& cs, vlt::CCIndex startFace, vlt::CCStructure& surface);

namespace vlt {

using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;
using CCIndexDoubleAttr = AttrMap<CCIndex, double>;

// "Distance Field/01 Initialize attribute from selected vertices": 1 at selected vertices, 0 at the
// other vertices.
class InitializeFromVertexSelection : public Process {
public:
  InitializeFromVertexSelection(const Process& parent);
  bool run() override;
  template <typename T>
  bool run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, AttrMap<CCIndex, T>& output);
};

// "Distance Field/Compute 2D Hodge Values": after the face geometry is refreshed, the area of every
// face, the dual area of every vertex and the cotangent weight of every edge in one map.
class Compute2DHodgeValues : public Process {
public:
  Compute2DHodgeValues(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, CCIndexDataAttr& indexAttr, CCIndexDoubleAttr& hodge) const;
};

// "Distance Field/03 Solve Heat Equation": one implicit step of the heat equation.
class SolveHeatEquation : public Process {
public:
  SolveHeatEquation(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, double diffusion, CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& input,
           CCIndexDoubleAttr& solution);
};

// The Poisson solve with the area-weighted input (no process form).
class SolvePoissonEquation {
public:
  bool run(const CCStructure& cs, CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& input, CCIndexDoubleAttr& solution);
};

// "Distance Field/02b Solve Symmetric Poisson Equation": the input is the right-hand side.
class SolveSymmetricPoissonEquation : public Process {
public:
  SolveSymmetricPoissonEquation(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& input, CCIndexDoubleAttr& solution);
};

// "Distance Field/04 Solve Diffusion Equation": steady diffusion with linear decay; the vertices of
// nonzero input keep their input. False when the iteration limit was reached.
class SolveDiffusionEquation : public Process {
public:
  SolveDiffusionEquation(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, double diffusion, double decay, double maxIterations, double solveError,
           bool useInitial, CCIndexDoubleAttr& hodge, CCIndexDoubleAttr& input, CCIndexDoubleAttr& solution);
};

// "Distance Field/05 Compute Distance Field": the geodesic distance from the source values by the
// heat method; the sources come out at 0. Throws when the solved distance is not a number.
class DistanceField : public Process {
public:
  DistanceField(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, double scale, const CCIndexDataAttr& indexAttr, CCIndexDoubleAttr& hodge,
           CCIndexDoubleAttr& source, CCIndexDoubleAttr& solution);
};

// Maps the vertex values of a signal linearly onto [minValue, maxValue]: "Positive" takes the
// cutoff (or the smallest value for "None") to minValue and the largest value to maxValue, values
// below the cutoff to minValue; "Negative" takes the cutoff (or the largest value) to minValue and
// the smallest to maxValue, values above the cutoff to minValue. An empty range maps every value to
// minValue. Any other mode throws.
bool rescaleSignal(const CCStructure& cs, const CCIndexDataAttr& indexAttr, CCIndexDoubleAttr& signal,
                   const QString& mode, const QString& maxValue, const QString& minValue, const QString& cutoff);

// The geodesic distance from the selected vertices into a double signal, with the Hodge values
// computed beforehand. The model plug-in gives name and parameters.
class DistanceFromSelected : public Process {
public:
  DistanceFromSelected(const Process& parent) : Process(parent) {}
  bool run() override;
};

// The distance from the selected vertices of a triangle mesh, or of a layer of wedges (on the
// triangular border surface around the first selected vertex, the complex "DistanceSurface"), with
// the Hodge values computed at every run; optionally rescaled and carried to a face or volume
// signal. The model plug-in gives name and parameters.
class DistanceFromSelectedNew : public Process {
public:
  DistanceFromSelectedNew(const Process& parent) : Process(parent) {}
  bool run() override;
};

// The steady diffusion-decay field with the selected vertices held at 1. The model plug-in gives
// name and parameters.
class DiffuseFromSelected : public Process {
public:
  DiffuseFromSelected(const Process& parent) : Process(parent) {}
  bool initialize(QWidget* parent) override;
  bool run() override;

protected:
  Mesh* mesh = nullptr;
  QString ccName;
  CCStructure* cs = nullptr;
  CCIndexDataAttr* indexAttr = nullptr;
};

extern template bool InitializeFromVertexSelection::run<double>(const CCStructure&, const CCIndexDataAttr&,
                                                                AttrMap<CCIndex, double>&);

}
