/*
 * Projects mesh points to window pixels and finds the cells whose drawn entries fall inside a
 * rectangle or lasso. ScreenProjection and ClipSlabs are filled first and both take mesh
 * coordinates, so the selection pass can test a vertex as it is stored. An entry that passes is
 * traced through the inverse map of the draw parameters to a cell of the structure, whose flag is
 * then changed. Two lookups for a single face, its nearest drawn corner and the volume on one
 * side, complete the set.
 */
#include "ScreenSelect.h"

#include "cc/CCStructure.h"
#include "data/Clip.h"

#include <QGLViewer/camera.h>
#include <QGLViewer/frame.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>

namespace vlt {

namespace {

// c = a b, column-major.
Matrix4 multiply(const Matrix4& a, const Matrix4& b)
{
  // Row r of column c lies at index c * 4 + r, so row 1 of column 2 is element 9.
  Matrix4 c{};
  for(int col = 0; col < 4; ++col)
    for(int row = 0; row < 4; ++row) {
      double s = 0.0;
      for(int k = 0; k < 4; ++k)
        s += a[std::size_t(k * 4 + row)] * b[std::size_t(col * 4 + k)];
      c[std::size_t(col * 4 + row)] = s;
    }
  return c;
}

// The change list of a kind.
CCDrawParms::CellList& changeList(CCDrawParms& dp, SelectKind kind)
{
  switch(kind) {
  case SelectKind::Vertices:
    return dp.changedVertices;
  case SelectKind::Faces:
    return dp.changedFaces;
  default:
    return dp.changedVolumes;
  }
}

// The cell that a record of the inverse map stands for, UNDEF when there is none.
CCIndex recordCell(const UIntTriple& record, SelectKind kind, int groupKind, const CCStructure& cs)
{
  // An index past the end of the cell list gives UNDEF, so a record that does not fit the
  // structure selects nothing.
  const auto at = [&cs](unsigned short d, unsigned i) {
    const std::vector<CCIndex>& cells = cs.cellsOfDimension(d);
    return i < cells.size() ? cells[i] : CCIndex::UNDEF;
  };
  switch(kind) {
  case SelectKind::Vertices:
    return at(0, record[1]);
  case SelectKind::Faces: {
    // Groups of kind 2 hold the face index in the first slot of the record, the others in the
    // third.
    const CCIndex f = at(2, groupKind == 2 ? record[0] : record[2]);
    return f != CCIndex::UNDEF && cs.hasCell(f) && cs.dimensionOf(f) == 2 ? f : CCIndex::UNDEF;
  }
  default: {
    const CCIndex c = at(3, record[0]);
    return c != CCIndex::UNDEF && cs.hasCell(c) && cs.dimensionOf(c) == 3 ? c : CCIndex::UNDEF;
  }
  }
}

}

ScreenProjection::ScreenProjection(const Matrix4& meshToWorld, const Matrix4& worldToClip, int width, int height)
  : model_(meshToWorld), toClip_(multiply(worldToClip, meshToWorld)), width_(width), height_(height)
{
}

ScreenProjection ScreenProjection::of(const qglviewer::Camera& camera, const qglviewer::Frame& frame,
                                      const Vector<3, double>& scale)
{
  Matrix4 world{}, mvp{};
  frame.getWorldMatrix(world.data());
  // Scaling the first three columns applies the scale to the mesh point before the frame turns and
  // moves it; the translation in the fourth column stays unscaled.
  for(int col = 0; col < 3; ++col)
    for(int row = 0; row < 4; ++row)
      world[std::size_t(col * 4 + row)] *= scale[std::size_t(col)];
  // Both matrices are brought up to date before their product is read, or the projection could lag
  // behind the camera.
  camera.computeProjectionMatrix();
  camera.computeModelViewMatrix();
  camera.getModelViewProjectionMatrix(mvp.data());
  return ScreenProjection(world, mvp, camera.screenWidth(), camera.screenHeight());
}

Vector<3, double> ScreenProjection::project(const Vector<3, double>& p) const
{
  const Matrix4& m = toClip_;
  const double x = m[0] * p[0] + m[4] * p[1] + m[8] * p[2] + m[12];
  const double y = m[1] * p[0] + m[5] * p[1] + m[9] * p[2] + m[13];
  const double z = m[2] * p[0] + m[6] * p[1] + m[10] * p[2] + m[14];
  // The divisor of the perspective. When it is 0 the results are infinite or NaN, which
  // SelectShape::contains rejects.
  const double w = m[3] * p[0] + m[7] * p[1] + m[11] * p[2] + m[15];
  // The viewport runs from the top: (0, height) with height -height.
  return Vector<3, double>(width_ * (x / w + 1.0) / 2.0, height_ - height_ * (y / w + 1.0) / 2.0,
                           (z / w + 1.0) / 2.0);
}

void ClipSlabs::add(const Clip& clip, const Matrix4& meshToWorld)
{
  if(!clip.enabled)
    return;
  // The clip's origin in world coordinates.
  const qglviewer::Vec o = clip.frame.inverseCoordinatesOf(qglviewer::Vec(0, 0, 0));
  const auto pos = clip.normalFormPos();
  // Only the normal changes sign while pos[3] stays, which gives two planes facing each other.
  // With a unit normal along z, pos[3] = 5 and the origin at 0, they keep z from -5 to 5.
  for(const double side : {1.0, -1.0}) {
    // The plane n.(w - o) + d >= 0 over world points w = A p + t of mesh points p.
    const qglviewer::Vec n = clip.frame.inverseTransformOf(qglviewer::Vec(side * pos[0], side * pos[1], side * pos[2]));
    const Matrix4& m = meshToWorld;
    std::array<double, 4> plane{};
    // Putting w = A p + t into the plane gives the normal times A for the first three coefficients
    // and n.(t - o) + d for the last. Doing it once here spares a world transform for each point
    // tested.
    for(int col = 0; col < 3; ++col)
      plane[std::size_t(col)] =
        n.x * m[std::size_t(col * 4)] + n.y * m[std::size_t(col * 4 + 1)] + n.z * m[std::size_t(col * 4 + 2)];
    plane[3] = n.x * (m[12] - o.x) + n.y * (m[13] - o.y) + n.z * (m[14] - o.z) + pos[3];
    planes_.push_back(plane);
  }
}

bool ClipSlabs::keeps(const Vector<3, double>& p) const
{
  for(const auto& e : planes_)
    if(!(e[0] * p[0] + e[1] * p[1] + e[2] * p[2] + e[3] >= 0.0))
      return false;
  return true;
}

bool SelectShape::contains(const Vector<3, double>& s) const
{
  if(!std::isfinite(s[0]) || !std::isfinite(s[1]))
    return false;
  if(isLasso)
    return lasso && lasso->lassoContains(s);
  const double x = s[0] + 0.5, y = s[1] + 0.5;
  // Converting a double beyond the range of int is undefined, so such points are turned away
  // before the cast.
  constexpr double limit = double(std::numeric_limits<int>::max());
  if(std::abs(x) >= limit || std::abs(y) >= limit)
    return false;
  // Adding 0.5 and truncating rounds to the nearest pixel: 10.6 becomes 11.1 and then 11.
  return rect.contains(QPoint(int(x), int(y)), false);
}

void selectDrawnEntries(const DrawnGroup& group, SelectKind kind, const CCStructure& cs,
                        AttrMap<CCIndex, CCIndexData>& ia, CCDrawParms& dp, const ScreenProjection& proj,
                        const ClipSlabs& clips, const SelectShape& shape, bool deselect, int threads)
{
  if(!group.ea || !group.va)
    return;
  const std::vector<unsigned>& ea = *group.ea;
  const CCDrawParms::VertexArray& va = *group.va;
  const std::vector<UIntTriple>& inverse = dp.vaInverseMap();
  // Entries from split on have their records 2 * offset places further along. With a split of 100
  // and an offset of 40, entry 99 reads record 99 and entry 100 reads record 180.
  const std::size_t split = dp.split(), shift = 2 * std::size_t(dp.offset());
  CCDrawParms::CellList& changed = changeList(dp, kind);
  const std::int64_t n = std::int64_t(ea.size());

#pragma omp parallel num_threads(std::max(1, threads))
  {
    // Each thread collects its changed cells and appends them at once: one growth of the shared
    // list per thread instead of one per cell.
    std::vector<CCIndex> mine;
#pragma omp for schedule(static)
    for(std::int64_t i = 0; i < n; ++i) {
      const std::size_t r = ea[std::size_t(i)];
      if(r >= va.size())
        continue;
      const Vector<3, float>& v = va[r];
      const Vector<3, double> p(v[0], v[1], v[2]);
      if(!clips.keeps(p) || !shape.contains(proj.project(p)))
        continue;
      const std::size_t j = r < split ? r : r + shift;
      if(j >= inverse.size()) {
#pragma omp critical(meshSelectBadIndex)
        std::cerr << "meshSelect: Bad index:" << j << " >= vaInverseMap size:" << inverse.size() << std::endl;
        continue;
      }
      const CCIndex c = recordCell(inverse[j], kind, group.kind, cs);
      // Several entries can stand for the same cell. Only the call that really changes the flag
      // returns true, so the cell enters just one thread's list.
      if(c != CCIndex::UNDEF && testAndSetSelected(ia[c], !deselect))
        mine.push_back(c);
    }
    // grow_by hands each thread its own run of new elements to fill. The order of the runs depends
    // on which thread finishes first.
    if(!mine.empty())
      std::copy(mine.begin(), mine.end(), changed.grow_by(mine.size()));
  }
}

CCIndex nearestFaceVertex(const DrawnGroup& group, const CCStructure& cs, const CCDrawParms& dp,
                          const ScreenProjection& proj, CCIndex face, int x, int y)
{
  if(!group.ea || !group.va)
    return CCIndex::UNDEF;
  const std::vector<UIntTriple>& inverse = dp.vaInverseMap();
  const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  const std::size_t shift = 2 * std::size_t(dp.offset());
  CCIndex best = CCIndex::UNDEF;
  double bestDistance = std::numeric_limits<double>::infinity();
  for(const unsigned r : *group.ea) {
    const std::size_t j = std::size_t(r) + shift;
    if(r >= group.va->size() || j >= inverse.size())
      continue;
    const UIntTriple& record = inverse[j];
    // Slot 2 of these records is the face and slot 1 the vertex; both are checked against their
    // lists before use.
    if(record[2] >= faces.size() || faces[record[2]] != face || record[1] >= vertices.size())
      continue;
    const Vector<3, float>& v = (*group.va)[r];
    const Vector<3, double> s = proj.project(Vector<3, double>(v[0], v[1], v[2]));
    const double dx = s[0] - x, dy = s[1] - y;
    // Between the near and far planes depth only runs from 0 to 1 against whole pixels in x and y,
    // so it mainly decides between corners that project close together. Offsets of 3 and 4 pixels
    // at depth 0.5 give about 5.02. A NaN distance fails the comparison below and is never chosen.
    const double d = std::sqrt(dx * dx + dy * dy + s[2] * s[2]);
    if(d < bestDistance) {
      bestDistance = d;
      best = vertices[record[1]];
    }
  }
  return best;
}

CCIndex volumeOnSide(const CCStructure& cs, CCIndex face, bool facing)
{
  if(!cs.hasCell(face))
    return CCIndex::UNDEF;
  for(const CCIndex c : cs.cobounds(face))
    if(cs.dimensionOf(c) == 3 && (cs.ro(face, c) == ccf::POS) == facing)
      return c;
  return CCIndex::UNDEF;
}

}
