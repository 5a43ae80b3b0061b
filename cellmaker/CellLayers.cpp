#include "CellLayers.hpp"

#include "CellMakerFrame.hpp"
#include "MeshBuilder.hpp"

#include "base/Parms.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/CuttingSurface.h"

#include <QFileInfo>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vlt {

namespace {

// Writes the lines, each ended by a line feed; the old file stays when writing fails.
bool writeLines(const QString& fileName, const QStringList& lines)
{
  QSaveFile file(fileName);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Text))
    return false;
  QTextStream out(&file);
  for(const QString& line : lines)
    out << line << '\n';
  out.flush();
  return out.status() == QTextStream::Ok && file.commit();
}

QString real(float x) { return QString::number(double(x), 'g', 6); }

bool readableFile(const QString& fileName)
{
  const QFileInfo info(fileName);
  return info.exists() && info.isFile() && info.isReadable();
}

// Up to three numbers from the text: one, then (while text remains) blanks and the next. Missing
// components stay as the caller set them, and so do those read before a failure; false when a
// read fails.
template <typename T> bool readTriple(const QString& text, Vector<3, T>& v)
{
  QString copy = text;
  QTextStream ts(&copy, QIODevice::ReadOnly);
  for(int i = 0; i < 3; ++i) {
    if(i > 0) {
      if(ts.atEnd())
        break;
      ts.skipWhiteSpace();
    }
    T x = 0;
    ts >> x;
    if(ts.status() != QTextStream::Ok)
      return false;
    v[i] = x;
  }
  return true;
}

void readIntTriples(const Parms& parms, const QString& key, std::vector<Vector<3, int>>& list)
{
  QStringList values;
  if(!parms.extractValues("Main", key, values))
    return;
  list.clear();
  for(const QString& value : values) {
    Vector<3, int> v(0, 0, 0);
    if(readTriple(value, v))
      list.push_back(v);
  }
}

} // namespace

bool writeCellLayersFileRadial(const QString& fileName)
{
  return writeLines(fileName,
                    {"// Make a cylindrical 3D plant tissue", "// Coordinate system (x,y,z) or ...",
                     "//                   (a,r,l) (angle, radius, length) for cylindrical", "",
                     "[Main]", "Debug: 0", "Epsilon: .00001",
                     "SegSz: 60 5 5 // size of segments in (a,r,l) a is # of divisions of the circle.", "",
                     "// The next section defines the cell layers, Go Wild!",
                     "// Coordinates (a,r,l) = (angle, radius, length)",
                     "// Here we are defining the layers from the inside out", "// These are the cell sizes in segments",
                     "LayerSegs: 15 3 10 // Steele ", "LayerSegs: 6 2 6 // Endodermis",
                     "LayerSegs: 6 4 8 // Inner cortex", "LayerSegs: 4 6 10 // Outer cortex",
                     "LayerSegs: 2 4 8 // Epidermis", "", "// Starting points of cells in segments",
                     "LayerStart: 0 0 0 // Steele", "LayerStart: 2 3 0 // Endodermis",
                     "LayerStart: 4 5 0 // Inner Cortex", "LayerStart: 0 9 0 // Outer Cortex",
                     "LayerStart: 3 15 0 // Epidermis", "", "// Ending points of cells in segments",
                     "LayerEnd: 60 3 120 // Steele", "LayerEnd: 62 5 120 // Endodermis",
                     "LayerEnd: 64 9 120 // Inner cortex", "LayerEnd: 60 15 120 // Outer cortex",
                     "LayerEnd: 63 19 120 // Epidermis", "", "// Stagger of every other cell within a layer",
                     "Stagger: 0 // Steele", "Stagger: 0 // Endodermis", "Stagger: 0 // Inner cortex",
                     "Stagger: 0 // Outer cortex", "Stagger: 0 // Epidermis", "",
                     "// Make layers or not (good for debugging)", "LayerMake: true", "LayerMake: true",
                     "LayerMake: true", "LayerMake: true", "LayerMake: true"});
}

bool writeCellLayersFileBlock(const QString& fileName, float xSize, float ySize, float zSize, int xSegs, int ySegs,
                              int zSegs, int xCells, int yCells, int zCells)
{
  return writeLines(
    fileName,
    {"// Make a block of 3D plant tissue", "// Coordinate system (x,y,z) or ...",
     "//                   (a,r,l) (angle, radius, length) for cylindrical", "", "[Main]", "Debug: 0",
     "Epsilon: .00001",
     QString("SegSz: %1 %2 %3 // size of segments").arg(real(xSize), real(ySize), real(zSize)), "",
     "// The next section defines the cell layers, Go Wild!", "// These are the cell sizes in segments",
     QString("LayerSegs: %1 %2 %3").arg(xSegs).arg(ySegs).arg(zSegs), "", "// Starting points of cells in segments",
     "LayerStart: 0 0 0", "", "// Ending points of cells in segments",
     QString("LayerEnd: %1 %2 %3").arg(xSegs * xCells).arg(ySegs * yCells).arg(zSegs * zCells), "",
     "// Stagger cells", "Stagger: 0", "", "// Make layers or not (good for debugging)", "LayerMake: true",
     "// Stagger (this is not tested for blocks, only for radial!)", "Stagger: 0"});
}

bool writeCellMakerFuncFile(const QString& fileName)
{
  return writeLines(fileName, {"fver 1 1", "name: segY", "samples: 20", "flip: off", "points: 6", "0.00 0.35",
                               "0.25 0.70", "0.45 1.00", "0.50 1.00", "0.75 1.00", "1.00 1.00"});
}

void CellLayers::cellMakerInit()
{
  debug = 0;
  useSegYFunc = useSegZFunc = false;
  layerSegs.clear();
  layerStart.clear();
  layerEnd.clear();
  layerMake.clear();
}

bool CellLayers::openSegSizeFunc(const QString& fileName, Function& f)
{
  if(fileName.isEmpty())
    return false;
  // A file that does not parse would leave a function that is 0 everywhere.
  if(!readableFile(fileName) || !f.setFile(fileName))
    throw QString("Unable to read Seg function file: %1").arg(fileName);
  return true;
}

void CellLayers::readLayers(const QString& fileName)
{
  if(!readableFile(fileName))
    throw QString("Unable to read parameter file: %1").arg(fileName);
  Parms parms(fileName, 1);
  parms("Main", "Debug", debug);
  parms("Main", "Epsilon", epsilon);
  QStringList sizes;
  if(parms.extractValues("Main", "SegSz", sizes)) {
    // The components before one that cannot be read are kept; it and the rest are 0.
    Vector<3, double> s(0.0, 0.0, 0.0);
    if(!readTriple(sizes.last(), s))
      std::cerr << "Parms::operator():Error getting value for key [Main]SegSz value " << sizes.last().toStdString()
                << std::endl;
    segSz = s;
  }
  readIntTriples(parms, "LayerSegs", layerSegs);
  readIntTriples(parms, "LayerStart", layerStart);
  readIntTriples(parms, "LayerEnd", layerEnd);
  parms.all("Main", "Stagger", stagger);
  parms.all("Main", "LayerMake", layerMake);
}

void CellLayers::checkLayers() const
{
  const std::size_t n = layerSegs.size();
  if(layerStart.size() != n || layerEnd.size() != n || layerMake.size() != n)
    throw QString("Error: LayerSegs, LayerStart, LayerEnd and LayerMake must all have the same number of entries "
                  "in parm file.");
  for(std::size_t i = 0; i < n; ++i) {
    const Vector<3, int>& segs = layerSegs[i];
    // A size of 0 would never leave the loops over a layer's cells.
    if(segs[0] <= 0 || segs[1] <= 0 || segs[2] <= 0)
      throw QString("Cell sizes must be above 0, Layer: %1").arg(i);
    if((layerEnd[i][0] - layerStart[i][0]) % segs[0] != 0)
      throw QString("xSegs does not divide, Layer: %1").arg(i);
    if((layerEnd[i][1] - layerStart[i][1]) % segs[1] != 0)
      throw QString("ySegs does not divide, Layer: %1").arg(i);
  }
  for(std::size_t i = 0; i < n; ++i)
    for(std::size_t j = 0; j < n; ++j) {
      if(i == j)
        continue;
      bool overlap = true;
      for(int c = 0; c < 3; ++c)
        overlap = overlap && layerStart[j][c] < layerEnd[i][c] && layerStart[i][c] < layerEnd[j][c];
      if(overlap)
        throw QString("Layer %1 overlaps with layer %2").arg(i).arg(j);
    }
  // The angle is a / sx (and the block's x is sx * a): without a first size there is no geometry.
  if(segSz[0] == 0)
    throw QString("The first segment size (SegSz) is 0");
}

void CellLayers::makeCellLayers(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                                bool addCells)
{
  readLayers(fileName);
  checkLayers();
  zSegCount = 0;
  for(const Vector<3, int>& end : layerEnd)
    zSegCount = std::max(zSegCount, end[2]);
  // The functions are evaluated at l / zSegCount.
  if(zSegCount <= 0 && (useSegYFunc || useSegZFunc))
    throw QString("The layers have no length along the third axis for the segment size functions");
  if(useSegZFunc)
    makeSegsTab();

  // The cells in the order they are numbered: layers, a, r, l.
  struct Box {
    int a, r, l, na, nr, nl;
  };
  std::vector<Box> boxes;
  for(std::size_t i = 0; i < layerSegs.size(); ++i) {
    if(!layerMake[i])
      continue;
    const int k = int(i) + 1;
    std::cerr << "Creating Layer: " << k << std::endl;
    const Vector<3, int>& segs = layerSegs[i];
    const Vector<3, int>& start = layerStart[i];
    const Vector<3, int>& end = layerEnd[i];
    for(int a = start[0]; a < end[0]; a += segs[0])
      for(int r = start[1]; r < end[1]; r += segs[1]) {
        int l = start[2];
        if(k % 2 == 0) {
          if(!(start[2] < end[2]))
            continue;
          const int s = i < stagger.size() ? stagger[i] : 0;
          if(s > 0) {
            boxes.push_back({a, r, start[2], segs[0], segs[1], s});
            l += s;
          }
          do {
            boxes.push_back({a, r, l, segs[0], segs[1], std::min(segs[2], end[2] - l)});
            l += segs[2];
          } while(l < end[2]);
        } else
          for(; l < end[2]; l += segs[2])
            boxes.push_back({a, r, l, segs[0], segs[1], std::min(segs[2], end[2] - l)});
      }
  }

  MeshBuilder builder(indexAttr, cs.maxDimension(), 1e-10);
  // A tissue of its own is numbered from 1; cells added to earlier ones take new labels.
  int label = 1;
  if(addCells && !cs.cellsOfDimension(3).empty()) {
    if(!newLabels)
      throw QString("No source of new labels for the cells added");
    label = newLabels(boxes.size());
    builder.addCC(cs, &indexAttr);
    // The new cells are a tissue of their own, even where they lie on the earlier ones.
    builder.clearMergeCache();
  }
  for(std::size_t n = 0; n < boxes.size(); ++n) {
    const Box& b = boxes[n];
    makeCell(indexAttr, builder, b.a, b.r, b.l, b.na, b.nr, b.nl, label + int(n));
  }
  if(!buildAside(builder, cs))
    throw buildFailure("The cell layers could not be built");
}

void CellLayers::makeSegsTab()
{
  segsTab.assign(std::size_t(std::max(0, zSegCount)) + 1, 0.0f);
  double sum = 0;
  for(int i = 0; i <= zSegCount; ++i) {
    segsTab[std::size_t(i)] = float(sum);
    sum += segZFunc(double(i) / zSegCount) * segSz[2];
  }
}

void CellLayers::makeCell(AttrMap<CCIndex, CCIndexData>&, MeshBuilder& builder, int a0, int r0, int l0, int na,
                          int nr, int nl, int label)
{
  using P = Vector<3, double>;
  if(debug > 0)
    std::cerr << "Creating cell:" << a0 << "," << r0 << "," << l0 << " " << a0 + na << "," << r0 + nr << ","
              << l0 + nl << std::endl;
  // A triangle with two corners in one place (where a side collapses onto the axis, as the base
  // of the natural and Bezier systems does) has no area and is left out.
  const double tolerance = builder.tolerance;
  auto tri = [&](const P& x, const P& y, const P& z) {
    if(norm(x - y) < tolerance || norm(y - z) < tolerance || norm(z - x) < tolerance)
      return;
    builder.addFace({x, y, z}, label, 0);
  };
  // The square's four triangles around its centre, turning one way (inward) or the other.
  // Corners that coincide count once, so a square collapsed to a triangle gives three triangles
  // and one collapsed further gives none.
  auto square = [&](const P& p1, const P& p2, const P& p3, const P& p4, bool centreSecond) {
    const P m = (p1 + p2 + p3 + p4) / 4.0;
    std::vector<P> loop;
    for(const P& p : {p1, p2, p3, p4})
      if(loop.empty() || norm(p - loop.back()) >= tolerance)
        loop.push_back(p);
    while(loop.size() > 1 && norm(loop.back() - loop.front()) < tolerance)
      loop.pop_back();
    if(loop.size() < 3)
      return;
    for(std::size_t i = 0; i < loop.size(); ++i) {
      const P& a = loop[i];
      const P& b = loop[(i + 1) % loop.size()];
      centreSecond ? tri(a, m, b) : tri(a, b, m);
    }
  };
  // Bottom and top: squares that touch the axis of a radial system close as single triangles.
  for(int end = 0; end < 2; ++end) {
    const int l = end == 0 ? l0 : l0 + nl;
    for(int r = r0; r < r0 + nr; ++r)
      for(int a = a0; a < a0 + na; ++a) {
        const P p1 = calcPoint(a, r, l), p2 = calcPoint(a + 1, r, l), p3 = calcPoint(a + 1, r + 1, l),
                p4 = calcPoint(a, r + 1, l);
        if(p1 == p2)
          end == 0 ? tri(p1, p4, p3) : tri(p1, p3, p4);
        else
          square(p1, p2, p3, p4, end == 0);
      }
  }
  // Outer and inner walls; an inner wall on the axis collapses and adds nothing, one that only
  // touches it (at a collapsed base) matches the outer wall below it.
  for(int l = l0; l < l0 + nl; ++l)
    for(int a = a0; a < a0 + na; ++a) {
      const int ro = r0 + nr;
      square(calcPoint(a, ro, l), calcPoint(a + 1, ro, l), calcPoint(a + 1, ro, l + 1), calcPoint(a, ro, l + 1), true);
      square(calcPoint(a, r0, l), calcPoint(a + 1, r0, l), calcPoint(a + 1, r0, l + 1), calcPoint(a, r0, l + 1),
             false);
    }
  // First and last side.
  for(int side = 0; side < 2; ++side) {
    const int a = side == 0 ? a0 : a0 + na;
    for(int l = l0; l < l0 + nl; ++l)
      for(int r = r0; r < r0 + nr; ++r)
        square(calcPoint(a, r, l), calcPoint(a, r + 1, l), calcPoint(a, r + 1, l + 1), calcPoint(a, r, l + 1),
               side == 0);
  }
}

Vector<3, double> CellLayers::calcPoint(double a, double r, double l) const
{
  const double theta = 2.0 * M_PI * a / segSz[0];
  const double t = l / zSegCount;
  const double fy = useSegYFunc ? segYFunc(t) : 1.0;
  // The position along the axis, in the systems that have one: l times the third size, or the
  // table's entry at l (truncated), held within the table.
  const auto length = [&] {
    if(!useSegZFunc)
      return l * segSz[2];
    if(segsTab.empty())
      throw QString("The segment table of the SegZ function is empty");
    const std::size_t last = segsTab.size() - 1;
    return double(segsTab[!(l > 0) ? 0 : l >= double(last) ? last : std::size_t(l)]);
  };
  auto around = [&](double rho, double z) { return Vector<3, double>(rho * std::sin(theta), rho * std::cos(theta), z); };
  switch(coordSystem) {
  case Block:
    return Vector<3, double>(segSz[0] * a, segSz[1] * r * fy, length());
  case Cylindrical:
    return around(segSz[1] * r * fy, length());
  case Hejnowicz: {
    const double u = -(r / uvScale) * fy;
    const double w = l / uvScale;
    const double rho = (2.0 * aParm / M_PI) * std::atan(std::tan(u) * std::tanh(w)) * segSz[1] * xyScale;
    const double ch = std::cosh(w), su = std::sin(u);
    const double z = (aParm / M_PI) * std::log(ch * ch - su * su) * segSz[2] * xyScale;
    return around(rho, z);
  }
  case BezierSystem: {
    const double u = std::clamp(l / vScale, 0.0, 1.0);
    const double v = std::clamp(r / uScale, 0.0, 1.0);
    const Vector<3, double> s = cutSurf ? cutSurf->evalCoord(u, v) : Vector<3, double>(0.0, 0.0, 0.0);
    return around(yScale * s.y(), xScale * s.x());
  }
  case Spherical: {
    const double rho = segSz[1] * r;
    const Vector<3, double> p = around(rho, 0.0);
    return Vector<3, double>(p.x(), p.y(), p.x());
  }
  default:
    throw QString("Unkown coordinate system type: %1").arg(coordSystem);
  }
}

Vector<3, double> CellLayers::calcPoint2D(Vector<3, double> p) const
{
  const Vector<3, double> q = calcPoint(p.z(), p.y(), p.x());
  return Vector<3, double>(q.z(), q.y(), q.x());
}

}
