/*
 * Models two interacting substances on a cell graph and supplies a solver with their values,
 * derivatives and Jacobian blocks. The concentrations live in per-cell records of the mesh;
 * getValues copies them to the solver and setValues brings them back. bind lays out pointers to
 * the records, neighbours and walls in arrays, and the bulk methods walk these beside the solver's
 * own records when both list the cells in the same order, leaving the work to the base class
 * otherwise. The solver process at the end connects mesh, model and solver, and its initialize
 * must precede step and rewind.
 */
#include "VLTProcessMorphogens.hpp"

#include "base/Random.h"
#include "base/StringParsers.h"
#include "cc/CCAdjacency.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttributesImpl.h"
#include "data/Mesh.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>

namespace vlt {

// Payload of a record: produceA and produceH as one byte each, six bytes of zero padding, then a,
// h, wallLength and area as IEEE doubles.
namespace {
// Two switch bytes and six of padding put the first double at offset 8, and four doubles of 8
// bytes end at 8 + 32 = 40. The offsets in readAttr and writeAttr must change together, and
// changing them makes records in saved meshes unreadable.
constexpr std::size_t CellDataBytes = 40;
using CellDataRaw = std::array<char, CellDataBytes>;
}

inline bool readAttr(MeinhardtAI::CellData& value, const QByteArray& bytes, std::size_t& pos)
{
  CellDataRaw raw;
  readPOD(raw, bytes, pos);
  value.produceA = raw[0] != 0;
  value.produceH = raw[1] != 0;
  // memcpy fetches each double without casting the char buffer, which would break the alignment
  // and aliasing rules.
  std::memcpy(&value.a, raw.data() + 8, 8);
  std::memcpy(&value.h, raw.data() + 16, 8);
  std::memcpy(&value.wallLength, raw.data() + 24, 8);
  std::memcpy(&value.area, raw.data() + 32, 8);
  return true;
}

inline bool writeAttr(const MeinhardtAI::CellData& value, QByteArray& bytes)
{
  // The empty braces zero the buffer, so the padding bytes have a fixed value in the output.
  CellDataRaw raw{};
  raw[0] = value.produceA ? 1 : 0;
  raw[1] = value.produceH ? 1 : 0;
  std::memcpy(raw.data() + 8, &value.a, 8);
  std::memcpy(raw.data() + 16, &value.h, 8);
  std::memcpy(raw.data() + 24, &value.wallLength, 8);
  std::memcpy(raw.data() + 32, &value.area, 8);
  return writePOD(raw, bytes);
}

// The one definition behind the header's extern template declaration, which keeps other units from
// instantiating it themselves.
template class Attributes::Attribute<CCIndex, MeinhardtAI::CellData>;

// ---- model

void MeinhardtAI::processParms()
{
  aProd = parmDouble("AProd");
  aaProd = parmDouble("AAProd");
  aProdDist = vectorFrom<V2>(parmNumbers("AProdDist"));
  aDecay = parmDouble("ADecay");
  aDiff = parmDouble("ADiff");
  aNoise = parmDouble("ANoise");
  aInit = parmDouble("AInit");
  aMax = parmDouble("AMax");
  hProd = parmDouble("HProd");
  haProd = parmDouble("HAProd");
  hDecay = parmDouble("HDecay");
  hDiff = parmDouble("HDiff");
  hInit = parmDouble("HInit");
  hMax = parmDouble("HMax");
}

bool MeinhardtAI::initialize(Mesh& mesh, CCStructure& cellGraph, AttrMap<CCIndex, CCIndexData>& indexAttr,
                             CellDataAttr& cellData)
{
  _mesh = &mesh;
  _cellGraph = &cellGraph;
  _indexAttr = &indexAttr;
  _cellData = &cellData;
  processParms();
  return true;
}

bool MeinhardtAI::step() { throw QString("MeinhardAI::step This process defines derivatives, please run solver process"); }

MeinhardtAI::CellDataAttr& MeinhardtAI::records(const char* op) const
{
  if(!_cellData)
    throw QString("MeinhardAI::%1 Attribute map not set").arg(op);
  return *_cellData;
}

void MeinhardtAI::bind()
{
  // Whether the solver lists the cells in the same order was established for the old binding, so
  // it has to be checked again. The arrays are emptied before the test below, so no old pointers
  // remain when a map or the graph is absent.
  _sameOrder = -1;
  _cells.clear();
  _records.clear();
  _indexRecords.clear();
  _wallRecords.clear();
  if(!_cellGraph || !_cellData || !_indexAttr)
    return;
  const AttrMap<CCIndex, CCIndexData>& ia = *_indexAttr;
  _cells.bind(*_cellGraph, 0);
  _records = _cells.records(*_cellData);
  _indexRecords = _cells.records(ia);
  _wallRecords.resize(_cells.entries());
  // The wall pointers form one flat array in which neighbour k of cell i sits at rowBegin(i) + k.
  // If the first two cells have 3 and 2 neighbours, their rows begin at 0 and 3, and the second
  // wall of the second cell is entry 4. Each cell fills its own row only.
  CellNeighbors::forEach(_cells.size(), [&](std::size_t i) {
    const auto walls = _cells.via(CellNeighbors::Position(i));
    for(std::size_t k = 0; k < walls.size(); ++k)
      _wallRecords[_cells.rowBegin(CellNeighbors::Position(i)) + k] = &ia[walls[k]];
  });
  // Counted after the lookups above, so that any entries they add do not look like a later change.
  _recordCount = _cellData->size();
  _indexCount = _indexAttr->size();
}

void MeinhardtAI::bindIfChanged()
{
  // The sizes stand in for a full comparison of the maps: adding or removing an entry changes
  // them, but replacing entries one for one does not. Code that refills a map must therefore call
  // bind itself, as initValues does.
  if(!_cellGraph || !_cellData || (_cells.current(*_cellGraph) && _recordCount == _cellData->size() && _indexCount == _indexAttr->size()))
    return;
  bind();
}

MeinhardtAI::CellData& MeinhardtAI::record(CCIndex v) const
{
  const CellNeighbors::Position i = _cells.position(v);
  return i != CellNeighbors::None && i < _records.size() ? *_records[i] : (*_cellData)[v];
}

void MeinhardtAI::initDerivs(SolverT&, SolverT::VertexAttr&, SolverT::EdgeAttr&)
{
  if(!_cellGraph)
    throw QString("%1::initDerivs Cell graph not initialized").arg(name());
  records("initDerivs");
  bind();
  CellNeighbors::forEach(_cells.size(), [&](std::size_t i) {
    CellData& c = *_records[i];
    // The sum restarts at zero, since the record still holds the value of the previous call. Walls
    // of 2, 3 and 4 give a wallLength of 9.
    c.wallLength = 0;
    c.area = _indexRecords[i]->measure;
    const CellNeighbors::Position at = CellNeighbors::Position(i);
    for(std::size_t k = _cells.rowBegin(at); k < _cells.rowEnd(at); ++k)
      c.wallLength += _wallRecords[k]->measure;
  });
  // The noise goes into the stored concentrations, not into the derivative, so each call leaves a
  // lasting change. The loop is serial, which keeps the random draws in cell order.
  if(aNoise > 0)
    for(CellData* c : _records)
      c->a += ran(aNoise) * aNoise;
}

MeinhardtAI::SolverT::SolverVertexData* const* MeinhardtAI::alongSolver(const SolverT& solver, SolverT::VertexAttr& vertexData)
{
  SolverT::SolverVertexData* const* bound = solver.boundOf(vertexData);
  if(!bound || solver.graph.cellsOfDimension(0).size() != _cells.size())
    return nullptr;
  // Comparing the two lists takes a pass over all cells, so the answer is kept until bind sets it
  // back to -1. The cheap size test above is repeated on every call.
  if(_sameOrder < 0)
    _sameOrder = solver.graph.cellsOfDimension(0) == _cells.cells() ? 1 : 0;
  return _sameOrder ? bound : nullptr;
}

template <typename F>
void MeinhardtAI::forAlong(const SolverT&, bool parallel, SolverT::SolverVertexData* const* along, F&& f)
{
  // Cell i is paired with the solver record at the same index, and the callbacks write nothing
  // that belongs to another cell, so the cells can be spread over threads. Without the flag one
  // thread does them all.
  parallelBlocks(_cells.size(), parallel ? solverThreads() : 1, [&](std::size_t i) {
    f(i, *along[i]);
    return true;
  });
}

void MeinhardtAI::getValues(const SolverT& solver, SolverT::VertexAttr& vertexData)
{
  records("getValues");
  // This has to come before alongSolver: a new binding replaces the arrays the loop indexes and
  // discards the stored order check.
  bindIfChanged();
  if(SolverT::SolverVertexData* const* along = alongSolver(solver, vertexData))
    forAlong(solver, ompGetSet, along, [&](std::size_t i, SolverT::SolverVertexData& d) {
      d.x = V2(_records[i]->a, _records[i]->h);
    });
  else
    SolverDerivs<V2>::getValues(solver, vertexData);
}

void MeinhardtAI::setValues(const SolverT& solver, SolverT::VertexAttr& vertexData)
{
  records("setValues");
  bindIfChanged();
  if(SolverT::SolverVertexData* const* along = alongSolver(solver, vertexData))
    forAlong(solver, ompGetSet, along, [&](std::size_t i, SolverT::SolverVertexData& d) {
      _records[i]->a = d.x[0];
      _records[i]->h = d.x[1];
    });
  else
    SolverDerivs<V2>::setValues(solver, vertexData);
}

void MeinhardtAI::calcDerivatives(const SolverT& solver, SolverT::VertexAttr& vertexData)
{
  records("calcDerivatives");
  bindIfChanged();
  if(SolverT::SolverVertexData* const* along = alongSolver(solver, vertexData))
    forAlong(solver, ompDerivs, along, [&](std::size_t i, SolverT::SolverVertexData& d) {
      boundDerivatives(CellNeighbors::Position(i), d.dx);
    });
  else
    SolverDerivs<V2>::calcDerivatives(solver, vertexData);
}

// Feeds the shared formula from the bound arrays. The same k picks the neighbour and its wall,
// which is why _wallRecords must keep the row layout of _cells.
void MeinhardtAI::boundDerivatives(CellNeighbors::Position i, V2& dx) const
{
  derivatives(*_records[i], *_indexRecords[i], [&](auto&& f) {
    const auto row = _cells.neighbors(i);
    const std::size_t first = _cells.rowBegin(i);
    for(std::size_t k = 0; k < row.size(); ++k)
      f(*_records[row[k]], *_wallRecords[first + k]);
  }, dx);
}

void MeinhardtAI::getValues(const SolverT&, CCIndex v, V2& x)
{
  records("getValues");
  const CellData& c = record(v);
  x = V2(c.a, c.h);
}

void MeinhardtAI::setValues(const SolverT&, CCIndex v, const V2& x)
{
  records("setValues");
  CellData& c = record(v);
  c.a = x[0];
  c.h = x[1];
}

// The formula is written once and takes the neighbour walk as a parameter, so the bound arrays and
// the live graph cannot drift apart. A change here needs a matching change in both calcJacobian
// overloads.
template <typename Neighbours>
void MeinhardtAI::derivatives(const CellData& c, const CCIndexData& vd, Neighbours&& neighbours, V2& dx) const
{
  const double r = norm(vd.pos);
  // Both ends belong to the band, and an outer radius of 0 means no outer limit. (10, 20) accepts
  // distances from 10 to 20, (10, 0) everything from 10 outwards, and (0, 0) every cell.
  const bool inBand = aProdDist[0] <= r && (aProdDist[1] == 0 || r <= aProdDist[1]);
  double da = inBand ? aProd : 0.0;
  // The inhibitor damps the activator's self-production: a = 2 and h = 1 give 4 / 2 = 2 times
  // AAProd, while h = 3 gives only 1 times.
  if(c.produceA)
    da += aaProd * c.a * c.a / (1 + c.h);
  da -= aDecay * c.a;

  double dh = dx[1];
  if(c.produceH)
    dh = haProd * c.a * c.a + hProd;
  dh -= hDecay * c.h;

  neighbours([&](const CellData& n, const CCIndexData& wall) {
    // The flow through a wall is divided by the receiving cell's area. With a wall of 2, an area
    // of 8, ADiff 0.1 and a difference of 4, the cell gains 0.1 * 4 * 0.25 = 0.1. The neighbour
    // divides the opposite flow by its own area, so diffusion moves substance without creating
    // any. An area of zero must not occur.
    const double w = wall.measure / vd.measure;
    da += aDiff * (n.a - c.a) * w;
    dh += hDiff * (n.h - c.h) * w;
  });
  dx[0] = da;
  dx[1] = dh;
}

void MeinhardtAI::calcDerivatives(const SolverT&, CCIndex v, V2& dx)
{
  CellDataAttr& cells = records("calcDerivatives");
  const AttrMap<CCIndex, CCIndexData>& ia = *_indexAttr;
  const CellNeighbors::Position i = _cells.position(v);
  if(i != CellNeighbors::None && i < _records.size()) {
    boundDerivatives(i, dx);
    return;
  }
  // A cell the binding does not know, as the graph has it now; a missing record reads as the default.
  const CellDataAttr& neighbours = cells;
  derivatives(cells[v], ia[v], [&](auto&& f) {
    // Each flip around v gives the neighbour as its other facet and the joining edge as its
    // interior.
    for(const ccf::Flip& flip : neighborVertexFlips(*_cellGraph, v))
      f(neighbours[flip.otherFacet(v)], ia[flip.interior]);
  }, dx);
}

void MeinhardtAI::calcJacobian(const SolverT&, CCIndex v, M2& j)
{
  records("calcJacobian");
  const CellData& c = record(v);
  if(c.produceA) {
    // These are the derivatives of AAProd a^2 / (1 + h) by a and by h. For a = 2 and h = 1 they
    // are 2 and -1 times AAProd.
    j(0, 0) += 2 * aaProd * c.a / (c.h + 1);
    j(0, 1) += -aaProd * c.a * c.a / ((1 + c.h) * (1 + c.h));
  }
  // Each neighbour contributes -ADiff m(e) / m(v), and these add up to the cached wallLength over
  // area, so no loop over neighbours is needed. AProd and HProd are constants and have no
  // derivative.
  j(0, 0) += -aDecay - aDiff * c.wallLength / c.area;
  if(c.produceH)
    j(1, 0) += 2 * haProd * c.a;
  j(1, 1) += -hDecay - hDiff * c.wallLength / c.area;
}

void MeinhardtAI::calcJacobian(const SolverT&, CCIndex v, CCIndex n, M2& j)
{
  records("calcJacobian");
  const AttrMap<CCIndex, CCIndexData>& ia = *_indexAttr;
  const double w = ia[_cellGraph->edgeBetween(v, n)].measure / ia[v].measure;
  // A neighbour acts on v through diffusion alone, and each substance diffuses independently, so
  // the mixed entries are zero.
  j(0, 0) = aDiff * w;
  j(1, 1) = hDiff * w;
  j(0, 1) = 0;
  j(1, 0) = 0;
}

bool MeinhardtAI::initValues()
{
  if(!_cellData)
    throw QString("%1::initValues Attribute map empty").arg(name());
  if(!_cellGraph)
    throw QString("%1::initValues Dual graph empty").arg(name());
  // Read again here, so edited start values take effect on a rewind without a new initialize.
  processParms();
  // Clearing also removes records of cells that have left the graph and returns the production
  // switches to their defaults.
  _cellData->clear();
  for(const CCIndex v : _cellGraph->cellsOfDimension(0)) {
    CellData& c = (*_cellData)[v];
    c.a = aInit;
    c.h = hInit;
  }
  // Called outright because the old pointers refer to cleared records, and a refilled map can have
  // the same size as before, which bindIfChanged would not notice.
  bind();
  updateSignal();
  return true;
}

void MeinhardtAI::updateSignal()
{
  if(!_cellData || !_indexAttr || !_mesh)
    throw QString("%1::updateSignal Attribute map empty").arg(name());
  if(!_cellGraph)
    throw QString("%1::upsateSignal Dual graph empty").arg(name());
  // The signals are copies, so changes to the records show only after this method has run.
  AttrMap<CCIndex, double>& activator = _mesh->signalAttr<double>("Activator");
  AttrMap<CCIndex, double>& inhibitor = _mesh->signalAttr<double>("Inhibitor");
  for(const CCIndex v : _cellGraph->cellsOfDimension(0)) {
    const CellData& c = (*_cellData)[v];
    activator[v] = c.a;
    inhibitor[v] = c.h;
  }
}

bool MeinhardtAI::printStats()
{
  if(!_cellData)
    throw QString("%1::printStats Attribute map empty").arg(name());
  if(!_cellGraph)
    throw QString("%1::printStats Dual graph empty").arg(name());
  double maxA = 0, maxH = 0;
  for(const CCIndex v : _cellGraph->cellsOfDimension(0)) {
    CellData& c = (*_cellData)[v];
    // The maxima are taken before the clamping below, so the printed line shows how far the values
    // really went.
    maxA = std::max(maxA, c.a);  // a NaN never raises the maximum
    maxH = std::max(maxH, c.h);
    checkConcentrations("Activator", c.a, 0, aMax);
    checkConcentrations("Inhibitor", c.h, 0, hMax);
  }
  std::cerr << "Max morphogen conc: " << maxA << " activator, " << maxH << " inhibitor." << std::endl;
  updateSignal();
  return true;
}

bool MeinhardtAI::checkConcentrations(const QString& name, double& value, double min, double max)
{
  auto report = [](const QString& text) { std::cerr << text.toStdString() << std::endl; };
  // value refers to the record itself, so a correction is stored at once. NaN fails both this
  // comparison and the next and so reaches the last branch.
  if(min > value) {
    report(QString("%1 concentration less than minimum, %2 < %3").arg(name).arg(value).arg(min));
    value = min;
    // When the limits are crossed, the maximum wins: value -3 with min 0 and max -1 is first
    // raised to 0, then set to -1.
    if(min > max) {
      report(QString("%1 concentration more than maximum, %2 > %3").arg(name).arg(value).arg(max));
      value = max;
    }
  } else if(value > max) {
    report(QString("%1 concentration more than maximum, %2 > %3").arg(name).arg(value).arg(max));
    value = max;
  } else if(std::isnan(value)) {
    report(QString("%1 concentration is Nan").arg(name));
    value = min;
  }
  return true;
}

void MeinhardtAI::Subdivide::splitCellUpdate(unsigned short dim, const CCStructure&,
                                             const ccf::SplitStructG<CCIndex>& ss, CCIndex, CCIndex, double)
{
  if(dim != 2 || !cellData)
    return;
  // Held as a copy, because looking up the daughters may add entries to the map.
  const CellData parent = (*cellData)[ss.parent];
  for(const CCIndex child : {ss.childP, ss.childN}) {
    CellData& c = (*cellData)[child];
    // Concentrations are passed on whole, not halved. A cell of area 10 at 4 holds 40, and
    // daughters of 6 and 4 hold 24 + 16 = 40. The cached wallLength and area are left for the next
    // initDerivs.
    c.a = parent.a;
    c.h = parent.h;
  }
}

// ---- solver process

MeinhardtAI& MeinhardtSolver::requireModel(const char* op) const
{
  if(!_model)
    throw QString("%1::%2 Meinhardt process not initialized").arg(name(), op);
  return *_model;
}

bool MeinhardtSolver::initialize(QWidget*)
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1::initialize No current mesh").arg(name());
  // The record map first, so the attribute exists even when a check below fails.
  _cellData = &mesh->attributes.attrMap<CCIndex, MeinhardtAI::CellData>(parm("Cell Data"), true);

  const QString ccName = parm("CC Name");
  if(ccName.isEmpty())
    throw QString("%1::initialize CC Name empty").arg(name());
  _cellGraph = &mesh->ccStructure(ccName);

  const QString modelName = parm("Meinhardt Process");
  if(!getProcess(modelName, _model))
    throw QString("%1::initialize Unable to make Meinhart AI Process: %2").arg(name(), modelName);
  _model->initialize(*mesh, *_cellGraph, mesh->indexAttr(), *_cellData);

  // The list is emptied first, so initializing again does not enter the model twice.
  derivs.clear();
  derivs.push_back(_model);
  initSolver(_cellGraph);
  return true;
}

bool MeinhardtSolver::step()
{
  MeinhardtAI& model = requireModel("step");
  solve();  // does nothing unless "Dt" and "Step" are above 0
  // Read at every step, so it can be switched during a run. It affects the results too, since
  // printStats clamps the records.
  if(stringToBool(parm("Print Meinhardt Stats")))
    model.printStats();
  if(Mesh* mesh = currentMesh())
    mesh->updateProperties();
  return true;
}

bool MeinhardtSolver::rewind(QWidget*)
{
  requireModel("rewind").initValues();
  if(Mesh* mesh = currentMesh())
    mesh->updateProperties();
  return true;
}

} // namespace vlt
