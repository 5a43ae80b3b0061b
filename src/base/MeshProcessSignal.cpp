#include "MeshProcessSignal.hpp"
#include "MeshProcessSignalArithmetic.hpp"
#include "MeshProcessSignalAttr.hpp"
#include "MeshProcessSignalCurvature.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"

#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlt {

// ---- MeshProjectSignal ----------------------------------------------------------------------

MeshProjectSignal::MeshProjectSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Project Signal");
  setDesc("Project signal onto mesh, normal to its curved surface.");
  setIcon(QIcon(":/images/ProjectColor.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Signal", "Name of the signal to project", "Signal");
  addParm("Clear", "Clear signal attribute first (auto clears if no selection)", "Auto", {"Yes", "No", "Auto"});
  addParm("Min Dist", "Min distance for signal projection in microns.", "2.0");
  addParm("Max Dist", "Max distance for signal projection in microns.", "6.0");
  addParm("Use Absolute",
          "Use absolute values of signal, instead of normalizing it,often used for signal quantification of "
          "multiple samples.",
          "No", booleanChoice());
  addParm("Min Signal", "Lower bound of signal value if 'Use absolute' is chosen", "0.0");
  addParm("Max Signal", "Upper bound of projected signal value.", "60000.0");
  addParm("Max Project", "Use max projection instead of average", "No", booleanChoice());
  addParm("Dimension", "Dimension to project (Vertices, Faces, All)", "All", {"Vertices", "Faces", "All"});
}

MeshProjectSignal::~MeshProjectSignal() = default;

bool MeshProjectSignal::run()
{
  _shown.clear();
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString signalName = parm("Signal").isEmpty() ? QStringLiteral("Signal") : parm("Signal");
  // The voxels come from the current stack's store, whatever stack holds the mesh.
  const Stack* stack = currentStack();
  const Store* store = stack ? stack->currentStore() : nullptr;
  if(!store || !store->matchesStack())
    throw errorText("No current stack or store");
  _shown.record(&mesh, cc, signalName);

  const CCStructure& cs = mesh.ccStructure(cc);
  const AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);

  // Only vertices and faces receive values, whatever else the text names.
  std::vector<CCIndex> cells;
  bool selected = false;
  for(int dim : stringToDimVec(parm("Dimension"), true))
    if(dim == 0 || dim == 2)
      selected = activeCells(cs, ia, cells, dim) || selected;
  const QString clear = parm("Clear");
  if(clear.toLower() == QLatin1String("auto") ? !selected : stringToBool(clear))
    signal.clear();
  mesh.updateProperties(cc);

  const bool result = run(store, cs, ia, cells, signal, parm("Min Dist").toDouble(), parm("Max Dist").toDouble(),
                          stringToBool(parm("Max Project")));

  if(stringToBool(parm("Use Absolute")))
    mesh.setSignalBounds(Vector<2, double>(parm("Min Signal").toDouble(), parm("Max Signal").toDouble()), signalName);
  else
    mesh.setSignalBounds(calcBounds(signal), signalName);
  mesh.setSignalUnit("AUI", signalName);
  const Vector<2, double> bounds = mesh.signalBounds(signalName);
  setStatus(QString("Signal projection, min: %1 max: %2").arg(bounds[0]).arg(bounds[1]), true);
  return result;
}

namespace {

// Voxel lookup of one store: the index rule of world points and the bounds test.
class VoxelSampler {
public:
  explicit VoxelSampler(const Store& store)
    : _voxels(store.data().data()), _size(store.stack()->size()), _step(store.stack()->step()),
      _origin(store.stack()->origin())
  {
    for(std::size_t k = 0; k < 3; ++k)
      _inverse[k] = 1.0 / _step[k];
  }

  // trunc((w - origin) / step - 0.5) per axis, kept as doubles so that far points cannot overflow.
  // The division is the costly part of sampling: multiply by the inverse step instead, which
  // differs from the quotient only in the last bits, and divide where that could matter, within
  // a hair of a voxel border.
  Vector<3, double> index(const Vector<3, double>& w) const
  {
    Vector<3, double> i;
    for(std::size_t k = 0; k < 3; ++k) {
      const double v = (w[k] - _origin[k]) * _inverse[k] - 0.5;
      const double t = std::trunc(v), f = std::abs(v - t), margin = 1e-12 * (1.0 + std::abs(v));
      i[k] = f > margin && f < 1.0 - margin ? t : std::trunc((w[k] - _origin[k]) / _step[k] - 0.5);
    }
    return i;
  }

  // The voxel at the world point, or false when it lies outside the stack.
  bool sample(const Vector<3, double>& w, double& value) const
  {
    const Vector<3, double> i = index(w);
    for(std::size_t k = 0; k < 3; ++k)
      if(!(i[k] >= 0.0 && i[k] < double(_size[k])))
        return false;
    value = double(_voxels[std::size_t(i[0]) + std::size_t(_size[0]) * (std::size_t(i[1]) + std::size_t(_size[1]) * std::size_t(i[2]))]);
    return true;
  }

private:
  const ushort* _voxels;
  Vector<3, unsigned> _size;
  Vector<3, double> _step;
  Vector<3, double> _origin;
  Vector<3, double> _inverse;
};

} // namespace

bool MeshProjectSignal::run(const Store* store, const CCStructure&, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const std::vector<CCIndex>& cells, AttrMap<CCIndex, double>& signal, double minDist,
                            double maxDist, bool maxProject)
{
  if(!store || !store->matchesStack())
    throw errorText("No current stack or store");
  const VoxelSampler voxels(*store);
  parallelCells(cells.size(), [&](std::size_t c) {
    const CCIndexData& e = indexAttr[cells[c]];
    const Vector<3, double> far = e.pos - e.nrml * maxDist;
    const Vector<3, double> depth = e.nrml * (maxDist - minDist);
    const double span = norm(voxels.index(far) - voxels.index(e.pos - e.nrml * minDist));
    // A span that is not finite (a position or normal that is not) takes the fewest samples.
    const std::size_t n = std::isfinite(span) ? 2 * std::size_t(span) + 3 : 3;
    double sum = 0.0, largest = -std::numeric_limits<double>::max();
    bool counted = false;
    for(std::size_t j = 0; j <= n; ++j) {
      double v;
      if(!voxels.sample(far + depth * (double(j) / double(n)), v))
        continue;
      sum += v;
      largest = std::max(largest, v);
      counted = true;
    }
    signal[cells[c]] = !counted ? 0.0 : (maxProject ? largest : sum / double(n + 1));
  });
  return true;
}

bool MeshProjectSignal::finalize(QWidget* parent) { return _shown.show(parent); }

// ---- MeshSmoothSignal -----------------------------------------------------------------------

MeshSmoothSignal::MeshSmoothSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Smooth Mesh Signal");
  setDesc("Averages the signal of each node, based on its immediate neighbors.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Passes", "Number of smoothing iterations.", "3");
  addParm("Signal", "Name of the signal to smooth, empty for current", "");
}

MeshSmoothSignal::~MeshSmoothSignal() = default;

bool MeshSmoothSignal::run()
{
  const SignalTarget t = requireCurrentTarget();
  t.mesh->updateProperties(t.cc);
  return run(t.cs(), t.indexAttr(), t.values(), parm("Passes").toUInt());
}

bool MeshSmoothSignal::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                           AttrMap<CCIndex, double>& signal, unsigned passes)
{
  const std::vector<CCIndex> faces = cs.cellsOfDimension(2);
  if(faces.empty())
    return true;
  const AttrMap<CCIndex, double>& previous = signal;
  AttrMap<CCIndex, double> next(0.0);
  for(unsigned pass = 0; pass < passes; ++pass) {
    parallelCells(faces.size(), [&](std::size_t i) {
      const CCIndex f = faces[i];
      double weight = indexAttr[f].measure;
      double sum = weight * previous[f];
      for(CCIndex g : cs.neighbors(f)) {
        const double area = indexAttr[g].measure;
        sum += area * previous[g];
        weight += area;
      }
      next[f] = weight > 0.0 ? sum / weight : sum;
    });
    parallelCells(faces.size(), [&](std::size_t i) { signal[faces[i]] = next[faces[i]]; });
  }
  faceAttrToVertices(cs, signal, cs.cellsOfDimension(0));
  return true;
}

// ---- MeshSetSignal --------------------------------------------------------------------------

MeshSetSignal::MeshSetSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Set Mesh Signal");
  setDesc("Set the mesh signal");
  setIcon(QIcon(":/images/ClearSignal.png"));
  addParm("Value", "Set (or clear) the mesh to a specific value.", "50000");
  addParm("Signal", "Name of the signal to brighten, empty for current", "");
}

MeshSetSignal::~MeshSetSignal() = default;

bool MeshSetSignal::run()
{
  _shown.clear();
  Mesh& mesh = requireCurrentMesh();
  const QString cc = requireCC(mesh, QString());
  QString signalName = parm("Signal").isEmpty() ? mesh.signal() : parm("Signal");
  if(signalName.isEmpty())
    signalName = "Signal";
  _shown.record(&mesh, cc, signalName);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.signalAttr<double>(signalName), parm("Value").toDouble());
}

bool MeshSetSignal::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                        AttrMap<CCIndex, double>& signal, double value)
{
  for(int dim = 0; dim <= int(cs.maxDimension()); ++dim)
    if(dim != 1)
      for(CCIndex c : selectedCells(cs, indexAttr, dim))
        signal[c] = value;
  return true;
}

bool MeshSetSignal::finalize(QWidget* parent) { return _shown.show(parent); }

// ---- Registration, in the order of the process menus ----------------------------------------

VLT_REGISTER_PROCESS(MeshProjectSignal);
VLT_REGISTER_PROCESS(MeshSmoothSignal);
VLT_REGISTER_PROCESS(MeshBrightness);
VLT_REGISTER_PROCESS(MeshSetSignal);
VLT_REGISTER_PROCESS(MeshProjectCurvature);
VLT_REGISTER_PROCESS(MeshSignalGrad);
VLT_REGISTER_PROCESS(MeshGaussianBlur);
VLT_REGISTER_PROCESS(MeshDiffGaussians);
VLT_REGISTER_PROCESS(MeshLocalMinima);
VLT_REGISTER_PROCESS(MeshNormalize);
VLT_REGISTER_PROCESS(MeshDilation);
VLT_REGISTER_PROCESS(MeshErosion);
VLT_REGISTER_PROCESS(MeshClosing);
VLT_REGISTER_PROCESS(MeshOpening);
VLT_REGISTER_PROCESS(MeshRescaleSignal);
VLT_REGISTER_PROCESS(MeshCombineSignals);
VLT_REGISTER_PROCESS(MeshTransformSignal);
VLT_REGISTER_PROCESS(MeshTrimSignal);
VLT_REGISTER_PROCESS(MeshEraseSignal);
VLT_REGISTER_PROCESS(MeshRenameSignal);
VLT_REGISTER_PROCESS(MeshSetSignalUnit);
VLT_REGISTER_PROCESS(MeshDeleteSignal);
VLT_REGISTER_PROCESS(MeshSignalFromAxis);
VLT_REGISTER_PROCESS(MeshFaceSignalFromVertices);
VLT_REGISTER_PROCESS(MeshFaceSignalToVertices);

} // namespace vlt
