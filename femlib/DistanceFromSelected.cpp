#include "DistanceField.h"

#include "DistanceFieldRun.h"
#include "FemAttrLookup.h"

#include "cc/CCStructure.h"
#include "cc/CellTupleG.h"
#include "data/Mesh.h"

#include <vector>

namespace vlt {

using distance::forEach;

namespace {

const char* const DistanceTitle = "Distance From Selected Vertices";
const char* const DiffuseTitle = "Diffuse From Selected Vertices";
const char* const SurfaceName = "DistanceSurface";

// What the three runs start with: the mesh and complex, a Hodge attribute name and the double
// signal that takes the result (named by "Solution Signal", "Signal" when empty).
struct SelectionRun {
  Mesh& mesh;
  QString ccName;
  CCStructure& cs;
  CCIndexDataAttr& indexAttr;
  QString hodgeName;
  QString signalName;

  // The Hodge values the run writes.
  CCIndexDoubleAttr& hodge() const { return mesh.attributes.attrMap<CCIndex, double>(hodgeName, true); }
  // The Hodge values the run reads: the mesh must hold them, a missing map is not read as empty.
  CCIndexDoubleAttr& precomputedHodge(const QString& title) const
  {
    CCIndexDoubleAttr* found = fem::findAttrMap<CCIndex, double>(mesh.attributes, hodgeName);
    if(!found)
      throw QString("%1: Hodge values must be precomputed, no attribute named: %2").arg(title, hodgeName);
    return *found;
  }
  CCIndexDoubleAttr& signal() const { return mesh.signalAttr<double>(signalName); }
};

SelectionRun selectionRun(const Process& p, const QString& title)
{
  const auto target = distance::runTarget(p, title);
  CCStructure& cs = target.mesh.ccStructure(target.ccName);
  CCIndexDataAttr& indexAttr = target.mesh.indexAttr();
  const QString hodgeName = p.parm("Hodge Attribute");
  if(hodgeName.isEmpty())
    throw QString("%1: Hodge values must be precomputed.").arg(title);
  QString signalName = p.parm("Solution Signal");
  if(signalName.isEmpty())
    signalName = "Signal";
  if(target.mesh.signalExists(signalName) && target.mesh.signalType(signalName) != "Double")
    throw QString("%1: Signal %2 must be of type Double.").arg(title, signalName);
  return {target.mesh, target.ccName, cs, indexAttr, hodgeName, signalName};
}

// 1 at the selected vertices of the complex, 0 at the others.
CCIndexDoubleAttr initialSet(const Process& p, const CCStructure& cs, const CCIndexDataAttr& indexAttr)
{
  CCIndexDoubleAttr init;
  InitializeFromVertexSelection(p).run<double>(cs, indexAttr, init);
  return init;
}

// A "True"/"False" parameter; anything else throws `refusal`.
bool choiceParm(const Process& p, const char* name, const char* refusal)
{
  const QString value = p.parm(name);
  if(value != "True" && value != "False")
    throw QString(refusal);
  return value == "True";
}

// The border face at vertex v with at most three vertices, found by walking the border faces
// around v from the one the cell tuple of v and the outside starts on.
CCIndex triangularBorderFace(const CCStructure& cs, CCIndex v)
{
  ccf::CellTupleG t(cs, v, CCIndex::INFTY);
  const CCIndex first = t.cell(2);
  while(cs.bounds(t.cell(2)).size() > 3) {
    t.flip(1).flip(2);
    if(t.cell(2) == first)
      throw QString("%1: No triangular border face around selected vertex %2")
          .arg(DistanceTitle, QString::fromStdString(to_string(v)));
  }
  return t.cell(2);
}

} // namespace

bool DistanceFromSelected::run()
{
  const SelectionRun r = selectionRun(*this, DistanceTitle);
  const double scale = distance::numberParm(*this, "Diffusion Scale", 100.0);
  CCIndexDoubleAttr& hodge = r.precomputedHodge(DistanceTitle);
  CCIndexDoubleAttr init = initialSet(*this, r.cs, r.indexAttr);
  CCIndexDoubleAttr& signal = r.signal();
  r.mesh.updateProperties(r.ccName);
  return DistanceField(*this).run(r.cs, scale, r.indexAttr, hodge, init, signal);
}

bool DiffuseFromSelected::initialize(QWidget*)
{
  mesh = currentMesh();
  if(!mesh)
    throw QString("DiffuseFromSelected::initialize No current mesh");
  ccName = mesh->ccName();
  if(ccName.isEmpty())
    throw QString("DiffuseFromSelected::initialize No cell complex");
  cs = &mesh->ccStructure(ccName);
  indexAttr = &mesh->indexAttr();
  return true;
}

bool DiffuseFromSelected::run()
{
  const SelectionRun r = selectionRun(*this, DiffuseTitle);
  const double diffusion = distance::numberParm(*this, "Diffusion Constant", 0.1);
  const double decay = distance::numberParm(*this, "Decay Constant", 0.1);
  const bool useInitial = distance::flagParm(*this, "Use initial");
  const double maxIterations = distance::numberParm(*this, "Max iteration", 5000);
  const double solveError = distance::numberParm(*this, "Solve error", 1e-20);
  CCIndexDoubleAttr& hodge = r.precomputedHodge(DiffuseTitle);
  CCIndexDoubleAttr init = initialSet(*this, r.cs, r.indexAttr);
  CCIndexDoubleAttr& signal = r.signal();
  r.mesh.updateProperties(r.ccName);
  return SolveDiffusionEquation(*this).run(r.cs, diffusion, decay, maxIterations, solveError, useInitial, hodge,
                                           init, signal);
}

bool DistanceFromSelectedNew::run()
{
  const SelectionRun r = selectionRun(*this, DistanceTitle);
  const double scale = distance::numberParm(*this, "Diffusion Scale", 100.0);
  const QString elementType = parm("Element Type");
  const bool wedges = elementType == "Linear Wedge";
  if(!wedges && elementType != "Linear Triangle")
    throw QString("DistanceFromSelectedNew::Invalid element typen (distance field does not work with tetra elements");

  // The rescaling mode and the interpolation choice are checked before anything is written.
  const QString rescale = parm("Rescale Signal");
  if(rescale != "False" && rescale != "Positive" && rescale != "Negative")
    throw distance::rescaleModeError();
  if(rescale != "False") {
    // The rescaling reads its three values as text: a value that is no number is refused here.
    parmDouble("Max rescaled signal value");
    parmDouble("Min rescaled signal value");
    if(parm("Cutoff value") != "None")
      parmDouble("Cutoff value");
  }
  const bool interpolate =
      wedges ? choiceParm(*this, "Interpolate Distance Signal to Volume Signal",
                          "DistanceFromSelectedNew::Interpolate Distance Signal to Volume Signal must be set to "
                          "either True or False")
             : choiceParm(*this, "Interpolate Distance Signal to Face Signal",
                          "DistanceFromSelectedNew::Interpolate Distance Signal to Face Signal must be set to "
                          "either True or False");

  // A layer of wedges: the distance runs on the triangular border surface around the first
  // selected vertex.
  const CCStructure* surface = &r.cs;
  QString surfaceName = r.ccName;
  if(wedges) {
    CCIndex start = CCIndex::UNDEF;
    for(CCIndex v : r.cs.cellsOfDimension(0))
      if(r.indexAttr[v].selected) {
        start = v;
        break;
      }
    if(start == CCIndex::UNDEF)
      return false;
    const CCIndex startFace = triangularBorderFace(r.cs, start);
    CCStructure& extracted = r.mesh.ccStructure(SurfaceName);
    if(!ExtractTriangularSurface(r.cs, startFace, extracted))
      throw QString("%1: The triangular surface at the selection could not be extracted.").arg(DistanceTitle);
    surface = &extracted;
    surfaceName = SurfaceName;
  }

  CCIndexDoubleAttr& hodge = r.hodge();
  CCIndexDoubleAttr& signal = r.signal();
  Compute2DHodgeValues(*this).run(*surface, r.indexAttr, hodge);
  CCIndexDoubleAttr init = initialSet(*this, *surface, r.indexAttr);
  r.mesh.updateProperties(surfaceName);
  const bool result = DistanceField(*this).run(*surface, scale, r.indexAttr, hodge, init, signal);

  if(rescale != "False")
    rescaleSignal(*surface, r.indexAttr, signal, rescale, parm("Max rescaled signal value"),
                  parm("Min rescaled signal value"), parm("Cutoff value"));
  if(!interpolate)
    return result;

  // Faces (or wedges) take the mean of the distance at their first three vertices; the vertices
  // keep their own value.
  const CCIndexDoubleAttr& values = signal;
  const auto mean = [&](CCIndex cell) {
    double sum = 0;
    for(CCIndex v : r.cs.incidentCells(cell, 0))
      sum += values[v];
    return sum / 3.0;
  };
  const std::vector<CCIndex>& vertices = r.cs.cellsOfDimension(0);
  if(!wedges) {
    CCIndexDoubleAttr& faceSignal = r.mesh.signalAttr<double>("Face" + r.signalName);
    const std::vector<CCIndex>& faces = r.cs.cellsOfDimension(2);
    forEach(faces.size(), [&](std::size_t i) { faceSignal[faces[i]] = mean(faces[i]); });
    forEach(vertices.size(), [&](std::size_t i) { faceSignal[vertices[i]] = values[vertices[i]]; });
    return result;
  }

  // A vertex off the surface takes the value of the first surface vertex joined to it by an edge,
  // 0 when there is none.
  CCIndexDoubleAttr& volumeSignal = r.mesh.signalAttr<double>("Wedge" + r.signalName);
  const std::vector<CCIndex>& volumes = r.cs.cellsOfDimension(3);
  forEach(volumes.size(), [&](std::size_t i) { volumeSignal[volumes[i]] = mean(volumes[i]); });
  forEach(vertices.size(), [&](std::size_t i) {
    const CCIndex v = vertices[i];
    double value = 0;
    if(surface->hasCell(v))
      value = values[v];
    else
      for(CCIndex e : r.cs.incidentCells(v, 1)) {
        const auto ab = r.cs.edgeBounds(e);
        const CCIndex u = ab.first == v ? ab.second : ab.first;
        if(surface->hasCell(u)) {
          value = values[u];
          break;
        }
      }
    volumeSignal[v] = value;
  });
  return result;
}

}
