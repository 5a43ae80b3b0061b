#include "MeshProcessDistance.hpp"
#include "MeshProcessDistanceDiffusion.hpp"

#include "algo/CellSets.h"
#include "algo/Dijkstra.h"
#include "algo/FaceAttr.h"
#include "algo/SetSignal.h"
#include "base/Units.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/Mesh.h"

#include <QIcon>

#include <limits>

namespace vlt {

namespace {

// The complex the source/sink processes make by default.
const QString defaultSourceCC = QStringLiteral("SourceSink");

}

GraphDistance::GraphDistance(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Distance/Graph Distance");
  setDesc("Calculate graph distance to selected source vertices and put in signal.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Signal", "Name of the signal", "Distance");
  addParm("Color Map", "Set the color map", "Warm Helix");
  addParm("CC SourceSink", "Cell complex containing source vertices with starting weights", defaultSourceCC);
  addParm("SourceSink Attribute", "Name of attribute to hold source sink data", "SourceSink Data");
}

GraphDistance::~GraphDistance() = default;

bool GraphDistance::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString signalName = parm("Signal").isEmpty() ? QStringLiteral("Distance") : parm("Signal");
  const CCStructure& cs = mesh.ccStructure(cc);
  const CCIndexDataAttr& indexAttr = mesh.indexAttr();

  std::vector<CCIndex> sources;
  std::vector<double> weights;
  const QString sourceCC = parm("CC SourceSink");
  // The source complex is only read: a name of none is refused, unless it is the default name,
  // which the source/sink processes make when used; without it, or with an empty name or complex,
  // the selected vertices are the sources.
  const bool sourcesMade = !sourceCC.isEmpty() && mesh.exists(sourceCC);
  if(!sourceCC.isEmpty() && !sourcesMade && sourceCC != defaultSourceCC)
    throw errorText(
      QString("No cell complex of sources named: %1 (an empty name takes the selected vertices)").arg(sourceCC));
  const bool fromComplex = sourcesMade && mesh.ccStructure(sourceCC).cellCount(0) > 0;
  if(fromComplex) {
    // The source complex holds vertices of this one, each starting at its record's amount.
    requireSourceSinkAttribute(*this, mesh, parm("SourceSink Attribute"));
    const auto& records = mesh.attributes.attrMap<CCIndex, SourceSinkData>(parm("SourceSink Attribute"), true);
    sources = mesh.ccStructure(sourceCC).cellsOfDimension(0);
    for(const CCIndex& v : sources)
      weights.push_back(records[v].amount);
  } else {
    sources = selectedCells(cs, indexAttr, 0);
    if(!sourceCC.isEmpty()) {
      if(sources.empty())
        throw errorText(QString("No selected vertices, and no source vertices in cell complex '%1'").arg(sourceCC));
      setStatus(QString("%1: no source vertices in cell complex '%2', the selected vertices are used").arg(name(), sourceCC));
    }
  }

  // The distances become the signal, made when new, only once they are computed.
  CellSignal distances;
  if(!run(cs, indexAttr, sources, weights, distances))
    return false;
  mesh.signalAttr<double>(signalName) = std::move(distances);
  setSignal(mesh, cc, signalName, true, UM, parm("Color Map"));
  return true;
}

bool GraphDistance::run(const CCStructure& cs, const CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& sources,
                        const std::vector<double>& weights, CellSignal& signal)
{
  if(sources.empty())
    throw errorText("No selected vertices");
  if(!weights.empty() && weights.size() != sources.size())
    throw errorText("If weights provided there must be the same number as vertices");
  signal = dijkstra(cs, indexAttr, sources, weights);
  for(const CCIndex& v : cs.cellsOfDimension(0))
    if(signal[v] == std::numeric_limits<double>::max())
      signal.erase(v);
  faceAttrFromVertices(cs, signal, cs.cellsOfDimension(2));
  return true;
}

// ---- Registration, in the order of the process menus ----------------------------------------

VLT_REGISTER_PROCESS(GraphDistance);
VLT_REGISTER_PROCESS(HodgeDistance);
VLT_REGISTER_PROCESS(HodgeValues);
VLT_REGISTER_PROCESS(HodgeInit);
VLT_REGISTER_PROCESS(HodgeSolveSymmetricPoisson);
VLT_REGISTER_PROCESS(HodgeSolveHeat);
VLT_REGISTER_PROCESS(HodgeSolvePoisson);
VLT_REGISTER_PROCESS(HodgeDistanceField);
VLT_REGISTER_PROCESS(MeshDiffusion);
VLT_REGISTER_PROCESS(MeshDiffusionDerivs);
VLT_REGISTER_PROCESS(MeshSourceSinkDerivs);
VLT_REGISTER_PROCESS(MeshSetSourceSink);
VLT_REGISTER_PROCESS(MeshVisSourceSink);

} // namespace vlt
