#include "MeshProcessCCTools.hpp"

#include "MeshBuilder.hpp"

#include "cc/CCStructure.h"
#include "core/OutputStack.h"
#include "core/Registration.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"

#include <algorithm>

namespace vlt {

namespace {

// Where coinciding vertices of the inputs join.
constexpr double mergeDistance = 1e-10;

// Builds what the builder collected into a fresh complex and moves it into out, so that a refused
// build leaves out as it was.
bool replaceByBuild(Process& p, MeshBuilder& builder, CCStructure& out)
{
  CCStructure built;
  if(!builder.createMesh(built))
    return p.setErrorMessage(
      QString("%1::run The cells could not be joined into one complex (faces whose corners merge)").arg(p.name()));
  out = std::move(built);
  return true;
}

void hideAll(CCDrawParms& parms, const CCStructure& cs)
{
  parms.setGroupVisible("Vertices", false);
  parms.setGroupVisible("Edges", false);
  parms.setGroupVisible("Faces", false);
  if(cs.maxDimension() > 2)
    parms.setGroupVisible("Volumes", false);
}

} // namespace

// ---- MergeCCs --------------------------------------------------------------------------------

MergeCCs::MergeCCs(const Process& parent) : Process(parent)
{
  setName("Mesh/CC Tools/Merge Cell Complexes");
  setDesc("Adds the cells of a cell complex into the current one");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC 1 Name", "Cell complex name for first CC, empty for current", "");
  addParm("CC 2 Name", "Cell complex name second CC, empty for current", "");
  addParm("CC Out Name", "Output cell complex name, empty for current", "Merged");
}

MergeCCs::~MergeCCs() = default;

bool MergeCCs::run()
{
  Mesh* mesh = getMesh(parm("Stack"), CurrentStack);
  if(!mesh)
    throw QString("%1::run No stack (mesh)").arg(name());
  const QString cc1 = mesh->getCCName(parm("CC 1 Name"), false);
  if(cc1.isEmpty())
    throw QString("%1::run No cell complex 1").arg(name());
  const QString cc2 = mesh->getCCName(parm("CC 2 Name"), false);
  if(cc2.isEmpty())
    throw QString("%1::run No cell complex 2").arg(name());
  const QString out = mesh->getCCName(parm("CC Out Name"), true);
  if(out.isEmpty())
    throw QString("%1::run No output cell complex").arg(name());

  // Built aside, so a refused merge into a new name leaves no empty complex behind, and no index
  // record of a cell it numbered.
  NewIndexRecords records(*mesh);
  CCStructure merged;
  if(!run(mesh->ccStructure(cc1), mesh->ccStructure(cc2), merged, mesh->indexAttr()))
    return false;
  records.keep();
  const CCStructure& outCC = mesh->ccStructure(out) = std::move(merged);

  hideAll(mesh->drawParms(cc1), mesh->ccStructure(cc1));
  hideAll(mesh->drawParms(cc2), mesh->ccStructure(cc2));
  mesh->drawParms(out).setGroupVisible(outCC.maxDimension() < 3 ? "Faces" : "Volumes", true);
  mesh->updateAll(out, true);
  mesh->setCCName(out);
  return true;
}

bool MergeCCs::run(const CCStructure& cc1, const CCStructure& cc2, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  const int dimension = std::max(cc1.maxDimension(), cc2.maxDimension());
  MeshBuilder builder(indexAttr, dimension, mergeDistance);
  builder.addCC(cc1, nullptr);
  builder.addCC(cc2, nullptr);
  return replaceByBuild(*this, builder, out);
}

// ---- CopyCC ----------------------------------------------------------------------------------

CopyCC::CopyCC(const Process& parent) : Process(parent)
{
  setName("Mesh/CC Tools/Copy Cell Complex");
  setDesc("Copies a cell complex to another mesh (stack)");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Source Stack", "Source stack name, empty for current", "");
  addParm("Destination Stack", "Destination stack name to copy into, empty for other", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
}

CopyCC::~CopyCC() = default;

bool CopyCC::run()
{
  Mesh* source = getMesh(parm("Source Stack"), CurrentStack);
  if(!source)
    throw QString("%1::run No source stack (mesh)").arg(name());
  const QString ccName = source->getCCName(parm("CC Name"), false);
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex").arg(name());
  // A destination stack the copy makes stays only when the copy is made.
  OutputStack target(*this, parm("Destination Stack"), OtherStack);
  Mesh* destination = target.mesh();
  if(!destination)
    throw QString("%1::run No destination stack (mesh)").arg(name());
  // Built aside: a refused copy adds no complex or index record to the destination, and a new
  // complex is marked too.
  NewIndexRecords records(*destination);
  CCStructure copy;
  if(!run(source->ccStructure(ccName), copy, source->indexAttr(), destination->indexAttr()))
    return false;
  records.keep();
  destination->ccStructure(ccName) = std::move(copy);
  destination->updateAll(ccName, true);
  target.keep();
  return true;
}

bool CopyCC::run(const CCStructure& src, CCStructure& dst, const AttrMap<CCIndex, CCIndexData>& srcIndexAttr,
                 AttrMap<CCIndex, CCIndexData>& dstIndexAttr)
{
  MeshBuilder builder(dstIndexAttr, src.maxDimension(), mergeDistance);
  builder.addCC(src, &srcIndexAttr);
  return replaceByBuild(*this, builder, dst);
}

// ---- RenameCC --------------------------------------------------------------------------------

RenameCC::RenameCC(const Process& parent) : Process(parent)
{
  setName("Mesh/CC Tools/Rename Cell Complex");
  setDesc("Renames the active cell complex");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("New Name", "New Name", "Renamed CC");
}

RenameCC::~RenameCC() = default;

bool RenameCC::run()
{
  const QString newName = parm("New Name");
  if(newName.isEmpty())
    return setErrorMessage(QString("%1::run New Name empty").arg(name()));
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1 No current mesh").arg(name());
  const QString current = mesh->ccName();
  // The current name again: nothing to move.
  if(current == newName && mesh->exists(current))
    return true;
  // The old entry is erased next, so its cells move rather than copy.
  CCStructure moved = std::move(mesh->ccStructure(current));
  mesh->ccStructure(newName) = std::move(moved);
  mesh->setCCName(newName);
  mesh->erase(current);
  return true;
}

// ---- Registration, in the order of the process menu ------------------------------------------

VLT_REGISTER_PROCESS(MergeCCs);
VLT_REGISTER_PROCESS(CopyCC);
VLT_REGISTER_PROCESS(RenameCC);

}
