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

// The label a face takes from its vertices' labels (see faceLabelsFromVertices).
int labelFromVertices(int own, std::vector<int>& labels)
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

} // namespace

bool faceLabelsFromVertices(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces)
{
  const CCIndexDataAttr& read = ia;
  std::atomic<bool> ok{true};
  // Each face writes only its own record and reads only vertex records.
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(faces.size()); ++i) {
    const CCIndex f = faces[std::size_t(i)];
    if(!cs.hasCell(f) || cs.dimensionOf(f) != 2) {
      ok = false;
      continue;
    }
    std::vector<int> labels;
    for(CCIndex v : cs.faceVertices(f))
      labels.push_back(read[v].label);
    const int label = labelFromVertices(read[f].label, labels);
    if(label != read[f].label)
      ia[f].label = label;
  }
  return ok;
}

} // namespace vlt
