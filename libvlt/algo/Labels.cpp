/*
 * Collects facts about the labels in a complex: which of them touch and by how much, which are in
 * use, how high they go, and which vertices border one of them. The neighbour graphs translate
 * labels through the mesh's current labeling, while the other collecting functions work on the
 * labels stored in the cells. Results come back as values or in the caller's map, and one function
 * passes the highest label on to the mesh's counter.
 */
#include "algo/Labels.h"

#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <algorithm>
#include <set>

namespace vlt {

int getLabel(int label, const AttrMap<int, int>* map) { return map ? (*map)[label] : label; }

void neighborhood2D(Mesh& mesh, const CCStructure& cs, const CCIndexDataAttr& ia,
                    std::map<std::pair<int, int>, double>& pairs)
{
  pairs.clear();
  if(cs.maxDimension() != 2)
    return;
  const AttrMap<int, int>* map = mesh.labelMap(mesh.labeling(), false);
  for(CCIndex e : cs.cellsOfDimension(1)) {
    // The set merges equal labels, so an edge inside one label's region, or with a single face,
    // holds at most one label and is skipped.
    std::set<int> labels;
    for(CCIndex f : cs.cobounds(e)) {
      const int label = getLabel(ia[f].label, map);
      if(label > 0)
        labels.insert(label);
    }
    if(labels.size() < 2)
      continue;
    const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
    const double length = norm(ia[ends.first].pos - ia[ends.second].pos);
    // The double loop gives both orders: labels 2 and 5 on an edge of length 1.5 add 1.5 to (2, 5)
    // and to (5, 2).
    for(int a : labels)
      for(int b : labels)
        if(a != b)
          pairs[{a, b}] += length;
  }
}

void neighborhood3D(Mesh& mesh, const CCStructure& cs, const CCIndexDataAttr& ia,
                    std::map<std::pair<int, int>, double>& pairs)
{
  pairs.clear();
  if(cs.maxDimension() != 3)
    return;
  const AttrMap<int, int>* map = mesh.labelMap(mesh.labeling(), false);
  for(CCIndex f : cs.cellsOfDimension(2)) {
    std::set<int> labels;
    for(CCIndex v : cs.cobounds(f)) {
      const int label = getLabel(ia[v].label, map);
      if(label > 0)
        labels.insert(label);
    }
    if(labels.size() < 2)
      continue;
    // Read as stored and not computed here, so the face measures must be up to date before the
    // call.
    const double area = ia[f].measure;
    for(int a : labels)
      for(int b : labels)
        if(a != b)
          pairs[{a, b}] += area;
  }
}

namespace {
std::set<int> cellLabels(const CCStructure& cs, const CCIndexDataAttr& ia, int dim, bool selectedOnly,
                         bool positiveOnly)
{
  std::set<int> labels;
  if(cs.maxDimension() < dim)
    return labels;
  for(CCIndex c : cs.cellsOfDimension(dim)) {
    const CCIndexData& d = ia[c];
    if((!selectedOnly || d.selected) && (!positiveOnly || d.label > 0))
      labels.insert(d.label);
  }
  return labels;
}
} // namespace

std::set<int> faceLabels(const CCStructure& cs, const CCIndexDataAttr& ia, bool selectedOnly, bool positiveOnly)
{
  return cellLabels(cs, ia, 2, selectedOnly, positiveOnly);
}

std::set<int> volumeLabels(const CCStructure& cs, const CCIndexDataAttr& ia, bool selectedOnly, bool positiveOnly)
{
  return cellLabels(cs, ia, 3, selectedOnly, positiveOnly);
}

int calcMaxLabel(const CCStructure& cs, const CCIndexDataAttr& ia)
{
  // Starting at 0 keeps a negative border label from becoming the result.
  int max = 0;
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    for(CCIndex c : cs.cellsOfDimension(d))
      max = std::max(max, ia[c].label);
  return max;
}

void raiseLabelCounterPast(Mesh& mesh, const CCStructure& cs)
{
  mesh.raiseLabelCounter(calcMaxLabel(cs, mesh.indexAttr()));
}

std::vector<CCIndex> cellBoundary(const CCStructure& cs, const CCIndexDataAttr& ia, int label)
{
  // A side of a face of the region lies on the border when no other face of the region has it.
  std::map<std::pair<CCIndex, CCIndex>, int> sides;
  std::vector<std::pair<CCIndex, CCIndex>> directed;
  if(cs.maxDimension() < 2)
    return {};
  for(CCIndex f : cs.cellsOfDimension(2)) {
    if(ia[f].label != label)
      continue;
    const std::vector<CCIndex> vs = cs.faceVertices(f);
    for(std::size_t i = 0; i < vs.size(); ++i) {
      const CCIndex a = vs[i], b = vs[(i + 1) % vs.size()];
      directed.emplace_back(a, b);
      // Putting the lower index first makes both directions count as one side, while directed
      // keeps the way the face turns. Triangles (a, b, c) and (a, c, d) count a-c twice, which
      // leaves the border a, b, c, d.
      ++sides[{std::min(a, b), std::max(a, b)}];
    }
  }
  // Filled only after all faces are counted, since a side's count may rise until then. emplace
  // keeps the first successor found for a vertex.
  std::map<CCIndex, CCIndex> next;
  for(const auto& side : directed)
    if(sides[{std::min(side.first, side.second), std::max(side.first, side.second)}] == 1)
      next.emplace(side.first, side.second);
  std::vector<CCIndex> loop;
  if(next.empty())
    return loop;
  const CCIndex start = next.begin()->first;
  CCIndex v = start;
  // The size limit ends a walk that runs into a cycle without start.
  do {
    loop.push_back(v);
    const auto it = next.find(v);
    if(it == next.end())
      break;
    v = it->second;
  } while(v != start && loop.size() <= next.size());
  return loop;
}

} // namespace vlt
