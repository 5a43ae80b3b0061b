/*
 * Writes scalar signals on the cells of a mesh: voxel values projected along the normals, an
 * area-weighted smoothing, a constant for selected cells, and the distance of faces from cell
 * borders. In each process run() resolves mesh, complex, signal name and parameters, and an
 * overload working on plain attribute maps computes the values. Projection and setting also record
 * what they changed in _shown, which finalize() later uses for display. The end of the code
 * registers these processes together with the signal processes declared in the other included
 * signal headers.
 */
#include "MeshProcessSignal.hpp"
#include "MeshProcessSignalArithmetic.hpp"
#include "MeshProcessSignalAttr.hpp"
#include "MeshProcessSignalCurvature.hpp"
#include "MeshProcessSignalFilters.hpp"
#include "MeshProcessSignalSeeding.hpp"
#include "VoxelSampler.hpp"

#include "algo/BorderDistance.h"
#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "algo/UpdateGeometry.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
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
  // Both signal bounds are read only with Use Absolute. They set the range stored for the signal;
  // projected values beyond them are not clipped.
  addParm("Min Signal", "Lower bound of signal value if 'Use absolute' is chosen", "0.0");
  addParm("Max Signal", "Upper bound of projected signal value.", "60000.0");
  addParm("Max Project", "Use max projection instead of average", "No", booleanChoice());
  addParm("Dimension", "Dimension to project (Vertices, Faces, All)", "All", {"Vertices", "Faces", "All"});
}

MeshProjectSignal::~MeshProjectSignal() = default;

bool MeshProjectSignal::run()
{
  // Emptied first, so that a run which throws early does not leave finalize() with the record of a
  // previous run.
  _shown.clear();
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString signalName = parm("Signal").isEmpty() ? QStringLiteral("Signal") : parm("Signal");
  // The voxels come from the current stack's store, whatever stack holds the mesh.
  const Stack* stack = currentStack();
  // Without a current stack the store is null, and the check below handles this together with a
  // store that holds no voxels.
  const Store* store = stack ? stack->currentStore() : nullptr;
  if(!holdsVoxels(store))
    throw errorText("No current stack or store");
  const double minDist = parmDouble("Min Dist"), maxDist = parmDouble("Max Dist");
  const bool maxProject = stringToBool(parm("Max Project"));
  const bool absolute = stringToBool(parm("Use Absolute"));
  const Vector<2, double> absoluteBounds =
    absolute ? Vector<2, double>(parmDouble("Min Signal"), parmDouble("Max Signal")) : Vector<2, double>();
  const std::vector<int> dims = stringToDimVec(parm("Dimension"), true);
  const QString clear = parm("Clear");

  const CCStructure& cs = mesh.ccStructure(cc);
  const AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();

  // Only vertices and faces receive values, whatever else the text names.
  std::vector<CCIndex> cells;
  // Becomes true if the call reports a selection for at least one dimension. The call must stay to
  // the left of ||: it also fills cells, and with the operands swapped a selection among the
  // vertices would skip the faces.
  bool selected = false;
  for(int dim : dims)
    if(dim == 0 || dim == 2)
      selected = activeCells(cs, ia, cells, dim) || selected;

  // The projection goes to a map of its own first: a run refused or cancelled leaves the signal.
  AttrMap<CCIndex, double> projected;
  const bool result = run(store, cs, ia, cells, projected, minDist, maxDist, maxProject);

  _shown.record(&mesh, cc, signalName);
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);
  // Auto clears only if no selection was found. With ten faces selected, the other cells keep
  // their earlier values; with none selected, old values go before the new ones arrive. The
  // comparison ignores case.
  if(clear.toLower() == QLatin1String("auto") ? !selected : stringToBool(clear))
    signal.clear();
  for(const auto& e : projected)
    signal[e.first] = e.second;
  mesh.updateProperties(cc);

  // Comes after the merge, because computed bounds cover the whole signal, including values kept
  // from earlier runs. Absolute bounds stay the same whatever the data, which keeps several
  // samples comparable.
  mesh.setSignalBounds(absolute ? absoluteBounds : calcBounds(signal), signalName);
  mesh.setSignalUnit("AUI", signalName);
  const Vector<2, double> bounds = mesh.signalBounds(signalName);
  setStatus(QString("Signal projection, min: %1 max: %2").arg(bounds[0]).arg(bounds[1]), true);
  return result;
}

bool MeshProjectSignal::run(const Store* store, const CCStructure&, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const std::vector<CCIndex>& cells, AttrMap<CCIndex, double>& signal, double minDist,
                            double maxDist, bool maxProject)
{
  // Tested again because this overload can be called directly with a store of the caller's choice.
  if(!holdsVoxels(store))
    throw errorText("No current stack or store");
  const VoxelSampler voxels(*store);
  std::vector<double> values(cells.size(), 0.0);
  // One element per cell, written only by the call for that cell. The type is char because
  // vector<bool> packs its flags into shared words, where writes for neighbouring cells could
  // collide if calls ran at the same time.
  std::vector<char> counted(cells.size(), 0);
  progressCells("Project Signal", cells.size(), [&](std::size_t c) {
    const CCIndexData& e = indexAttr[cells[c]];
    double sum = 0.0, largest = -std::numeric_limits<double>::max();
    // Follows the normal from the cell's position, between minDist and maxDist. The callback runs
    // per voxel value and keeps sum and maximum together, whichever is wanted later.
    const double samples = sampleSegment(voxels, e.pos, e.nrml, minDist, maxDist, [&](ushort voxel) {
      sum += double(voxel);
      largest = std::max(largest, double(voxel));
      counted[c] = 1;
    });
    // A cell whose segment met no voxel gets 0, which also avoids a division without samples and
    // the very low starting value of largest. Voxels 100, 200 and 600 give 600 as maximum and,
    // with samples at 3, 300 as average.
    values[c] = !counted[c] ? 0.0 : (maxProject ? largest : sum / samples);
  });
  // One cell that met a voxel is enough to go on; the error is for a projection that missed the
  // stack altogether. An empty cell list is no error and writes nothing. The test precedes the
  // writing, so signal is untouched when it throws.
  if(!cells.empty() && std::find(counted.begin(), counted.end(), 1) == counted.end())
    throw errorText("No sample between Min Dist and Max Dist lies in the stack");
  for(std::size_t c = 0; c < cells.size(); ++c)
    signal[cells[c]] = values[c];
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
  const uint passes = parmUInt("Passes");
  t.mesh->updateProperties(t.cc);
  return run(t.cs(), t.indexAttr(), t.values(), passes);
}

// Smooths on faces only. Each pass replaces a face's value by the mean over itself and its
// neighbours, weighted by area. Vertex values are no input: they are derived from the smoothed
// faces at the end, even with 0 passes. Without faces the signal stays unchanged.
bool MeshSmoothSignal::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                           AttrMap<CCIndex, double>& signal, unsigned passes)
{
  const std::vector<CCIndex> faces = cs.cellsOfDimension(2);
  if(faces.empty())
    return true;
  const AttrMap<CCIndex, double>& previous = signal;
  // New values are collected apart from the old ones, so that each face sees its neighbours as
  // they were before the pass and the order of the faces does not matter.
  AttrMap<CCIndex, double> next(0.0);
  for(unsigned pass = 0; pass < passes; ++pass) {
    parallelCells(faces.size(), [&](std::size_t i) {
      const CCIndex f = faces[i];
      // The stored areas are used; nothing here recomputes them. A face of area 2 and value 10
      // with two neighbours of area 1 and values 40 and 20 becomes (20 + 40 + 20) / 4 = 20.
      double weight = indexAttr[f].measure;
      double sum = weight * previous[f];
      for(CCIndex g : cs.neighbors(f)) {
        const double area = indexAttr[g].measure;
        sum += area * previous[g];
        weight += area;
      }
      // If the face and its neighbours all have area 0, the sum is 0 too and is taken as it is,
      // instead of dividing 0 by 0.
      next[f] = weight > 0.0 ? sum / weight : sum;
    });
    // A separate loop, since copying back within the first one would mix old and new values in the
    // same pass.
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
  // The name falls back in two steps: first to the mesh's current signal, then to "Signal" if the
  // mesh has none.
  QString signalName = parm("Signal").isEmpty() ? mesh.signal() : parm("Signal");
  if(signalName.isEmpty())
    signalName = "Signal";
  const double value = parmDouble("Value");
  _shown.record(&mesh, cc, signalName);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.signalAttr<double>(signalName), value);
}

bool MeshSetSignal::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                        AttrMap<CCIndex, double>& signal, double value)
{
  // Edges are left out and volumes included: a complex of top dimension 3 is visited in dimensions
  // 0, 2 and 3, a surface in 0 and 2.
  for(int dim = 0; dim <= int(cs.maxDimension()); ++dim)
    if(dim != 1)
      for(CCIndex c : selectedCells(cs, indexAttr, dim))
        signal[c] = value;
  return true;
}

bool MeshSetSignal::finalize(QWidget* parent) { return _shown.show(parent); }

// ---- MeshBorderDistance ---------------------------------------------------------------------

MeshBorderDistance::MeshBorderDistance(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Border Distance");
  setDesc("Show the distance from the borders of cells.");
  setIcon(QIcon(":/images/Ruler.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Border Signal", "Name of the signal for border distance, empty for current", "Border Distance");
}

MeshBorderDistance::~MeshBorderDistance() = default;

bool MeshBorderDistance::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString name = requireSignal(mesh, parm("Border Signal"), QStringLiteral("No border signal name"));
  // A reference to the mesh's own map, so the overload writes its distances straight into the
  // mesh.
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(name);
  if(!run(mesh.ccStructure(cc), mesh.indexAttr(), signal))
    return false;
  mesh.updateProperties(cc);
  // Makes the result the current signal. The bounds are taken after the distances are written and
  // cover the whole signal, also faces that took no part in this run.
  mesh.setSignal(name);
  mesh.setSignalBounds(calcBounds(signal), name);
  // Turns the faces on and colours them by this signal, since the distances are stored on faces
  // only.
  mesh.drawParms(cc).setGroupVisible("Faces", true);
  mesh.drawParms(cc).setRenderChoice("Faces", name);
  return true;
}

// The attributes are not const here because the face geometry is refreshed in them before the
// distances are measured.
bool MeshBorderDistance::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                             AttrMap<CCIndex, double>& signal)
{
  const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
  if(faces.empty())
    return true;
  // Must precede init(), so that the distances start from face geometry matching the present
  // positions.
  updateFaceGeometry(cs, indexAttr, faces);
  BorderDistance border;
  border.init(cs, indexAttr, faces, true);
  // Only the active faces are written; entries of other cells in the signal keep their values.
  for(CCIndex f : faces)
    signal[f] = border.distance[f];
  return true;
}

// ---- Registration, in the order of the process menus ----------------------------------------

VLT_REGISTER_PROCESS(MeshProjectSignal);
VLT_REGISTER_PROCESS(MeshSmoothSignal);
VLT_REGISTER_PROCESS(MeshBrightness);
VLT_REGISTER_PROCESS(MeshBorderDistance);
VLT_REGISTER_PROCESS(MeshSetSignal);
// The macro names the class itself, so its declaration must be included above. The position in
// this list sets the place in the menus, so an entry put in between moves the later ones down.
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
