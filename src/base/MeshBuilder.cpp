#include "MeshBuilder.hpp"

#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <QString>

#include <algorithm>
#include <iostream>
#include <iterator>
#include <limits>
#include <utility>

namespace vlt {

MeshBuilder::MeshBuilder(AttrMap<CCIndex, CCIndexData>& attr, int dim, double tol)
  : indexAttr(&attr), dimension(dim), tolerance(tol)
{
  if(dimension != 2 && dimension != 3)
    throw QString("MeshBuilder::MeshBuilder Invalid dimension: %1").arg(dimension);
}

MeshBuilder::~MeshBuilder() = default;

int MeshBuilder::addVertex(Point p)
{
  if(!vertexMap.empty()) {
    auto exact = vertexMap.find(p);
    if(exact != vertexMap.end())
      return exact->second;
    // Only entries whose x lies within the tolerance can be close enough. Within one x (and
    // one x, y) the entries are sorted by y (by z), so runs that lie a tolerance or more off in y
    // (in z) are stepped over by a search; the first close entry in map order is the same as
    // with a full scan, which on the planes of a grid would visit every vertex of the plane.
    constexpr double inf = std::numeric_limits<double>::infinity();
    auto it = vertexMap.lower_bound(Point(p[0] - tolerance, p[1], p[2]));
    // Every key passed lies at or after the current entry; at it (infinite coordinates) step on.
    const auto skipTo = [&](const Point& key) {
      const auto next = vertexMap.lower_bound(key);
      it = next == it ? std::next(it) : next;
    };
    while(it != vertexMap.end() && it->first[0] - p[0] < tolerance) {
      const Point& q = it->first;
      if(q[1] - p[1] >= tolerance)
        skipTo(Point(q[0], inf, inf));
      else if(q[1] < p[1] - tolerance)
        skipTo(Point(q[0], p[1] - tolerance, -inf));
      else if(q[2] - p[2] >= tolerance)
        skipTo(Point(q[0], q[1], inf));
      else if(q[2] < p[2] - tolerance)
        skipTo(Point(q[0], q[1], p[2] - tolerance));
      else if((q - p).norm() < tolerance)
        return it->second;
      else
        ++it;
    }
  }
  const int n = int(vertices.size());
  const CCIndex v = CCIndexFactory.getIndex();
  vertices.push_back(v);
  (*indexAttr)[v].pos = p;
  vertexMap.emplace(p, n);
  return n;
}

int MeshBuilder::volumeOf(int label)
{
  auto it = volumeMap.find(label);
  if(it != volumeMap.end())
    return it->second;
  const int n = int(volumes.size());
  const CCIndex w = CCIndexFactory.getIndex();
  volumes.push_back(w);
  volumeFaces.resize(volumes.size());
  volumeMap.emplace(label, n);
  (*indexAttr)[w].label = label;
  return n;
}

int MeshBuilder::addFace(const std::vector<Point>& positions, int label, int neighbourLabel)
{
  std::vector<unsigned> corners;
  corners.reserve(positions.size());
  for(const Point& p : positions)
    corners.push_back(unsigned(addVertex(p)));

  if(dimension == 2) {
    if(neighbourLabel > 0)
      std::cerr << "MeshBuilder::addFace Warning, neighbor label provided for 2D mesh";
    const CCIndex f = CCIndexFactory.getIndex();
    (*indexAttr)[f].label = label;
    faces.push_back(f);
    faceVertices.push_back(std::move(corners));
    return int(faces.size()) - 1;
  }
  if(dimension != 3)
    throw QString("MeshBuilder::addFace Bad dimension %1").arg(dimension);
  if(label <= 0)
    throw QString("MeshBuilder::addFace 3D cells must have labels");

  std::set<int> key(corners.begin(), corners.end());
  auto found = faceMap.find(key);
  if(found == faceMap.end()) {
    const int f = int(faces.size());
    faces.push_back(CCIndexFactory.getIndex());
    faceVertices.push_back(std::move(corners));
    faceMap.emplace(std::move(key), f);
    volumeFaces[std::size_t(volumeOf(label))].push_back(f + 1);
    if(neighbourLabel > 0)
      volumeFaces[std::size_t(volumeOf(neighbourLabel))].push_back(-(f + 1));
    return f;
  }
  // The first volume that brought the face owns it as given; every later use is reversed.
  const int f = found->second;
  volumeFaces[std::size_t(volumeOf(label))].push_back(-(f + 1));
  if(neighbourLabel > 0)
    std::cerr << "MeshBuilder::addFace Warning, two labels provided for existing face in 3D mesh";
  return f;
}

int MeshBuilder::addTri(const Point& a, const Point& b, const Point& c, int label)
{
  return addFace({a, b, c}, label, 0);
}

std::vector<MeshBuilder::Point> facePositions(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& attr,
                                              CCIndex f)
{
  std::vector<MeshBuilder::Point> pos;
  for(CCIndex v : cs.faceVertices(f))
    pos.push_back(attr[v].pos);
  return pos;
}

bool MeshBuilder::addCC(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>* attr)
{
  if(int(cs.maxDimension()) < dimension)
    throw QString("MeshBuilder::addMesh Mesh to add (%1) must be >= to MeshBuilder dimension (%2)")
      .arg(cs.maxDimension())
      .arg(dimension);
  const AttrMap<CCIndex, CCIndexData>& source = attr ? *attr : *indexAttr;
  if(dimension == 2) {
    for(CCIndex f : cs.cellsOfDimension(2)) {
      const int label = source[f].label;
      if(label <= 0)
        throw QString("MeshBuilder::addMesh Faces must be labeled");
      addFace(facePositions(cs, source, f), label, 0);
    }
    return true;
  }
  if(dimension != 3)
    throw QString("MeshBuilder::addMesh Bad dimension %1").arg(dimension);
  std::set<int> used;
  for(CCIndex w : volumes)
    used.insert(source[w].label);
  for(CCIndex w : cs.cellsOfDimension(3)) {
    const int label = source[w].label;
    if(label <= 0)
      throw QString("MeshBuilder::addMesh Volumes must be labeled");
    if(!used.insert(label).second)
      throw QString("MeshBuilder::addMesh Volumes must be uniquely labeled");
    addVolumeWalls(cs, source, w, label);
  }
  return true;
}

void MeshBuilder::addVolumeWalls(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& source, CCIndex w,
                                 int label)
{
  for(CCIndex f : cs.bounds(w)) {
    std::vector<Point> pos = facePositions(cs, source, f);
    if(cs.ro(w, f) != ccf::POS)
      std::reverse(pos.begin(), pos.end());
    addFace(pos, label, 0);
  }
}

bool MeshBuilder::clearMergeCache()
{
  vertexMap.clear();
  faceMap.clear();
  volumeMap.clear();
  return true;
}

bool MeshBuilder::createMesh(CCStructure& cs)
{
  if(dimension == 2) {
    cs = CCStructure(2);
    return ccFromFaces(cs, vertices, faces, faceVertices);
  }
  if(dimension == 3) {
    cs = CCStructure(3);
    return ccFromFacesAndVolumes(cs, vertices, faces, faceVertices, volumes, volumeFaces);
  }
  throw QString("MeshBuilder::createMesh Bad dimension %1").arg(dimension);
}

} // namespace vlt
