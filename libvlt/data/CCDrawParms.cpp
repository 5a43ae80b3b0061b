/*
 * Keeps the draw settings of one cell complex in maps keyed by name. The queries go through
 * findGroup and never create anything, while the accessors that return references make the missing
 * record, and its group, on first use. The group map and the separate order list must hold the
 * same names, which renderGroup and eraseGroup ensure. Of the functions here only showChoice sets
 * a change bit; after other edits the caller has to call changed itself.
 */
#include "data/CCDrawParms.h"

namespace vlt {

RenderGroup* CCDrawParms::findGroup(const QString& group)
{
  const auto it = _groups.find(group);
  return it == _groups.end() ? nullptr : &it->second;
}

const RenderGroup* CCDrawParms::findGroup(const QString& group) const
{
  const auto it = _groups.find(group);
  return it == _groups.end() ? nullptr : &it->second;
}

QStringList CCDrawParms::groupList() const
{
  // The map sorts by name, so the order of creation has to come from this list.
  return _groupOrder;
}

bool CCDrawParms::hasGroup(const QString& group) const
{
  return findGroup(group) != nullptr;
}

RenderGroup& CCDrawParms::renderGroup(const QString& group)
{
  // emplace leaves an existing group untouched and reports whether it inserted, so a name enters
  // the order list just once. The reference stays valid until the group is erased, as map nodes do
  // not move.
  const auto res = _groups.emplace(group, RenderGroup());
  if(res.second)
    _groupOrder << group;
  return res.first->second;
}

bool CCDrawParms::eraseGroup(const QString& group)
{
  if(_groups.erase(group) == 0)
    return false;
  _groupOrder.removeAll(group);
  return true;
}

bool CCDrawParms::isGroupVisible(const QString& group) const
{
  const RenderGroup* g = findGroup(group);
  return g && g->visible;
}

void CCDrawParms::setGroupVisible(const QString& group, bool visible)
{
  renderGroup(group).visible = visible;
}

void CCDrawParms::setAllGroupsVisible(bool visible)
{
  // Reaches only the groups that exist now; one made later still starts hidden.
  for(auto& entry : _groups)
    entry.second.visible = visible;
}

QStringList CCDrawParms::renderChoiceList(const QString& group) const
{
  const RenderGroup* g = findGroup(group);
  return g ? g->renderChoiceList : QStringList();
}

QString CCDrawParms::currentRenderChoice(const QString& group) const
{
  const RenderGroup* g = findGroup(group);
  return g ? g->currentRenderChoice : QString();
}

bool CCDrawParms::setRenderChoice(const QString& group, const QString& choice)
{
  RenderGroup* g = findGroup(group);
  // The choice must have a record in renderChoices; being listed in renderChoiceList is not
  // enough.
  if(!g || g->renderChoices.count(choice) == 0)
    return false;
  g->currentRenderChoice = choice;
  return true;
}

RenderChoice& CCDrawParms::renderChoice(const QString& group, const QString& choice)
{
  // Makes the record only: a new choice is neither listed nor current until showChoice or the
  // caller sees to it.
  return renderGroup(group).renderChoices[choice];
}

void CCDrawParms::showChoice(const QString& group, const QString& choice)
{
  setGroupVisible(group, true);
  // Must come before setRenderChoice, which refuses a choice without a record.
  renderChoice(group, choice);
  QStringList& listed = renderGroup(group).renderChoiceList;
  if(!listed.contains(choice))
    listed << choice;
  setRenderChoice(group, choice);
  changed(DrawChoices);
}

DrawChoice& CCDrawParms::createDrawChoice(unsigned drawType, const QString& group, const QString& name,
                                          const QString& colorMap, const QString& elementEA,
                                          const QString& colorVA, const QString& vertexVA,
                                          const QString& normalVA, const QString& clipVA)
{
  DrawChoice& dc = renderGroup(group).drawChoices[name];
  // Clears settings left from an earlier use of the name, including those that no argument covers.
  // References handed out before now see the reset record.
  dc = DrawChoice();
  dc.drawType = drawType;
  dc.colorMap = colorMap;
  dc.elementEA = elementEA;
  dc.colorVA = colorVA;
  dc.vertexVA = vertexVA;
  dc.normalVA = normalVA;
  dc.clipVA = clipVA;
  return dc;
}

void CCDrawParms::eraseDrawChoice(const QString& group, const QString& name)
{
  if(RenderGroup* g = findGroup(group))
    g->drawChoices.erase(name);
}

QStringList CCDrawParms::drawChoiceList(const QString& group) const
{
  QStringList names;
  if(const RenderGroup* g = findGroup(group))
    for(const auto& entry : g->drawChoices)
      names << entry.first;
  return names;
}

bool CCDrawParms::hasDrawChoice(const QString& group, const QString& name) const
{
  const RenderGroup* g = findGroup(group);
  return g && g->drawChoices.count(name) > 0;
}

DrawChoice& CCDrawParms::drawChoice(const QString& group, const QString& name)
{
  return renderGroup(group).drawChoices[name];
}

QString& CCDrawParms::drawParm(const QString& ccName, const QString& group, const QString& choice,
                               const QString& key, const QString& defaultValue)
{
  // The default counts only on the first call for a key: after a call with "1", a call with "2"
  // still returns "1". Writing through the reference changes the stored setting.
  return _drawParms.emplace(std::array<QString, 4>{ccName, group, choice, key}, defaultValue).first->second;
}

ColorMap& CCDrawParms::colorMap(const QString& name)
{
  return _colorMaps[name];
}

bool CCDrawParms::hasColorMap(const QString& name) const
{
  return _colorMaps.count(name) > 0;
}

void CCDrawParms::cellChanged(CCIndex cell, int dimension)
{
  // The same cell may be appended repeatedly, as nothing filters duplicates. Other dimensions are
  // ignored, and no change bit is set here.
  switch(dimension) {
  case 0:
    changedVertices.push_back(cell);
    break;
  case 1:
    changedEdges.push_back(cell);
    break;
  case 2:
    changedFaces.push_back(cell);
    break;
  case 3:
    changedVolumes.push_back(cell);
    break;
  default:
    break;
  }
}

}
