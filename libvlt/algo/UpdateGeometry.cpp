/*
 * Derives centres, normals and measures of cells from vertex positions and writes them to the
 * index attribute. Faces go through one fan computation, whether their corners come from the
 * complex, from a bulk binding or straight from a caller's points. Volumes are summed from signed
 * tetrahedra over face centres computed afresh, while vertex normals read the stored face normals
 * and areas and so must come after the face pass. The parallel loops write only the record of the
 * cell they are working on.
 */
#include "algo/UpdateGeometry.h"

#include "algo/CellNeighbors.h"
#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"

#include <atomic>
#include <cmath>
#include <vector>

namespace vlt {

namespace {

using P3 = Vector<3, double>;

// valid is false only for fewer than three points; a face collapsed to a line or point stays valid
// with zero area and normal.
struct FaceGeometry {
  P3 centre;
  P3 normal;
  double area = 0.0;
  bool valid = false;
};

// Fan triangles around the vertex mean: their summed area vector gives the normal and area, and
// their area-weighted centres the face centre (exact for planar polygons, sensible otherwise).
FaceGeometry polygonGeometry(const P3* p, std::size_t n)
{
  FaceGeometry g;
  if(n < 3)
    return g;
  P3 mean;
  for(std::size_t i = 0; i < n; ++i)
    mean += p[i];
  mean /= double(n);
  P3 areaVec, weighted;
  double weights = 0.0;
  for(std::size_t i = 0; i < n; ++i) {
    const P3& a = p[i];
    const P3& b = p[(i + 1) % n];
    // The cross product is twice the triangle's area vector. In a unit square each of the four has
    // length 0.5; they sum to length 2, halved below to area 1.
    const P3 t = (a - mean) ^ (b - mean);
    areaVec += t;
    const double w = t.norm();
    // (mean + a + b) / 3 is the triangle's centre. The weight is unsigned, so weights can exceed
    // twiceArea on a bent or folded face, and the centre must be divided by weights.
    weighted += (mean + a + b) * (w / 3.0);
    weights += w;
  }
  const double twiceArea = areaVec.norm();
  g.valid = true;
  g.area = std::isfinite(twiceArea) ? 0.5 * twiceArea : 0.0;
  // Dividing only when the area is positive keeps NaN out of the normal; a sum that is not finite
  // was already turned into area 0.
  g.normal = g.area > 0.0 ? areaVec / twiceArea : P3();
  // With no usable weight, as when all the points lie on one line, the vertex mean serves as the
  // centre.
  g.centre = weights > 0.0 && std::isfinite(weights) ? weighted / weights : mean;
  return g;
}

// The same for the face's vertices in the order faceVertices gives.
template <typename Vertices> FaceGeometry faceGeometryOf(const CCIndexDataAttr& ia, const Vertices& vs)
{
  const std::size_t n = vs.size();
  // Faces of up to 16 corners use this stack buffer, which spares a heap allocation per face in
  // the loops over whole meshes.
  P3 small[16];
  std::vector<P3> large(n > 16 ? n : 0);
  P3* p = n > 16 ? large.data() : small;
  for(std::size_t i = 0; i < n; ++i)
    p[i] = ia[vs[i]].pos;
  return polygonGeometry(p, n);
}

FaceGeometry faceGeometry(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex f)
{
  return faceGeometryOf(ia, cs.faceVertices(f));
}

// Only these three fields are written, so the face's label and selection survive an update.
void storeFace(CCIndexData& d, const FaceGeometry& g)
{
  d.pos = g.centre;
  d.nrml = g.normal;
  d.measure = g.area;
}

// Signed tetrahedra from a point inside (the mean of the faces' centres) to each oriented face's fan.
// The face centres come from the vertex positions, so stored face records may be stale or unset.
void volumeGeometry(const CCStructure& cs, const CCIndexDataAttr& ia, CCIndex v, P3& centroid, double& volume)
{
  const CCStructure::CellSet faces = cs.bounds(v);
  centroid = P3();
  volume = 0.0;
  if(faces.empty())
    return;
  std::vector<P3> centres;
  centres.reserve(faces.size());
  P3 inside;
  for(CCIndex f : faces) {
    centres.push_back(faceGeometry(cs, ia, f).centre);
    inside += centres.back();
  }
  inside /= double(faces.size());
  double signedVolume = 0.0;
  P3 moment;
  std::size_t k = 0;
  for(CCIndex f : faces) {
    const P3 c = centres[k++];
    const std::vector<CCIndex> vs = cs.faceVertices(f);
    if(vs.size() < 3)
      continue;
    // A face shared by two volumes has one stored vertex order, so the sign turns it to suit the
    // volume at hand; without it the tetrahedra of differently turned faces would cancel.
    const double sign = cs.ro(f, v) == ccf::POS ? 1.0 : -1.0;
    for(std::size_t i = 0; i < vs.size(); ++i) {
      const P3 a = ia[vs[i]].pos, b = ia[vs[(i + 1) % vs.size()]].pos;
      // The triple product over 6 is the tetrahedron's signed volume. A unit cube gives 24 of
      // them, each 1/24, which add up to 1.
      const double t = sign * ((a - inside) ^ (b - inside)) * (c - inside) / 6.0;
      signedVolume += t;
      moment += (inside + a + b + c) * (t / 4.0);
    }
  }
  // A flat volume keeps measure 0 and takes the inner point as its centroid, since dividing the
  // moment by zero would give NaN.
  if(signedVolume == 0.0 || !std::isfinite(signedVolume)) {
    centroid = inside;
    return;
  }
  // Moment and volume change sign together, so a volume whose faces all point inward gets the same
  // centroid; only the measure needs the absolute value.
  centroid = moment / signedVolume;
  volume = std::fabs(signedVolume);
}

}

bool updateFaceGeometry(const CCStructure& cs, CCIndexDataAttr& ia, const std::vector<CCIndex>& faces)
{
  // Threads only ever change this to false, so the order in which they do it does not matter.
  std::atomic<bool> ok{true};
  const CCIndexDataAttr& read = ia;
  // A good share of the faces: their corners bound at once instead of asked face by face.
  if(cs.maxDimension() >= 2 && faces.size() >= 1024 && 4 * faces.size() >= cs.cellCount(2)) {
    CellNeighbors bound;
    bound.bind(cs, 2, {});
    bound.bindCorners(cs);
    CellNeighbors::forEach(faces.size(), [&](std::size_t i) {
      // A face the binding does not know takes the empty geometry: zeros are stored for it and the
      // result becomes false.
      const CellNeighbors::Position f = bound.position(faces[i]);
      const FaceGeometry g =
        f == CellNeighbors::None ? FaceGeometry() : faceGeometryOf(read, bound.corners(f));
      if(!g.valid)
        ok = false;
      storeFace(ia[faces[i]], g);
    });
    return ok;
  }
  // Faces are distinct keys and only vertices are read, so the writes need no lock.
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(faces.size()); ++i) {
    const FaceGeometry g = faceGeometry(cs, read, faces[std::size_t(i)]);
    if(!g.valid)
      ok = false;
    storeFace(ia[faces[std::size_t(i)]], g);
  }
  return ok;
}

bool storeFaceGeometry(CCIndexData& face, const std::vector<P3>& points)
{
  const FaceGeometry g = polygonGeometry(points.data(), points.size());
  storeFace(face, g);
  return g.valid;
}

bool updateFaceGeometry(const CCStructure& cs, CCIndexDataAttr& ia)
{
  return updateFaceGeometry(cs, ia, cs.cellsOfDimension(2));
}

bool updateFaceGeometry(const CCStructure& cs, CCIndexDataAttr& ia, CCIndex face)
{
  const FaceGeometry g = faceGeometry(cs, ia, face);
  storeFace(ia[face], g);
  return g.valid;
}

void updateVolumeGeometry(const CCStructure& cs, CCIndexDataAttr& ia)
{
  if(cs.maxDimension() < 3)
    return;
  const std::vector<CCIndex>& volumes = cs.cellsOfDimension(3);
  const CCIndexDataAttr& read = ia;
#pragma omp parallel for schedule(dynamic, 64) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(volumes.size()); ++i) {
    P3 centroid;
    double volume = 0.0;
    volumeGeometry(cs, read, volumes[std::size_t(i)], centroid, volume);
    CCIndexData& d = ia[volumes[std::size_t(i)]];
    d.pos = centroid;
    d.measure = volume;
  }
}

void updateVertexNormals(const CCStructure& cs, CCIndexDataAttr& ia)
{
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const CCIndexDataAttr& read = ia;
#pragma omp parallel for schedule(dynamic, 256) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t i = 0; i < std::ptrdiff_t(vertices.size()); ++i) {
    const CCIndex v = vertices[std::size_t(i)];
    P3 sum;
    for(CCIndex f : cs.incidentCells(v, 2)) {
      const CCIndexData& fd = read[f];
      // Weighting by area makes a face of area 2 pull the normal twice as hard as one of area 1,
      // so slivers hardly count.
      sum += fd.nrml * fd.measure;
    }
    ia[v].nrml = sum.normalized();
  }
}

bool updateGeometry(const CCStructure& cs, CCIndexDataAttr& ia)
{
  // Make every record first, so the parallel loops below only look up existing keys.
  for(unsigned short d = 0; d <= cs.maxDimension() && d <= 3; ++d)
    for(CCIndex c : cs.cellsOfDimension(d))
      (void)ia[c];
  // The faces must come before the vertex normals, which read their normals and areas. The volumes
  // depend on neither.
  const bool ok = updateFaceGeometry(cs, ia);
  updateVolumeGeometry(cs, ia);
  updateVertexNormals(cs, ia);
  return ok;
}

// Computed afresh from the vertex positions and returned without touching the attribute, so the
// cell's stored record may be stale.
CCIndexData cellCentroidData(CCIndex cell, const CCStructure& cs, const CCIndexDataAttr& ia)
{
  CCIndexData d;
  switch(cs.dimensionOf(cell)) {
  case 0:
    d.pos = ia[cell].pos;
    break;
  case 1: {
    const auto ends = cs.edgeBounds(cell);
    const P3 a = ia[ends.first].pos, b = ia[ends.second].pos;
    d.pos = (a + b) / 2.0;
    d.measure = (b - a).norm();
    break;
  }
  case 2: {
    const FaceGeometry g = faceGeometry(cs, ia, cell);
    d.pos = g.centre;
    d.nrml = g.normal;
    d.measure = g.area;
    break;
  }
  case 3:
    volumeGeometry(cs, ia, cell, d.pos, d.measure);
    break;
  default:
    break;
  }
  return d;
}

}
