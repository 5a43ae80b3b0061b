#include "HeatMapTestUtil.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/ProcessData.h"
#include "core/Registration.h"
#include "data/AttrMap.h"

#include <vector>

namespace heattest {

std::map<QString, std::map<int, double>>& measureValues()
{
  static std::map<QString, std::map<int, double>> values;
  return values;
}

ValuesMeasure::ValuesMeasure(const vlt::Process& parent, const char* path) : vlt::Process(parent)
{
  setName(path);
  addParm("Stack", "Stack", "");
  addParm("CC Name", "Cell complex", "");
  addParm("Labeling", "Labeling", "");
  addParm("Heat Name", "Output heat name", "");
}

bool ValuesMeasure::initialize(QWidget*)
{
  setParm("Heat Name", "Values");
  return true;
}

bool ValuesMeasure::run()
{
  vlt::Mesh* mesh = getMesh(parm("Stack"));
  if(!mesh)
    throw QString("%1::run No mesh").arg(name());
  vlt::AttrMap<int, double>& heat = mesh->heatAttr<double>(parm("Heat Name"), mesh->getLabeling(parm("Labeling")));
  heat.clear();
  for(const auto& entry : measureValues()[parm("Stack")])
    heat[entry.first] = entry.second;
  return true;
}

namespace {
void addTriangle(vlt::Mesh& mesh)
{
  std::vector<vlt::CCIndex> v(3), f(1);
  for(auto* list : {&v, &f})
    for(vlt::CCIndex& c : *list)
      c = vlt::CCIndexFactory.getIndex();
  vlt::ccFromFaces(mesh.ccStructure("Mesh"), v, f, {{0, 1, 2}});
  mesh.setCCName("Mesh");
  mesh.setLabeling("Labels");
}
} // namespace

TwoMeshes::TwoMeshes()
{
  vlt::ProcessData* d = setup.processData();
  d->stacks["Stack2"] = &stack2;
  d->meshes["Stack2"] = &mesh2;
  mesh2.setStack(&stack2);
  addTriangle(mesh);
  addTriangle(mesh2);
}

} // namespace heattest

namespace vlt {
using heattest::ValuesMeasure;
using heattest::ValuesMeasure3D;
VLT_REGISTER_PROCESS(ValuesMeasure);
VLT_REGISTER_PROCESS(ValuesMeasure3D);
} // namespace vlt
