/*
 * Computes shortest distances over two kinds of graph: the edges of a cell complex, flattened into
 * adjacency rows, and a map of label pairs. Both searches start from several sources at once and
 * share one scheme: a min-heap of (distance, node) in which an improved distance is pushed again
 * instead of being changed in place. They rely on step costs that are not negative, since a node's
 * distance is final once its entry comes up. For a complex, the edge ends are gathered first, then
 * turned into row numbers, and the search runs on those numbers alone.
 */
#include "algo/Dijkstra.h"

#include "base/Environment.h"
#include "cc/CCConvert.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <limits>
#include <queue>
#include <stdexcept>
#include <utility>

namespace vlt {

namespace {

constexpr std::uint32_t NoRow = std::numeric_limits<std::uint32_t>::max();

// The edges of a complex as adjacency rows over the positions of its vertex list.
struct EdgeGraph {
  // One element longer than the vertex list, so the last vertex also has an end; an edge takes two
  // entries, one in the row of each end.
  std::vector<std::uint32_t> offsets;  // row r holds entries offsets[r] .. offsets[r + 1]
  std::vector<std::uint32_t> columns;
  std::vector<double> lengths;
};

// Position of v in the vertex list, or NoRow when v is no vertex of cs.
std::uint32_t rowOf(const CCStructure& cs, const std::vector<CCIndex>& vertices, CCIndex v)
{
  // The position recorded by the complex is accepted only if the list really holds v there, so
  // callers may index arrays of the list's length with the result.
  const auto& di = cs.cellDimensionIndex(v);
  if(di.first != 0 || di.second >= vertices.size() || vertices[di.second] != v)
    return NoRow;
  return di.second;
}

EdgeGraph edgeGraph(const CCStructure& cs, const CCIndexDataAttr& ia, const std::vector<CCIndex>& vertices)
{
  // The ends of every edge: in a flip-table complex its 0-flips read in one pass, which costs far
  // less than looking each edge up.
  std::vector<std::pair<CCIndex, CCIndex>> bounds;
  if(confirmCCF(cs)) {
    const std::vector<ccf::Flip> flips = cs.matchV(ccf::Flip(CCIndex::BOTTOM, CCIndex::Q, CCIndex::Q, CCIndex::Q));
    bounds.reserve(flips.size());
    for(const ccf::Flip& f : flips)
      bounds.emplace_back(f.facet[0], f.facet[1]);
  } else {
    const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
    bounds.resize(edges.size());
    const std::int64_t m = std::int64_t(edges.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
    for(std::int64_t i = 0; i < m; ++i) {
      // An exception may not leave the body of an OpenMP loop, as that would end the program, so
      // it is caught here for each edge.
      try {
        bounds[std::size_t(i)] = cs.edgeBounds(edges[std::size_t(i)]);
      } catch(...) {
        // An edge without ends joins nothing.
        bounds[std::size_t(i)] = {CCIndex::UNDEF, CCIndex::UNDEF};
      }
    }
  }

  const std::int64_t m = std::int64_t(bounds.size());
  // Both ends are set together or not at all, so testing the first for NoRow is enough later on.
  // Each thread writes only slot i of these presized arrays.
  std::vector<std::pair<std::uint32_t, std::uint32_t>> ends(bounds.size(), {NoRow, NoRow});
  std::vector<double> length(bounds.size(), 0.0);
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t i = 0; i < m; ++i) {
    const auto& ab = bounds[std::size_t(i)];
    const std::uint32_t a = rowOf(cs, vertices, ab.first), b = rowOf(cs, vertices, ab.second);
    if(a == NoRow || b == NoRow)
      continue;
    ends[std::size_t(i)] = {a, b};
    length[std::size_t(i)] = norm(ia[ab.first].pos - ia[ab.second].pos);
  }

  EdgeGraph g;
  // Row r is counted in offsets[r + 1], so that the running sum leaves each row's start in
  // offsets[r]. For the path 0-1-2 the counts 0, 1, 2, 1 become 0, 1, 3, 4: row 1 holds entries 1
  // and 2.
  g.offsets.assign(vertices.size() + 1, 0);
  for(const auto& e : ends)
    if(e.first != NoRow) {
      ++g.offsets[e.first + 1];
      ++g.offsets[e.second + 1];
    }
  for(std::size_t r = 0; r < vertices.size(); ++r)
    g.offsets[r + 1] += g.offsets[r];
  g.columns.resize(g.offsets.back());
  g.lengths.resize(g.offsets.back());
  // The next free slot of each row, kept apart because offsets must stay as the row starts.
  std::vector<std::uint32_t> fill(g.offsets.begin(), g.offsets.end() - 1);
  for(std::size_t i = 0; i < ends.size(); ++i) {
    const auto e = ends[i];
    if(e.first == NoRow)
      continue;
    g.columns[fill[e.first]] = e.second;
    // The slot advances only here, after the column was written, so column and length share an
    // index.
    g.lengths[fill[e.first]++] = length[i];
    g.columns[fill[e.second]] = e.first;
    g.lengths[fill[e.second]++] = length[i];
  }
  return g;
}

} // namespace

AttrMap<CCIndex, double> dijkstra(const CCStructure& cs, const CCIndexDataAttr& ia, const std::vector<CCIndex>& sources,
                                  const std::vector<double>& weights)
{
  if(!weights.empty() && weights.size() != sources.size())
    throw std::invalid_argument("dijkstra: one weight per source is needed");

  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const EdgeGraph g = edgeGraph(cs, ia, vertices);
  const double unreached = std::numeric_limits<double>::max();
  std::vector<double> dist(vertices.size(), unreached);

  using Entry = std::pair<double, std::uint32_t>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<Entry>> queue;
  for(std::size_t i = 0; i < sources.size(); ++i) {
    const std::uint32_t r = rowOf(cs, vertices, sources[i]);
    const double w = weights.empty() ? 0.0 : weights[i];
    // The strict comparison lets the smaller weight win for a repeated source, and passes over a
    // NaN weight.
    if(r != NoRow && w < dist[r]) {
      dist[r] = w;
      queue.emplace(w, r);
    }
  }
  // Entries made stale by a shorter path are passed over when they come up.
  while(!queue.empty()) {
    const Entry top = queue.top();
    queue.pop();
    // A vertex queued at 5 and then at 3 has dist 3, so its entry of 5 is skipped here and its row
    // is not walked twice.
    if(top.first > dist[top.second])
      continue;
    for(std::uint32_t k = g.offsets[top.second]; k < g.offsets[top.second + 1]; ++k) {
      const double d = top.first + g.lengths[k];
      if(d < dist[g.columns[k]]) {
        dist[g.columns[k]] = d;
        queue.emplace(d, g.columns[k]);
      }
    }
  }

  AttrMap<CCIndex, double> result;
  const std::int64_t n = std::int64_t(vertices.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t i = 0; i < n; ++i)
    result[vertices[std::size_t(i)]] = dist[std::size_t(i)];
  return result;
}

std::unordered_map<int, double> dijkstra(const std::set<int>& labels, const std::map<std::pair<int, int>, double>& neighbours,
                                         const std::set<int>& sources, bool unitWeights, double maxDistance,
                                         double minLength)
{
  std::map<int, std::vector<std::pair<int, double>>> graph;
  // A pair adds only the step from its first label to its second; the way back exists only if the
  // reversed pair is a key too.
  for(const auto& entry : neighbours) {
    const int a = entry.first.first, b = entry.first.second;
    if(a == b || !labels.count(a) || !labels.count(b))
      continue;
    // Long walls make short steps: with minLength 0.01 a wall of 0.5 costs 2, and one of 0 costs
    // 100 instead of dividing by zero.
    const double cost = unitWeights ? 1.0 : 1.0 / std::max(entry.second, minLength);
    graph[a].emplace_back(b, cost);
  }
  std::unordered_map<int, double> dist;
  using Item = std::pair<double, int>;
  std::priority_queue<Item, std::vector<Item>, std::greater<Item>> queue;
  for(int s : sources)
    if(labels.count(s)) {
      dist[s] = 0.0;
      queue.emplace(0.0, s);
    }
  while(!queue.empty()) {
    const Item top = queue.top();
    queue.pop();
    if(top.first > dist[top.second])
      continue;
    const auto it = graph.find(top.second);
    if(it == graph.end())
      continue;
    for(const auto& edge : it->second) {
      const double d = top.first + edge.second;
      // Tested before anything is stored, so a label beyond the limit gets no entry from this
      // path.
      if(d > maxDistance)
        continue;
      const auto known = dist.find(edge.first);
      // A missing entry stands for an infinite distance.
      if(known == dist.end() || d < known->second) {
        dist[edge.first] = d;
        queue.emplace(d, edge.first);
      }
    }
  }
  return dist;
}

} // namespace vlt
