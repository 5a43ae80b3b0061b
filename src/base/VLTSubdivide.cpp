#include "VLTSubdivide.hpp"

#include "cc/CCIndexData.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include "base/Environment.h"

#include <algorithm>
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

void VLTSubdivide::splitCellsUpdate(unsigned short dim, const CCStructure& cs, const std::vector<SplitRecord>& splits)
{
  if(nextSubdivide || !indexAttr) {
    Subdivide::splitCellsUpdate(dim, cs, splits);
    return;
  }
  // Room for the new cells first: the maps do not grow bucket by bucket while the threads insert.
  const std::size_t n = splits.size();
  indexAttr->reserve(indexAttr->size() + 3 * n);
  for(AttrMap<CCIndex, double>* sig : signalMaps)
    sig->reserve(sig->size() + 3 * n);
  // Blocks start at a new parent, so the children a parent's splits share are written by one thread.
  const long blocks = long(std::max(1, vltOmpNumThreads)) * 16;
#pragma omp parallel for schedule(dynamic, 1) num_threads(std::max(1, vltOmpNumThreads))
  for(long k = 0; k < blocks; ++k) {
    std::size_t begin = n * std::size_t(k) / std::size_t(blocks), end = n * std::size_t(k + 1) / std::size_t(blocks);
    while(begin > 0 && begin < n && splits[begin].ss.parent == splits[begin - 1].ss.parent)
      ++begin;
    while(end > 0 && end < n && splits[end].ss.parent == splits[end - 1].ss.parent)
      ++end;
    for(std::size_t i = begin; i < end; ++i)
      splitCellUpdate(dim, cs, splits[i].ss, splits[i].a, splits[i].b, splits[i].s);
  }
}

} // namespace vlt
