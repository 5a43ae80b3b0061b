/*
 * Subtracts the positions of the two selected vertices in the current complex and shows the length
 * of the difference as a status message. The run without arguments finds the mesh and complex and
 * passes them to the typed run; neither changes the mesh.
 */
#include "MeshProcessMeasuringTools.hpp"

#include "algo/CellSets.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

namespace vlt {

VertexPairDistance::VertexPairDistance(const Process& parent) : Process(parent)
{
  setName("Mesh/Measuring Tools/Vertex Pair Distance");
  setDesc("Find the distance between a pair of selected vertices");
  setIcon(QIcon(":/images/Ruler.png"));
}

bool VertexPairDistance::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1::run No mesh selected").arg(name());
  if(mesh->ccName().isEmpty())
    throw QString("%1::run No cell complex").arg(name());
  return run(*mesh, mesh->ccStructure(mesh->ccName()));
}

bool VertexPairDistance::run(Mesh& mesh, const CCStructure& cs)
{
  const AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  const std::vector<CCIndex> selected = selectedCells(cs, ia, 0);
  // Any other count ends here, so both subscripts below are in range. Vertices at (0, 0, 0) and
  // (3, 4, 0) give 5.
  if(selected.size() != 2)
    throw QString("%1::run There must be exactly 2 vertices selected").arg(name());
  const double d = norm(ia[selected[0]].pos - ia[selected[1]].pos);
  setStatus(QString("Distance between vertices is: %1").arg(d), true);
  return true;
}

VLT_REGISTER_PROCESS(VertexPairDistance);

} // namespace vlt
