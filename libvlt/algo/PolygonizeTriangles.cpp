/*
 * Turns labelled faces into one polygon per connected region. Faces are first flooded into
 * numbered regions, then each region's unshared directed edges are strung into cycles, and the
 * longest cycle is thinned to the vertices worth keeping. The polygons share one vertex list and
 * are built into a complex together at the end. Labels are read from the same attribute that later
 * receives the records of the new faces.
 */
#include "algo/PolygonizeTriangles.h"

#include "algo/Labels.h"
#include "algo/UpdateGeometry.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <algorithm>
#include <map>
#include <unordered_map>
#include <unordered_set>

namespace vlt {

namespace {

// Region numbers start at 0, so this cannot be mistaken for one.
constexpr int Border = -1;

// Joins the faces into regions of one label across shared edges; region[face] is its number.
std::unordered_map<CCIndex, int> labelRegions(const CCStructure& cs, const CCIndexDataAttr& ia,
                                              const std::vector<CCIndex>& faces, const AttrMap<int, int>* labelMap,
                                              std::vector<int>& regionLabel)
{
  std::unordered_map<CCIndex, int> label;
  for(CCIndex f : faces)
    label[f] = getLabel(ia[f].label, labelMap);
  std::unordered_map<CCIndex, int> region;
  for(CCIndex seed : faces) {
    if(region.count(seed))
      continue;
    const int r = int(regionLabel.size());
    regionLabel.push_back(label[seed]);
    std::vector<CCIndex> stack = {seed};
    // A face is marked when it is pushed, not when it is popped, so it enters the stack only once.
    region[seed] = r;
    while(!stack.empty()) {
      const CCIndex f = stack.back();
      stack.pop_back();
      for(CCIndex e : cs.bounds(f))
        for(CCIndex g : cs.cobounds(e)) {
          // Faces that were not passed in have no entry in label, so the flood stops at them as at
          // a mesh border.
          const auto it = label.find(g);
          if(it != label.end() && it->second == label[seed] && !region.count(g)) {
            region[g] = r;
            stack.push_back(g);
          }
        }
    }
  }
  return region;
}

// One boundary step of a region: the directed edge from `from` to `to` and the region across it.
struct Step {
  CCIndex from, to;
  int across = Border;
};

// The closed boundary cycles of a region, as lists of steps, from its faces' directed edges that
// no other face of the region shares.
std::vector<std::vector<Step>> boundaryCycles(const CCStructure& cs, const std::vector<CCIndex>& regionFaces,
                                              const std::unordered_map<CCIndex, int>& region, int r)
{
  // Steps are keyed by their start vertex, so the one that continues a cycle is found from the end
  // of the last. Several can start at one vertex where the boundary touches itself.
  std::multimap<CCIndex, Step> out;
  for(CCIndex f : regionFaces) {
    const std::vector<CCIndex> w = cs.faceVertices(f);
    for(std::size_t i = 0; i < w.size(); ++i) {
      const CCIndex a = w[i], b = w[(i + 1) % w.size()];
      const CCIndex e = cs.edgeBetween(a, b);
      int across = Border;
      bool inside = false;
      for(CCIndex g : cs.cobounds(e)) {
        if(g == f || !g.isCell())
          continue;
        const auto it = region.find(g);
        if(it == region.end())
          continue;
        if(it->second == r)
          inside = true;
        else
          across = it->second;
      }
      // Triangles (a, b, c) and (a, c, d) of one region leave the steps ab, bc, cd and da; the
      // edge between a and c has the region on both sides and is dropped.
      if(!inside)
        out.emplace(a, Step{a, b, across});
    }
  }
  std::vector<std::vector<Step>> cycles;
  while(!out.empty()) {
    std::vector<Step> cycle = {out.begin()->second};
    out.erase(out.begin());
    // Each step is erased as it is used, so the loop ends. A chain that runs out before returning
    // to its start is dropped below.
    while(cycle.back().to != cycle.front().from) {
      const auto it = out.find(cycle.back().to);
      if(it == out.end())
        break;
      cycle.push_back(it->second);
      out.erase(it);
    }
    if(cycle.back().to == cycle.front().from)
      cycles.push_back(std::move(cycle));
  }
  return cycles;
}

// The vertices of the polygon of a boundary cycle.
std::vector<CCIndex> keptVertices(const std::vector<Step>& cycle, double maxLength)
{
  const std::size_t n = cycle.size();
  // keep[i] stands for the vertex cycle[i].from. Only the sign of maxLength counts: any value of 0
  // or more keeps the whole cycle.
  std::vector<bool> keep(n, maxLength >= 0);
  if(maxLength < 0) {
    // The vertex lies between step i - 1 and step i. With regions 1, 1, 2, 2 across the four
    // steps, vertices 0 and 2 are junctions; adding n keeps the index of the step before 0 in
    // range.
    for(std::size_t i = 0; i < n; ++i)
      keep[i] = cycle[(i + n - 1) % n].across != cycle[i].across;
    // A copy, because the stretch search below sets entries of keep while it still needs the
    // original junctions.
    const std::vector<bool> junction = keep;
    const auto first = std::find(junction.begin(), junction.end(), true);
    if(first == junction.end()) {
      // One stretch all round (an island in one other region): its three lowest vertices.
      std::vector<std::size_t> order(n);
      for(std::size_t i = 0; i < n; ++i)
        order[i] = i;
      std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) { return cycle[a].from < cycle[b].from; });
      for(std::size_t k = 0; k < std::min<std::size_t>(3, n); ++k)
        keep[order[k]] = true;
    } else if(std::count(keep.begin(), keep.end(), true) < 3) {
      const std::size_t start = std::size_t(first - junction.begin());
      std::size_t lowest = n;
      // Starts just after a junction and ends on that same junction, so the last stretch is closed
      // too. With junctions 0 and 2 of four vertices it visits 1, 2, 3, 0 and also keeps 1 and 3.
      // Between adjacent junctions lowest stays n and nothing is added.
      for(std::size_t k = 1; k <= n; ++k) {
        const std::size_t i = (start + k) % n;
        if(junction[i]) {
          if(lowest != n)
            keep[lowest] = true;
          lowest = n;
        } else if(lowest == n || cycle[i].from < cycle[lowest].from)
          lowest = i;
      }
    }
    // Still too few for a polygon, for example when a stretch has no interior vertex: fall back to
    // the whole cycle.
    if(std::count(keep.begin(), keep.end(), true) < 3)
      keep.assign(n, true);
  }
  std::vector<CCIndex> kept;
  for(std::size_t i = 0; i < n; ++i)
    if(keep[i])
      kept.push_back(cycle[i].from);
  return kept;
}

} // namespace

// The surface cs is only read. The vertices, polygons, cycles and labels are collected over all
// regions first, because the new complex is built from them in one call.
bool polygonizeTriangles(const CCStructure& cs, CCStructure& out, CCIndexDataAttr& indexAttr,
                         const std::vector<CCIndex>& faces, double maxLength, const AttrMap<int, int>* labelMap)
{
  std::vector<int> regionLabel;
  const std::unordered_map<CCIndex, int> region = labelRegions(cs, indexAttr, faces, labelMap, regionLabel);
  std::vector<std::vector<CCIndex>> regionFaces(regionLabel.size());
  for(CCIndex f : faces)
    regionFaces[std::size_t(region.at(f))].push_back(f);

  std::vector<CCIndex> vertices, polygons;
  // Gives each surface vertex one position in vertices, so polygons that meet at a vertex refer to
  // the same one.
  std::unordered_map<CCIndex, unsigned> number;
  std::vector<std::vector<unsigned>> cycles;
  std::vector<int> labels;
  for(std::size_t r = 0; r < regionFaces.size(); ++r) {
    // The outer boundary is the longest cycle; holes are left out.
    std::vector<std::vector<Step>> all = boundaryCycles(cs, regionFaces[r], region, int(r));
    if(all.empty())
      continue;
    // Longest means most steps, not greatest length in space; of equal cycles the first is taken.
    const auto outer = std::max_element(all.begin(), all.end(), [](const std::vector<Step>& a, const std::vector<Step>& b) {
      return a.size() < b.size();
    });
    const std::vector<CCIndex> kept = keptVertices(*outer, maxLength);
    if(kept.size() < 3)
      continue;
    std::vector<unsigned> cycle;
    for(CCIndex v : kept) {
      const auto it = number.emplace(v, unsigned(vertices.size()));
      if(it.second)
        vertices.push_back(v);
      cycle.push_back(it.first->second);
    }
    // These three lists grow together, and only for regions that give a polygon, so index i means
    // the same polygon in each; it is not the region number.
    cycles.push_back(std::move(cycle));
    labels.push_back(regionLabel[r]);
    polygons.push_back(CCIndexFactory.getIndex());
  }
  // Replaced before the check, so the former content of out is gone even when the result is false.
  out = CCStructure(2);
  if(polygons.empty() || !ccFromFaces(out, vertices, polygons, cycles))
    return false;
  // Records are written only once the complex has been built, so a failed build leaves the
  // attribute without entries for the unused face indices.
  for(std::size_t i = 0; i < polygons.size(); ++i)
    indexAttr[polygons[i]].label = labels[i];
  updateFaceGeometry(out, indexAttr, polygons);
  return true;
}

} // namespace vlt
