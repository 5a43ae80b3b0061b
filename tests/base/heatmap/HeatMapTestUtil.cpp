/*
 * Sets up small meshes with known labels and a measure process that copies prepared numbers into a
 * heat map. A test puts the numbers into one static table under the name of a stack; the code
 * under test then runs the measure, which looks up its stack there, and the test reads the result
 * back as a std::map. The table is shared by all tests of the program, so whoever changes it has
 * to set it again.
 */
#include "HeatMapTestUtil.h"

#include "CCTestMeshes.h"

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

// Has to come before run: the constructor leaves the output name empty, and this is where it
// becomes "Values".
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
  // Labels of an earlier run would otherwise stay beside the new ones.
  heat.clear();
  // Indexing the table with an unknown stack adds an empty entry, so the heat map ends up empty
  // and no error is raised.
  for(const auto& entry : measureValues()[parm("Stack")])
    heat[entry.first] = entry.second;
  return true;
}

namespace {
void addTriangle(vlt::Mesh& mesh)
{
  std::vector<vlt::CCIndex> v(3), f(1);
  // Vertices and the face all need their own index before the complex can be built from them.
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
  // The second stack and its mesh are entered under the same name, so a process can find either
  // from "Stack2".
  d->stacks["Stack2"] = &stack2;
  d->meshes["Stack2"] = &mesh2;
  mesh2.setStack(&stack2);
  addTriangle(mesh);
  addTriangle(mesh2);
}

// Needs an even number of labels, since every square of the strip supplies two triangles.
std::vector<vlt::CCIndex> addStrip(vlt::Mesh& mesh, const QString& name, const std::vector<int>& labels)
{
  const cctest::Soup s = cctest::sheet(unsigned(labels.size() / 2), 1);
  cctest::build(mesh.ccStructure(name), s);
  // The second triangle of each square touches the previous square, the first the next one.
  std::vector<vlt::CCIndex> chain;
  // Six labels give the face order 1, 0, 3, 2, 5, 4, in which each triangle shares an edge with
  // the next.
  for(std::size_t k = 0; k < labels.size(); k += 2)
    chain.insert(chain.end(), {s.faces[k + 1], s.faces[k]});
  for(std::size_t k = 0; k < labels.size(); ++k)
    mesh.indexAttr()[chain[k]].label = labels[k];
  mesh.setCCName(name);
  return chain;
}

std::vector<vlt::CCIndex> addTwoCubes(vlt::Mesh& mesh, const QString& name, int a, int b)
{
  const cctest::Soup s = cctest::twoCubes();
  vlt::CCStructure& cs = mesh.ccStructure(name);
  // Volumes need a structure of dimension 3, so the existing one is replaced before the cubes are
  // built.
  cs = vlt::CCStructure(3);
  cctest::build(cs, s);
  mesh.indexAttr()[s.volumes[0]].label = a;
  mesh.indexAttr()[s.volumes[1]].label = b;
  mesh.setCCName(name);
  return s.volumes;
}

void setValues(vlt::Mesh& mesh, const QString& heat, const std::map<int, double>& values, const QString& labeling)
{
  vlt::AttrMap<int, double>& map = mesh.heatAttr<double>(heat, labeling);
  map.clear();
  for(const auto& entry : values)
    map[entry.first] = entry.second;
}

// Copies into an ordered std::map that tests can compare whole. A heat map that does not exist is
// created by the look-up, so this cannot tell whether one is there.
std::map<int, double> valuesOf(vlt::Mesh& mesh, const QString& heat, const QString& labeling)
{
  std::map<int, double> out;
  for(const auto& entry : mesh.heatAttr<double>(heat, labeling))
    out[entry.first] = entry.second;
  return out;
}

} // namespace heattest

namespace vlt {
using heattest::ValuesMeasure;
using heattest::ValuesMeasure3D;
VLT_REGISTER_PROCESS(ValuesMeasure);
VLT_REGISTER_PROCESS(ValuesMeasure3D);
} // namespace vlt
