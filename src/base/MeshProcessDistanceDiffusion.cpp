/*
 * Solves diffusion of a concentration over mesh vertices, and sets and displays the vertices where
 * it is held fixed. MeshDiffusion::initialize hands the mesh's attribute maps to two derivative
 * providers and seeds the concentrations; each step then solves once and copies the diffusion
 * records into the signal. Both providers add into the same derivative and Jacobian, one for
 * exchange along edges, the other for production and decay. The source and sink records are the
 * shared state: MeshSetSourceSink writes them, the solver holds their fixed vertices, and
 * MeshVisSourceSink rebuilds a points-only complex from them.
 */
#include "MeshProcessDistanceDiffusion.hpp"

#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "algo/SetSignal.h"
#include "cc/CCStructure.h"
#include "data/AttributesImpl.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"

#include <QIcon>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <utility>

namespace vlt {

namespace {

using V1 = Vector<1, double>;

// A measure of 0 or less counts as 1, also in the index attribute; one that is not a number stays.
double positiveMeasure(CCIndexData& record)
{
  if(record.measure <= 0)
    record.measure = 1;
  return record.measure;
}

// Why the complex of that name may not be rebuilt as the points of the sources and sinks, or
// empty: one with edges or faces holds a mesh of the user's.
QString sourceSinkDisplayFault(const Mesh& mesh, const QString& ccName)
{
  if(ccName.isEmpty())
    return QStringLiteral("No cell complex for visualization");
  const auto found = mesh.ccStructures().find(ccName);
  // A name not yet in use is no fault: the display run makes that complex itself.
  if(found == mesh.ccStructures().end())
    return QString();
  const CCStructure& cs = *found->second;
  // Starts at dimension 1, so a complex of vertices alone passes and may be rebuilt.
  for(unsigned short d = 1; d <= cs.maxDimension(); ++d)
    if(cs.cellCount(d) > 0)
      return QString("Cell complex '%1' has edges or faces, it is not replaced by the sources and sinks").arg(ccName);
  return QString();
}

} // namespace

// ---- Payloads of the two records: their fields in order, little-endian, no alignment ----------

bool readAttr(DiffusionData& value, const QByteArray& bytes, std::size_t& pos)
{
  // The payload has no field names or tags, so this order must stay equal to the one in writeAttr,
  // or data already saved is read into the wrong fields.
  readAttr(value.concentration, bytes, pos);
  readPOD(value.edgeMeasureSum, bytes, pos);
  return readPOD(value.vertexMeasure, bytes, pos);
}

bool writeAttr(const DiffusionData& value, QByteArray& bytes)
{
  writeAttr(value.concentration, bytes);
  writePOD(value.edgeMeasureSum, bytes);
  return writePOD(value.vertexMeasure, bytes);
}

// The flag is one byte followed by three bytes of padding, written as zeros and not read.
bool readAttr(SourceSinkData& value, const QByteArray& bytes, std::size_t& pos)
{
  // The fields take 4 + 1 + 3 + 8 + 8 + 8 = 32 bytes. The padding puts amount at offset 8; leaving
  // out its read would shift the three doubles that follow.
  readPOD(value.label, bytes, pos);
  readAttr(value.fixed, bytes, pos);
  unsigned char padding[3];
  readChar(padding, 3, bytes, pos);
  readPOD(value.amount, bytes, pos);
  readPOD(value.production, bytes, pos);
  return readPOD(value.decay, bytes, pos);
}

bool writeAttr(const SourceSinkData& value, QByteArray& bytes)
{
  // Zeros rather than indeterminate bytes, so equal records give equal payloads.
  static const unsigned char padding[3] = {0, 0, 0};
  writePOD(value.label, bytes);
  writeAttr(value.fixed, bytes);
  writeChar(padding, 3, bytes);
  writePOD(value.amount, bytes);
  writePOD(value.production, bytes);
  return writePOD(value.decay, bytes);
}

// These definitions back the extern template declarations in the header; other sources that
// include it link to them instead of instantiating their own.
template class Attributes::Attribute<CCIndex, DiffusionData>;
template class Attributes::Attribute<CCIndex, SourceSinkData>;

// ---- Diffusion provider -------------------------------------------------------------------------

template <typename V> DiffusionDerivs<V>::DiffusionDerivs(const Process& parent) : Process(parent)
{
  setName("Diffusion Derivs");
  setDesc("Diffusion parameters for derivatives");
  setIcon(QIcon(":/images/CellGrid.png"));
  insertParm(1, "Diffusion", "Diffusion coefficient(s)", "1.0");
}

// Both pointers are null until the solver process sets them, so the methods that read both maps
// call this first and fail with a message instead of dereferencing null.
template <typename V> void DiffusionDerivs<V>::requireMaps() const
{
  if(!indexAttr)
    throw QString("Diffusion::initialize Index data attribute map empty");
  if(!cellData)
    throw QString("Diffusion::initialize Diffusion data attribute map empty");
}

// Prepares what the derivative loops read: the diffusion coefficient, the bound vertices with
// their neighbour rows, pointers to the records, and the measure sums the diagonal Jacobian needs.
// Measures are also corrected here, which the later divisions by the vertex measure rely on.
template <typename V>
void DiffusionDerivs<V>::initDerivs(Solver<V>& solver, typename Solver<V>::VertexAttr&, typename Solver<V>::EdgeAttr&)
{
  requireMaps();
  diffusion = vectorFrom<V>(parmNumbers("Diffusion"));
  _vertices.bind(solver.graph, 0);
  _records = _vertices.records(*cellData);
  std::vector<CCIndexData*> index = _vertices.records(*indexAttr);
  // One slot for each vertex and neighbour pair, laid out row after row, so an edge appears once
  // from either end: a triangle has 3 edges and 6 slots. Slot rowBegin(i) + k belongs to neighbour
  // k of vertex i, and no two vertices share a slot.
  std::vector<CCIndexData*> edges(_vertices.entries());
  CellNeighbors::forEach(_vertices.size(), [&](std::size_t i) {
    const auto via = _vertices.via(CellNeighbors::Position(i));
    for(std::size_t k = 0; k < via.size(); ++k)
      edges[_vertices.rowBegin(CellNeighbors::Position(i)) + k] = &(*indexAttr)[via[k]];
  });
  CellNeighbors::forEach(_vertices.size(), [&](std::size_t i) {
    CellData& record = *_records[i];
    record.vertexMeasure = positiveMeasure(*index[i]);
    // The record outlives a launch and a new one starts at 4, so the sum must restart from 0.
    // Edges with measures 1, 3 and 0 give 1 + 3 + 1 = 5, as the 0 is corrected first. A vertex
    // without neighbours keeps 0.
    record.edgeMeasureSum = 0;
    // Threads that meet one edge from both ends write the same 1.
    for(std::size_t k = _vertices.rowBegin(CellNeighbors::Position(i)); k < _vertices.rowEnd(CellNeighbors::Position(i)); ++k)
      record.edgeMeasureSum += positiveMeasure(*edges[k]);
  });
  // Pointers are kept, not measures, so the loops see the corrected values.
  _indexRecords.assign(index.begin(), index.end());
  _edgeRecords.assign(edges.begin(), edges.end());
}

template <typename V> void DiffusionDerivs<V>::getValues(const Solver<V>&, CCIndex v, V& values)
{
  // A vertex outside the bound set, or one asked for before initDerivs, is looked up in the map
  // instead.
  const CellNeighbors::Position i = _vertices.position(v);
  values = (i < _records.size() ? *_records[i] : (*cellData)[v]).concentration;
}

// Writes to the same record getValues reads. MeshDiffusion::step takes its results from these
// records after the solve.
template <typename V> void DiffusionDerivs<V>::setValues(const Solver<V>&, CCIndex v, const V& values)
{
  const CellNeighbors::Position i = _vertices.position(v);
  (i < _records.size() ? *_records[i] : (*cellData)[v]).concentration = values;
}

// Adds to dx and does not reset it, since the source and sink provider contributes to the same
// sum. With concentration 2, neighbours at 5 and 1, coefficient 1, edge measures 1 and vertex
// measure 2, it adds (3 - 1) / 2 = 1.
template <typename V> void DiffusionDerivs<V>::calcDerivatives(const Solver<V>& solver, CCIndex v, V& dx)
{
  requireMaps();
  const CellNeighbors::Position i = _vertices.position(v);
  // The bound path replaces the map and graph lookups by array reads; the lookup path further down
  // computes the same formula, so a change to one must be made in both.
  if(i < _records.size()) {
    const V cv = _records[i]->concentration;
    const double area = _indexRecords[i]->measure;
    const auto row = _vertices.neighbors(i);
    // Neighbour k's edge record sits at first + k, the layout initDerivs filled.
    const std::size_t first = _vertices.rowBegin(i);
    for(std::size_t k = 0; k < row.size(); ++k) {
      const double m = _edgeRecords[first + k]->measure;
      const V cn = _records[row[k]]->concentration;
      for(std::size_t c = 0; c < V::size(); ++c)
        dx[c] += (cn[c] - cv[c]) * diffusion[c] * m / area;
    }
    return;
  }
  const V cv = (*cellData)[v].concentration;
  const double area = (*indexAttr)[v].measure;
  for(const CCIndex& n : solver.graph.neighbors(v)) {
    const double m = (*indexAttr)[solver.graph.edgeBetween(v, n)].measure;
    const V cn = (*cellData)[n].concentration;
    for(std::size_t c = 0; c < V::size(); ++c)
      dx[c] += (cn[c] - cv[c]) * diffusion[c] * m / area;
  }
}

// Derivative of a vertex's rate by its own concentration. Each edge contributes -D m / A, so the
// sum stored by initDerivs replaces a walk over the neighbours. It is only right while the graph
// and measures are those initDerivs saw.
template <typename V> void DiffusionDerivs<V>::calcJacobian(const Solver<V>&, CCIndex v, Block& j)
{
  if(!cellData)
    throw QString("Diffusion::initialize Diffusion data attribute map empty");
  const CellData& record = (*cellData)[v];
  for(std::size_t c = 0; c < V::size(); ++c)
    j(c, c) += -diffusion[c] * record.edgeMeasureSum / record.vertexMeasure;
}

// Derivative of v's rate by the concentration at neighbour n. It divides by v's measure, not n's,
// so the blocks for (v, n) and (n, v) differ when the two measures do. With coefficient 1, two
// edges of measure 1 and vertex measure 2, each neighbour gives 0.5 and the diagonal -1: the row
// sums to 0, and a uniform concentration stays unchanged.
template <typename V> void DiffusionDerivs<V>::calcJacobian(const Solver<V>& solver, CCIndex v, CCIndex n, Block& j)
{
  requireMaps();
  const double m = (*indexAttr)[edgeBetween(solver.graph, v, n)].measure;
  const double area = (*indexAttr)[v].measure;
  // Only the diagonal is filled: components diffuse independently of one another.
  for(std::size_t c = 0; c < V::size(); ++c)
    j(c, c) += (m / area) * diffusion[c];
}

// ---- Source/sink provider -----------------------------------------------------------------------

template <typename V> SourceSinkDerivs<V>::SourceSinkDerivs(const Process& parent) : Process(parent)
{
  setName("Source Sink Derivs");
  setDesc("Sources and Sinks derivatives");
  setIcon(QIcon(":/images/CellGrid.png"));
  insertParm(0, "Production", "Default production", "0.0");
  insertParm(1, "Decay", "Default decay", "0.0");
}

template <typename V> void SourceSinkDerivs<V>::requireMaps() const
{
  if(!indexAttr)
    throw QString("%1::initialize Index data attribute map empty").arg(name());
  if(!cellData)
    throw QString("%1::initialize Source Sink attribute map empty").arg(name());
}

// Reads the default rates, binds the records, and turns fixed records into Dirichlet vertices of
// the solver. Vertices without a record keep the solver data they have.
template <typename V>
void SourceSinkDerivs<V>::initDerivs(Solver<V>& solver, typename Solver<V>::VertexAttr& vertexAttr,
                                     typename Solver<V>::EdgeAttr&)
{
  requireMaps();
  production = vectorFrom<V>(parmNumbers("Production"));
  decay = vectorFrom<V>(parmNumbers("Decay"));
  bind(solver);
  const std::vector<CCIndex>& vertices = solver.graph.cellsOfDimension(0);
  parallelCells(vertices.size(), [&](std::size_t i) {
    const auto found = cellData->find(vertices[i]);
    if(found == cellData->end())
      return;
    const CellData& record = found->second;
    typename Solver<V>::SolverVertexData& d = vertexAttr[vertices[i]];
    for(std::size_t c = 0; c < V::size(); ++c)
      if(record.fixed) {
        // Holds the solver's value at the same amount MeshDiffusion::initialize puts into the
        // diffusion record, so the two agree from the start.
        d.x[c] = record.amount;
        // The flag must not be 0 for a held vertex, as 0 marks a free one. Label 3 gives 3, while
        // labels 0 and -2 both give 1.
        d.dirichlet[c] = record.label > 0 ? record.label : 1;
      } else
        d.dirichlet[c] = 0;
  });
}

template <typename V> void SourceSinkDerivs<V>::bind(const Solver<V>& solver)
{
  // Only the vertices matter here, as this provider never reads a neighbour.
  _vertices.bind(solver.graph, 0, {});
  _records.assign(_vertices.size(), nullptr);
  CellNeighbors::forEach(_vertices.size(), [&](std::size_t i) {
    const auto found = cellData->find(_vertices.cell(CellNeighbors::Position(i)));
    if(found != cellData->end())
      _records[i] = &found->second;
  });
  // Remembered so that a later addition or removal shows up as a different count and makes the
  // pointers be looked up again.
  _recordCount = cellData->size();
}

// Rebinding happens here, ahead of the base class's pass over the graph, because the overload for
// a single vertex only reads the bound arrays and never refreshes them.
template <typename V>
void SourceSinkDerivs<V>::calcDerivatives(const Solver<V>& solver, typename Solver<V>::VertexAttr& vertexAttr)
{
  requireMaps();
  if(_recordCount != cellData->size() || !_vertices.current(solver.graph))
    bind(solver);
  SolverDerivs<V>::calcDerivatives(solver, vertexAttr);
}

template <typename V> void SourceSinkDerivs<V>::getValues(const Solver<V>&, CCIndex, V&) {}
template <typename V> void SourceSinkDerivs<V>::setValues(const Solver<V>&, CCIndex, const V&) {}
// Production and decay at a vertex depend on that vertex's own value alone, so there is no
// neighbour term to add.
template <typename V> void SourceSinkDerivs<V>::calcJacobian(const Solver<V>&, CCIndex, CCIndex, Block&) {}

template <typename V> void SourceSinkDerivs<V>::calcDerivatives(const Solver<V>& solver, CCIndex v, V& dx)
{
  requireMaps();
  const CellNeighbors::Position i = _vertices.position(v);
  // When the number of records has changed since binding, the stored pointers are not used and the
  // map is searched instead.
  const bool bound = i < _records.size() && _recordCount == cellData->size();
  const CellData* record = nullptr;
  if(bound)
    record = _records[i];
  else {
    const auto found = cellData->find(v);
    record = found == cellData->end() ? nullptr : &found->second;
  }
  // No record means no rates at all, not even the defaults; a fixed vertex is held at its amount,
  // so it gets no rate either.
  if(!record || record->fixed)
    return;
  typename Solver<V>::SolverVertexData* const* records = solver.boundOf(solver.vertexAttr);
  // The solver's bound array is indexed with this provider's own position, which relies on both
  // following the same vertex order.
  const V& x = bound && records ? records[i]->x : solver.vertexAttr[v].x;
  for(std::size_t c = 0; c < V::size(); ++c) {
    // With record production 2, default production 1, total decay 0.5 and value 4, dx grows by 3 -
    // 2 = 1. The balance is reached at value 6, where 0.5 * 6 equals the production.
    dx[c] += record->production + production[c];
    dx[c] -= (record->decay + decay[c]) * x[c];
  }
}

// Derivative of the rate by the vertex's own value: production is constant and drops out, which
// leaves minus the total decay.
template <typename V> void SourceSinkDerivs<V>::calcJacobian(const Solver<V>&, CCIndex v, Block& j)
{
  if(!cellData)
    throw QString("%1::initialize Source sink attribute map empty").arg(name());
  // Looked up without making a record: a made record would switch production and decay on at
  // that vertex, and would be saved, drawn and taken as a source.
  const auto found = cellData->find(v);
  if(found == cellData->end())
    return;
  for(std::size_t c = 0; c < V::size(); ++c)
    j(c, c) -= found->second.decay + decay[c];
}

// Instantiated here because the member definitions are in this source and not in the header.
template class DiffusionDerivs<V1>;
template class SourceSinkDerivs<V1>;

MeshDiffusionDerivs::MeshDiffusionDerivs(const Process& parent) : DiffusionDerivs<V1>(parent)
{
  // Must equal the default of MeshDiffusion's "Diffusion Derivs" parameter, by which initialize
  // looks this process up.
  setName("Mesh/Distance/Diffusion/Derivs/Diffusion Derivs");
  addParm("Signal", "Signal to hold diffusion amounts", "Diffusion");
}

MeshDiffusionDerivs::~MeshDiffusionDerivs() = default;

MeshSourceSinkDerivs::MeshSourceSinkDerivs(const Process& parent) : SourceSinkDerivs<V1>(parent)
{
  // Must likewise equal the default of MeshDiffusion's "SourceSink Derivs" parameter.
  setName("Mesh/Distance/Diffusion/Derivs/SourceSink Derivs");
  addParm("Signal", "Signal to hold diffusion amounts", "Diffusion");
}

MeshSourceSinkDerivs::~MeshSourceSinkDerivs() = default;

// ---- Mesh diffusion -----------------------------------------------------------------------------

MeshDiffusion::MeshDiffusion(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Diffusion/Diffusion");
  setDesc("Diffusion on a mesh.\n"
          "Set some source and sink points, and then run the diffusion\n"
          "The signal can then be converted to a cell axis if the cells are labeled");
  setIcon(QIcon(":/images/CellGrid.png"));
  setPrefix("1");
  insertParm(0, "Stack", "Stack name, empty for current", "");
  insertParm(1, "CC Name", "Cell complex name, empty for current", "");
  insertParm(2, "Converge Threshold", "Threshold for convergence", "0.1");
  // These names are given new defaults and values rather than added like the parameters around
  // them, so they must already exist when this constructor body runs.
  const std::pair<const char*, const char*> defaults[] = {{"Max Norm", "1e5"},
                                                          {"Max Steps", "1"},
                                                          {"Method", "Newton"},
                                                          {"Solver Type", "Preconditioned Conjugate Gradient"},
                                                          {"CG Max Iter", "200"},
                                                          {"CG Tolerance", "1e-20"}};
  for(const auto& d : defaults) {
    setParmDefault(d.first, d.second);
    setParm(d.first, d.second);
  }
  addParm("Diffusion Attribute", "Name of attribute to hold diffusion data", "Diffusion Data");
  addParm("SourceSink Attribute", "Name of attribute to hold source sink data", "SourceSink Data");
  addParm("Signal", "Signal to hold diffusion amounts", "Diffusion");
  addParm("Diffusion Derivs", "Name of process for diffusion derivatives",
          "Mesh/Distance/Diffusion/Derivs/Diffusion Derivs");
  addParm("SourceSink Derivs", "Name of process for sources, sinks, default production and decay",
          "Mesh/Distance/Diffusion/Derivs/SourceSink Derivs");
}

MeshDiffusion::~MeshDiffusion() = default;

bool MeshDiffusion::initialize(QWidget*)
{
  const char* where = "::initialize";
  mesh = &requireStackMesh(parm("Stack"), MissingStack::NoStackMesh, where);
  ccName = requireCC(*mesh, parm("CC Name"), where);
  signalName = parm("Signal");
  if(signalName.isEmpty())
    throw errorText("No signal name", where);
  // Every number is read before the first map is made; initSolver reads the solver's again.
  processParms();
  convergeThreshold = parmDouble("Converge Threshold");
  // The sources and sinks are only read; the diffusion records and the signal may be new.
  requireSourceSinkAttribute(*this, *mesh, parm("SourceSink Attribute"), where);
  // The providers are found before the signal and the diffusion records are made for them.
  if(!getProcess(parm("Diffusion Derivs"), diffusionDerivs))
    throw errorText("Unable to make diffusion derivatives process", where);
  if(!getProcess(parm("SourceSink Derivs"), sourceSinkDerivs))
    throw errorText("Unable to make source sink derivatives process", where);
  indexAttr = &mesh->indexAttr();
  // With a signal that is still empty, the seeding below changes no free vertex: it starts from
  // the concentration left in its diffusion record, or from 0 if the record is new.
  signal = &mesh->signalAttr<double>(signalName);
  diffusionData = &mesh->attributes.attrMap<CCIndex, DiffusionData>(parm("Diffusion Attribute"), true);
  // The check above has already established that this attribute exists, so a mistyped name stops
  // the launch instead of running without sources.
  sourceSinkData = &mesh->attributes.attrMap<CCIndex, SourceSinkData>(parm("SourceSink Attribute"), true);
  cs = &mesh->ccStructure(ccName);

  // The providers must have their maps before initSolver, since their initDerivs throws on a null
  // one.
  diffusionDerivs->indexAttr = indexAttr;
  diffusionDerivs->cellData = diffusionData;
  sourceSinkDerivs->indexAttr = indexAttr;
  sourceSinkDerivs->cellData = sourceSinkData;

  // Each launch starts from the signal, with the sources and sinks at their amounts.
  for(const auto& entry : *signal)
    if(cs->hasCell(entry.first))
      (*diffusionData)[entry.first].concentration[0] = entry.second;
  // Runs after the signal loop so that the fixed amount wins: a source of 10 on a vertex whose
  // signal is 3 starts at 10.
  for(const auto& entry : *sourceSinkData)
    if(entry.second.fixed)
      (*diffusionData)[entry.first].concentration[0] = entry.second.amount;
  fitRange = true;

  // The list survives from one launch to the next. Without clearing it, a second launch would hold
  // each provider twice and count its rates double.
  derivs.clear();
  derivs.push_back(diffusionDerivs);
  derivs.push_back(sourceSinkDerivs);
  initSolver(cs);
  return true;
}

// Solves once, publishes the result and returns true while another step is needed. The pointers it
// checks are set by initialize, which must have run first.
bool MeshDiffusion::step()
{
  if(!mesh)
    throw errorText("No mesh");
  if(!cs)
    throw errorText("No cell complex");
  if(!signal)
    throw errorText("No signal attribute");
  if(!diffusionData)
    throw errorText("No diffusion attribute");

  solve();
  // Must be asked before the loop below fills the signal; it decides whether the signal is also
  // put on display.
  const bool newSignal = signal->empty();
  double most = 0;
  for(const CCIndex& v : cs->cellsOfDimension(0)) {
    const double c = (*diffusionData)[v].concentration[0];
    // Starting from 0, the reported maximum is never negative. A concentration that is not a
    // number compares false and is passed over here; the convergence test further down deals with
    // it.
    most = std::max(most, c);
    (*signal)[v] = c;
  }
  // Needs the vertex values just written, and comes before the bounds so that they cover the final
  // signal.
  faceAttrFromVertices(*cs, *signal, cs->cellsOfDimension(2));
  std::cerr << "Max concentration: " << most << std::endl;
  // The first step of each launch fits the range to its result; later steps keep what the user
  // set since.
  if(fitRange) {
    mesh->setSignalBounds(calcBounds(*signal), signalName);
    fitRange = false;
  }
  if(newSignal)
    setSignal(*mesh, ccName, signalName, false, mesh->signalUnit(signalName), "Jet");
  mesh->updateProperties(ccName);

  // Nothing to solve: the run has nothing left to do.
  if(graph.cellsOfDimension(0).empty())
    return false;
  // Averages the two norms: 0.12 and 0.04 give 0.08, which is below a threshold of 0.1 and ends
  // the run. A value equal to the threshold continues.
  const double change = (calcNorm(&SolverVertexData::increment) + calcNorm(&SolverVertexData::dx)) / 2;
  // Comparisons with a value that is not a number are false, so without this test a diverged run
  // would end as if it had converged.
  if(std::isnan(change))
    throw errorText("Convergence value is not a number: the diffusion diverged");
  return convergeThreshold <= change;
}

// ---- Sources and sinks --------------------------------------------------------------------------

void requireSourceSinkAttribute(const SignalProcess& p, const Mesh& mesh, const QString& name, const char* where)
{
  // Only the list of names is consulted, so a wrong name does not leave a new empty attribute in
  // the mesh.
  if(!mesh.attributes.attrList().contains(name))
    throw p.errorText(QString("No source and sink attribute named: %1").arg(name), where);
}

MeshSetSourceSink::MeshSetSourceSink(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Set SourceSink");
  setDesc("Set a source or sink. For diffusion the amount is concentration, and 0 is a sink\n"
          "For graph or Hodge distance the amount is the pre-weight of distance");
  setIcon(QIcon(":/images/CellType.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex for selected vertices, empty for current", "");
  addParm("CC SourceSink", "Cell complex for sources and sinks", "SourceSink");
  addParm("Label", "Label for grouping", "1");
  addParm("Amount", "Amount of source sink", "10.0");
  addParm("Clear", "Clear source sink", "No", booleanChoice());
  // The diffusion and the display use the same default name, so records set here reach both
  // without further settings.
  addParm("SourceSink Attribute", "Name of attribute to hold source sink data", "SourceSink Data");
}

MeshSetSourceSink::~MeshSetSourceSink() = default;

bool MeshSetSourceSink::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = mesh.getCCName(parm("CC Name"), false);
  if(cc.isEmpty())
    throw errorText("Error, no cell complex selected");
  const QString attribute = parm("SourceSink Attribute");
  // The display follows, on this mesh and from these records; its complex is checked first so
  // that a refused display leaves the records alone.
  MeshVisSourceSink* vis = nullptr;
  // If the display process is not found, vis stays null and the records are still set, just not
  // shown.
  getProcess("Mesh/Distance/Vis SourceSink", vis);
  const QString visCC = vis ? vis->parm("CC Name") : QString();
  const QString fault = vis ? sourceSinkDisplayFault(mesh, visCC) : QString();
  if(!fault.isEmpty())
    throw vis->errorText(fault);
  // Both numbers are read before the attribute is opened, which may create it.
  const int label = parmInt("Label");
  const double amount = parmDouble("Amount");
  auto& records = mesh.attributes.attrMap<CCIndex, SourceSinkData>(attribute, true);
  run(mesh.ccStructure(cc), mesh.indexAttr(), records, label, amount, stringToBool(parm("Clear")));

  // Mesh and attribute are this run's own, whatever the display process has in its parameters;
  // only the complex name and point size come from there.
  if(vis)
    vis->run(mesh, visCC, vis->parmDouble("Point Size"), attribute);
  mesh.updateProperties(cc);
  mesh.updateDrawChoices();
  return true;
}

void MeshSetSourceSink::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            AttrMap<CCIndex, SourceSinkData>& records, int label, double amount, bool clear)
{
  // Dimension 0: selected edges and faces are ignored.
  const std::vector<CCIndex> selected = selectedCells(cs, indexAttr, 0);
  if(selected.empty())
    setStatus(QString("%1: no cells selected").arg(name()));
  for(const CCIndex& v : selected) {
    if(clear) {
      // Removes the whole record, including any production and decay it carried, so the vertex no
      // longer gets the default rates either.
      records.erase(v);
      continue;
    }
    // Finds the record or makes one. An existing record keeps its production and decay, as only
    // the three fields below are overwritten.
    SourceSinkData& record = records[v];
    record.label = label;
    record.fixed = true;
    record.amount = amount;
  }
}

MeshVisSourceSink::MeshVisSourceSink(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Vis SourceSink");
  setDesc("Visualize the sources and sinks");
  setIcon(QIcon(":/images/CellType.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex for visualization", "SourceSink");
  addParm("Point Size", "Size of the points", "8.0");
  addParm("SourceSink Attribute", "Name of attribute to hold source sink data", "SourceSink Data");
}

MeshVisSourceSink::~MeshVisSourceSink() = default;

bool MeshVisSourceSink::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  // The sources and sinks are read: their attribute must exist (the display complex may be new).
  requireSourceSinkAttribute(*this, mesh, parm("SourceSink Attribute"));
  run(mesh, parm("CC Name"), parmDouble("Point Size"), parm("SourceSink Attribute"));
  return true;
}

void MeshVisSourceSink::run(Mesh& mesh, const QString& ccName, double pointSize, const QString& attribute)
{
  // Checked here as well because both run() methods that show the display end up in this one, and
  // the assignment below discards what the complex holds.
  const QString fault = sourceSinkDisplayFault(mesh, ccName);
  if(!fault.isEmpty())
    throw errorText(fault);
  AttrMap<CCIndex, int>& labels = mesh.customVertexAttr<int>(ccName, ccName);
  CCStructure& cs = mesh.ccStructure(ccName);
  // Must be read before the complex is replaced, since afterwards it is empty every time.
  const bool fresh = cs.cellCount() == 0;
  // Starts again from nothing, so vertices whose record was cleared disappear. Assigning in place
  // keeps the mesh's own complex object.
  cs = CCStructure(2);
  for(const auto& entry : mesh.attributes.attrMap<CCIndex, SourceSinkData>(attribute, true)) {
    // The point uses the mesh vertex's own index, so both share the entries of attributes keyed by
    // it. The empty boundary leaves it unconnected.
    cs.addCell(entry.first, ccf::OrientedSet());
    labels[entry.first] = entry.second.label;
  }

  // Later rebuilds skip this block and leave the user's draw settings alone; a changed "Point
  // Size" therefore takes effect only when the complex was empty beforehand.
  if(fresh) {
    CCDrawParms& dp = mesh.drawParms(ccName);
    dp.setGroupVisible("Vertices", true);
    dp.renderChoice("Vertices", ccName);
    dp.setRenderChoice("Vertices", ccName);
    // Code i takes colour i of the scheme; code 0 is transparent, so label 0 is not drawn.
    ColorMap& colors = mesh.customVertexColorMap(ccName, ccName);
    makeIndexMap(colors);
    setColors(colors, "Vertex Index", 0);
    // Has to follow setColors, which assigns the colours and would otherwise undo the
    // transparency.
    colors.colors[0][3] = 0;
    mesh.customVertexSetPointSize(ccName, ccName, pointSize);
    mesh.updateDrawChoices();
  }
  mesh.updateAll(ccName, true);
}

} // namespace vlt
