#include "data/ComplexRecord.h"

#include "cc/CCStructure.h"
#include "data/CCDrawParms.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"

#include <tuple>

namespace vlt {

namespace {

// The highest dimension that holds cells, -1 for an empty complex.
int topDimension(const CCStructure& cs)
{
  for(int d = cs.maxDimension(); d >= 0; --d)
    if(!cs.cellsOfDimension(d).empty())
      return d;
  return -1;
}

}

ComplexRecord::ComplexRecord(const QMap<QString, Mesh*>& meshes)
{
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    Before& b = _before[mesh];
    b.complexes = mesh->ccNames();
    b.current = mesh->ccName();
    b.signalNames = mesh->signalAttrList();
    b.heatNames = mesh->heatAttrList(mesh->labeling());
    b.signal = mesh->signal();
    b.heat = mesh->heat();
    if(mesh->exists(b.current))
      b.faces = mesh->drawParms(b.current).currentRenderChoice("Faces");
  }
}

ComplexRecord::Before ComplexRecord::before(const Mesh* mesh) const
{
  const auto it = _before.find(mesh);
  return it == _before.end() ? Before() : it->second;
}

void ComplexRecord::makeNewCurrent(const QMap<QString, Mesh*>& meshes) const
{
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    const Before b = before(mesh);
    const QString current = mesh->ccName();
    const bool hasCurrent = !current.isEmpty() && mesh->exists(current);
    if(current != b.current && hasCurrent)
      continue;
    // The best made complex by (top dimension, cell count).
    QString best;
    std::tuple<int, unsigned> bestRank(-1, 0u);
    for(const auto& entry : mesh->ccStructures()) {
      if(b.complexes.contains(entry.first) || !entry.second)
        continue;
      const CCStructure& cs = *entry.second;
      const int top = topDimension(cs);
      if(top < 0 || (top < 2 && hasCurrent))
        continue;
      const std::tuple<int, unsigned> rank(top, cs.cellCount());
      if(rank > bestRank) {
        bestRank = rank;
        best = entry.first;
      }
    }
    if(!best.isEmpty())
      mesh->setCCName(best);
  }
}

QString ComplexRecord::grownMesh(const QMap<QString, Mesh*>& meshes) const
{
  for(auto it = meshes.cbegin(); it != meshes.cend(); ++it) {
    if(!it.value())
      continue;
    const Before b = before(it.value());
    for(const auto& entry : it.value()->ccStructures())
      if(!b.complexes.contains(entry.first) && entry.second && topDimension(*entry.second) >= 0)
        return it.key();
  }
  return QString();
}

QString ComplexRecord::newValue(const QString& current, const QString& was, bool exists, const QStringList& names,
                                const QStringList& old)
{
  if(exists && current != was)
    return current;
  for(const QString& name : names)
    if(!old.contains(name))
      return name;
  return QString();
}

void ComplexRecord::showNewValues(const QMap<QString, Mesh*>& meshes)
{
  const QString doubles = AttrTypeName<double>::name();
  for(Mesh* mesh : meshes) {
    if(!mesh)
      continue;
    const Before b = before(mesh);
    const QString labeling = mesh->labeling();
    const QString cc = mesh->ccName();
    CCDrawParms* dp = !cc.isEmpty() && mesh->exists(cc) ? &mesh->drawParms(cc) : nullptr;
    // The faces of a complex the run made, or whose render choice it set, keep what the run
    // chose (an opened mesh its labels); what it made is offered all the same.
    const bool facesFree =
      dp && cc == b.current && b.complexes.contains(cc) && dp->currentRenderChoice("Faces") == b.faces;
    const auto show = [&](const QString& name, bool onFaces) {
      if(!dp)
        return;
      if(onFaces && facesFree)
        dp->showChoice("Faces", name);
      else
        dp->changed(CCDrawParms::DrawChoices);
    };

    Shown& signal = _signals[mesh];
    const QString newSignal = newValue(mesh->signal(), b.signal, mesh->signalExists(mesh->signal()),
                                       mesh->signalAttrList(), b.signalNames);
    if(!newSignal.isEmpty() && newSignal != signal.name) {
      signal = {newSignal, mesh->signalType(newSignal) == doubles && !mesh->hasSignalBounds(newSignal)};
      mesh->setSignal(newSignal);
      show(newSignal, true);
    }
    if(signal.fitted && mesh->signalType(signal.name) == doubles && !mesh->signalAttr<double>(signal.name).empty()) {
      mesh->setSignalBounds(calcBounds(mesh->signalAttr<double>(signal.name)), signal.name);
      if(dp)
        mesh->updateSignal(cc);
    }

    Shown& heat = _heats[mesh];
    const QString newHeat =
      newValue(mesh->heat(), b.heat, mesh->heatExists(), mesh->heatAttrList(labeling), b.heatNames);
    if(!newHeat.isEmpty() && newHeat != heat.name) {
      heat = {newHeat, mesh->heatType(newHeat, labeling) == doubles
                         && !mesh->hasHeatBounds(newHeat, labeling)};
      mesh->setHeat(newHeat);
      show(newHeat, signal.name.isEmpty());
    }
    if(heat.fitted && mesh->heatType(heat.name, labeling) == doubles
       && !mesh->heatAttr<double>(heat.name, labeling).empty()) {
      mesh->setHeatBounds(calcBounds(mesh->heatAttr<double>(heat.name, labeling)), heat.name, labeling);
      if(dp)
        mesh->updateHeat(cc);
    }
  }
}

}
