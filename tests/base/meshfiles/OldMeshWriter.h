#pragma once

// The tests' own writers of the older mesh file versions (0.1, 1.0 to 1.3, 2.0, 2.1), laid out
// field by field from the format description, so the readers are checked against bytes that no
// code under test produced.

#include <QByteArray>
#include <QString>

#include <cstring>
#include <utility>
#include <vector>

namespace oldmesh {

class Bytes {
public:
  QByteArray data;
  template <typename T> Bytes& pod(const T& v)
  {
    data.append(reinterpret_cast<const char*>(&v), int(sizeof(T)));
    return *this;
  }
  Bytes& raw(const QByteArray& b)
  {
    data.append(b);
    return *this;
  }
  Bytes& zeros(int n)
  {
    data.append(QByteArray(n, '\0'));
    return *this;
  }
};

// One vertex of a neighbourhood mesh.
struct Vertex {
  float x = 0, y = 0, z = 0;
  int label = 0;
  float signal = 0;
  bool selected = false;
  std::vector<unsigned> nhbs;  // in cyclic order
};

// A square of four vertices around a centre (0): four triangles (2,0,1), (3,0,2), (4,1,0),
// (4,0,3), consistently oriented.
inline std::vector<Vertex> fan()
{
  std::vector<Vertex> v(5);
  const float pos[5][2] = {{0, 0}, {1, 0}, {0, 1}, {-1, 0}, {0, -1}};
  const std::vector<unsigned> nh[5] = {{1, 2, 3, 4}, {2, 0, 4}, {3, 0, 1}, {4, 0, 2}, {1, 0, 3}};
  const int labels[5] = {3, 9, 4, 0, 2};
  for(int i = 0; i < 5; ++i) {
    v[i].x = pos[i][0];
    v[i].y = pos[i][1];
    v[i].z = 0.5f;
    v[i].label = labels[i];
    v[i].signal = 0.125f * float(i);
    v[i].selected = i % 2 == 1;
    v[i].nhbs = nh[i];
  }
  return v;
}

// The body shared by 0.1 and 1.x: header B, V, S, G, the skipped block, vertex records with a
// trailer of S bytes (label, signal, extra when extended, skipped byte, selected), then the
// neighbourhood records.
inline QByteArray zrtmBody(const std::vector<Vertex>& vs, quint32 trailer, bool extended, quint32 skipBlock = 0,
                           quint32 gap = 0)
{
  Bytes b;
  b.pod(skipBlock).pod(quint32(vs.size())).pod(trailer).pod(gap).zeros(int(skipBlock));
  for(const Vertex& v : vs) {
    b.pod(quint32(0xAAAAAAAA)).pod(v.x).pod(v.y).pod(v.z);
    int left = int(trailer);
    if(left >= 4) {
      b.pod(qint32(v.label));
      left -= 4;
    }
    if(left >= 4) {
      b.pod(v.signal);
      left -= 4;
    }
    if(extended && left >= 4) {
      b.pod(quint32(0xBBBBBBBB));
      left -= 4;
    }
    if(left >= 1) {
      b.pod(quint8(0xCC));
      --left;
    }
    if(left >= 1) {
      b.pod(quint8(v.selected ? 1 : 0));
      --left;
    }
    b.zeros(left);
  }
  for(const Vertex& v : vs) {
    b.pod(quint32(0xDDDDDDDD)).pod(quint32(v.nhbs.size())).zeros(int(gap));
    for(unsigned n : v.nhbs)
      b.pod(quint32(n));
  }
  return b.data;
}

inline QByteArray zrtm0(const std::vector<Vertex>& vs, quint32 trailer, quint32 skipBlock = 0)
{
  return QByteArray("ZRT MESH") + zrtmBody(vs, trailer, true, skipBlock);
}

// Version 1.minor: flags, then (1.1 and later) the signal range and unit; 1.2 and 1.3 have one
// more byte in front.
inline QByteArray zrtm1(int minor, const std::vector<Vertex>& vs, quint32 trailer, bool scale, bool transform,
                        float min = 0, float max = 1, const QByteArray& unit = QByteArray(), const char* magic = "VLTM")
{
  Bytes b;
  b.raw(QByteArray(magic) + " 1." + QByteArray::number(minor) + " ");
  if(minor >= 2)
    b.pod(quint8(0xEE));
  b.pod(quint8(scale)).pod(quint8(transform));
  if(minor >= 1)
    b.pod(min).pod(max).pod(quint32(unit.size())).raw(unit);
  b.raw(zrtmBody(vs, trailer, minor < 3));
  return b.data;
}

// A neighbourhood block: i32 count, then per entry a skipped id, i32 m and m pairs (u32
// neighbour, 4 skipped bytes).
inline void nhbdBlock(Bytes& b, const std::vector<std::vector<unsigned>>& lists)
{
  b.pod(qint32(lists.size()));
  for(const auto& l : lists) {
    b.pod(quint32(0x11111111)).pod(qint32(l.size()));
    for(unsigned n : l)
      b.pod(quint32(n)).pod(quint32(0x22222222));
  }
}

// A volume cell of a 2.x file: its vertices and, per vertex, its neighbours on the cell's
// surface in cyclic order.
struct Cell {
  double x = 0, y = 0, z = 0;
  double measure = 0;
  int label = 0;
  std::vector<unsigned> vertices;
  std::vector<std::vector<unsigned>> nhbds;
};

struct Attribute {
  QByteArray name;
  QByteArray payload;
};

// A 2.0 or 2.1 file. complexBlock is written as given (2.1 only); sizeBias moves the end offset
// of the last attribute past the end of the file.
inline QByteArray vltm2(int minor, const std::vector<Vertex>& vs, const std::vector<Cell>& cells,
                        const std::vector<Attribute>& attrs, const QByteArray& complexBlock = QByteArray(),
                        qint64 lastEndBias = 0)
{
  Bytes b;
  b.raw("VLTM 2." + QByteArray::number(minor) + " ");
  const QByteArray header = "a header text";
  b.pod(quint32(header.size())).raw(header);
  b.pod(quint32(vs.size()));
  for(std::size_t i = 0; i < vs.size(); ++i) {
    const Vertex& v = vs[i];
    b.pod(double(v.x)).pod(double(v.y)).pod(double(v.z)).pod(quint32(0x33333333)).pod(v.signal).pod(qint32(v.label));
    b.pod(quint32(0x44444444)).pod(qint32(i)).pod(quint8(0x55)).pod(quint8(v.selected ? 1 : 0));
  }
  std::vector<std::vector<unsigned>> lists;
  for(const Vertex& v : vs)
    lists.push_back(v.nhbs);
  nhbdBlock(b, lists);
  b.pod(quint32(0)).pod(quint64(0)).pod(qint32(cells.size()));
  for(std::size_t i = 0; i < cells.size(); ++i) {
    const Cell& c = cells[i];
    b.pod(c.x).pod(c.y).pod(c.z).pod(quint64(0)).pod(c.measure).pod(quint32(0)).pod(qint32(c.label));
    b.pod(quint32(0)).pod(qint32(i)).pod(quint64(c.vertices.size()));
    for(unsigned v : c.vertices)
      b.pod(quint32(v));
    nhbdBlock(b, c.nhbds);
  }
  for(std::size_t i = 0; i < cells.size(); ++i)
    b.pod(quint32(0)).pod(qint32(1)).zeros(24);
  if(minor >= 1)
    b.raw(complexBlock);
  // Attribute block: count, n + 1 absolute offsets, records.
  const quint64 n = attrs.size();
  quint64 pos = quint64(b.data.size()) + 8 + 8 * (n + 1);
  std::vector<quint64> offsets;
  for(const Attribute& a : attrs) {
    offsets.push_back(pos);
    pos += 4 + quint64(a.name.size()) + quint64(a.payload.size());
  }
  offsets.push_back(pos + quint64(lastEndBias));
  b.pod(n);
  for(quint64 o : offsets)
    b.pod(o);
  for(const Attribute& a : attrs)
    b.pod(quint32(a.name.size())).raw(a.name).raw(a.payload);
  return b.data;
}

// Payloads: a u64 count, the entries, the default.
inline QByteArray intIntPayload(const std::vector<std::pair<int, int>>& entries)
{
  Bytes b;
  b.pod(quint64(entries.size()));
  for(const auto& e : entries)
    b.pod(qint32(e.first)).pod(qint32(e.second));
  b.pod(qint32(0));
  return b.data;
}

inline void text(Bytes& b, const QByteArray& s) { b.pod(quint32(s.size())).raw(s); }

inline QByteArray stringBoolPayload(const QByteArray& key, bool value)
{
  Bytes b;
  b.pod(quint64(1));
  text(b, key);
  b.pod(quint8(value)).pod(quint8(0));
  return b.data;
}

inline QByteArray stringBytesPayload(const QByteArray& key, const QByteArray& value)
{
  Bytes b;
  b.pod(quint64(1));
  text(b, key);
  text(b, value);
  text(b, QByteArray());
  return b.data;
}

// Two tetrahedra (0,1,2,3) and (1,2,3,4) over five vertices, as 2.x cells: per cell vertex its
// neighbours on the cell's surface in cyclic order (seen from outside).
inline std::vector<Cell> twoTetraCells()
{
  // For tetrahedron (a,b,c,d) with outward faces (b,c,d), (a,d,c), (a,b,d), (a,c,b), the
  // neighbours of each corner in the cyclic order of its faces.
  auto cell = [](unsigned a, unsigned b, unsigned c, unsigned d, int label) {
    Cell t;
    t.label = label;
    t.measure = 1.0 / 6.0;
    t.vertices = {a, b, c, d};
    t.nhbds = {{b, d, c}, {a, c, d}, {a, d, b}, {a, b, c}};
    t.x = t.y = t.z = 0.25 * label;
    return t;
  };
  return {cell(0, 1, 2, 3, 5), cell(4, 1, 3, 2, 6)};
}

inline std::vector<Vertex> fiveCorners()
{
  std::vector<Vertex> v(5);
  const float pos[5][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {1, 1, 1}};
  for(int i = 0; i < 5; ++i) {
    v[i].x = pos[i][0];
    v[i].y = pos[i][1];
    v[i].z = pos[i][2];
    v[i].label = i + 1;
    v[i].signal = float(i);
  }
  return v;
}

}
