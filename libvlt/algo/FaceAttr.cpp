/*
 * Moves values between faces and vertices as plain, unweighted means: a face gets the mean of its
 * corners, a vertex the mean of its incident faces. Results go into the same attribute that is
 * read, under keys of the other dimension. An item that cannot be handled is skipped and makes the
 * result false, while the remaining items are still written.
 */
#include "algo/FaceAttr.h"

#include "algo/CellNeighbors.h"
#include "base/Environment.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <atomic>
#include <set>

namespace vlt {

namespace {

// faceAttrFromVertices for a list that holds a good share of the faces: the corners of every face
// and the vertex values bound once instead of asked face by face.
bool faceAttrFromBoundVertices(const CCStructure& cs, AttrMap<CCIndex, double>& attr, const std::vector<CCIndex>& faces)
{
  CellNeighbors bound, vertices;
  bound.bind(cs, 2, {});
  bound.bindCorners(cs);
  vertices.bind(cs, 0, {});
  // Copied out before the loop starts, so the parallel writes to attr cannot disturb the values
  // being summed.
  const std::vector<double> values = vertices.values(static_cast<const AttrMap<CCIndex, double>&>(attr));
  // Several threads may clear this flag; none sets it back to true.
  std::atomic<bool> ok{true};
  CellNeighbors::forEach(faces.size(), [&](std::size_t i) {
    const CellNeighbors::Position f = bound.position(faces[i]);
    if(f == CellNeighbors::None || bound.corners(f).empty()) {
      ok = false;
      return;
    }
    double sum = 0.0;
    for(CCIndex v : bound.corners(f))
      sum += values[vertices.position(v)];
    attr[faces[i]] = sum / double(bound.corners(f).size());
  });
  return ok;
}

} // namespace

bool faceAttrFromVertices(const CCStructure& cs, AttrMap<CCIndex, double>& attr, const std::vector<CCIndex>& faces)
{
  // Binding covers the whole complex, so it has to be shared by many faces: out of 8000 faces, a
  // list of 2000 takes this path and one of 1999 does not.
  if(cs.maxDimension() >= 2 && faces.size() >= 1024 && 4 * faces.size() >= cs.cellCount(2))
    return faceAttrFromBoundVertices(cs, attr, faces);
  // Reading through a const reference keeps the corner lookups off the non-const operator[] that
  // the writes below use.
  const AttrMap<CCIndex, double>& read = attr;
  std::atomic<bool> ok{true};
  // Faces are distinct keys, so the writes need no lock.
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(faces.size()); ++i) {
    const CCIndex f = faces[std::size_t(i)];
    const std::vector<CCIndex> vs = cs.faceVertices(f);
    if(vs.empty()) {
      ok = false;
      continue;
    }
    double sum = 0.0;
    for(CCIndex v : vs)
      sum += read[v];
    attr[f] = sum / double(vs.size());
  }
  return ok;
}

bool faceAttrToVertices(const CCStructure& cs, AttrMap<CCIndex, double>& attr, const std::vector<CCIndex>& vertices)
{
  const AttrMap<CCIndex, double>& read = attr;
  std::atomic<bool> ok{true};
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(vertices.size()); ++i) {
    const CCIndex v = vertices[std::size_t(i)];
    if(!cs.hasCell(v) || cs.dimensionOf(v) != 0) {
      ok = false;
      continue;
    }
    const std::set<CCIndex> fs = cs.incidentCells(v, 2);
    // A vertex without faces keeps its old value, and this does not count as a failure.
    if(fs.empty())
      continue;
    double sum = 0.0;
    for(CCIndex f : fs)
      sum += read[f];
    attr[v] = sum / double(fs.size());
  }
  return ok;
}

namespace {

// Applies the transfer to every signal of the mesh that holds doubles.
template <typename Transfer>
bool forEachDoubleSignal(Mesh& mesh, Transfer transfer)
{
  // The transfer stands before ok in the conjunction, so a failure on one signal does not stop the
  // later ones from being processed.
  bool ok = true;
  for(const QString& name : mesh.signalAttrList())
    if(mesh.signalType(name) == QLatin1String("Double"))
      ok = transfer(mesh.signalAttr<double>(name)) && ok;
  return ok;
}

} // namespace

bool faceAttrFromVertices(Mesh& mesh, const CCStructure& cs, const std::vector<CCIndex>& faces)
{
  // The lambda passes a single attribute, which selects the overload on one map rather than this
  // one.
  return forEachDoubleSignal(mesh, [&](AttrMap<CCIndex, double>& attr) { return faceAttrFromVertices(cs, attr, faces); });
}

bool faceAttrToVertices(Mesh& mesh, const CCStructure& cs, const std::vector<CCIndex>& vertices)
{
  return forEachDoubleSignal(mesh, [&](AttrMap<CCIndex, double>& attr) { return faceAttrToVertices(cs, attr, vertices); });
}

} // namespace vlt
