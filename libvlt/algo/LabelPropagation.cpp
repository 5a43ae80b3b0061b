#include "algo/LabelPropagation.h"

#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <algorithm>
#include <atomic>
#include <utility>

namespace vlt {

namespace {

// The label a cell takes from the labels of the cells around it (see the header).
int labelFromCells(int own, std::vector<int>& labels)
{
  labels.erase(std::remove_if(labels.begin(), labels.end(), [](int l) { return l <= 0; }), labels.end());
  if(labels.empty() || std::find(labels.begin(), labels.end(), own) != labels.end())
    return own;
  std::sort(labels.begin(), labels.end());
  int best = labels.front();
  std::size_t bestCount = 0;
  for(auto run = labels.begin(); run != labels.end();) {
    const auto end = std::upper_bound(run, labels.end(), *run);
    if(std::size_t(end - run) > bestCount) {
      best = *run;
      bestCount = std::size_t(end - run);
    }
    run = end;
  }
  return best;
}

// Gives each listed cell of dimension dim the label chosen among the cells around(c) lists (of
// another dimension; pseudo-cells are passed over).
template <typename Around>
bool labelsFromCells(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& cells, unsigned short dim,
                     Around around)
{
  const CCIndexDataAttr& read = ia;
  std::atomic<bool> ok{true};
  // Each cell writes only its own record and reads only records of the other dimension.
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(cells.size()); ++i) {
    const CCIndex c = cells[std::size_t(i)];
    if(!cs.hasCell(c) || cs.dimensionOf(c) != dim) {
      ok = false;
      continue;
    }
    std::vector<int> labels;
    for(CCIndex n : around(c))
      if(n.isCell())
        labels.push_back(read[n].label);
    const int label = labelFromCells(read[c].label, labels);
    if(label != read[c].label)
      ia[c].label = label;
  }
  return ok;
}

} // namespace

bool faceLabelsFromVertices(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces)
{
  return labelsFromCells(cs, ia, faces, 2, [&](CCIndex f) { return cs.faceVertices(f); });
}

bool vertexLabelsFromFaces(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices)
{
  return labelsFromCells(cs, ia, vertices, 0, [&](CCIndex v) { return cs.incidentCells(v, 2); });
}

bool vertexLabelsFromVolumes(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices)
{
  return labelsFromCells(cs, ia, vertices, 0, [&](CCIndex v) { return cs.incidentCells(v, 3); });
}

bool faceLabelsFromVolumes(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces)
{
  return labelsFromCells(cs, ia, faces, 2, [&](CCIndex f) { return cs.cobounds(f); });
}

} // namespace vlt
