#include "VLTSubdivide.hpp"

#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <iostream>

namespace vlt {

VLTSubdivide::VLTSubdivide(Mesh& m) : mesh(&m), indexAttr(&m.indexAttr())
{
  // Only signals that hold doubles: asking the mesh for another signal as doubles would replace it.
  for(const QString& name : m.signalAttrList())
    if(m.signalType(name) == QLatin1String("Double"))
      signalMaps.push_back(&m.signalAttr<double>(name));
}

void VLTSubdivide::splitCellUpdate(unsigned short dim, const CCStructure& cs, const ccf::SplitStructG<CCIndex>& ss,
                                   CCIndex endA, CCIndex endB, double s)
{
  if(!indexAttr) {
    std::cout << "VLTSubdivide:splitCellUpdate Error, indexAttr not set" << std::endl;
    return;
  }
  AttrMap<CCIndex, CCIndexData>& attr = *indexAttr;
  // The new membrane between two real end cells takes after them.
  if(dim != 2 && endA > CCIndex::INFTY && endB > CCIndex::INFTY) {
    CCIndexData& m = attr[ss.membrane];
    const CCIndexData& a = attr[endA];
    const CCIndexData& b = attr[endB];
    if(b.label > 0)
      m.label = b.label;
    else if(a.label > 0)
      m.label = a.label;
    m.selected = a.selected && b.selected;
    for(AttrMap<CCIndex, double>* sig : signalMaps) {
      const double va = (*sig)[endA], vb = (*sig)[endB];
      (*sig)[ss.membrane] = s * vb + (1.0 - s) * va;
    }
  }
  // The two children take after the parent and share its measure.
  if(dim != 1) {
    const CCIndexData& p = attr[ss.parent];
    CCIndexData& cp = attr[ss.childP];
    CCIndexData& cn = attr[ss.childN];
    for(AttrMap<CCIndex, double>* sig : signalMaps) {
      const double v = (*sig)[ss.parent];
      (*sig)[ss.childP] = v;
      (*sig)[ss.childN] = v;
    }
    cp.label = cn.label = p.label;
    cp.selected = cn.selected = p.selected;
    cp.measure = (1.0 - s) * p.measure;
    cn.measure = s * p.measure;
  }
  if(nextSubdivide)
    nextSubdivide->splitCellUpdate(dim, cs, ss, endA, endB, s);
}

} // namespace vlt
