/*
 * Turns the process parameters into a ready tissue: the checks come first, then the names are
 * stored, the two complexes get a fitting dimension, and the tissue is bound to them before its
 * dual and geometry are built.
 */
#include "VLTProcessTissue.hpp"

#include "cc/CCStructure.h"
#include "data/Mesh.h"

namespace vlt {

bool CellTissueProcess::initialize(Mesh& mesh)
{
  const int d = parmInt("Dimension");
  const QString tissueName = parm("Tissue"), dualName = parm("Tissue Dual");
  // Everything that can fail is checked before the mesh is touched.
  CellTissue::checkDimension(d);
  // With equal names both roles would resolve to one structure, and the dual would be built into
  // its own source.
  if(tissueName == dualName)
    throw QString("CellTissueProcess::initialize Tissue and Tissue Dual must be different cell complexes: %1")
      .arg(tissueName);
  if(mesh.exists(tissueName)) {
    const CCStructure& existing = mesh.ccStructure(tissueName);
    // With "Dimension" 3, a 2-dimensional complex holding cells throws here, while an empty one
    // passes and is replaced below.
    if(existing.maxDimension() != d && existing.cellCount() > 0)
      throw QString("CellTissueProcess::initialize Cell complex %1 has dimension %2, not %3: it is kept")
        .arg(tissueName)
        .arg(existing.maxDimension())
        .arg(d);
  }
  tissueCC = tissueName;
  dualCC = dualName;
  cellTissue.processTissueParms(*this);

  CCStructure& tissueCs = mesh.ccStructure(tissueName);
  // A differing dimension here means no cells, so the replacement loses none.
  if(tissueCs.maxDimension() != d)
    tissueCs = CCStructure(static_cast<unsigned short>(d));
  CCStructure& dualCs = mesh.ccStructure(dualName);
  // The dual graph uses vertices and edges only.
  if(dualCs.maxDimension() < 2)
    dualCs = CCStructure(2);
  cellTissue.initialize(&mesh.ccStructure(tissueName), &mesh.ccStructure(dualName), &mesh.indexAttr());
  cellTissue.createDual();
  cellTissue.updateGeometry();

  mesh.ccAttr(tissueName, "Type") = "Tissue";
  mesh.ccAttr(tissueName, "Dual") = dualName;
  mesh.ccAttr(dualName, "Type") = "TissueDual";
  mesh.ccAttr(dualName, "Dual") = tissueName;
  mesh.updateAll(tissueName, true);
  mesh.updateAll(dualName, true);
  return true;
}

} // namespace vlt
