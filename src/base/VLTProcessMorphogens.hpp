#pragma once

// The activator-inhibitor reaction-diffusion model on a cell graph (one vertex per cell, edges
// between neighbours; vertex measures are cell areas, edge measures shared wall lengths), and the
// process that advances it with the two-component solver.
//
//   da/dt = AProd (where |pos| lies in AProdDist) + AAProd a^2 / (1 + h) (produceA) - ADecay a
//           + ADiff sum_n (a_n - a) m(e) / m(v)
//   dh/dt = HAProd a^2 + HProd (produceH) - HDecay h + HDiff sum_n (h_n - h) m(e) / m(v)
//
// The concentrations live in a mesh attribute of per-cell records, saved with the mesh, and are
// shown as the signals "Activator" and "Inhibitor". A model plug-in derives from both classes,
// names them and declares their parameters; nothing here registers a process.

#include "algo/CellNeighbors.h"
#include "cc/CCIndex.h"
#include "cc/Subdivide.h"
#include "core/Process.h"
#include "data/Attributes.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"
#include "solver/Instances.hpp"
#include "solver/SolverDerivs.hpp"

#include <QString>

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;

class MeinhardtAI : public Process, public SolverDerivs<Vector<2, double>> {
public:
  using V2 = Vector<2, double>;
  using M2 = Matrix<2, 2, double>;
  using SolverT = Solver<V2>;

  // One cell's record: 40 bytes in a mesh file (two switch bytes, six padding bytes, four doubles).
  struct CellData {
    bool produceA = true;     // the autocatalytic activator term acts
    bool produceH = true;     // the inhibitor production terms act
    double a = 0.0;           // activator
    double h = 0.0;           // inhibitor
    double wallLength = 0.0;  // sum of the cell's graph edge measures, cached by initDerivs
    double area = 0.0;        // the cell's measure, cached by initDerivs

    // NaN is never equal, so such a record is always written.
    bool operator==(const CellData& o) const
    {
      return produceA == o.produceA && produceH == o.produceH && a == o.a && h == o.h && wallLength == o.wallLength
             && area == o.area;
    }
    bool operator!=(const CellData& o) const { return !(*this == o); }
  };
  using CellDataAttr = AttrMap<CCIndex, CellData>;

  // Gives both daughters of a split 2-cell the parent's concentrations.
  class Subdivide : public vlt::Subdivide {
  public:
    explicit Subdivide(CellDataAttr& cellData) : cellData(&cellData) {}
    void splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                         CCIndex a = CCIndex(), CCIndex b = CCIndex(), double s = 0.5) override;

  private:
    CellDataAttr* cellData;
  };

  explicit MeinhardtAI(const Process& parent) : Process(parent) {}

  using Process::initialize;

  // Reads the fourteen model parameters.
  void processParms();
  // Keeps the four objects (not owned) and reads the parameters.
  bool initialize(Mesh& mesh, CCStructure& cellGraph, AttrMap<CCIndex, CCIndexData>& indexAttr, CellDataAttr& cellData);
  // Every cell of the graph gets a fresh record with "AInit" and "HInit"; the signals follow.
  bool initValues();
  // Binds the graph's cells, their neighbour rows and the records the loops read: done by
  // initDerivs and initValues, and again by the bulk operations when the graph's cells or the
  // number of entries of the record or the index map changed.
  void bind();
  // Copies a and h of the graph's cells into the signals "Activator" and "Inhibitor".
  void updateSignal();
  // Prints the largest concentrations, clamps every cell into [0, "AMax"] and [0, "HMax"] and
  // refreshes the signals.
  bool printStats();
  // Clamps value into [min, max] (NaN becomes min), reporting what it changed; always true.
  bool checkConcentrations(const QString& name, double& value, double min, double max);

  // The model only supplies derivatives: running it on its own is refused.
  bool step() override;

  void initDerivs(SolverT& solver, SolverT::VertexAttr& vertexData, SolverT::EdgeAttr& edgeData) override;
  using SolverDerivs<V2>::getValues;
  using SolverDerivs<V2>::setValues;
  using SolverDerivs<V2>::calcDerivatives;
  using SolverDerivs<V2>::calcJacobian;
  void getValues(const SolverT& solver, SolverT::VertexAttr& vertexData) override;
  void setValues(const SolverT& solver, SolverT::VertexAttr& vertexData) override;
  void calcDerivatives(const SolverT& solver, SolverT::VertexAttr& vertexData) override;
  void getValues(const SolverT& solver, CCIndex v, V2& x) override;
  void setValues(const SolverT& solver, CCIndex v, const V2& x) override;
  void calcDerivatives(const SolverT& solver, CCIndex v, V2& dx) override;
  // The diagonal block, added to j (it uses the measures cached by the last initDerivs).
  void calcJacobian(const SolverT& solver, CCIndex v, M2& j) override;
  // The block coupling v to its neighbour n, assigned.
  void calcJacobian(const SolverT& solver, CCIndex v, CCIndex n, M2& j) override;

  Mesh* mesh() const { return _mesh; }
  CCStructure* cellGraph() const { return _cellGraph; }
  CellDataAttr* cellData() const { return _cellData; }

private:
  // The record map, or a QString "MeinhardAI::<op> Attribute map not set".
  CellDataAttr& records(const char* op) const;
  void bindIfChanged();
  // The derivative of a cell c (index record vd): neighbours(f) calls f(neighbour's record,
  // joining edge's index record) for each neighbour.
  template <typename Neighbours>
  void derivatives(const CellData& c, const CCIndexData& vd, Neighbours&& neighbours, V2& dx) const;
  void boundDerivatives(CellNeighbors::Position i, V2& dx) const;
  // The record of v: the bound one, else the map's (made when missing).
  CellData& record(CCIndex v) const;

  // The solver's bound records when its graph lists the bound cells in their order (checked once
  // after each binding or initDerivs), else null: the bulk loops then pair them up directly.
  SolverT::SolverVertexData* const* alongSolver(const SolverT& solver, SolverT::VertexAttr& vertexData);
  template <typename F> void forAlong(const SolverT& solver, bool parallel, SolverT::SolverVertexData* const* along, F&& f);

  CellNeighbors _cells;
  int _sameOrder = -1;                            // -1 not checked yet, else whether the orders agree
  std::vector<CellData*> _records;                // along _cells
  std::vector<const CCIndexData*> _indexRecords;  // along _cells
  std::vector<const CCIndexData*> _wallRecords;   // along the neighbour entries: the joining edges
  std::size_t _recordCount = 0, _indexCount = 0;  // entries of the two maps after binding

  Mesh* _mesh = nullptr;
  CCStructure* _cellGraph = nullptr;
  AttrMap<CCIndex, CCIndexData>* _indexAttr = nullptr;
  CellDataAttr* _cellData = nullptr;

  double aProd = 0, aaProd = 0;
  V2 aProdDist;
  double aDecay = 0, aDiff = 0, aNoise = 0, aInit = 0, aMax = 0;
  double hProd = 0, haProd = 0, hDecay = 0, hDiff = 0, hInit = 0, hMax = 0;
};

// Advances a MeinhardtAI model ("Meinhardt Process") on the cell graph "CC Name", its records in
// the mesh attribute "Cell Data". "Print Meinhardt Stats" prints, clamps and refreshes the signals
// after every step.
class MeinhardtSolver : public Process, public Solver<Vector<2, double>> {
public:
  explicit MeinhardtSolver(const Process& parent) : Process(parent) {}

  // Finds the model and its data, initialises it and the solver (the model its only provider).
  bool initialize(QWidget* parent) override;
  // One solve, then the optional statistics; always true, so a run goes on until stopped.
  bool step() override;
  // Fresh records with "AInit" and "HInit".
  bool rewind(QWidget* parent) override;

  MeinhardtAI* model() const { return _model; }

private:
  MeinhardtAI& requireModel(const char* op) const;

  CCStructure* _cellGraph = nullptr;
  MeinhardtAI* _model = nullptr;
  MeinhardtAI::CellDataAttr* _cellData = nullptr;
};

extern template class Attributes::Attribute<CCIndex, MeinhardtAI::CellData>;

} // namespace vlt
