#include "data/OutputComplex.h"

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "data/AttrMap.h"

#include <iterator>

namespace vlt {

NewIndexRecords::NewIndexRecords(Mesh& mesh)
  : _mesh(mesh), _mark(CCIndexFactory.current()), _hadMap(mesh.attributes.attrObjects.count(Mesh::indexAttrName()) > 0)
{
}

NewIndexRecords::~NewIndexRecords()
{
  if(_kept)
    return;
  const QString name = Mesh::indexAttrName();
  const auto slot = _mesh.attributes.attrObjects.find(name);
  // A map still waiting to be decoded was not used.
  if(slot == _mesh.attributes.attrObjects.end() || !slot->second)
    return;
  if(!_hadMap) {
    _mesh.attributes.erase(name);
    return;
  }
  AttrMap<CCIndex, CCIndexData>& records = _mesh.indexAttr();
  const unsigned long last = CCIndexFactory.current();
  if(last <= _mark)
    return;
  // The run's numbers are looked up one by one when they are fewer than the records, else the
  // map is walked once.
  if(last - _mark < records.size()) {
    for(unsigned long v = _mark + 1; v <= last; ++v)
      records.erase(CCIndex(v));
    return;
  }
  for(auto it = records.begin(); it != records.end();)
    it = it->first.value > _mark ? records.erase(it) : std::next(it);
}

}
