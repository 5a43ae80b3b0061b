#pragma once

// The stored form of element records in a mesh file's attribute store: the persisted fields in
// their fixed order, little-endian, vertices as unsigned 64-bit indices and no solver or index
// pointers. Each record lists its fields once (storedFields), for writing and reading.

#include "cc/CCIndex.h"
#include "geom/Matrix.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"
#include "io/AttrPayload.h"

#include <QByteArray>
#include <QtGlobal>

#include <array>
#include <cstddef>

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

// Runs of up to four doubles (matrix rows, directions, the membrane's edge lengths) are read as
// runs and fail with the run reader's message; every other field and the vertex block are read
// as one value.
struct Reader
{
  const QByteArray& bytes;
  std::size_t& pos;
  template <typename T> void operator()(T& value) { readPOD(value, bytes, pos); }
  template <std::size_t N> void operator()(Vector<N, double>& value)
  {
    if(N <= 4)
      readPODVector(value[0], N, bytes, pos);
    else
      readPOD(value, bytes, pos);
  }
  void operator()(Matrix<3, 3, double>& value)
  {
    for(std::size_t row = 0; row < 3; ++row)
      readPODVector(value.data()[3 * row], 3, bytes, pos);
  }
  void operator()(SymmetricTensor& value)
  {
    readPODVector(value.ev1()[0], 3, bytes, pos);
    readPODVector(value.ev2()[0], 3, bytes, pos);
    readPODVector(value.evals()[0], 3, bytes, pos);
  }
  template <std::size_t n> void operator()(CCIndex (&vertices)[n])
  {
    std::array<quint64, n> block;
    readPOD(block, bytes, pos);
    for(std::size_t i = 0; i < n; ++i)
      vertices[i] = CCIndex(block[i]);
  }
};

template <typename Record, typename Fields> bool write(const Record& r, QByteArray& bytes, Fields fields)
{
  Writer w{bytes};
  fields(r, w);
  return true;
}

// Read aside: a payload cut short leaves the target as it was.
template <typename Record, typename Fields>
bool read(Record& r, const QByteArray& bytes, std::size_t& pos, Fields fields)
{
  Record value;
  Reader rd{bytes, pos};
  fields(value, rd);
  r = value;
  return true;
}

} // namespace vlt::fem::stored

// readAttr, writeAttr and payloadEqual of a record type from its field list. No element counts as
// equal to the map's default: every entry of an element map is written, even one that matches it.
#define VLT_FEM_STORED_FORM(Record, fields)                                                                        \
  bool readAttr(Record& value, const QByteArray& bytes, std::size_t& pos)                                          \
  {                                                                                                                \
    return stored::read(value, bytes, pos, fields);                                                                \
  }                                                                                                                \
  bool writeAttr(const Record& value, QByteArray& bytes) { return stored::write(value, bytes, fields); }           \
  bool payloadEqual(const Record&, const Record&) { return false; }
