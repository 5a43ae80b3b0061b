#include "algo/DrawSetup.h"

#include "algo/Labels.h"
#include "cc/CCStructure.h"
#include "data/AttrLookup.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <algorithm>
#include <vector>

namespace vlt {

namespace {

// Draw-choice kinds that show values (DrawChoice::kind).
constexpr int SignalKind = 4, VertexSignalKind = 5, HeatKind = 6;
const QString VertexPrefix = QStringLiteral("Vertex ");

// Whether f holds for some cell of the complex, of any dimension.
template <typename F> bool anyCell(const CCStructure& cs, F&& f)
{
  for(int d = 0; d <= int(cs.maxDimension()); ++d) {
    const std::vector<CCIndex>& cells = cs.cellsOfDimension(d);
    if(std::any_of(cells.begin(), cells.end(), f))
      return true;
  }
  return false;
}

// Whether the attribute, keyed by K, has a value that `found` finds: called with a test of one key
// against the decoded map, which is looked up once. Values still waiting to be decoded (never
// drawn since the file was read) count as found, so the choice stays; an unknown type has none.
template <typename K, typename Found>
bool someValue(const Attributes& attributes, const QString& attr, const QString& type, Found&& found)
{
  if(pendingPayload(attributes, attr))
    return true;
  bool held = false;
  withValueType(type, [&](auto tag) {
    using V = typename decltype(tag)::Type;
    if(const AttrMap<K, V>* map = decodedMap<K, V>(attributes, attr))
      held = found([map](const K& key) { return map->count(key) > 0; });
  });
  return held;
}

// What a group's choice shows: the kind of its draw choice, else (a choice a process named before
// the draw choices were made) told by the names of the current signal and heat map.
int choiceKind(const RenderGroup& g, const QString& choice, const QString& signal, const QString& heat)
{
  const auto drawn = g.drawChoices.find(choice);
  if(drawn != g.drawChoices.end())
    return drawn->second.kind;
  if(choice == signal)
    return SignalKind;
  if(choice == VertexPrefix + signal)
    return VertexSignalKind;
  return choice == heat ? HeatKind : 0;
}

bool signalOnComplex(Mesh& mesh, const CCStructure& cs, const QString& signal)
{
  const QString type = mesh.signalType(signal);
  const QString attr = Mesh::signalAttrName(signal, type);
  return someValue<CCIndex>(mesh.attributes, attr, type, [&](const auto& has) { return anyCell(cs, has); });
}

bool heatOnComplex(Mesh& mesh, const CCStructure& cs, const QString& heat)
{
  const QString type = mesh.heatType(heat, mesh.labeling());
  const QString attr = Mesh::heatAttrName(heat, mesh.labeling(), type);
  const AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  const AttrMap<int, int>* labels = mesh.labelMap(mesh.labeling(), false);
  return someValue<int>(mesh.attributes, attr, type, [&](const auto& has) {
    return anyCell(cs, [&](CCIndex c) {
      const auto record = ia.find(c);
      return record != ia.end() && has(getLabel(record->second.label, labels));
    });
  });
}

}

void dropValuelessChoices(Mesh& mesh, const QString& name)
{
  if(!mesh.exists(name))
    return;
  const CCStructure& cs = mesh.ccStructure(name);
  CCDrawParms& dp = mesh.drawParms(name);
  const QString signal = mesh.signal(), heat = mesh.heat();
  for(const QString& group : dp.groupList()) {
    RenderGroup& g = dp.renderGroup(group);
    const QString& choice = g.currentRenderChoice;
    if(choice.isEmpty())
      continue;
    const int kind = choiceKind(g, choice, signal, heat);
    bool valueless = false;
    if(kind == SignalKind)
      valueless = !signalOnComplex(mesh, cs, choice);
    else if(kind == VertexSignalKind && choice.startsWith(VertexPrefix))
      valueless = !signalOnComplex(mesh, cs, choice.mid(VertexPrefix.size()));
    else if(kind == HeatKind)
      valueless = !heatOnComplex(mesh, cs, choice);
    if(valueless) {
      g.currentRenderChoice.clear();
      dp.changed(CCDrawParms::DrawChoices);
    }
  }
}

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
  dropValuelessChoices(mesh, name);
  if(!source.isEmpty() && source != name && mesh.exists(source)) {
    mesh.drawParms(source).setAllGroupsVisible(false);
    mesh.updateDrawChoices();
  }
  mesh.updateAll(name, true);
  if(makeCurrent)
    mesh.setCCName(name);
}

}
