/*
 * Replaces a signal's values at the active vertices with values computed from their surroundings:
 * blurs, local normalization, morphological filters and a gradient magnitude. Each pass computes
 * all its results into a separate buffer and only then writes them back, after which the faces are
 * averaged from their vertices again. The radius filters share one frame of copied positions and
 * values, built in the functor's constructor and searched with one walk per thread. In each
 * process, the parameterless run finds the target and settings and calls the overload that does
 * the work. Closing and opening chain two complete passes.
 */
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessAxis.hpp"

#include "algo/CellNeighbors.h"
#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "algo/Neighbors.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <type_traits>

namespace vlt {

namespace detail {

// The bound vertices of the complex, their positions and signal values (0 for one without a value
// in a writable signal, which gains the entry 0 when a neighbourhood reaches it; the default of a
// read-only one), and the positions of the functor's vertices.
struct RadiusFrame {
  // Two kinds of index meet here: positions, values and missing are indexed by a vertex's Position
  // in the bound complex, while listed is indexed by the place in the functor's own vertex list
  // and leads to a Position. For a read-only signal, missing stays empty.
  CellNeighbors vertices;
  std::vector<Vector<3, double>> positions;
  std::vector<double> values;
  std::vector<char> missing;
  std::vector<CellNeighbors::Position> listed;
};

template <typename Signal>
RadiusOp<Signal>::RadiusOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Signal& signal,
                           const std::vector<CCIndex>& vertices, double radius, AttrMap<CCIndex, double>& output)
  : _signal(signal), _vertices(vertices), _radius(radius), _output(output)
{
  // The frame is a snapshot. Values written to the signal after construction do not reach the
  // functor, so a new pass needs a new functor.
  auto frame = std::make_shared<RadiusFrame>();
  CellNeighbors& bound = frame->vertices;
  // Dimension 0 binds the vertices of the whole complex and not just those in the list, so
  // inactive vertices still contribute to the neighbourhoods of active ones.
  bound.bind(cs, 0);
  const std::size_t n = bound.size();
  frame->positions.resize(n);
  frame->values.resize(n);
  if(!std::is_const<Signal>::value)
    frame->missing.resize(n);
  // Reading through a const reference keeps this parallel loop from adding entries to the map. In
  // the writable case, find is used because it can tell a vertex without a value from one that
  // holds 0.
  const AttrMap<CCIndex, double>& read = signal;
  CellNeighbors::forEach(n, [&](std::size_t i) {
    const CCIndex v = bound.cell(CellNeighbors::Position(i));
    frame->positions[i] = indexAttr[v].pos;
    if(frame->missing.empty())
      frame->values[i] = read[v];
    else {
      const auto it = read.find(v);
      frame->missing[i] = it == read.end();
      frame->values[i] = frame->missing[i] ? 0.0 : it->second;
    }
  });
  // A cell that is not in the complex comes back as None. It has to be stopped here, since the
  // walks and signalAt would use it unchecked as an index into the frame's vectors.
  frame->listed = bound.positions(vertices);
  for(CellNeighbors::Position p : frame->listed)
    if(p == CellNeighbors::None)
      throw std::domain_error("A radius neighbourhood was asked of a cell that is no vertex of the complex");
  _frame = std::move(frame);
}

template <typename Signal> RadiusOp<Signal>::~RadiusOp() = default;

template <typename Signal> std::unique_ptr<RadiusWalk> RadiusOp<Signal>::walk() const
{
  return std::make_unique<RadiusWalk>(_frame->vertices, _frame->positions);
}

template <typename Signal>
const std::vector<CellNeighbors::Position>& RadiusOp<Signal>::members(std::size_t i, RadiusWalk& walk) const
{
  // The list is handed on by reference, not copied. The callers finish reading it before they use
  // the same walk again.
  const std::vector<CellNeighbors::Position>& found = walk(_frame->listed[i], float(_radius));
  // The subscript is evaluated for its side effect alone: it creates the entry that the frame
  // already counted as 0. The branch must be if constexpr, because a const signal cannot take new
  // entries.
  if constexpr(!std::is_const<Signal>::value)
    for(CellNeighbors::Position p : found)
      if(_frame->missing[p])
        _signal[_frame->vertices.cell(p)];
  return found;
}

template <typename Signal> double RadiusOp<Signal>::signalAt(CellNeighbors::Position p) const
{
  // This reads the snapshot and not the live signal, so the result at one vertex does not depend
  // on which others were done first.
  return _frame->values[p];
}

template <typename Signal> CellNeighbors::Position RadiusOp<Signal>::listed(std::size_t i) const
{
  return _frame->listed[i];
}

// The member templates are defined in this source file, so both variants have to be instantiated
// here for use elsewhere. The blur uses the const one, while normalization, dilation and erosion
// use the writable one.
template class RadiusOp<const AttrMap<CCIndex, double>>;
template class RadiusOp<AttrMap<CCIndex, double>>;

} // namespace detail

namespace {

using Values = AttrMap<CCIndex, double>;
using Position = CellNeighbors::Position;

// The new value of every vertex of a radius functor's list, with a cancellable progress display;
// each thread walks with a walk of its own.
template <typename Op> std::vector<double> computeValues(const QString& title, const Op& op)
{
  const std::size_t n = op.frame().listed.size();
  std::vector<double> out(n);
  // There is one slot per thread, and at least one even if the thread count is 0 or negative. The
  // thread number inside the loop must stay below this size. A slot is filled at the thread's
  // first vertex and then reused for the rest of its share.
  std::vector<std::unique_ptr<RadiusWalk>> walks(std::size_t(std::max(1, vltOmpNumThreads)));
  progressCells(title, n, [&](std::size_t i) {
    std::unique_ptr<RadiusWalk>& walk = walks[std::size_t(omp_get_thread_num())];
    if(!walk)
      walk = op.walk();
    out[i] = op.value(i, *walk);
  });
  return out;
}

// The end of a pass: value(i) replaces the value of the i-th vertex, then every face is the mean
// of its vertices again.
template <typename Value>
void writeBack(const CCStructure& cs, Values& signal, const std::vector<CCIndex>& vertices, const Value& value)
{
  // value must not read the signal, because entries are being replaced while the loop runs. The
  // callers pass results that were finished beforehand.
  parallelCells(vertices.size(), [&](std::size_t i) { signal[vertices[i]] = value(i); });
  // All faces are refilled, including those without an active vertex, so a face value that
  // differed from the mean of its vertices is lost.
  faceAttrFromVertices(cs, signal, cs.cellsOfDimension(2));
}

// A pass of one of the radius functors.
template <typename Op, typename Signal>
bool radiusPass(const QString& title, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                Values& signal, Signal& input, double radius)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  // The functor's constructor asks for an output map, but computeValues calls value() and never
  // operator(), so this map gets no entries.
  Values unused(0.0);
  // No vertex that has a value is changed before this line has finished, so a pass that stops
  // while computing leaves the old values in place.
  const std::vector<double> computed = computeValues(title, Op(cs, indexAttr, input, vertices, radius, unused));
  writeBack(cs, signal, vertices, [&](std::size_t i) { return computed[i]; });
  return true;
}

// The current style's data, with the complex marked for recolouring.
SignalTarget marked(SignalTarget t)
{
  t.mesh->updateProperties(t.cc);
  return t;
}

double floatParm(const Process& p, const char* name) { return double(p.parmFloat(name)); }

// The value of v's radius neighbourhood that beats every other, starting from `start`: s replaces
// the best m when beats(s, m). A writable signal gives members without a value the entry 0.
template <typename Signal, typename Beats>
double neighbourhoodExtreme(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Signal& signal,
                            CCIndex v, double radius, double start, const Beats& beats)
{
  // If nothing beats start, start itself is returned, so callers must be ready to see it. NaN
  // values drop out because both < and > are false for them.
  double m = start;
  for(CCIndex u : neighbors(cs, indexAttr, v, float(radius))) {
    const double s = signal[u];
    if(beats(s, m))
      m = s;
  }
  return m;
}

// The same over the members a radius functor found, skipping those without a number; a vertex
// whose members are all NaN keeps its own value rather than take a start value.
template <typename Value, typename Beats>
double extremeOf(const std::vector<Position>& members, const Value& value, double own, const Beats& beats)
{
  // The first number found replaces own without a comparison. That matters when own is NaN, as no
  // value could beat it: with own NaN and members NaN, 3 and 5, dilation takes 3 and then 5. An
  // empty member list also returns own.
  double m = own;
  bool found = false;
  for(Position u : members) {
    const double s = value(u);
    if(std::isnan(s))
      continue;
    if(!found || beats(s, m))
      m = s;
    found = true;
  }
  return m;
}

} // namespace

// ---- Functors --------------------------------------------------------------------------------

double MeshGaussianBlurOp::value(std::size_t i, RadiusWalk& walk) const
{
  const std::vector<Vector<3, double>>& positions = frame().positions;
  const Position v = listed(i);
  const Vector<3, double> p = positions[v];
  // The factor must agree with the Radius parameter's text. The cut-off therefore lies at two
  // sigma: for radius 2, sigma is 1 and spread is 2, and a vertex at distance 1 weighs exp(-0.5),
  // about 0.61 of the centre. The scale cancels out in sum / weights.
  const double sigma = 0.5 * _radius;
  const double spread = 2.0 * sigma * sigma, scale = std::sqrt(6.28 * sigma * sigma);
  double sum = 0.0, weights = 0.0;
  for(Position u : members(i, walk)) {
    const double d = norm(positions[u] - p);
    // The walk searched with the radius as a float, so this test in double has the final say. It
    // is strict, so a vertex exactly at the radius is left out, and the negated form also drops a
    // NaN distance.
    if(!(_radius > d))
      continue;
    const double w = std::exp(-d * d / spread) / scale;
    sum += signalAt(u) * w;
    weights += w;
  }
  // With a radius of 0 even the vertex itself fails the test above and the weights stay 0. The
  // vertex then keeps its value, and there is no division by zero.
  return weights > 0.0 ? sum / weights : signalAt(v);
}

double MeshNormalizeOp::value(std::size_t i, RadiusWalk& walk) const
{
  double lo = std::numeric_limits<double>::max(), hi = 0.0;
  for(Position u : members(i, walk)) {
    const double s = signalAt(u);
    if(s > hi)
      hi = s;
    if(s < lo)
      lo = s;
  }
  const double s = signalAt(listed(i));
  // Members 10, 20 and 30 around a vertex of value 20 give 65535 * 10 / 20 = 32767.5. In a flat
  // neighbourhood hi equals lo, and with no members hi stays below lo. Either way the value is
  // returned as it is and the division is avoided.
  return hi > lo ? 65535.0 * ((s - lo) / (hi - lo)) : s;
}

double MeshDilationOp::value(std::size_t i, RadiusWalk& walk) const
{
  return extremeOf(members(i, walk), [&](Position u) { return signalAt(u); }, signalAt(listed(i)),
                   [](double s, double m) { return s > m; });
}

double MeshErosionOp::value(std::size_t i, RadiusWalk& walk) const
{
  return extremeOf(members(i, walk), [&](Position u) { return signalAt(u); }, signalAt(listed(i)),
                   [](double s, double m) { return s < m; });
}

// These four operators serve single calls: each builds a fresh walk and stores the result in the
// output map. The passes in this file call value() instead, with walks that are kept between
// vertices.
void MeshGaussianBlurOp::operator()(int i) const { _output[_vertices[std::size_t(i)]] = value(std::size_t(i), *walk()); }
void MeshNormalizeOp::operator()(int i) const { _output[_vertices[std::size_t(i)]] = value(std::size_t(i), *walk()); }
void MeshDilationOp::operator()(int i) const { _output[_vertices[std::size_t(i)]] = value(std::size_t(i), *walk()); }
void MeshErosionOp::operator()(int i) const { _output[_vertices[std::size_t(i)]] = value(std::size_t(i), *walk()); }

// The result is the largest double when the neighbourhood offers no number below it, for instance
// when it is empty or all NaN. The signal is const here, so the search adds no entries.
double neighbourhoodMinimum(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const Values& signal, CCIndex v, double radius)
{
  return neighbourhoodExtreme(cs, indexAttr, signal, v, radius, std::numeric_limits<double>::max(),
                              [](double s, double m) { return s < m; });
}

// The output must be a different map from the signal. A call reads the signal at the neighbours,
// which would otherwise already hold gradients from earlier calls.
MeshSignalGradOp::MeshSignalGradOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                                   const Values& signal, const std::vector<CCIndex>& vertices, Values& output)
  : _cs(cs), _indexAttr(indexAttr), _signal(signal), _vertices(vertices), _output(output)
{
}

void MeshSignalGradOp::operator()(int i) const
{
  const CCIndex v = _vertices[std::size_t(i)];
  const std::vector<CCIndex> around = vertexNeighbors(_cs, v);
  const std::size_t k = around.size();
  // A vertex without neighbours gets gradient 0, which also keeps the final division away from k =
  // 0.
  if(k == 0) {
    _output[v] = 0.0;
    return;
  }
  const Vector<3, double> p = _indexAttr[v].pos;
  const double s = _signal[v];
  Vector<3, double> sum;
  for(std::size_t j = 0; j < k; ++j) {
    // Each pair of consecutive neighbours forms a triangle with v, so the order of the list
    // matters. The modulo closes the ring: for k = 5 the last triangle uses neighbours 4 and 0.
    const CCIndex a = around[j], b = around[(j + 1) % k];
    sum += triangleGradient(p, _indexAttr[a].pos, _indexAttr[b].pos, s, _signal[a], _signal[b]);
  }
  // The vectors are added before the length is taken, so opposite gradients cancel. For two
  // triangles, (3,0,0) and (0,4,0) give 5 / 2 = 2.5, while (3,0,0) and (-3,0,0) give 0. The
  // triangles count equally, whatever their area.
  _output[v] = norm(sum) / double(k);
}

// ---- MeshGaussianBlur ------------------------------------------------------------------------

MeshGaussianBlur::MeshGaussianBlur(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Gaussian Blur");
  setDesc("Apply Gaussian Blur to mesh signal");
  setIcon(QIcon(":/images/Blur.png"));
  addParm("Radius",
          "Size of neighborhood in microns used for Gaussian blur.\n"
          "The blur function standard deviation is given by sigma = radius/2.",
          "2.0");
  addParm("Signal", "Name of the signal to Gaussian blur, empty for current", "");
}

MeshGaussianBlur::~MeshGaussianBlur() = default;

bool MeshGaussianBlur::run()
{
  const SignalTarget t = marked(requireCurrentTarget());
  const double radius = floatParm(*this, "Radius");
  const CCStructure& cs = t.cs();
  // Only the blurred signal takes its vertex values from its faces: the others stay as they are.
  faceAttrToVertices(cs, t.values(), cs.cellsOfDimension(0));
  return run(cs, t.indexAttr(), t.values(), radius);
}

bool MeshGaussianBlur::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                           double radius)
{
  // This overload blurs the vertex values as it finds them; the transfer from faces belongs to the
  // parameterless run. The const reference selects the read-only functor, so neighbours without a
  // value are not given an entry.
  const Values& input = signal;
  return radiusPass<MeshGaussianBlurOp>("Gaussian Blur", cs, indexAttr, signal, input, radius);
}

// ---- MeshDiffGaussians -----------------------------------------------------------------------

MeshDiffGaussians::MeshDiffGaussians(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Difference of Gaussians");
  setDesc("Calculate a difference of Gaussians for the mesh signal");
  setIcon(QIcon(":/images/Blur.png"));
  addParm("Radius 1", "Size of neighborhood in microns used for first Gaussian blur.", "1.0");
  addParm("Radius 2", "Size of neighborhood in microns used for second Gaussian blur.", "5.0");
  addParm("Signal", "Name of the signal to calculate difference of Gaussians, empty for current", "");
}

MeshDiffGaussians::~MeshDiffGaussians() = default;

bool MeshDiffGaussians::run()
{
  const SignalTarget t = marked(requireCurrentTarget());
  const double radius1 = floatParm(*this, "Radius 1"), radius2 = floatParm(*this, "Radius 2");
  Values& signal = t.values();
  const bool result = run(t.cs(), t.indexAttr(), signal, radius1, radius2);
  // A difference can be negative and lies on another scale than the input, so the old display
  // range would no longer fit. The bounds must be taken after the run, from the finished values.
  t.mesh->setSignalBounds(calcBounds(signal), t.signal);
  return result;
}

bool MeshDiffGaussians::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                            double radius1, double radius2)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  // Both blurs read the same unchanged input, because nothing is written until writeBack below.
  // Writing the first result early would make the second a blur of a blur.
  const Values& input = signal;
  Values unused(0.0);
  // The zeros stand when Radius 1 is 0 or less and the first blur is skipped.
  std::vector<double> first(vertices.size(), 0.0);
  if(radius1 > 0.0)
    first = computeValues("Calculating first Gaussian", MeshGaussianBlurOp(cs, indexAttr, input, vertices, radius1, unused));
  const std::vector<double> second =
    computeValues("Calculating second Gaussian", MeshGaussianBlurOp(cs, indexAttr, input, vertices, radius2, unused));
  // A first blur of 12 and a second of 9 leave 3 at the vertex.
  writeBack(cs, signal, vertices, [&](std::size_t i) { return first[i] - second[i]; });
  return true;
}

// ---- MeshNormalize ---------------------------------------------------------------------------

MeshNormalize::MeshNormalize(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Normalize Signal");
  setDesc("Normalize mesh signal locally.");
  setIcon(QIcon(":/images/Normalize.png"));
  addParm("Radius", "Size of neighborhood in microns used for normalization", "5.0");
  addParm("Signal", "Name of the signal to normalize, empty for current", "");
}

MeshNormalize::~MeshNormalize() = default;

bool MeshNormalize::run()
{
  const SignalTarget t = marked(requireCurrentTarget());
  const double radius = floatParm(*this, "Radius");
  Values& signal = t.values();
  const bool result = run(t.cs(), t.indexAttr(), signal, radius);
  // Stretched values run up to 65535 whatever the input range was, so the display bounds are read
  // again once vertices and faces are done.
  t.mesh->setSignalBounds(calcBounds(signal), t.signal);
  return result;
}

bool MeshNormalize::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                        double radius)
{
  // The same map is both target and input. This works because the functor computes from the copies
  // made in its constructor. Passing it as non-const selects the writable functor, which gives
  // members without a value an entry.
  return radiusPass<MeshNormalizeOp>("Normalizing Signal", cs, indexAttr, signal, signal, radius);
}

// ---- MeshDilation, MeshErosion ---------------------------------------------------------------

MeshDilation::MeshDilation(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Dilate Signal");
  setDesc("Morphological dilation of the signal on the mesh.");
  setIcon(QIcon(":/images/Dilate.png"));
  addParm("Radius", "Size of neighborhood in microns", "1.0");
  addParm("Signal", "Name of the signal to dilate, empty for current", "");
}

MeshDilation::~MeshDilation() = default;

bool MeshDilation::run()
{
  const SignalTarget t = marked(requireCurrentTarget());
  const double radius = parmDouble("Radius");
  return run(t.cs(), t.indexAttr(), t.values(), radius);
}

bool MeshDilation::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                       double radius)
{
  return radiusPass<MeshDilationOp>("Dilating Signal", cs, indexAttr, signal, signal, radius);
}

MeshErosion::MeshErosion(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Erode Signal");
  setDesc("Morphological erosion of the signal on the mesh.");
  setIcon(QIcon(":/images/Erode.png"));
  addParm("Radius", "Size of neighborhood in microns", "1.0");
  addParm("Signal", "Name of the signal to erode, empty for current", "");
}

MeshErosion::~MeshErosion() = default;

bool MeshErosion::run()
{
  const SignalTarget t = marked(requireCurrentTarget());
  const double radius = parmDouble("Radius");
  return run(t.cs(), t.indexAttr(), t.values(), radius);
}

bool MeshErosion::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                      double radius)
{
  return radiusPass<MeshErosionOp>("Eroding Signal", cs, indexAttr, signal, signal, radius);
}

// ---- MeshClosing, MeshOpening ----------------------------------------------------------------

MeshClosing::MeshClosing(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Close Signal");
  setDesc("Morphological closing of the signal on the mesh.");
  setIcon(QIcon(":/images/Closing.png"));
  addParm("Radius", "Size of neighborhood in microns", "1.0");
  addParm("Signal", "Name of the signal to close, empty for current", "");
}

MeshClosing::~MeshClosing() = default;

bool MeshClosing::run()
{
  const SignalTarget t = marked(requireTarget(requireStackMesh(parm("Stack"), MissingStack::StackNotFound)));
  const double radius = parmDouble("Radius");
  return run(t.cs(), t.indexAttr(), t.values(), radius);
}

bool MeshClosing::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                      double radius)
{
  // The order makes this a closing: values 5, 1, 5 along a line, with a radius that reaches one
  // neighbour, dilate to 5, 5, 5 and stay so under erosion, which fills the dip. The first pass
  // has written its result back before the second builds its snapshot. If the second ends early,
  // the signal is left dilated.
  MeshDilation(*this).run(cs, indexAttr, signal, radius);
  return MeshErosion(*this).run(cs, indexAttr, signal, radius);
}

MeshOpening::MeshOpening(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Open Signal");
  setDesc("Morphological opening of the signal on the mesh.");
  setIcon(QIcon(":/images/Opening.png"));
  addParm("Radius", "Size of neighborhood in microns", "1.0");
  addParm("Signal", "Name of the signal to open, empty for current", "");
}

MeshOpening::~MeshOpening() = default;

bool MeshOpening::run()
{
  const SignalTarget t = marked(requireTarget(requireStackMesh(parm("Stack"), MissingStack::StackNotFound)));
  const double radius = parmDouble("Radius");
  return run(t.cs(), t.indexAttr(), t.values(), radius);
}

bool MeshOpening::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                      double radius)
{
  // The reverse order removes narrow peaks: 1, 5, 1 erodes to 1, 1, 1, and the dilation cannot
  // bring the 5 back. The helper processes get radius and signal as arguments, so their own
  // parameters play no part.
  MeshErosion(*this).run(cs, indexAttr, signal, radius);
  return MeshDilation(*this).run(cs, indexAttr, signal, radius);
}

// ---- MeshSignalGrad --------------------------------------------------------------------------

MeshSignalGrad::MeshSignalGrad(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Signal Gradient");
  setDesc("Gradient of mesh signal");
  setIcon(QIcon(":/images/Blur.png"));
  addParm("Signal", "Name of the signal to calculate signal gradient, empty for current", "");
}

MeshSignalGrad::~MeshSignalGrad() = default;

bool MeshSignalGrad::run()
{
  const SignalTarget t = marked(requireCurrentTarget());
  return run(t.cs(), t.indexAttr(), t.values());
}

bool MeshSignalGrad::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal)
{
  const Values& input = signal;
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  // The gradients are collected in a map of their own while the functor still reads the old signal
  // at neighbouring vertices. The signal is overwritten only after the last gradient is known.
  Values output(0.0);
  const MeshSignalGradOp op(cs, indexAttr, input, vertices, output);
  progressCells("Mesh signal gradient", vertices.size(), [&](std::size_t i) { op(int(i)); });
  // Reading through a const reference keeps the parallel write-back from adding entries to the
  // result map.
  const Values& computed = output;
  writeBack(cs, signal, vertices, [&](std::size_t i) { return computed[vertices[i]]; });
  return true;
}

} // namespace vlt
