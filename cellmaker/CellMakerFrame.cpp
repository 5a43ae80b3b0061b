/*
 * Gives the cell-maker processes their common lookups and build steps, with two ways of reporting
 * failure. The lookups throw a QString when a mesh or complex is absent, so the references they
 * return need no null check. A build instead answers with a bool, which requireBuilt turns into
 * the process's error message or a caller turns into a throw through buildFailure.
 */
#include "CellMakerFrame.hpp"

#include "base/MeshBuilder.hpp"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/OutputStack.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <utility>

namespace vlt {

namespace {

// Both overloads below end here, so the message quotes the "Stack" parameter even when the mesh
// came from an OutputStack.
Mesh& requireStackMesh(const Process& process, Mesh* mesh)
{
  if(!mesh)
    throw QString("%1 Unable to get stack or no current stack: %2").arg(process.name(), process.parm("Stack"));
  return *mesh;
}

} // namespace

Mesh& cellMakerStackMesh(Process& process, int flags)
{
  return requireStackMesh(process, process.getMesh(process.parm("Stack"), flags));
}

Mesh& cellMakerStackMesh(const Process& process, const OutputStack& stack)
{
  return requireStackMesh(process, stack.mesh());
}

Mesh& cellMakerMesh(const Process& process, const QString& noMesh)
{
  Mesh* mesh = process.currentMesh();
  if(!mesh)
    throw noMesh;
  return *mesh;
}

QString cellMakerCurrentCC(const Process& process, Mesh& mesh)
{
  const QString name = mesh.ccName();
  if(name.isEmpty() || !mesh.exists(name))
    throw QString("%1::run No current cell complex").arg(process.name());
  return name;
}

CCStructure& cellMakerInputCC(const Process& process, Mesh& mesh, const QString& name)
{
  // Tested before ccStructure, which would otherwise make an empty complex under a mistyped name.
  if(!mesh.exists(name))
    throw QString("%1::run No cell complex: %2").arg(process.name(), name);
  return mesh.ccStructure(name);
}

bool buildAside(MeshBuilder& builder, CCStructure& cs)
{
  CCStructure built;
  if(!builder.createMesh(built))
    return false;
  cs = std::move(built);
  return true;
}

QString buildFailure(const QString& what)
{
  // The reason belongs to the thread's latest failed build, so call this before starting another
  // build.
  return QString("%1: %2").arg(what, QString::fromStdString(ccBuildFailure()));
}

QString buildFailed(const Process& process)
{
  return QString("%1::run The cell complex could not be built").arg(process.name());
}

bool requireBuilt(Process& process, bool built)
{
  if(built)
    return true;
  return process.setErrorMessage(buildFailure(buildFailed(process)));
}

CCIndex addPointVertex(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const Vector<3, double>& p)
{
  // Nothing is merged: two calls with the same p give two vertices.
  const CCIndex v = CCIndexFactory.getIndex();
  indexAttr[v].pos = p;
  cs.addCell(v, {});
  return v;
}

std::vector<Vector<3, double>> vertexPositions(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  // Entry i belongs to the i-th vertex of cellsOfDimension(0); coinciding positions are all kept.
  std::vector<Vector<3, double>> points;
  points.reserve(cs.cellsOfDimension(0).size());
  for(CCIndex v : cs.cellsOfDimension(0))
    points.push_back(indexAttr[v].pos);
  return points;
}

void showPointCloud(Mesh& mesh, const QString& name)
{
  mesh.drawParms(name).setGroupVisible("Vertices", true);
  mesh.updateAll(name, true);
  mesh.setCCName(name);
}

}
