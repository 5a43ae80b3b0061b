#pragma once

// The FEM solver process and its derivative providers. The solver moves the vertices of a
// finite-element cell complex towards equilibrium (or through time); everything that enters the
// mechanical system comes from the providers named in its "Derivs" list: element forces, loads on
// membrane faces and fixed displacement components. Model plug-ins construct and register these
// classes and give them their parameters; the library registers none.

#include "ElasticTetra4.h"
#include "ElasticTriangle3.h"
#include "ElasticWedge6.h"
#include "FemConditions.h"
#include "FemMaterial.h"
#include "FemSolverInstances.h"

#include "algo/CellNeighbors.h"
#include "core/Process.h"
#include "solver/SolverDerivs.hpp"

#include <QString>

#include <utility>
#include <vector>

namespace vlt {
class Mesh;
}

namespace vlt::fem {

using Solver3 = Solver<Point3d>;
using SolverDerivs3 = SolverDerivs<Point3d>;

// Empty element maps of no mesh, one per element type: what a reader binds when the mesh has no
// element map of the name, so that reading adds none.
struct ElasticElementStandIns {
  AttrMap<CCIndex, ElasticTriangle3> triangles;
  AttrMap<CCIndex, ElasticWedge6> wedges;
  AttrMap<CCIndex, ElasticTetra4> tetras;

  // The map of a map-pointer tag's type.
  AttrMap<CCIndex, ElasticTriangle3>& of(AttrMap<CCIndex, ElasticTriangle3>*) { return triangles; }
  AttrMap<CCIndex, ElasticWedge6>& of(AttrMap<CCIndex, ElasticWedge6>*) { return wedges; }
  AttrMap<CCIndex, ElasticTetra4>& of(AttrMap<CCIndex, ElasticTetra4>*) { return tetras; }
};

// The element map of a mesh chosen by element type ("Linear Triangle", "Linear Wedge",
// "Linear Tetra") and attribute name; at most one pointer is set.
class ElasticElementAttr {
public:
  AttrMap<CCIndex, ElasticTriangle3>* triangleAttr = nullptr;
  AttrMap<CCIndex, ElasticWedge6>* wedgeAttr = nullptr;
  AttrMap<CCIndex, ElasticTetra4>* tetraAttr = nullptr;

  // Binds the named map of that type (created when missing); false for an empty argument or an
  // unknown type, which touch no attribute.
  bool getAttr(Mesh& mesh, const QString& elementType, const QString& attrName);
  // The same for a process that only reads the elements: a name the mesh does not hold binds the
  // stand-in of that type, emptied, and the mesh gains no map.
  bool findAttr(Mesh& mesh, const QString& elementType, const QString& attrName, ElasticElementStandIns& standIn);
};

// The material argument that selects the Biot-strain kernels of membranes.
struct TransIsoBiotMaterialAttr {
  AttrMap<CCIndex, TransIsoMaterial>* transIsoAttr = nullptr;
};

// Base of every mechanics provider: a process that is never run by itself but named in a FEM
// solver's "Derivs". `elements` lists the element cells the last initDerivs accepted.
class FemSolverDerivs : public Process, public virtual SolverDerivs3 {
public:
  explicit FemSolverDerivs(const Process& parent) : Process(parent) {}

  // Binds the provider to the mesh's attributes; called by the solver's initialize.
  virtual bool initialize(Mesh& mesh);
  using Process::initialize;

  // Providers only define derivatives: running one throws.
  bool step() override;

  // "Delta" when it is a number above 0, else throws "%1::calcJacobian: Invalid delta %2".
  double numDelta() const;

  // Whether the last initDerivs left the provider anything that gives forces (elements, loads);
  // a solver whose providers have nothing fails with "nothing to solve".
  virtual bool hasWork() const { return true; }

  std::vector<CCIndex> elements;

protected:
  // Positions of the mesh's vertices as the solver's values, for ElementDerivs and the loads.
  void getIndexValue(const AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex v, Point3d& value) const;
  void setIndexValue(AttrMap<CCIndex, CCIndexData>* indexAttr, CCIndex v, const Point3d& value) const;

  // Fills `elements` from the element map and binds each accepted element's caches; elements with
  // an undefined vertex are reported and left out.
  template <typename Map> void initDerivsT(Solver3& solver, Map& elementMap);
  // Runs the element kernel over `elements`, with their element and material records taken once
  // (bindRecords); refused elements make the evaluation throw.
  template <typename Map, typename Material> void calcDerivativesT(Map& elementMap, Material& material);
  template <typename Map, typename Material>
  void calcJacobianT(Map& elementMap, Material& material, double delta, bool analytic);

private:
  template <typename F> void forElements(const char* operation, F&& kernel);
  // The records of `elements` in elementMap and in their material map, in the order of
  // `elements`: taken again when either map or its size changed since they were taken (the
  // concurrent maps never move an element, so they stay valid while no entry is erased).
  template <typename Map, typename Materials> void bindRecords(Map& elementMap, Materials& materials);

  // The bound records of one element type and one material type (of(type) picks the list), with
  // the maps and sizes they were taken from.
  struct BoundRecords {
    const void* elementMap = nullptr;
    const void* materialMap = nullptr;
    std::size_t elementCount = 0, materialCount = 0;
    std::vector<const ElasticTriangle3*> triangles;
    std::vector<const ElasticWedge6*> wedges;
    std::vector<const ElasticTetra4*> tetras;
    std::vector<const TransIsoMaterial*> transIso;
    std::vector<const NeoHookeanMaterial*> neoHookean;
    auto& of(const ElasticTriangle3*) { return triangles; }
    auto& of(const ElasticWedge6*) { return wedges; }
    auto& of(const ElasticTetra4*) { return tetras; }
    auto& of(const TransIsoMaterial*) { return transIso; }
    auto& of(const NeoHookeanMaterial*) { return neoHookean; }
  };
  BoundRecords elementRecords;
};

// A provider whose values are the positions of the mesh's vertices in `indexAttr`. All graph
// vertices at once go through the position records bound along the solver's graph, taken again
// when the graph changed.
class PositionDerivs : public FemSolverDerivs {
public:
  explicit PositionDerivs(const Process& parent) : FemSolverDerivs(parent) {}

  void setValues(const Solver3& solver, CCIndex v, const Point3d& value) override;
  void getValues(const Solver3& solver, CCIndex v, Point3d& value) override;
  void setValues(const Solver3& solver, VertexAttr& vertexData) override;
  void getValues(const Solver3& solver, VertexAttr& vertexData) override;

  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;

protected:
  // Binds indexAttr to the mesh's positions for a new run. The records are looked up again at the
  // next use: a mesh read since the last run may hold its new map where the old one was.
  void bindPositions(Mesh& mesh);
  // The records of the solver graph's vertices in indexAttr (none without a map).
  const std::vector<CCIndexData*>& positions(const Solver3& solver);

private:
  CellNeighbors positionVertices;
  std::vector<CCIndexData*> positionRecords;
  const AttrMap<CCIndex, CCIndexData>* positionMap = nullptr;
};

// Internal elastic forces of the elements of one element attribute made of one material attribute.
class ElementDerivs : public PositionDerivs {
public:
  explicit ElementDerivs(const Process& parent) : PositionDerivs(parent) {}

  bool initialize(Mesh& mesh) override;
  using FemSolverDerivs::initialize;
  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver3& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  using SolverDerivs3::calcDerivatives;
  using SolverDerivs3::calcJacobian;
  bool hasWork() const override { return !elements.empty(); }

  ElasticElementAttr elementAttr;
  AttrMap<CCIndex, TransIsoMaterial>* transIsoAttr = nullptr;
  AttrMap<CCIndex, NeoHookeanMaterial>* neoHookeanAttr = nullptr;

private:
  // Calls f(elementMap, material) for the bound pair; false when the pair is not one of the table's.
  template <typename F> bool withPair(F&& f);
  // Throws once for the elements of `elements` that have no reference shape, no thickness or a
  // material that cannot be solved, with their count and the first of them.
  template <typename Map, typename Materials> void refuseUnsolvable(Map& elementMap, Materials& materials);

  // The evaluations give a cell without a material record a new one: the mesh's material map is
  // made then, when initialize found none.
  void takeMaterials();

  // Bound when the mesh has no map of the name: no elements, and the new records' material.
  ElasticElementStandIns noElements;
  AttrMap<CCIndex, TransIsoMaterial> noTransIso;
  AttrMap<CCIndex, NeoHookeanMaterial> noNeoHookean;
  Mesh* materialMesh = nullptr;
  QString materialName;
};

// Loads on membrane faces, from one condition attribute, applied to the triangle element stored
// for the same face. Record is Pressure, PressureEdge or Neumann.
template <typename Record> class LoadDerivs : public PositionDerivs {
public:
  LoadDerivs(const Process& parent, const char* conditionParm, const char* missingMessage)
    : PositionDerivs(parent), conditionParm(conditionParm), missingMessage(missingMessage)
  {
  }

  bool initialize(Mesh& mesh) override;
  using FemSolverDerivs::initialize;
  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver3& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  using SolverDerivs3::calcDerivatives;
  using SolverDerivs3::calcJacobian;

  bool hasWork() const override { return !loads.empty(); }

  // The forces on the three vertices of a face at positions x under the load.
  static Matrix3d loadForces(const Point3d x[3], const Record& load);

  AttrMap<CCIndex, Record>* conditionAttr = nullptr;
  AttrMap<CCIndex, ElasticTriangle3>* elementAttr = nullptr;
  std::vector<std::pair<CCIndex, Record>> loads;

private:
  // The element of load i, or null (reported) when its caches are not bound.
  const ElasticTriangle3* loadElement(std::size_t i, const char* operation, bool needJacobian) const;
  // Takes the elements of the loads again when the element map's size changed since initDerivs.
  void bindElements();

  std::vector<const ElasticTriangle3*> loadElements;  // along `loads`, null for a face without one
  std::size_t elementCount = 0;
  // Bound when the mesh has no map of the name.
  AttrMap<CCIndex, Record> noLoads;
  AttrMap<CCIndex, ElasticTriangle3> noElements;

  const char* conditionParm;
  const char* missingMessage;
};

// Compiled once, in VLTProcessFemLoads.cpp.
template <> Matrix3d LoadDerivs<Pressure>::loadForces(const Point3d x[3], const Pressure& load);
template <> Matrix3d LoadDerivs<PressureEdge>::loadForces(const Point3d x[3], const PressureEdge& load);
template <> Matrix3d LoadDerivs<Neumann>::loadForces(const Point3d x[3], const Neumann& load);
extern template class LoadDerivs<Pressure>;
extern template class LoadDerivs<PressureEdge>;
extern template class LoadDerivs<Neumann>;

// A pressure normal to each loaded face ("Pressure Attribute").
class PressureDerivs : public LoadDerivs<Pressure> {
public:
  explicit PressureDerivs(const Process& parent)
    : LoadDerivs<Pressure>(parent, "Pressure Attribute", "Pressure attribute empty")
  {
  }
};

// An edge pressure in the plane of each loaded face ("Pressure Edge Attribute").
class PressureEdgeDerivs : public LoadDerivs<PressureEdge> {
public:
  explicit PressureEdgeDerivs(const Process& parent)
    : LoadDerivs<PressureEdge>(parent, "Pressure Edge Attribute", "Pressure attribute empty")
  {
  }
};

// A traction of given direction and amount per unit area ("Neumann Attribute").
class NeumannDerivs : public LoadDerivs<Neumann> {
public:
  explicit NeumannDerivs(const Process& parent)
    : LoadDerivs<Neumann>(parent, "Neumann Attribute", "Neumann attribute empty")
  {
  }
};

// Fixed displacement components: copies the mesh's Dirichlet records ("Dirichlet Attribute") into
// the solver's flags when the solver builds its graph; adds no force and no stiffness.
class DirichletDerivs : public FemSolverDerivs {
public:
  explicit DirichletDerivs(const Process& parent) : FemSolverDerivs(parent) {}

  bool initialize(Mesh& mesh) override;
  using FemSolverDerivs::initialize;
  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void setValues(const Solver3&, VertexAttr&) override {}
  void getValues(const Solver3&, VertexAttr&) override {}
  void calcDerivatives(const Solver3&, VertexAttr&) override {}
  void calcJacobian(const Solver3&, VertexAttr&, EdgeAttr&) override {}
  // Fixed components alone move nothing.
  bool hasWork() const override { return false; }
  // The records the loading experiments write: the mesh's map, made now when initialize found none.
  AttrMap<CCIndex, Dirichlet>& writableRecords(Mesh& mesh);

  AttrMap<CCIndex, Dirichlet>* dirichletAttr = nullptr;

private:
  AttrMap<CCIndex, Dirichlet> noDirichlet;  // bound when the mesh has no map of the name
};

class FemSolver;

// The volumes a face bounds: its cobounds without the outside cell of a 3-D complex.
std::vector<CCIndex> faceVolumes(const CCStructure& cs, CCIndex face);

// A spherical indenter pressed onto the marked faces of a membrane ("Indentation Attribute"),
// held by one Lagrange multiplier: an extra solver vertex joined to every node of those faces,
// whose first component is the multiplier and whose derivative is the summed contact
// constraint. The faces' elements come from "Element Attribute", bound by the element provider.
class IndenterDerivs : public FemSolverDerivs {
public:
  explicit IndenterDerivs(const Process& parent) : FemSolverDerivs(parent) {}

  bool step() override;
  bool initialize(Mesh& mesh) override;
  using FemSolverDerivs::initialize;
  void setValues(const Solver3& solver, CCIndex v, const Point3d& value) override;
  void getValues(const Solver3& solver, CCIndex v, Point3d& value) override;
  void initDerivs(Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  void calcDerivatives(const Solver3& solver, VertexAttr& vertexData) override;
  void calcJacobian(const Solver3& solver, VertexAttr& vertexData, EdgeAttr& edgeData) override;
  using SolverDerivs3::calcDerivatives;
  using SolverDerivs3::calcJacobian;
  using SolverDerivs3::getValues;
  using SolverDerivs3::setValues;
  bool hasWork() const override { return !faces.empty(); }

  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;
  AttrMap<CCIndex, ElasticTriangle3>* elementAttr = nullptr;
  AttrMap<CCIndex, Indentation>* indentationAttr = nullptr;
  CCStructure* cs = nullptr;
  CCIndex multiplierVertex;
  double multiplier = 0;
  double radius = 0;
  Point3d centre;
  Point3d direction;
  double delta = 0;
  std::vector<CCIndex> faces;

private:
  void checkBound(const char* operation) const;
  void printCentre() const;

  // Bound when the mesh has no map of the name.
  AttrMap<CCIndex, Indentation> noIndentation;
  AttrMap<CCIndex, ElasticTriangle3> noElements;
};

// What both loading experiments share: the FEM solver and the Dirichlet provider they act
// through, found by name ("Fem Solver", "Dirichlet Derivs") at initialize, and the solver's mesh.
class DirichletExperiment : public Process {
public:
  explicit DirichletExperiment(const Process& parent) : Process(parent) {}

  Mesh* mesh = nullptr;
  int steps = 0;
  int label = 0;
  FemSolver* solver = nullptr;                 // not owned
  DirichletDerivs* dirichletDerivs = nullptr;  // not owned

protected:
  void findProcesses();
  // Throws unless mesh, solver and provider are set.
  void checkBound() const;
  // Hands the changed Dirichlet records to the solver.
  void handBack();
};

// An indentation experiment: a sphere of "Indenter Radius" pushed along -z in "Steps" increments
// to "Depth". Vertices it reaches are put on its surface and held in z by Dirichlet records of
// "Label"; vertices the solution pulls away are released. Each depth at which the contact set
// settles appends the indentation and the summed vertical reaction to "<File Name>_<vertex>.csv".
// The caller brings the FEM solver to equilibrium between steps.
class IndentDirichlet : public DirichletExperiment {
public:
  explicit IndentDirichlet(const Process& parent) : DirichletExperiment(parent) {}

  bool initialize(QWidget* parent) override;
  bool step() override;
  bool rewind(QWidget* parent) override;
  bool setIndentStep(int step);

  double radius = 0;
  double depth = 0;
  double tolerance = 0;
  Point3d centre;
  CCIndex indentVertex;

private:
  CCIndex findIndentVertex() const;
};

// An extensometer: the Dirichlet vertices of "Label" are moved by "Amount" / "Steps" along
// "Direction" at each step, after the extension and the reaction force along the direction are
// appended to "<File Name>.csv".
class ExtensometerDirichlet : public DirichletExperiment {
public:
  explicit ExtensometerDirichlet(const Process& parent) : DirichletExperiment(parent) {}

  bool initialize(QWidget* parent) override;
  bool step() override;
  bool rewind(QWidget* parent) override;
  bool resetExtensometerStep();

  Point3d direction;
  double amount = 0;
};

// Moves the vertices of a FEM cell complex by the solver method of its parameters, with the
// providers its "Derivs" list names; every step refreshes the mesh, runs the optional
// "Stress-Strain" process and tests the residual force against "Converge Threshold". A run
// always ends: a step whose values or norms are not finite, or whose positions left the range of
// the mesh a thousand-fold (also when a provider fails on them), puts the mesh of the run's start
// back (positions, and the maps the run wrote or made since initialize, "Stress-Strain" outputs
// included) and fails as diverged, after which only a new initialize steps again; a step that
// changes nothing fails at once, and Solver::stallSteps steps without a lower residual fail the
// run, keeping what it reached unless its residual ended far above the lowest it reached: that
// run diverged too. Initialize refuses a list whose providers give nothing but loads (or nothing
// at all), or a load with nothing but contact and air-mesh forces beside it, naming the element
// provider it lacks.
class FemSolver : public Process, public Solver3 {
public:
  explicit FemSolver(const Process& parent) : Process(parent) { boundPositions = true; }

  // Checks and binds the providers; a collision grid, which may take seconds, is only checked
  // and left to setUp.
  bool initialize(QWidget* parent) override;
  // Builds what initialize left (the collision grids and their edges of the solver's graph), on
  // the thread the run goes on, so that Stop reaches it; the first step calls it. A set-up that is
  // stopped or fails changes nothing and is made again by the next step.
  void setUp();
  // One solver run and the convergence test: true while not converged.
  bool step() override;
  bool finalize(QWidget* parent) override;

  Mesh* mesh = nullptr;
  QString ccName;
  CCStructure* cs = nullptr;
  std::vector<FemSolverDerivs*> femDerivs;  // the registry's processes, not owned
  Process* stressStrain = nullptr;          // not owned

private:
  bool ready = false;         // initialized and not finalized since
  bool setUpPending = false;  // initialize left a grid to setUp
};

}
