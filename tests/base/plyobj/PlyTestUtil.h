#pragma once

// Helpers of the PLY and OBJ tests: byte building, the outside python readers and writers, and a
// record of the largest single allocation.

#include "PythonOracle.h"

#include <QByteArray>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <QtEndian>

#include <cstddef>
#include <cstring>
#include <string>

namespace plytest {

inline void writeFile(const QString& path, const QByteArray& bytes)
{
  QFile f(path);
  if(f.open(QIODevice::WriteOnly))
    f.write(bytes);
}

inline QByteArray readFile(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Fields in little- or big-endian order, for binary bodies built next to the assertions.
struct Bytes {
  QByteArray data;
  bool big = false;
  Bytes& text(const char* s)
  {
    data.append(s);
    return *this;
  }
  template <typename T> Bytes& put(T v)
  {
    char b[sizeof(T)];
    std::memcpy(b, &v, sizeof(T));
    const bool hostBig = Q_BYTE_ORDER == Q_BIG_ENDIAN;
    if(big != hostBig)
      for(std::size_t k = 0; k < sizeof(T) / 2; ++k)
        std::swap(b[k], b[sizeof(T) - 1 - k]);
    data.append(b, int(sizeof(T)));
    return *this;
  }
};

// Runs ply_oracle.py; code 77 means a module is missing.
struct Oracle {
  int code = -1;
  QJsonObject json;
  QString error;
};

inline Oracle runOracle(const QStringList& args)
{
  const vlt::test::OracleResult run = vlt::test::runPython("tests/base/plyobj/ply_oracle.py", args);
  Oracle r;
  r.code = run.code;
  r.error = QString::fromUtf8(run.err);
  r.json = run.json();
  return r;
}

#define ORACLE_OR_SKIP(r)                                                                                           \
  do {                                                                                                              \
    if((r).code == 77)                                                                                              \
      GTEST_SKIP() << "python module missing: " << (r).error.toStdString();                                        \
    ASSERT_EQ((r).code, 0) << (r).error.toStdString();                                                             \
  } while(0)

// The largest single allocation through operator new while an instance lives (test binary only).
class PeakAllocation {
public:
  PeakAllocation();
  ~PeakAllocation();
  std::size_t peak() const;
};

} // namespace plytest
