/*
 * Runs two parallel loops: the first only reads positions and fills moved, the second writes them
 * back.
 */
#include "algo/Smoothing.h"

#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

namespace vlt {

void smoothVertices(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                    const std::vector<CCIndex>& vertices, bool onlySelected)
{
  const long n = long(vertices.size());
  std::vector<Vector<3, double>> moved(vertices.size());
  // Reading through a const reference picks the map's const operator[] inside the parallel loop.
  const AttrMap<CCIndex, CCIndexData>& ia = indexAttr;
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  for(long i = 0; i < n; ++i) {
    const CCIndex v = vertices[std::size_t(i)];
    Vector<3, double> sum = ia[v].pos;
    // The vertex itself counts, so the divisor is at least 1: at x 0 with neighbours at 3 and 6 it
    // moves to 3.
    int count = 1;
    for(CCIndex nb : cs.neighbors(v)) {
      const CCIndexData& d = ia[nb];
      if(onlySelected && !d.selected)
        continue;
      sum += d.pos;
      ++count;
    }
    moved[std::size_t(i)] = sum / double(count);
  }
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  for(long i = 0; i < n; ++i)
    indexAttr[vertices[std::size_t(i)]].pos = moved[std::size_t(i)];
}

}
