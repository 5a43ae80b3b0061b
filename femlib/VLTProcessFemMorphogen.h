#pragma once

// The finite-element morphogen model: scalar elements made on the selected faces or volumes, a
// solver process that diffuses one concentration per vertex (by time stepping, or straight to
// the steady state by "Diffusion Direct"), its providers (diffusion with production and decay,
// fixed concentrations), the set-up of fixed concentrations and the display of the field as
// signals and gradient axes. Model plug-ins construct and register these classes and declare
// their parameters; the library registers none.

#include "MorphogenData.h"
#include "MorphogenOperator.h"
#include "FemSolverInstances.h"

#include "algo/CellNeighbors.h"
#include "core/Process.h"
#include "solver/SolverDerivs.hpp"

#include <QString>

#include <cstdint>
#include <vector>

namespace vlt {
class Mesh;
class SymmetricTensor;
}

namespace vlt::fem {

using Solver1 = Solver<Point1d>;
using SolverDerivs1 = SolverDerivs<Point1d>;

// The scalar element map of a mesh chosen by element type ("Linear Triangle", "Linear Wedge",
// "Linear Tetra", compared exactly) and attribute name; at most one pointer is set.
class ElementAttr {
public:
  AttrMap<CCIndex, MorphogenTriangle>* triangles = nullptr;
  AttrMap<CCIndex, MorphogenWedge>* wedges = nullptr;
  AttrMap<CCIndex, MorphogenTetra>* tetras = nullptr;

  // Binds the named map of that type (created when missing); false for an empty argument or an
  // unknown type, which touch no attribute.
  bool getAttr(Mesh& mesh, const QString& elementType, const QString& attrName);
  // The same for readers that only walk the elements: a name the mesh does not hold binds an empty
  // map of no mesh, and the mesh gains none.
  bool findAttr(Mesh& mesh, const QString& elementType, const QString& attrName);
};

// Makes elements on the selected faces ("Linear Triangle") or volumes ("Linear Tetra").
class CreateMorphogenElement : public Process {
public:
  explicit CreateMorphogenElement(const Process& parent) : Process(parent) {}

  // False, with the count on standard error, when a selected cell is not an element of the
  // type: the records this run made for such cells are removed again.
  bool run(Mesh& mesh, CCStructure& cs, const QString& elementType, const QString& attrName);
  using Process::run;
  // Finds or inserts each cell's element and sets its vertices; the cells whose new record
  // could not be set up are returned (their records stay in the map).
  template <typename Map>
  std::vector<CCIndex> run(const CCStructure& cs, IndexAttr& indexAttr, Map& elements,
                           const std::vector<CCIndex>& cells);
};

// Base of the morphogen providers: a process never run by itself but named in the solver's
// "Derivs" list.
class FemMorphogenSolverDerivs : public Process, public SolverDerivs1 {
public:
  explicit FemMorphogenSolverDerivs(const Process& parent) : Process(parent) {}

  // Binds the provider to the mesh; called by the solver's initialize.
  virtual bool initialize(Mesh& mesh);
  using Process::initialize;
  bool step() override;
  // Whether the last initDerivs left the provider anything that changes the concentrations (its
  // elements); a solver whose providers have nothing fails with "nothing to solve", or naming the
  // "Derivs" entries that gave no provider.
  virtual bool hasWork() const { return true; }
};

// Diffusion ("Diffusion Constant"), production and decay of the concentration over the elements
// of one element attribute. The time-stepping form gives -D K c - decay M c + P F as derivative
// and -D K - decay M as Jacobian; with "Solver Method" "Diffusion Direct" the derivative slots
// get the steady state's right-hand side instead, with the values of "Dirichlet Attribute" moved
// across, and the provider marks those vertices fixed itself.
class MorphogenDiffusionDerivs : public FemMorphogenSolverDerivs {
public:
  explicit MorphogenDiffusionDerivs(const Process& parent) : FemMorphogenSolverDerivs(parent) {}

  bool initialize(Mesh& mesh) override;
  using FemMorphogenSolverDerivs::initialize;
  void setValues(const Solver1& solver, CCIndex v, const Point1d& value) override;
  void getValues(const Solver1& solver, CCIndex v, Point1d& value) override;
  // All graph vertices at once through the concentration records bound with the elements.
  void setValues(const Solver1& solver, VertexAttr& vertexData) override;
  void getValues(const Solver1& solver, VertexAttr& vertexData) override;
  void initDerivs(Solver1& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver1& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver1& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  using SolverDerivs1::calcDerivatives;
  using SolverDerivs1::calcJacobian;
  bool hasWork() const override { return !elements.empty(); }

  IndexAttr* indexAttr = nullptr;
  MorphogenAttr* morphogenAttr = nullptr;
  MorphogenDirichletAttr* dirichletAttr = nullptr;
  ElementAttr elementAttr;
  double diffusion = 0;
  double production = 0;
  double decay = 0;
  std::vector<CCIndex> elements;  // the elements the last initDerivs bound, in map order

private:
  template <typename Map, typename Element>
  void bindElements(Solver1& solver, Map& elementMap, std::vector<const Element*>& bound);
  // The records of `elements` (entries of a concurrent map never move), so that the per-step
  // loops need no look-up, in the order the loops visit them; emptied when the provider binds a
  // mesh again.
  std::vector<const MorphogenTriangle*> boundTriangles;
  std::vector<const MorphogenTetra*> boundTetras;
  // The concentration records of the bound elements' nodes, nodeCount entries per element in
  // bound order, taken through the solver graph's vertices (a node outside the graph reads the
  // map as it is).
  CellNeighbors nodes;
  std::vector<const MorphogenData*> boundValues;
  std::vector<MorphogenData*> nodeRecords;  // along `nodes`, while it is the solver's graph
  // The time derivative assembled over the solver's graph, with the derivative slots of its
  // vertices; made by the first evaluation after initDerivs and again after a vertex moved.
  // False when it cannot be made (then the elements are visited one by one).
  bool timeOperator(const Solver1& solver);
  MorphogenOperator assembled;
  std::vector<double*> assembledDx;
  bool unassembled = false;  // assembling was refused since initDerivs
  // kernel(element) over `elements` on the solver's threads, for the bound triangles or tetras.
  template <typename F> void forElements(const char* operation, const char* loopName, F&& kernel);
};

// Fixed concentrations: copies the marks of the Dirichlet attribute into the solver's flags when
// the solver builds its records. It must follow the diffusion provider in "Derivs", which makes
// those records; listed before it, it fixes nothing (the direct solve's diffusion provider fixes
// them itself).
class MorphogenDirichletDerivs : public FemMorphogenSolverDerivs {
public:
  explicit MorphogenDirichletDerivs(const Process& parent) : FemMorphogenSolverDerivs(parent) {}

  bool step() override;
  bool initialize(Mesh& mesh) override;
  using FemMorphogenSolverDerivs::initialize;
  void setValues(const Solver1& solver, CCIndex v, const Point1d& value) override;
  void getValues(const Solver1& solver, CCIndex v, Point1d& value) override;
  void initDerivs(Solver1& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void setValues(const Solver1&, VertexAttr&) override {}
  void getValues(const Solver1&, VertexAttr&) override {}
  void calcDerivatives(const Solver1&, VertexAttr&) override {}
  void calcJacobian(const Solver1&, VertexAttr&, EdgeAttr&) override {}
  // Fixed concentrations alone change nothing.
  bool hasWork() const override { return false; }

  MorphogenDirichletAttr* dirichletAttr = nullptr;
  MorphogenAttr* morphogenAttr = nullptr;
};

// Marks the selected vertices as fixed ("Labels", the flag) at the concentration "Values".
class SetMorphogenDirichlet : public Process {
public:
  explicit SetMorphogenDirichlet(const Process& parent) : Process(parent) {}

  bool run(const CCStructure& cs, const IndexAttr& indexAttr, MorphogenAttr& morphogen,
           MorphogenDirichletAttr& dirichlet);
  using Process::run;
};

// The concentration as signals of the vertices and elements (the mean of their vertices) and as
// an axis per element along its gradient. With "Copy signal from Face to Volume" "True" a
// triangle's signal is copied up through "Numbers of layers of wedges to copy signal" layers of
// wedges above it, and its gradient to the volume on it.
class MorphogenVisualize : public Process {
public:
  explicit MorphogenVisualize(const Process& parent) : Process(parent) {}

  // A null signal or axis is not written; `copy` is not read (the parameter decides).
  bool run(Mesh& mesh, const QString& elementType, const QString& elementAttr, const MorphogenAttr& morphogen,
           AttrMap<CCIndex, double>* signal, AttrMap<CCIndex, SymmetricTensor>* axis, const QString& copy);
  using Process::run;

private:
  void copyThroughWedges(const CCStructure& cs, CCIndex face, AttrMap<CCIndex, double>& signal);
};

// Advances the concentration with the generic solver and the providers of its "Derivs" list,
// shows it with the "Visualize Process" after every step and stops at a steady state ("Converge
// Threshold" above the derivative norm) or after the single "Diffusion Direct" solve. A run
// always ends: a step whose values or norms are not finite puts the mesh of the run's start back
// (concentrations, and the maps the run wrote or made since initialize, the visualiser's included)
// and fails as diverged, after which only a new initialize steps again; a step that changes nothing
// fails at once, and Solver::stallSteps steps without a lower norm fail the run, keeping what it
// reached unless its norm ended far above the lowest it reached: that run diverged too. A direct
// solve without a fixed value, whose field does not decay either, is refused at initialize (its
// system is singular); one whose linear solve stops above "CG Tolerance" fails "not converged"
// and changes nothing.
class FemMorphogenSolver : public Process, public Solver1 {
public:
  explicit FemMorphogenSolver(const Process& parent) : Process(parent) {}

  bool initialize(QWidget* parent) override;
  bool step() override;
  bool finalize(QWidget* parent) override;

  Mesh* mesh = nullptr;
  QString ccName;
  const CCStructure* cs = nullptr;
  MorphogenVisualize* visualize = nullptr;          // not owned
  std::vector<FemMorphogenSolverDerivs*> providers;  // the registry's processes, not owned

private:
  void show();
  bool ready = false;  // initialized and not finalized since
};

} // namespace vlt::fem
