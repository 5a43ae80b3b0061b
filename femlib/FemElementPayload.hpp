#pragma once

// The stored form of element records in a mesh file's attribute store: the persisted fields in
// their fixed order, little-endian, vertices as unsigned 64-bit indices and no solver or index
// pointers. Each record lists its fields once (storedFields), for writing, reading and the
// comparison with the map's default value.

#include "cc/CCIndex.h"
#include "io/AttrPayload.h"

#include <QByteArray>
#include <QtGlobal>

#include <cstddef>
#include <vector>

namespace vlt::fem::stored {

struct Writer
{
  QByteArray& bytes;
  template <typename T> void operator()(const T& value) { writePOD(value, bytes); }
  template <std::size_t n> void operator()(const CCIndex (&vertices)[n])
  {
    for(const CCIndex& v : vertices)
      writePOD(quint64(v.value), bytes);
  }
};

struct Reader
{
  const QByteArray& bytes;
  std::size_t& pos;
  template <typename T> void operator()(T& value) { readPOD(value, bytes, pos); }
  template <std::size_t n> void operator()(CCIndex (&vertices)[n])
  {
    for(CCIndex& v : vertices) {
      quint64 x = 0;
      readPOD(x, bytes, pos);
      v = CCIndex(x);
    }
  }
};

// The doubles of a record, vertices left out.
struct Doubles
{
  std::vector<double> values;
  template <typename T> void operator()(const T& value)
  {
    constexpr std::size_t bytes = sizeof(T), width = sizeof(double);
    static_assert(bytes % width == 0, "stored fields are doubles");
    const double* d = reinterpret_cast<const double*>(&value);
    constexpr std::size_t count = bytes / width;
    values.insert(values.end(), d, d + count);
  }
  template <std::size_t n> void operator()(const CCIndex (&)[n]) {}
};

template <typename Record, typename Fields> bool write(const Record& r, QByteArray& bytes, Fields fields)
{
  Writer w{bytes};
  fields(r, w);
  return true;
}

template <typename Record, typename Fields>
bool read(Record& r, const QByteArray& bytes, std::size_t& pos, Fields fields)
{
  Record value;
  Reader rd{bytes, pos};
  fields(value, rd);
  r = value;
  return true;
}

template <typename Record, typename Fields> bool equal(const Record& a, const Record& b, Fields fields)
{
  Doubles da, db;
  fields(a, da);
  fields(b, db);
  return da.values == db.values;
}

} // namespace vlt::fem::stored

// readAttr, writeAttr and payloadEqual of a record type from its field list.
#define VLT_FEM_STORED_FORM(Record, fields)                                                                        \
  bool readAttr(Record& value, const QByteArray& bytes, std::size_t& pos)                                          \
  {                                                                                                                \
    return stored::read(value, bytes, pos, fields);                                                                \
  }                                                                                                                \
  bool writeAttr(const Record& value, QByteArray& bytes) { return stored::write(value, bytes, fields); }           \
  bool payloadEqual(const Record& a, const Record& b) { return stored::equal(a, b, fields); }
