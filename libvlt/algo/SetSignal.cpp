/*
 * Sets the signal's bounds, unit and colours first, then makes it current and refreshes the
 * drawing of cc.
 */
#include "algo/SetSignal.h"

#include "data/CalcBounds.h"
#include "data/CCDrawParms.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"

namespace vlt {

bool setSignal(Mesh& mesh, const QString& cc, const QString& name, bool updateBounds, const QString& unit,
               const QString& colorMap)
{
  if(updateBounds)
    mesh.setSignalBounds(calcBounds(mesh.signalAttr<double>(name)), name);
  mesh.setSignalUnit(unit, name);
  const bool known = setColors(mesh.signalColorMap(name), colorMap, 0);
  mesh.setSignal(name);
  mesh.updateProperties(cc);
  // Without cc in the mesh the signal still becomes current; only the face display is skipped.
  if(mesh.exists(cc))
    mesh.drawParms(cc).showChoice("Faces", name);
  return known;
}

} // namespace vlt
