#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessAxis.hpp"

#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "algo/Neighbors.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

#include <cmath>
#include <limits>

namespace vlt {

namespace {

using Values = AttrMap<CCIndex, double>;

// Runs op over the vertices with a cancellable progress display.
template <typename Op> void computeValues(const QString& title, const std::vector<CCIndex>& vertices, const Op& op)
{
  progressCells(title, vertices.size(), [&](std::size_t i) { op(int(i)); });
}

// The end of a pass: value(v) replaces the value of each vertex, then every face is the mean of
// its vertices again.
template <typename Value>
void writeBack(const CCStructure& cs, Values& signal, const std::vector<CCIndex>& vertices, const Value& value)
{
  parallelCells(vertices.size(), [&](std::size_t i) { signal[vertices[i]] = value(vertices[i]); });
  faceAttrFromVertices(cs, signal, cs.cellsOfDimension(2));
}

// One filter pass over the active vertices with the functor makeOp(vertices, output) gives.
template <typename MakeOp>
bool filterPass(const QString& title, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                Values& signal, const MakeOp& makeOp)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  Values output(0.0);
  computeValues(title, vertices, makeOp(vertices, output));
  const Values& computed = output;
  writeBack(cs, signal, vertices, [&](CCIndex v) { return computed[v]; });
  return true;
}

// A pass of one of the radius functors.
template <typename Op, typename Signal>
bool radiusPass(const QString& title, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                Values& signal, Signal& input, double radius)
{
  return filterPass(title, cs, indexAttr, signal, [&](const std::vector<CCIndex>& vertices, Values& output) {
    return Op(cs, indexAttr, input, vertices, radius, output);
  });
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
  double m = start;
  for(CCIndex u : neighbors(cs, indexAttr, v, float(radius))) {
    const double s = signal[u];
    if(beats(s, m))
      m = s;
  }
  return m;
}

} // namespace

// ---- Functors --------------------------------------------------------------------------------

void MeshGaussianBlurOp::operator()(int i) const
{
  const CCIndex v = _vertices[std::size_t(i)];
  const Vector<3, double> p = _indexAttr[v].pos;
  const double sigma = 0.5 * _radius;
  const double spread = 2.0 * sigma * sigma, scale = std::sqrt(6.28 * sigma * sigma);
  double sum = 0.0, weights = 0.0;
  for(CCIndex u : neighbors(_cs, _indexAttr, v, float(_radius))) {
    const double d = norm(_indexAttr[u].pos - p);
    if(!(_radius > d))
      continue;
    const double w = std::exp(-d * d / spread) / scale;
    sum += _signal[u] * w;
    weights += w;
  }
  _output[v] = weights > 0.0 ? sum / weights : _signal[v];
}

void MeshNormalizeOp::operator()(int i) const
{
  const CCIndex v = _vertices[std::size_t(i)];
  double lo = std::numeric_limits<double>::max(), hi = 0.0;
  for(CCIndex u : neighbors(_cs, _indexAttr, v, float(_radius))) {
    const double s = _signal[u];
    if(s > hi)
      hi = s;
    if(s < lo)
      lo = s;
  }
  const double s = _signal[v];
  _output[v] = hi > lo ? 65535.0 * ((s - lo) / (hi - lo)) : s;
}

void MeshDilationOp::operator()(int i) const
{
  const CCIndex v = _vertices[std::size_t(i)];
  _output[v] = neighbourhoodExtreme(_cs, _indexAttr, _signal, v, _radius, -std::numeric_limits<double>::max(),
                                    [](double s, double m) { return s > m; });
}

void MeshErosionOp::operator()(int i) const
{
  const CCIndex v = _vertices[std::size_t(i)];
  _output[v] = neighbourhoodExtreme(_cs, _indexAttr, _signal, v, _radius, std::numeric_limits<double>::max(),
                                    [](double s, double m) { return s < m; });
}

double neighbourhoodMinimum(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const Values& signal, CCIndex v, double radius)
{
  return neighbourhoodExtreme(cs, indexAttr, signal, v, radius, std::numeric_limits<double>::max(),
                              [](double s, double m) { return s < m; });
}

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
  if(k == 0) {
    _output[v] = 0.0;
    return;
  }
  const Vector<3, double> p = _indexAttr[v].pos;
  const double s = _signal[v];
  Vector<3, double> sum;
  for(std::size_t j = 0; j < k; ++j) {
    const CCIndex a = around[j], b = around[(j + 1) % k];
    sum += triangleGradient(p, _indexAttr[a].pos, _indexAttr[b].pos, s, _signal[a], _signal[b]);
  }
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
  const CCStructure& cs = t.cs();
  faceAttrToVertices(*t.mesh, cs, cs.cellsOfDimension(0));
  return run(cs, t.indexAttr(), t.values(), floatParm(*this, "Radius"));
}

bool MeshGaussianBlur::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                           double radius)
{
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
  Values& signal = t.values();
  const bool result = run(t.cs(), t.indexAttr(), signal, floatParm(*this, "Radius 1"), floatParm(*this, "Radius 2"));
  t.mesh->setSignalBounds(calcBounds(signal), t.signal);
  return result;
}

bool MeshDiffGaussians::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                            double radius1, double radius2)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  const Values& input = signal;
  Values first(0.0), second(0.0);
  if(radius1 > 0.0)
    computeValues("Calculating first Gaussian", vertices,
                  MeshGaussianBlurOp(cs, indexAttr, input, vertices, radius1, first));
  computeValues("Calculating second Gaussian", vertices,
                MeshGaussianBlurOp(cs, indexAttr, input, vertices, radius2, second));
  const Values &a = first, &b = second;
  writeBack(cs, signal, vertices, [&](CCIndex v) { return a[v] - b[v]; });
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
  Values& signal = t.values();
  const bool result = run(t.cs(), t.indexAttr(), signal, floatParm(*this, "Radius"));
  t.mesh->setSignalBounds(calcBounds(signal), t.signal);
  return result;
}

bool MeshNormalize::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                        double radius)
{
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
  return run(t.cs(), t.indexAttr(), t.values(), parmDouble("Radius"));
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
  return run(t.cs(), t.indexAttr(), t.values(), parmDouble("Radius"));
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
  return run(t.cs(), t.indexAttr(), t.values(), parmDouble("Radius"));
}

bool MeshClosing::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                      double radius)
{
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
  return run(t.cs(), t.indexAttr(), t.values(), parmDouble("Radius"));
}

bool MeshOpening::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Values& signal,
                      double radius)
{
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
  return filterPass("Mesh signal gradient", cs, indexAttr, signal,
                    [&](const std::vector<CCIndex>& vertices, Values& output) {
                      return MeshSignalGradOp(cs, indexAttr, input, vertices, output);
                    });
}

} // namespace vlt
