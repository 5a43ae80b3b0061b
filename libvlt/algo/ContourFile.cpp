// The contour file: a text file of lines
//   cver 1 1
//   name: <name>
//   points: <n> <n>
//   type: open | closed
// followed by n lines "x y z w" (w is kept by the format and not used by the curve).

#include "algo/Contour.h"

#include <QFile>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <iostream>

namespace vlt {

namespace {

// Parses the whole text; false with the reason when it is not a contour file.
bool parseContour(const QString& text, QString& name, bool& closed, std::vector<Contour::Point>& points,
                  QString& error)
{
  const QStringList lines = text.split('\n');
  auto line = [&](int i) { return i < lines.size() ? lines[i].simplified() : QString(); };

  const QStringList header = line(0).split(' ', Qt::SkipEmptyParts);
  if(header.size() < 2 || header[0] != "cver" || header[1] != "1") {
    error = "not a contour file of version 1";
    return false;
  }
  if(!line(1).startsWith("name:")) {
    error = "line 2 is not the name";
    return false;
  }
  const QStringList counts = line(2).split(' ', Qt::SkipEmptyParts);
  bool ok = counts.size() >= 2 && counts[0] == "points:";
  const qulonglong n = ok ? counts[1].toULongLong(&ok) : 0;
  if(!ok) {
    error = "line 3 is not the number of points";
    return false;
  }
  // Every point needs a line: a count beyond the lines present is refused before anything is sized.
  if(n > qulonglong(std::max(0, lines.size() - 4))) {
    error = QString("%1 points announced, the file is shorter").arg(n);
    return false;
  }
  const QString type = line(3);
  if(type != "type: open" && type != "type: closed") {
    error = "line 4 is not the type (open or closed)";
    return false;
  }

  std::vector<Contour::Point> read;
  read.reserve(std::size_t(n));
  for(int i = 0; i < int(n); ++i) {
    const QStringList fields = line(4 + i).split(' ', Qt::SkipEmptyParts);
    if(fields.size() < 3 || fields.size() > 4) {
      error = QString("point %1 does not hold x y z w").arg(i + 1);
      return false;
    }
    Contour::Point p;
    for(int c = 0; c < 3; ++c) {
      p[std::size_t(c)] = fields[c].toDouble(&ok);
      if(!ok || !std::isfinite(p[std::size_t(c)])) {
        error = QString("point %1 has a coordinate that is no number").arg(i + 1);
        return false;
      }
    }
    read.push_back(p);
  }
  name = line(1).mid(5).trimmed();
  closed = type == "type: closed";
  points = std::move(read);
  return true;
}

} // namespace

bool Contour::readFromFile(const QString& path)
{
  QFile file(path);
  QString error;
  QString name;
  bool closed = false;
  std::vector<Point> points;
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    error = file.errorString();
  else
    parseContour(QString::fromUtf8(file.readAll()), name, closed, points, error);

  if(!error.isEmpty()) {
    std::cerr << "Contour::readFromFile Cannot read contour file " << path.toStdString() << ": " << error.toStdString()
              << std::endl;
    setControlPoints({});
    return false;
  }
  _name = name;
  _closed = closed;
  setControlPoints(points);
  return true;
}

bool Contour::writeToFile(const QString& path) const
{
  QString text;
  QTextStream out(&text);
  out.setRealNumberPrecision(17);
  out << "cver 1 1\n"
      << "name: " << _name << "\n"
      << "points: " << _points.size() << " " << _points.size() << "\n"
      << "type: " << (_closed ? "closed" : "open") << "\n";
  for(const Point& p : _points)
    out << p.x() << " " << p.y() << " " << p.z() << " 1\n";
  out.flush();

  // The old file is replaced only when everything was written.
  const QByteArray bytes = text.toUtf8();
  QSaveFile file(path);
  if(!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
    std::cerr << "Contour::writeToFile Cannot write contour file " << path.toStdString() << ": "
              << file.errorString().toStdString() << std::endl;
    return false;
  }
  return true;
}

} // namespace vlt
