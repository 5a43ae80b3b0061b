// The function file: a text file of lines
//   fver 1 1
//   name: <name>
//   samples: <count>
//   flip: on | off
//   points: <n>
// followed by n lines "x y", the arguments rising.

#include "algo/Function.h"

#include <QFile>
#include <QStringList>

#include <cmath>
#include <iostream>

namespace vlt {

namespace {

// Holds what a file yields while it is being parsed, apart from the Function, so a file that fails
// half-way leaves the object as it was.
struct ParsedFunction {
  QString name;
  unsigned samples = 0;
  bool flip = false;
  std::vector<Function::Point> points;
};

// Reads the lines by fixed position, so a blank or extra line in the header fails the load. On
// false, error holds the reason and f may be half filled.
bool parseFunction(const QString& text, ParsedFunction& f, QString& error)
{
  const QStringList lines = text.split('\n');
  // Gives an empty list past the last line, so the size checks below also catch a file that is cut
  // short.
  auto words = [&](int i) {
    return i < lines.size() ? lines[i].simplified().split(' ', Qt::SkipEmptyParts) : QStringList();
  };
  auto fail = [&](const QString& why) {
    error = why;
    return false;
  };

  const QStringList header = words(0);
  if(header.size() < 2 || header[0] != "fver" || header[1] != "1")
    return fail("not a function file of version 1");
  if(!lines.value(1).trimmed().startsWith("name:"))
    return fail("line 2 is not the name");
  f.name = lines[1].trimmed().mid(5).trimmed();

  bool ok = false;
  const QStringList samples = words(2);
  if(samples.size() != 2 || samples[0] != "samples:")
    return fail("line 3 is not the sample count");
  f.samples = samples[1].toUInt(&ok);
  if(!ok)
    return fail("line 3 is not the sample count");

  const QStringList flip = words(3);
  if(flip.size() != 2 || flip[0] != "flip:" || (flip[1] != "on" && flip[1] != "off"))
    return fail("line 4 is not the flip flag (on or off)");
  f.flip = flip[1] == "on";

  const QStringList count = words(4);
  const qulonglong n = count.size() == 2 && count[0] == "points:" ? count[1].toULongLong(&ok) : 0;
  if(!ok || n == 0)
    return fail("line 5 is not the number of points (at least 1)");
  // Every point needs a line: a count beyond the lines present is refused before anything is sized.
  if(n > qulonglong(std::max(0, lines.size() - 5)))
    return fail(QString("%1 points announced, the file is shorter").arg(n));

  // A final newline leaves one empty entry in lines, which the check above counts too: 5 header
  // lines and 3 points give 9 entries, so n = 4 passes there and fails below at point 4.
  f.points.reserve(std::size_t(n));
  for(int i = 0; i < int(n); ++i) {
    const QStringList xy = words(5 + i);
    bool okX = false, okY = false;
    const Function::Point p(xy.value(0).toDouble(&okX), xy.value(1).toDouble(&okY));
    if(xy.size() != 2 || !okX || !okY || !std::isfinite(p.x()) || !std::isfinite(p.y()))
      return fail(QString("point %1 is not two numbers").arg(i + 1));
    // Equal neighbouring arguments are let through and make a step: with (0, 0), (1, 2), (1, 5),
    // (2, 5) the function is 5 at x = 1. The binary search in Function::operator() needs arguments
    // that do not fall.
    if(!f.points.empty() && p.x() < f.points.back().x())
      return fail(QString("point %1 has a smaller argument than the one before").arg(i + 1));
    f.points.push_back(p);
  }
  return true;
}

} // namespace

bool Function::setFile(const QString& file)
{
  QString error;
  ParsedFunction parsed;
  if(file.isEmpty())
    error = "no file name";
  else {
    QFile in(file);
    if(!in.open(QIODevice::ReadOnly | QIODevice::Text))
      error = in.errorString();
    else
      parseFunction(QString::fromUtf8(in.readAll()), parsed, error);
  }

  // An empty text stands for success, as parseFunction's result is not looked at; each way it can
  // fail must therefore set a text.
  if(!error.isEmpty()) {
    std::cerr << "Function::setFile Cannot read function file " << file.toStdString() << ": " << error.toStdString()
              << std::endl;
    _error = true;
    return false;
  }
  _file = file;
  _name = parsed.name;
  _samples = parsed.samples;
  _flip = parsed.flip;
  _points = std::move(parsed.points);
  _error = false;
  return true;
}

} // namespace vlt
