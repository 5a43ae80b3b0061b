/*
 * Collects the faces that exactly one volume holds, turned as that volume holds them, and numbers
 * their vertices and edges on first use. The tables of numbers and original cell indices then go
 * to ccFromFacesAndEdges. Its result is moved to out only on success.
 */
#include "algo/SurfaceMesh.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"

#include <algorithm>
#include <map>

namespace vlt {

bool createSurfaceMesh(const CCStructure& in, CCStructure& out)
{
  // out is emptied before in is read, so the two must be different objects.
  out = CCStructure(2);
  if(in.maxDimension() < 3 || in.cellsOfDimension(3).empty())
    return false;
  std::vector<CCIndex> vertices, edges, faces;
  std::vector<std::pair<unsigned, unsigned>> edgeVertices;
  std::vector<std::vector<unsigned>> faceVertices, faceEdges;
  std::map<CCIndex, unsigned> vertexNumber, edgeNumber;
  auto vertexOf = [&](CCIndex v) {
    auto [it, fresh] = vertexNumber.emplace(v, unsigned(vertices.size()));
    if(fresh)
      vertices.push_back(v);
    return it->second;
  };
  for(CCIndex f : in.cellsOfDimension(2)) {
    // The outside counts as a volume of its own.
    std::vector<CCIndex> volumes;
    for(CCIndex w : in.cobounds(f))
      if(w != CCIndex::INFTY)
        volumes.push_back(w);
    if(volumes.size() != 1)
      continue;
    std::vector<CCIndex> corners = in.faceVertices(f);
    if(in.ro(volumes.front(), f) != ccf::POS)
      std::reverse(corners.begin(), corners.end());
    std::vector<unsigned> fv, fe;
    for(std::size_t k = 0; k < corners.size(); ++k) {
      const CCIndex a = corners[k], b = corners[(k + 1) % corners.size()];
      fv.push_back(vertexOf(a));
      const CCIndex e = in.edgeBetween(a, b);
      // The second face along an edge finds the number given by the first, which is what joins the
      // two in the new complex.
      auto [it, fresh] = edgeNumber.emplace(e, unsigned(edges.size()));
      if(fresh) {
        edges.push_back(e);
        // The ends come from the edge's own bounds, not from a and b, so its direction does not
        // depend on which face meets it first.
        const auto ends = in.edgeBounds(e);
        edgeVertices.emplace_back(vertexOf(ends.first), vertexOf(ends.second));
      }
      fe.push_back(it->second);
    }
    faces.push_back(f);
    faceVertices.push_back(std::move(fv));
    faceEdges.push_back(std::move(fe));
  }
  if(faces.empty())
    return false;
  CCStructure built(2);
  if(!ccFromFacesAndEdges(built, vertices, edges, edgeVertices, faces, faceVertices, faceEdges))
    return false;
  out = std::move(built);
  return true;
}

}
