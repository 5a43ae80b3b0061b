#include "CellMakerMesh3D.hpp"

#include "CellMakerFrame.hpp"

#include "algo/DrawSetup.h"
#include "algo/Function.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QFileInfo>
#include <QIcon>

#include <array>
#include <iostream>
#include <limits>

namespace vlt {

ScaleMeshWithFunctions::ScaleMeshWithFunctions(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Test Scale Mesh With Func");
  setDesc("Scales mesh with functions along the z axis.");
  setIcon(QIcon(":/images/Sphere.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("XScaleFunc", "XScaleFunc", "");
  addParm("YScaleFunc", "YScaleFunc", "");
  addParm("ZScaleFunc", "ZScaleFunc", "");
}

ScaleMeshWithFunctions::~ScaleMeshWithFunctions() = default;

bool ScaleMeshWithFunctions::run()
{
  const QString stack = parm("Stack");
  Mesh* mesh = getMesh(stack, 1);
  if(!mesh)
    throw QString("%1 Unable to get stack or no current stack: %2").arg(name(), stack);
  const QString cc = mesh->ccName();
  if(cc.isEmpty() || !mesh->exists(cc))
    throw QString("%1::run No CC Name").arg(name());
  if(run(mesh->ccStructure(cc), mesh->indexAttr()))
    ccUpdateDrawParms(*mesh, "", cc, true);
  return true;
}

bool ScaleMeshWithFunctions::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  static const char* const axes[] = {"X", "Y", "Z"};
  std::array<Function, 3> functions;
  std::array<bool, 3> used = {false, false, false};
  for(int a = 0; a < 3; ++a) {
    const QString file = parm(QString("%1ScaleFunc").arg(axes[a]));
    if(file.isEmpty())
      continue;
    const QFileInfo info(file);
    if(!info.exists() || !info.isFile() || !info.isReadable())
      throw QString("Unable to read %1 Scale function: %2").arg(axes[a], file);
    functions[a].setFile(file);
    if(functions[a].error())
      throw QString("Error reading %1 Scale function: %2").arg(axes[a], file);
    used[a] = true;
  }
  double min = std::numeric_limits<double>::max(), max = -std::numeric_limits<double>::max();
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const double z = indexAttr[v].pos.z();
    min = std::min(min, z);
    max = std::max(max, z);
  }
  const double zlength = max - min;
  std::cout << "zlength " << zlength << std::endl;
  // t is (z - min) / zlength: without an extent it would be 0 / 0.
  if(!(zlength > 0) && (used[0] || used[1] || used[2]))
    throw QString("%1::run Min and max are the same along axis Z").arg(name());
  for(CCIndex v : cs.cellsOfDimension(0)) {
    Vector<3, double>& p = indexAttr[v].pos;
    const double t = (p.z() - min) / zlength;
    for(int a = 0; a < 3; ++a)
      if(used[a])
        p[a] = functions[a](t) * p[a];
  }
  return true;
}

VLT_REGISTER_PROCESS(ScaleMeshWithFunctions);

}
