/*
 * Evaluates a tensor-product Bezier surface, samples it as mapped lines and grids, and reads and
 * writes it as text. Every sampler goes through evalCoord, which collapses the control grid first
 * along u and then along v, and then applies the caller's matrix to the result. Directions and
 * lengths are taken from the mapped points, so they belong to the transformed curve. The two
 * nearest-point functions work on sampled output and need no surface. Control points must be
 * filled, by initBez, loadBezier or directly, before evaluation gives anything but the default
 * point.
 */
#include "data/Bezier.h"

#include "base/Parms.h"
#include "io/SaveFile.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <limits>

namespace vlt {

namespace {

// Grids beyond this are no surface anyone draws; the bound keeps a damaged count from allocating.
constexpr unsigned long long maxControlPoints = 1ull << 24;

using Point = Bezier::Point;

// De Casteljau's evaluation of the Bezier curve with these control points at t.
Point casteljau(std::vector<Point> p, double t)
{
  // Each pass leaves one point fewer, overwriting p in place; i must rise, because p[i + 1] still
  // has to hold the previous pass's value. With scalars 0, 4, 4 at t = 0.5 the passes give 2, 4
  // and then 3.
  for(std::size_t k = p.size(); k > 1; --k)
    for(std::size_t i = 0; i + 1 < k; ++i)
      p[i] = (1.0 - t) * p[i] + t * p[i + 1];
  return p.empty() ? Point() : p[0];
}

Point transformPoint(const Matrix<4, 4, double>& m, const Point& p)
{
  const Vector<4, double> q = m * Vector<4, double>(p[0], p[1], p[2], 1.0);
  // A projective matrix can give w other than 1, so (2, 4, 6, 2) becomes (1, 2, 3). With w = 0 the
  // division is skipped by using 1.
  const double w = q[3] != 0.0 ? q[3] : 1.0;
  return Point(q[0] / w, q[1] / w, q[2] / w);
}

// Unit directions along a sampled curve: central differences inside, one-sided at the ends.
std::vector<Point> directionsOf(const std::vector<Point>& points)
{
  std::vector<Point> dirs(points.size());
  for(std::size_t i = 0; i < points.size(); ++i) {
    // The ends are clamped: of five points, the first uses 0 and 1, the middle one 1 and 3, the
    // last 3 and 4. The test for 0 comes first because i is unsigned and i - 1 would wrap.
    const std::size_t a = i == 0 ? 0 : i - 1, b = std::min(i + 1, points.size() - 1);
    dirs[i] = (points[b] - points[a]).normalized();
  }
  return dirs;
}

// Returns false in every case, so callers can report and leave in one return statement; error may
// be null.
bool fail(QString* error, const QString& text)
{
  if(error)
    *error = text;
  return false;
}

bool validCounts(unsigned x, unsigned y)
{
  // One factor is widened before multiplying, since 65536 * 65536 would wrap to 0 in 32 bits and
  // pass. The minimum of 2 keeps the divisions by count - 1 in initBez away from zero.
  return x >= 2 && y >= 2 && (unsigned long long)x * y <= maxControlPoints;
}

}

bool Bezier::initBez()
{
  if(!validCounts(ctrlX, ctrlY))
    return false;
  std::vector<qglviewer::Vec> points;
  points.reserve(size_t(ctrlX) * ctrlY);
  // x runs fastest, which gives the index x + ctrlX * y that evalCoord relies on. With ctrlX = 3
  // and sizeX = 10 the x coordinates are -5, 0 and 5.
  for(unsigned y = 0; y < ctrlY; ++y)
    for(unsigned x = 0; x < ctrlX; ++x)
      points.emplace_back(sizeX * (double(x) / (ctrlX - 1) - 0.5), sizeY * (double(y) / (ctrlY - 1) - 0.5), 0.0);
  ctrlPoints.swap(points);
  return true;
}

bool Bezier::loadBezier(const QString& fileName, QString* error)
{
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    return fail(error, QString("File '%1' cannot be opened for reading").arg(fileName));
  const Parms parms = Parms::fromText(QString::fromUtf8(file.readAll()), 0);
  const QString bad = QString("File '%1' holds no complete Bezier surface").arg(fileName);

  // Everything is parsed into this local surface and moved over at the end, so an early return
  // leaves the object as it was.
  Bezier read;
  // The counts are read as signed numbers so that a negative one is caught by the test below 2
  // before it is converted to unsigned.
  int cx = 0, cy = 0, lx = 0, ly = 0;
  if(!parms("Bezier", "CtrlX", cx) || !parms("Bezier", "CtrlY", cy) || !parms("Bezier", "SizeX", read.sizeX)
     || !parms("Bezier", "SizeY", read.sizeY) || !parms("Bezier", "LinesX", lx) || !parms("Bezier", "LinesY", ly))
    return fail(error, bad);
  if(cx < 2 || cy < 2 || lx < 2 || ly < 2 || !validCounts(unsigned(cx), unsigned(cy)) || !std::isfinite(read.sizeX)
     || !std::isfinite(read.sizeY))
    return fail(error, bad);
  read.ctrlX = unsigned(cx);
  read.ctrlY = unsigned(cy);
  read.linesX = unsigned(lx);
  read.linesY = unsigned(ly);

  // The count must match exactly; the product fits an int because validCounts has already limited
  // it to 2^24.
  QStringList values;
  if(!parms.extractValues("Bezier", "Point", values) || values.size() != int(read.ctrlX * read.ctrlY))
    return fail(error, bad);
  read.ctrlPoints.reserve(size_t(values.size()));
  for(const QString& v : values) {
    const QStringList parts = v.split(' ', Qt::SkipEmptyParts);
    if(parts.size() != 3)
      return fail(error, bad);
    double c[3];
    for(int i = 0; i < 3; ++i) {
      bool ok = false;
      c[i] = parts[i].toDouble(&ok);
      if(!ok || !std::isfinite(c[i]))
        return fail(error, bad);
    }
    read.ctrlPoints.emplace_back(c[0], c[1], c[2]);
  }
  *this = std::move(read);
  return true;
}

bool Bezier::saveBezier(const QString& fileName, QString* error) const
{
  SaveFile file(fileName);
  if(!file.open())
    return fail(error, QString("File '%1' cannot be opened for writing").arg(fileName));
  QString text;
  QTextStream out(&text);
  // 17 significant digits let every finite double be read back as the same value; the stream's
  // default of 6 would not.
  out.setRealNumberPrecision(std::numeric_limits<double>::max_digits10);
  out << "[Bezier]\n"
      << "CtrlX: " << ctrlX << "\nCtrlY: " << ctrlY << "\nSizeX: " << sizeX << "\nSizeY: " << sizeY
      << "\nLinesX: " << linesX << "\nLinesY: " << linesY << '\n';
  for(const qglviewer::Vec& p : ctrlPoints)
    out << "Point: " << p.x << ' ' << p.y << ' ' << p.z << '\n';
  // The text is used while the stream still exists, so whatever it may hold back has to be pushed
  // out first.
  out.flush();
  // commit runs only after a successful write. Both texts go into a single arg call, so a "%2"
  // within the file name is not mistaken for a placeholder.
  if(!file.write(text.toUtf8()) || !file.commit())
    return fail(error, QString("File '%1' cannot be written: %2").arg(fileName, file.errorString()));
  return true;
}

bool operator==(const Bezier& a, const Bezier& b)
{
  // The point counts are compared before std::equal, which reads as many points from b as a has.
  return a.ctrlX == b.ctrlX && a.ctrlY == b.ctrlY && a.sizeX == b.sizeX && a.sizeY == b.sizeY
         && a.linesX == b.linesX && a.linesY == b.linesY && a.ctrlPoints.size() == b.ctrlPoints.size()
         && std::equal(a.ctrlPoints.begin(), a.ctrlPoints.end(), b.ctrlPoints.begin(),
                       [](const qglviewer::Vec& p, const qglviewer::Vec& q) {
                         return p.x == q.x && p.y == q.y && p.z == q.z;  // the library's == is approximate
                       });
}

Point Bezier::evalCoord(double u, double v) const
{
  // Surplus control points are tolerated and ignored; too few would make the loops below read past
  // the end.
  if(ctrlX == 0 || ctrlY == 0 || ctrlPoints.size() < std::size_t(ctrlX) * ctrlY)
    return Point();
  std::vector<Point> row(ctrlX), column(ctrlY);
  for(unsigned j = 0; j < ctrlY; ++j) {
    for(unsigned i = 0; i < ctrlX; ++i) {
      const qglviewer::Vec& c = ctrlPoints[std::size_t(j) * ctrlX + i];
      row[i] = Point(c.x, c.y, c.z);
    }
    // Each row is a curve in x, reduced to its point at u; these points then form one curve in y.
    // A 4 x 3 grid gives three curves of four points and then one of three. casteljau works on a
    // copy, so row can be refilled.
    column[j] = casteljau(row, u);
  }
  return casteljau(column, v);
}

void Bezier::discretizeLine(int n, double v, const Matrix<4, 4, double>& m, std::vector<Point>& points,
                            std::vector<Point>& dirs) const
{
  // Keeps the division by n valid; n = 0 therefore yields two points, the ends of the curve.
  n = std::max(n, 1);
  points.resize(std::size_t(n) + 1);
  for(int i = 0; i <= n; ++i)
    points[std::size_t(i)] = transformPoint(m, evalCoord(double(i) / n, v));
  dirs = directionsOf(points);
}

void Bezier::discretizeLineEqualWeight(int n, double v, const Matrix<4, 4, double>& m, std::vector<Point>& points,
                                       std::vector<Point>& dirs, double& length) const
{
  n = std::max(n, 1);
  // A fine polyline, then points at equal steps of its running length.
  std::vector<Point> fine, fineDirs;
  // Sixteen fine segments stand behind each requested step: n = 10 measures 160 segments over 161
  // points. The length reported is that of this polyline.
  discretizeLine(16 * n, v, m, fine, fineDirs);
  std::vector<double> run(fine.size(), 0.0);
  for(std::size_t i = 1; i < fine.size(); ++i)
    run[i] = run[i - 1] + norm(fine[i] - fine[i - 1]);
  length = run.back();
  points.resize(std::size_t(n) + 1);
  // The targets never decrease, so seg carries on from the previous point and the whole search is
  // a single sweep.
  std::size_t seg = 1;
  for(int i = 0; i <= n; ++i) {
    const double target = length * double(i) / n;
    // The bound keeps seg on the last segment should rounding put the target beyond the total
    // length.
    while(seg + 1 < fine.size() && run[seg] < target)
      ++seg;
    const double span = run[seg] - run[seg - 1];
    // With running lengths 0, 2, 5 and target 3, seg is 2, span is 3 and t is 1/3. Coinciding
    // samples give a zero span, where t = 0 avoids dividing by it.
    const double t = span > 0.0 ? std::clamp((target - run[seg - 1]) / span, 0.0, 1.0) : 0.0;
    points[std::size_t(i)] = (1.0 - t) * fine[seg - 1] + t * fine[seg];
  }
  dirs = directionsOf(points);
}

void Bezier::discretizeGrid(int n, const Matrix<4, 4, double>& m, Grid& grid) const
{
  n = std::max(n, 1);
  grid.assign(std::size_t(n) + 1, std::vector<Point>(std::size_t(n) + 1));
  for(int j = 0; j <= n; ++j)
    for(int i = 0; i <= n; ++i)
      grid[std::size_t(j)][std::size_t(i)] = transformPoint(m, evalCoord(double(i) / n, double(j) / n));
}

Point calcNearestPointOnBezierLine(const Point& p, const std::vector<Point>& points, int& index)
{
  // Stays the index of a sample even when the returned point lies between two samples; on equal
  // distances the first sample wins.
  index = 0;
  if(points.empty())
    return p;
  double best = std::numeric_limits<double>::infinity();
  for(std::size_t i = 0; i < points.size(); ++i) {
    const double d = norm(points[i] - p);
    if(d < best) {
      best = d;
      index = int(i);
    }
  }
  // The nearest point lies on one of the two segments at the nearest sample.
  Point nearest = points[std::size_t(index)];
  for(int k : {index - 1, index + 1}) {
    if(k < 0 || std::size_t(k) >= points.size())
      continue;
    const Point a = points[std::size_t(index)], b = points[std::size_t(k)];
    const double len2 = (b - a) * (b - a);
    // Coinciding samples span no segment, and the projection would divide by zero.
    if(len2 <= 0.0)
      continue;
    // Projects p onto the segment and clamps to its ends. For a = (0, 0, 0), b = (4, 0, 0) and p =
    // (1, 2, 0) the factor is 4 / 16 = 0.25, giving (1, 0, 0).
    const Point q = a + std::clamp(((p - a) * (b - a)) / len2, 0.0, 1.0) * (b - a);
    if(norm(q - p) < best) {
      best = norm(q - p);
      nearest = q;
    }
  }
  return nearest;
}

Point calcNearestPointOnBezierGrid(const Point& p, const Bezier::Grid& grid, Vector<2, int>& index)
{
  double best = std::numeric_limits<double>::infinity();
  // Only grid points are candidates, with no interpolation between them. index is not written for
  // an empty grid, so the caller must set it beforehand if it reads it afterwards.
  Point nearest = p;
  for(std::size_t r = 0; r < grid.size(); ++r)
    for(std::size_t c = 0; c < grid[r].size(); ++c) {
      const double d = norm(grid[r][c] - p);
      if(d < best) {
        best = d;
        nearest = grid[r][c];
        index = Vector<2, int>(int(r), int(c));
      }
    }
  return nearest;
}

}
