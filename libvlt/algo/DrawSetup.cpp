#include "algo/DrawSetup.h"

#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

namespace vlt {

void ccUpdateDrawParms(Mesh& mesh, const QString& source, const QString& name, bool makeCurrent)
{
  static const char* const groups[] = {"Vertices", "Edges", "Faces", "Volumes"};
  const CCStructure& cs = mesh.ccStructure(name);
  int top = 0;
  for(int d = 3; d > 0; --d)
    if(d <= cs.maxDimension() && !cs.cellsOfDimension(d).empty()) {
      top = d;
      break;
    }
  mesh.drawParms(name).setGroupVisible(groups[top], true);
  if(!source.isEmpty() && source != name && mesh.exists(source)) {
    mesh.drawParms(source).setAllGroupsVisible(false);
    mesh.updateDrawChoices();
  }
  mesh.updateAll(name, true);
  if(makeCurrent)
    mesh.setCCName(name);
}

}
