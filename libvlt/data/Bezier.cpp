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

bool fail(QString* error, const QString& text)
{
  if(error)
    *error = text;
  return false;
}

bool validCounts(unsigned x, unsigned y)
{
  return x >= 2 && y >= 2 && (unsigned long long)x * y <= maxControlPoints;
}

}

bool Bezier::initBez()
{
  if(!validCounts(ctrlX, ctrlY))
    return false;
  std::vector<qglviewer::Vec> points;
  points.reserve(size_t(ctrlX) * ctrlY);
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

  Bezier read;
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
  out.setRealNumberPrecision(std::numeric_limits<double>::max_digits10);
  out << "[Bezier]\n"
      << "CtrlX: " << ctrlX << "\nCtrlY: " << ctrlY << "\nSizeX: " << sizeX << "\nSizeY: " << sizeY
      << "\nLinesX: " << linesX << "\nLinesY: " << linesY << '\n';
  for(const qglviewer::Vec& p : ctrlPoints)
    out << "Point: " << p.x << ' ' << p.y << ' ' << p.z << '\n';
  out.flush();
  if(!file.write(text.toUtf8()) || !file.commit())
    return fail(error, QString("File '%1' cannot be written: %2").arg(fileName, file.errorString()));
  return true;
}

bool operator==(const Bezier& a, const Bezier& b)
{
  return a.ctrlX == b.ctrlX && a.ctrlY == b.ctrlY && a.sizeX == b.sizeX && a.sizeY == b.sizeY
         && a.linesX == b.linesX && a.linesY == b.linesY && a.ctrlPoints.size() == b.ctrlPoints.size()
         && std::equal(a.ctrlPoints.begin(), a.ctrlPoints.end(), b.ctrlPoints.begin(),
                       [](const qglviewer::Vec& p, const qglviewer::Vec& q) {
                         return p.x == q.x && p.y == q.y && p.z == q.z;  // the library's == is approximate
                       });
}

}
