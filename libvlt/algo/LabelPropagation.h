#pragma once

// Labels carried between the cells of a complex: the label field of the cells' index records,
// 0 for unlabelled, positive for a cell's label, negative for a border (the vertex watershed's -1).

#include "cc/CCIndex.h"

#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// Each listed face takes a label from the positive labels of its vertices: it keeps its own label
// when one of its vertices carries it (so the faces around a seed keep the seed's label), else it
// takes the label most of its vertices carry, the lowest of those on a tie. A face none of whose
// vertices has a positive label keeps its label. Cells that are not faces of cs are skipped; the
// result is then false.
bool faceLabelsFromVertices(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces);

} // namespace vlt
