#pragma once

// Helpers of the stack tests: stacks filled with seeded voxels, raw voxel files, stack file
// bodies laid out field by field, and the outside reader stack_oracle.py run with Debian's python.

#include "PythonOracle.h"

#include "base/HostVector.h"
#include "data/Stack.h"
#include "geom/Geometry.h"
#include "data/Store.h"

#include <QByteArray>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStringList>
#include <QtEndian>

#include <gtest/gtest.h>

#include <cstring>
#include <random>

namespace vlt::test {

// Voxels from a seeded generator; `spread` bounds the values.
inline void fillRandom(HostVector<ushort>& data, unsigned seed, unsigned spread = 65536)
{
  std::mt19937 gen(seed);
  for(ushort& v : data)
    v = ushort(gen() % spread);
}

// A stack of that size whose two stores hold seeded voxels.
inline void makeStack(Stack& stack, Vector3u size, unsigned seed = 1)
{
  stack.setSize(size);
  stack.setStep(Vector3d(0.5, 0.25, 2.0));
  stack.setOrigin(Vector3d(-3.0, 1.5, 0.1));
  unsigned k = seed;
  for(Store* store : stack.stores())
    fillRandom(store->data(), k++);
}

inline void writeRaw(const QString& path, const HostVector<ushort>& data)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(reinterpret_cast<const char*>(data.data()), qint64(data.size() * 2)), qint64(data.size() * 2));
}

inline HostVector<ushort> readRaw(const QString& path)
{
  QFile f(path);
  HostVector<ushort> data;
  if(!f.open(QIODevice::ReadOnly))
    return data;
  data.resize(size_t(f.size() / 2));
  f.read(reinterpret_cast<char*>(data.data()), f.size());
  return data;
}

inline QByteArray fileBytes(const QString& path)
{
  QFile f(path);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

inline void writeBytes(const QString& path, const QByteArray& bytes)
{
  QFile f(path);
  ASSERT_TRUE(f.open(QIODevice::WriteOnly));
  ASSERT_EQ(f.write(bytes), bytes.size());
}

// Little-endian fields in the order a layout table lists them.
struct Bytes {
  QByteArray b;
  template <typename T> Bytes& le(T v)
  {
    v = qToLittleEndian(v);
    b.append(reinterpret_cast<const char*>(&v), sizeof v);
    return *this;
  }
  Bytes& f32(float f)
  {
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    return le(bits);
  }
  Bytes& text(const char* s)
  {
    b.append(s);
    return *this;
  }
  Bytes& raw(const QByteArray& bytes)
  {
    b.append(bytes);
    return *this;
  }
};

inline QByteArray voxelBytes(const HostVector<ushort>& v, bool swapped = false)
{
  QByteArray bytes(reinterpret_cast<const char*>(v.data()), int(v.size() * 2));
  if(swapped)
    for(int i = 0; i + 1 < bytes.size(); i += 2) {
      const char first = bytes[i];
      bytes[i] = bytes[i + 1];
      bytes[i + 1] = first;
    }
  return bytes;
}

// The body of a version 1.x stack file: size, step, byte count, compression flag and the voxels
// (one piece when compressed).
inline QByteArray stackFileBody(Vector3u size, Vector3f step, const QByteArray& voxels, bool compressed)
{
  Bytes b;
  b.le<quint32>(size[0]).le<quint32>(size[1]).le<quint32>(size[2]);
  b.f32(step[0]).f32(step[1]).f32(step[2]);
  b.le<quint64>(quint64(voxels.size())).le<quint8>(compressed ? 6 : 0);
  if(compressed) {
    const QByteArray block = qCompress(voxels, 6);
    b.le<quint32>(quint32(block.size())).raw(block);
  } else
    b.raw(voxels);
  return b.b;
}

inline OracleResult runOracle(const QStringList& args) { return runPython("tests/base/stacks/stack_oracle.py", args); }

}

// Skips the test when the oracle's python modules are missing, fails it on another error.
#define VLT_ORACLE(result, ...)                                                                          \
  const ::vlt::test::OracleResult result = ::vlt::test::runOracle(QStringList{__VA_ARGS__});              \
  if(result.code == 77)                                                                                  \
    GTEST_SKIP() << result.err.toStdString();                                                            \
  ASSERT_EQ(result.code, 0) << result.err.toStdString()
