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
  if(mesh.exists(cc)) {
    CCDrawParms& dp = mesh.drawParms(cc);
    dp.setGroupVisible("Faces", true);
    // The choice exists only once the draw choices are rebuilt for the new current signal; name
    // it now so that it stays current then.
    dp.renderChoice("Faces", name);
    dp.setRenderChoice("Faces", name);
    dp.changed(CCDrawParms::DrawChoices);
  }
  return known;
}

} // namespace vlt
