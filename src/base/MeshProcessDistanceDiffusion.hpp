#pragma once

// Diffusion of a concentration over the vertices of a complex, with sources and sinks held at
// fixed values and production and decay ("Mesh/Distance/Diffusion/..."), and the processes that set
// and show the sources and sinks.
//
// The two derivative providers are processes too, so that their settings are process parameters:
//   DiffusionDerivs   dc_v/dt = sum over neighbours n of D m_e (c_n - c_v) / A_v
//                     (m_e the edge's measure, A_v the vertex's, both from the index attribute;
//                     measures of 0 or less become 1 when the solver graph is built);
//   SourceSinkDerivs  dc_v/dt = (p_v + P) - (k_v + K) x_v at a vertex with a record that is not
//                     fixed; a fixed record makes its vertex a Dirichlet vertex held at `amount`.
// Each keeps one record per vertex in a mesh attribute, saved with the mesh: "Diffusion Data" and
// "SourceSink Data" by default. A vertex without a source/sink record gets nothing from that
// provider. Only the one-component instances exist (compiled into libvltBase).

#include "SignalProcess.hpp"

#include "algo/CellNeighbors.h"
#include "base/StringParsers.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Attributes.h"
#include "geom/Vector.h"
#include "solver/Instances.hpp"

#include <QString>

#include <cstdint>

namespace vlt {

class Mesh;

template <typename V> class DiffusionDerivs : public Process, public SolverDerivs<V> {
public:
  using Block = typename SolverDerivs<V>::Block;
  using SolverDerivs<V>::getValues;
  using SolverDerivs<V>::setValues;
  using SolverDerivs<V>::calcDerivatives;
  using SolverDerivs<V>::calcJacobian;

  // One vertex: the concentration the solver integrates, and the sums initDerivs found. A record
  // made by a lookup, and the default of a new map, is (0, 4, 1).
  struct CellData {
    V concentration;
    double edgeMeasureSum = 4;  // measures of the vertex's edges in the solver graph
    double vertexMeasure = 1;   // the vertex's measure (1 when it was 0 or less)

    bool operator==(const CellData& o) const
    {
      return concentration == o.concentration && edgeMeasureSum == o.edgeMeasureSum && vertexMeasure == o.vertexMeasure;
    }
    bool operator!=(const CellData& o) const { return !(*this == o); }
  };
  using CellAttr = AttrMap<CCIndex, CellData>;

  explicit DiffusionDerivs(const Process& parent);

  void initDerivs(Solver<V>& solver, typename Solver<V>::VertexAttr& vertexAttr,
                  typename Solver<V>::EdgeAttr& edgeAttr) override;
  void getValues(const Solver<V>& solver, CCIndex v, V& values) override;
  void setValues(const Solver<V>& solver, CCIndex v, const V& values) override;
  void calcDerivatives(const Solver<V>& solver, CCIndex v, V& dx) override;
  void calcJacobian(const Solver<V>& solver, CCIndex v, Block& j) override;
  void calcJacobian(const Solver<V>& solver, CCIndex v, CCIndex n, Block& j) override;

  // Set by the solver process before the graph is built; not owned.
  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;
  CellAttr* cellData = nullptr;
  V diffusion;

private:
  void requireMaps() const;

  // The solver graph's vertices and neighbour rows with the records the loops read, bound by
  // initDerivs (the graph stays until the solver's next initialisation).
  CellNeighbors _vertices;
  std::vector<CellData*> _records;
  std::vector<const CCIndexData*> _indexRecords, _edgeRecords;  // along _vertices, along its rows
};

template <typename V> class SourceSinkDerivs : public Process, public SolverDerivs<V> {
public:
  using Block = typename SolverDerivs<V>::Block;
  using SolverDerivs<V>::getValues;
  using SolverDerivs<V>::setValues;
  using SolverDerivs<V>::calcDerivatives;
  using SolverDerivs<V>::calcJacobian;

  // One source, sink or producing vertex; all zero when made by a lookup or as a new map's default.
  struct CellData {
    std::int32_t label = 0;  // group of "Set SourceSink"; a fixed vertex's Dirichlet flag
    bool fixed = false;      // held at amount: a source, or a sink with amount 0
    double amount = 0;       // held concentration; the start weight of the graph distance
    double production = 0;   // added to the default production
    double decay = 0;        // added to the default decay rate

    bool operator==(const CellData& o) const
    {
      return label == o.label && fixed == o.fixed && amount == o.amount && production == o.production
             && decay == o.decay;
    }
    bool operator!=(const CellData& o) const { return !(*this == o); }
  };
  using CellAttr = AttrMap<CCIndex, CellData>;

  explicit SourceSinkDerivs(const Process& parent);

  void initDerivs(Solver<V>& solver, typename Solver<V>::VertexAttr& vertexAttr,
                  typename Solver<V>::EdgeAttr& edgeAttr) override;
  // The values come from the diffusion provider: these two do nothing.
  void getValues(const Solver<V>& solver, CCIndex v, V& values) override;
  void setValues(const Solver<V>& solver, CCIndex v, const V& values) override;
  void calcDerivatives(const Solver<V>& solver, CCIndex v, V& dx) override;
  // -(decay of the record + default decay); nothing at a vertex without a record, which is not made.
  void calcJacobian(const Solver<V>& solver, CCIndex v, Block& j) override;
  void calcJacobian(const Solver<V>& solver, CCIndex v, CCIndex n, Block& j) override;

  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;
  CellAttr* cellData = nullptr;
  V production;
  V decay;

  // Looks the records up again when their number changed since binding.
  void calcDerivatives(const Solver<V>& solver, typename Solver<V>::VertexAttr& vertexAttr) override;

private:
  void requireMaps() const;
  void bind(const Solver<V>& solver);

  // The solver graph's vertices with their records (null where there is none), bound by
  // initDerivs and again when the number of records changed.
  CellNeighbors _vertices;
  std::vector<const CellData*> _records;
  std::size_t _recordCount = 0;
};

using DiffusionData = DiffusionDerivs<Vector<1, double>>::CellData;
using SourceSinkData = SourceSinkDerivs<Vector<1, double>>::CellData;

// "Mesh/Distance/Diffusion/Derivs/Diffusion Derivs": the diffusion provider of the mesh diffusion.
class MeshDiffusionDerivs : public DiffusionDerivs<Vector<1, double>> {
  Q_OBJECT
public:
  MeshDiffusionDerivs(const Process& parent);
  ~MeshDiffusionDerivs() override;
};

// "Mesh/Distance/Diffusion/Derivs/SourceSink Derivs": its source/sink provider.
class MeshSourceSinkDerivs : public SourceSinkDerivs<Vector<1, double>> {
  Q_OBJECT
public:
  MeshSourceSinkDerivs(const Process& parent);
  ~MeshSourceSinkDerivs() override;
};

// "Mesh/Distance/Diffusion/Diffusion": a solver over the vertices of a complex with the two
// providers it finds by name. initialize seeds the concentrations from the signal (and the fixed
// amounts); each step solves once, writes the signal (the first step of a launch fits its display
// range to the values) and returns whether the mean of the norms of the last increment and
// derivative is still at or above "Converge Threshold". A convergence value that is not a number
// (a diverged run) throws; a graph without vertices has converged.
class MeshDiffusion : public SignalProcess, public Solver<Vector<1, double>> {
  Q_OBJECT
public:
  MeshDiffusion(const Process& parent);
  ~MeshDiffusion() override;
  bool initialize(QWidget* parent) override;
  bool step() override;

  Mesh* mesh = nullptr;
  QString ccName;
  QString signalName;
  CCStructure* cs = nullptr;
  AttrMap<CCIndex, CCIndexData>* indexAttr = nullptr;
  AttrMap<CCIndex, double>* signal = nullptr;
  AttrMap<CCIndex, DiffusionData>* diffusionData = nullptr;
  AttrMap<CCIndex, SourceSinkData>* sourceSinkData = nullptr;
  DiffusionDerivs<Vector<1, double>>* diffusionDerivs = nullptr;
  SourceSinkDerivs<Vector<1, double>>* sourceSinkDerivs = nullptr;
  // The next step is the first of a launch.
  bool fitRange = false;
  // "Converge Threshold", read with the launch.
  double convergeThreshold = 0.0;
};

// The source and sink records a run reads: an attribute of that name must exist, else p throws
// "No source and sink attribute named: <name>" (with where after its name).
void requireSourceSinkAttribute(const SignalProcess& p, const Mesh& mesh, const QString& name,
                                const char* where = "::run");

// "Mesh/Distance/Set SourceSink": the selected vertices of the complex become fixed records with
// the label and amount, or with Clear lose their records; then the display follows. Without a
// selected vertex nothing changes, and the status says so.
class MeshSetSourceSink : public SignalProcess {
  Q_OBJECT
public:
  MeshSetSourceSink(const Process& parent);
  ~MeshSetSourceSink() override;
  bool run() override;
  void run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, SourceSinkData>& records,
           int label, double amount, bool clear);
};

// "Mesh/Distance/Vis SourceSink": the recorded vertices as the points of a complex of their own,
// coloured by label (label 0 is not drawn).
class MeshVisSourceSink : public SignalProcess {
  Q_OBJECT
public:
  MeshVisSourceSink(const Process& parent);
  ~MeshVisSourceSink() override;
  bool run() override;
  // Rebuilds complex ccName from the records of the attribute; a new or empty display complex
  // also gets its draw settings, points of pointSize.
  void run(Mesh& mesh, const QString& ccName, double pointSize, const QString& attribute);
};

extern template class DiffusionDerivs<Vector<1, double>>;
extern template class SourceSinkDerivs<Vector<1, double>>;
extern template class Attributes::Attribute<CCIndex, DiffusionData>;
extern template class Attributes::Attribute<CCIndex, SourceSinkData>;

} // namespace vlt
