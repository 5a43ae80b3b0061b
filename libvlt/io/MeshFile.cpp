// The mesh file of the current version.
//
// "VLTM 2.2 " and then chunks, each a u32 tag (four ASCII letters), a u64 byte length and the
// bytes; unknown tags are skipped, "ENDF" (empty) closes the file. Little-endian throughout;
// texts are a u32 byte length and UTF-8.
//   "MESH": label counter (i32), scaled, transformed (u8 each), the current complex, signal, heat
//           map and labeling, then the display bounds (u32 count; key, two f64) and the units
//           (u32 count; key, text).
//   "CCST": u32 count, then per complex its name, its kind ("CCF" or "TriMesh"), its maximum
//           dimension (u16), per dimension the cells (u64 count, u64 indices); a "CCF" complex
//           then its flips (u64 count, four u64 each: joint, two facets, interior), a "TriMesh"
//           its edges (two u32 vertex positions each, from first to second) and its faces (three
//           u32 vertex positions each, in the face's order); then its texts (u32 count; key,
//           value), whether it is drawn (u8) and its render groups (u32 count; name, u8 shown).
//   "ATTR": u64 count, then per attribute (in name order) its name, a u64 payload length and the
//           payload bytes as the attribute store keeps them.
//   "SHOW": what the render groups show: u32 count, then per complex its name and its groups
//           that have a current render choice (u32 count; group, choice). Written only when some
//           group has one; a reader without it skips it as any unknown chunk. Read, it names only
//           groups of the complexes in "CCST": any other entry is passed over.

#include "data/Mesh.h"

#include "cc/CCCheck.h"
#include "cc/CCStructure.h"
#include "data/AttributesImpl.h"
#include "data/Stack.h"

#include <QBuffer>
#include <QFileDevice>
#include <QIODevice>

#include <QGLViewer/manipulatedFrame.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <map>
#include <set>
#include <unordered_set>
#include <vector>

namespace vlt {

namespace {

const char FileHead[] = "VLTM 2.2 ";
const int CurrentMajor = 2;
const int CurrentMinor = 2;

constexpr quint32 tag(const char (&t)[5])
{
  return quint32(quint8(t[0])) | quint32(quint8(t[1])) << 8 | quint32(quint8(t[2])) << 16 | quint32(quint8(t[3])) << 24;
}

const quint32 MeshTag = tag("MESH");
const quint32 ComplexTag = tag("CCST");
const quint32 AttrTag = tag("ATTR");
const quint32 EndTag = tag("ENDF");
const quint32 ShownTag = tag("SHOW");

// Appends little-endian fields to a byte array.
class Out {
public:
  QByteArray bytes;

  template <typename T> void pod(const T& v) { bytes.append(reinterpret_cast<const char*>(&v), int(sizeof(T))); }
  template <typename T> void array(const T* v, std::size_t n)
  {
    if(n > 0)
      bytes.append(reinterpret_cast<const char*>(v), int(n * sizeof(T)));
  }
  void text(const QString& s)
  {
    const QByteArray utf8 = s.toUtf8();
    pod(quint32(utf8.size()));
    bytes.append(utf8);
  }
};

// Reads fields from a byte array; every read checks the bytes left first and throws a QString
// naming what was being read, so nothing is sized from a count the data cannot hold.
class In {
public:
  In(const QByteArray& b, std::size_t start = 0, std::size_t end = std::size_t(-1))
    : bytes(b), pos(start), stop(std::min<std::size_t>(end, std::size_t(b.size())))
  {
  }

  std::size_t left() const { return pos < stop ? stop - pos : 0; }
  std::size_t position() const { return pos; }
  bool atEnd() const { return pos >= stop; }

  void need(std::size_t n, std::size_t size, const char* what) const
  {
    if(size != 0 && n > left() / size)
      throw QString("Mesh::read Error, file ends inside %1").arg(what);
  }
  template <typename T> T pod(const char* what)
  {
    need(1, sizeof(T), what);
    T v;
    std::memcpy(&v, bytes.constData() + pos, sizeof(T));
    pos += sizeof(T);
    return v;
  }
  template <typename T> void array(T* v, std::size_t n, const char* what)
  {
    need(n, sizeof(T), what);
    if(n > 0)
      std::memcpy(v, bytes.constData() + pos, n * sizeof(T));
    pos += n * sizeof(T);
  }
  QString text(const char* what)
  {
    const quint32 n = pod<quint32>(what);
    need(n, 1, what);
    const QString s = QString::fromUtf8(bytes.constData() + pos, int(n));
    pos += n;
    return s;
  }
  // A copy of its own (the bytes read may be a mapped file).
  QByteArray raw(std::size_t n, const char* what)
  {
    need(n, 1, what);
    const QByteArray b(bytes.constData() + pos, int(n));
    pos += n;
    return b;
  }
  // A count of items of at least itemSize bytes each that must fit in what is left.
  quint64 count64(std::size_t itemSize, const char* what)
  {
    const quint64 n = pod<quint64>(what);
    if(n > quint64(left()) / std::max<std::size_t>(itemSize, 1))
      throw QString("Mesh::read Error, count %1 past the end of the file in %2").arg(n).arg(what);
    return n;
  }
  quint32 count32(std::size_t itemSize, const char* what)
  {
    const quint32 n = pod<quint32>(what);
    if(quint64(n) > quint64(left()) / std::max<std::size_t>(itemSize, 1))
      throw QString("Mesh::read Error, count %1 past the end of the file in %2").arg(n).arg(what);
    return n;
  }

private:
  const QByteArray& bytes;
  std::size_t pos;
  std::size_t stop;
};

// The bytes of a device from its position on: a file's mapped in place (unmapped when done), any
// other device's read.
class FileBytes {
public:
  explicit FileBytes(QIODevice& device)
  {
    auto* file = qobject_cast<QFileDevice*>(&device);
    const qint64 start = device.pos(), size = file ? file->size() - start : 0;
    if(file && size > 0 && size <= std::numeric_limits<int>::max())
      _mapped = file->map(start, size);
    if(_mapped) {
      _file = file;
      _bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(_mapped), int(size));
      device.seek(start + size);
    } else
      _bytes = device.readAll();
  }
  FileBytes(const FileBytes&) = delete;
  FileBytes& operator=(const FileBytes&) = delete;
  ~FileBytes()
  {
    _bytes.clear();
    if(_mapped)
      _file->unmap(_mapped);
  }
  const QByteArray& bytes() const { return _bytes; }

private:
  QFileDevice* _file = nullptr;
  uchar* _mapped = nullptr;
  QByteArray _bytes;
};

bool writeAll(QIODevice& device, const char* data, qint64 size)
{
  while(size > 0) {
    const qint64 n = device.write(data, size);
    if(n <= 0)
      return false;
    data += n;
    size -= n;
  }
  return true;
}

struct Chunk {
  quint32 tag;
  QByteArray body;
};

bool writeChunk(QIODevice& device, quint32 t, const std::vector<QByteArray>& parts)
{
  quint64 length = 0;
  for(const QByteArray& p : parts)
    length += quint64(p.size());
  Out head;
  head.pod(t);
  head.pod(length);
  if(!writeAll(device, head.bytes.constData(), head.bytes.size()))
    return false;
  for(const QByteArray& p : parts)
    if(!writeAll(device, p.constData(), p.size()))
      return false;
  return true;
}

// A chunk whose length is known only once its parts are made. On a device that can seek, each
// part goes out as it comes and the length is filled in at the end, so that no more than one
// part is held at a time; on any other device the parts are kept and written at the end.
class ChunkStream {
public:
  ChunkStream(QIODevice& device, quint32 tag) : _device(device), _tag(tag), _direct(!device.isSequential())
  {
    if(_direct) {
      _start = device.pos();
      Out head;
      head.pod(tag);
      head.pod(quint64(0));
      _ok = writeAll(device, head.bytes.constData(), head.bytes.size());
    }
  }
  ChunkStream(const ChunkStream&) = delete;
  ChunkStream& operator=(const ChunkStream&) = delete;

  // Adds a part; returns its number for patch().
  std::size_t add(const QByteArray& part)
  {
    _offsets.push_back(_length);
    _length += quint64(part.size());
    if(_direct)
      _ok = _ok && writeAll(_device, part.constData(), part.size());
    else
      _parts.push_back(part);
    return _offsets.size() - 1;
  }
  // Replaces the bytes of a part by as many others once the chunk is finished.
  void patch(std::size_t part, const QByteArray& bytes) { _patches.emplace_back(part, bytes); }
  bool finish()
  {
    if(!_direct) {
      for(const auto& p : _patches)
        _parts[p.first] = p.second;
      return writeChunk(_device, _tag, _parts);
    }
    if(!_ok)
      return false;
    const qint64 end = _device.pos();
    Out length;
    length.pod(_length);
    bool ok = _device.seek(_start + 4) && writeAll(_device, length.bytes.constData(), length.bytes.size());
    for(const auto& p : _patches)
      ok = ok && _device.seek(_start + 12 + qint64(_offsets[p.first]))
           && writeAll(_device, p.second.constData(), p.second.size());
    return ok && _device.seek(end);
  }

private:
  QIODevice& _device;
  quint32 _tag;
  bool _direct;
  bool _ok = true;
  qint64 _start = 0;
  quint64 _length = 0;
  std::vector<quint64> _offsets;
  std::vector<QByteArray> _parts;
  std::vector<std::pair<std::size_t, QByteArray>> _patches;
};

// ---- complexes ----------------------------------------------------------------------------

// What a complex block holds before it is installed in a mesh.
struct ComplexRecord {
  QString name;
  std::unique_ptr<CCStructure> cs;
  std::map<QString, QString> texts;
  bool visible = true;
  std::vector<std::pair<QString, bool>> groups;
};

void writeComplex(Out& out, const QString& name, const CCStructure& cs, Mesh& mesh)
{
  out.text(name);
  out.text(cs.csType());
  const unsigned short maxDim = cs.maxDimension();
  out.pod(quint16(maxDim));
  for(unsigned short d = 0; d <= maxDim; ++d) {
    const std::vector<CCIndex>& cells = cs.cellsOfDimension(d);
    out.pod(quint64(cells.size()));
    static_assert(sizeof(CCIndex) == sizeof(quint64), "cells are written as u64");
    out.array(cells.data(), cells.size());
  }
  if(const ccf::CellStructure* ccf = cs.cellStructure()) {
    const std::vector<ccf::Flip>& flips = ccf->flipTable().flipList();
    out.pod(quint64(flips.size()));
    static_assert(sizeof(ccf::Flip) == 4 * sizeof(quint64), "flips are written as four u64");
    out.array(flips.data(), flips.size());
  } else if(const TriMeshStructure* tm = cs.triMesh()) {
    // A triangle mesh keeps its edges (first, second vertex) and faces (vertices in the face's
    // order) as positions in the vertex list already.
    static_assert(sizeof(tm->edgeVertexTable()[0]) == 2 * sizeof(quint32), "edges are written as two u32");
    static_assert(sizeof(TriMeshStructure::Triple) == 3 * sizeof(quint32), "faces are written as three u32");
    out.array(tm->edgeVertexTable().data(), tm->edgeVertexTable().size());
    out.array(tm->triangleTable().data(), tm->triangleTable().size());
  }
  const auto texts = mesh.ccAttrs().find(name);
  out.pod(quint32(texts == mesh.ccAttrs().end() ? 0 : texts->second.size()));
  if(texts != mesh.ccAttrs().end())
    for(const auto& t : texts->second) {
      out.text(t.first);
      out.text(t.second);
    }
  CCDrawParms& dp = mesh.drawParms(name);
  out.pod(quint8(dp.visible ? 1 : 0));
  const QStringList groups = dp.groupList();
  out.pod(quint32(groups.size()));
  for(const QString& g : groups) {
    out.text(g);
    out.pod(quint8(dp.isGroupVisible(g) ? 1 : 0));
  }
}

// The writer stores no index beyond 32 bits; a larger one is damage, and would raise the counter
// of new cells past what any later save can store.
void refuseWideIndex(CCIndex c, const QString& name)
{
  if(c.value > 0xffffffffULL)
    throw QString("Mesh::read Error, index %1 of %2 is too large for a mesh file").arg(c.value).arg(name);
}

// The reserved-index and listed-twice checks of a complex's cell lists, up to dimension `upTo`;
// throws the first complaint.
void checkCells(const std::vector<std::vector<CCIndex>>& lists, std::size_t upTo, const QString& name)
{
  std::unordered_set<CCIndex> seen;
  for(std::size_t d = 0; d < upTo && d < lists.size(); ++d) {
    seen.reserve(seen.size() + lists[d].size());
    for(CCIndex c : lists[d]) {
      if(!c.isCell())
        throw QString("Mesh::read Error, reserved index %1 listed as a cell of %2").arg(c.value).arg(name);
      refuseWideIndex(c, name);
      if(!seen.insert(c).second)
        throw QString("Mesh::read Error, cell %1 listed twice in %2").arg(c.value).arg(name);
    }
  }
}

// The checks of a triangle mesh's edge table, and the edge of each vertex pair.
TriMeshStructure::EdgeHints edgeHints(const std::vector<std::array<std::uint32_t, 2>>& ends,
                                      const std::vector<std::vector<CCIndex>>& lists, const QString& name)
{
  const std::vector<CCIndex>& vertices = lists[0];
  const std::vector<CCIndex>& edges = lists[1];
  const std::size_t nv = vertices.size();
  TriMeshStructure::EdgeHints hints;
  hints.reserve(edges.size());
  for(std::size_t i = 0; i < edges.size(); ++i) {
    if(ends[i][0] >= nv || ends[i][1] >= nv || ends[i][0] == ends[i][1])
      throw QString("Mesh::read Error, edge with bad vertex numbers in %1").arg(name);
    const TriMeshStructure::EdgeHint hint{edges[i], vertices[ends[i][0]]};
    if(!hints.emplace(TriMeshStructure::pairKey(ends[i][0], ends[i][1]), hint).second)
      throw QString("Mesh::read Error, two edges join the same vertices in %1").arg(name);
  }
  return hints;
}

// A triangle mesh from its cell lists and tables, with the checks and messages of every fault:
// the way a file that the tables cannot take as they stand is read. The fast build keeps the
// stored edges when it makes them in the stored order and direction; otherwise the cells are
// added one by one, which keeps every order as stored.
TriMeshStructure readTriMesh(const std::vector<std::array<std::uint32_t, 2>>& ends,
                             const std::vector<TriMeshStructure::Triple>& tris,
                             const std::vector<std::vector<CCIndex>>& lists, const QString& name)
{
  const std::vector<CCIndex>& vertices = lists[0];
  const std::vector<CCIndex>& edges = lists[1];
  const std::vector<CCIndex>& faces = lists[2];
  const std::size_t nv = vertices.size();
  const TriMeshStructure::EdgeHints hints = edgeHints(ends, lists, name);
  for(const auto& t : tris)
    for(std::uint32_t v : t)
      if(v >= nv)
        throw QString("Mesh::read Error, face with bad vertex numbers in %1").arg(name);

  TriMeshStructure tri;
  std::string why;
  if(tri.build(vertices, faces, tris, why, &hints) && tri.cellsOfDimension(1) == edges) {
    bool same = true;
    for(std::size_t i = 0; same && i < edges.size(); ++i)
      same = tri.edgeVertexTable()[i] == ends[i];
    if(same)
      return tri;
  }

  tri = TriMeshStructure();
  for(CCIndex v : vertices)
    if(!tri.addCell(v, ccf::OrientedSet()))
      throw QString("Mesh::read Error, cannot add vertex %1 to %2").arg(v.value).arg(name);
  for(std::size_t i = 0; i < edges.size(); ++i)
    if(!tri.addCell(edges[i], ccf::OrientedSet{-vertices[ends[i][0]], +vertices[ends[i][1]]}))
      throw QString("Mesh::read Error, cannot add edge %1 to %2").arg(edges[i].value).arg(name);
  for(std::size_t i = 0; i < faces.size(); ++i) {
    ccf::OrientedSet b;
    for(int k = 0; k < 3; ++k) {
      const std::uint32_t a = tris[i][k], c = tris[i][(k + 1) % 3];
      const auto it = hints.find(TriMeshStructure::pairKey(a, c));
      if(it == hints.end())
        throw QString("Mesh::read Error, face %1 of %2 has a side that is no edge").arg(faces[i].value).arg(name);
      b.insert(ccf::OrientedObject<CCIndex>(it->second.edge, it->second.tail == vertices[a] ? ccf::POS : ccf::NEG));
    }
    if(b.size() != 3 || !tri.addCell(faces[i], b))
      throw QString("Mesh::read Error, cannot add face %1 to %2").arg(faces[i].value).arg(name);
  }
  return tri;
}

ComplexRecord readComplex(In& in)
{
  ComplexRecord r;
  r.name = in.text("a complex name");
  if(r.name.isEmpty())
    throw QString("Mesh::read Error, complex without a name");
  const QString type = in.text("a complex kind");
  const bool isCCF = type == ccf::CellStructure::csTypeName;
  if(!isCCF && type != QLatin1String("TriMesh"))
    throw QString("Mesh::read Error, unknown kind of complex '%1'").arg(type);
  const quint16 maxDim = in.pod<quint16>("a complex dimension");
  if(maxDim > 3 || (!isCCF && maxDim != 2))
    throw QString("Mesh::read Error, bad dimension %1 of complex %2").arg(maxDim).arg(r.name);

  // The lists are read first; the checks that need every cell at hand run after, in the order
  // they would have stopped the reading.
  std::vector<std::vector<CCIndex>> lists(std::size_t(maxDim) + 1);
  for(unsigned short d = 0; d <= maxDim; ++d) {
    try {
      const quint64 n = in.count64(sizeof(quint64), "a cell list");
      lists[d].resize(std::size_t(n));
      in.array(lists[d].data(), std::size_t(n), "a cell list");
    } catch(const QString&) {
      checkCells(lists, d, r.name);
      throw;
    }
  }

  if(isCCF) {
    // The dimension map is the index of the cells; a reserved, too wide or repeated cell is named
    // by the full checks.
    ccf::CellStructure ccfs(maxDim);
    ccfs.dimensionMap().load(lists);
    std::size_t listed = 0;
    bool reserved = false;
    for(const auto& list : lists) {
      listed += list.size();
      for(CCIndex c : list)
        reserved = reserved || !c.isCell() || c.value > 0xffffffffULL;
    }
    if(reserved || ccfs.cellCount() != listed)
      checkCells(lists, lists.size(), r.name);
    const quint64 nFlips = in.count64(sizeof(ccf::Flip), "the flips");
    std::vector<ccf::Flip> flips(static_cast<std::size_t>(nFlips));
    in.array(flips.data(), flips.size(), "the flips");
    // Cells by number: the lists one after the other, then BOTTOM, TOP and INFTY.
    std::vector<CCIndex> cells;
    cells.reserve(listed + 3);
    std::vector<std::uint32_t> first;
    for(const auto& list : lists) {
      first.push_back(std::uint32_t(cells.size()));
      cells.insert(cells.end(), list.begin(), list.end());
    }
    const std::uint32_t bottom = std::uint32_t(cells.size());
    cells.insert(cells.end(), {CCIndex::BOTTOM, CCIndex::TOP, CCIndex::INFTY});
    // Dimension of a flip field (BOTTOM below the vertices, TOP above the top cells, INFTY a top
    // cell, -2 for a cell not listed) and its number.
    auto field = [&](CCIndex c, std::uint32_t& number) {
      if(c == CCIndex::BOTTOM || c == CCIndex::TOP || c == CCIndex::INFTY) {
        number = bottom + (c == CCIndex::BOTTOM ? 0 : c == CCIndex::TOP ? 1 : 2);
        return c == CCIndex::BOTTOM ? -1 : c == CCIndex::TOP ? maxDim + 1 : int(maxDim);
      }
      const auto& at = ccfs.cellDimensionIndex(c);
      if(at.first > maxDim)
        return -2;
      number = first[at.first] + at.second;
      return int(at.first);
    };
    std::vector<std::array<std::uint32_t, 4>> quads(flips.size());
    for(std::size_t i = 0; i < flips.size(); ++i) {
      const ccf::Flip& f = flips[i];
      auto& q = quads[i];
      const int d = field(f.facet[0], q[1]);
      const bool ok = d >= 0 && d <= maxDim && field(f.facet[1], q[2]) == d && f.facet[0] != f.facet[1]
                      && field(f.joint, q[0]) == d - 1 && field(f.interior, q[3]) == d + 1;
      if(!ok)
        throw QString("Mesh::read Error, flip %1 does not fit the cells of %2")
          .arg(QString::fromStdString(to_string(f)), r.name);
    }
    flips = std::vector<ccf::Flip>();
    ccfs.flipTable().appendNumbered(cells, quads);
    r.cs = std::make_unique<CCStructure>(std::move(ccfs));
  } else {
    std::vector<std::array<std::uint32_t, 2>> ends(lists[1].size());
    std::vector<TriMeshStructure::Triple> tris(lists[2].size());
    try {
      in.array(ends.data(), ends.size(), "the edges");
    } catch(const QString&) {
      checkCells(lists, lists.size(), r.name);
      throw;
    }
    try {
      in.array(tris.data(), tris.size(), "the faces");
    } catch(const QString&) {
      checkCells(lists, lists.size(), r.name);
      edgeHints(ends, lists, r.name);
      throw;
    }
    // Sound tables are taken as they stand; any fault is found and named by the full checks.
    TriMeshStructure tri;
    std::string why;
    if(!tri.assign(lists[0], lists[1], ends, lists[2], tris, why)) {
      checkCells(lists, lists.size(), r.name);
      tri = readTriMesh(ends, tris, lists, r.name);
    } else {
      for(const std::vector<CCIndex>& list : lists)
        for(CCIndex c : list)
          refuseWideIndex(c, r.name);
    }
    r.cs = std::make_unique<CCStructure>(std::move(tri));
  }
  const QString fault = complexFault(*r.cs);
  if(!fault.isEmpty())
    throw QString("Mesh::read Error, complex %1 is damaged: %2").arg(r.name, fault);

  const quint32 nTexts = in.count32(8, "the texts of a complex");
  for(quint32 i = 0; i < nTexts; ++i) {
    const QString key = in.text("the texts of a complex");
    r.texts[key] = in.text("the texts of a complex");
  }
  r.visible = in.pod<quint8>("the draw settings of a complex") != 0;
  const quint32 nGroups = in.count32(5, "the render groups of a complex");
  for(quint32 i = 0; i < nGroups; ++i) {
    const QString g = in.text("the render groups of a complex");
    r.groups.emplace_back(g, in.pod<quint8>("the render groups of a complex") != 0);
  }
  return r;
}

std::vector<ComplexRecord> readComplexBlock(In& in)
{
  const quint32 n = in.count32(16, "the complexes");
  std::vector<ComplexRecord> records;
  records.reserve(n);
  std::set<QString> names;
  for(quint32 i = 0; i < n; ++i) {
    records.push_back(readComplex(in));
    if(!names.insert(records.back().name).second)
      throw QString("Mesh::read Error, complex %1 stored twice").arg(records.back().name);
  }
  return records;
}

void raiseIndexCounter(const CCStructure& cs)
{
  for(unsigned short d = 0; d <= cs.maxDimension(); ++d)
    for(CCIndex c : cs.cellsOfDimension(d))
      CCIndexFactory.raiseTo(c);
}

// The current render choice of each render group that has one, by complex.
using ShownChoices = std::map<QString, std::vector<std::pair<QString, QString>>>;

ShownChoices shownChoices(Mesh& mesh)
{
  ShownChoices shown;
  for(const auto& entry : mesh.ccStructures()) {
    CCDrawParms& dp = mesh.drawParms(entry.first);
    for(const QString& g : dp.groupList()) {
      const QString choice = dp.currentRenderChoice(g);
      if(!choice.isEmpty())
        shown[entry.first].emplace_back(g, choice);
    }
  }
  return shown;
}

QByteArray writeShown(const ShownChoices& shown)
{
  Out out;
  out.pod(quint32(shown.size()));
  for(const auto& cc : shown) {
    out.text(cc.first);
    out.pod(quint32(cc.second.size()));
    for(const auto& g : cc.second) {
      out.text(g.first);
      out.text(g.second);
    }
  }
  return out.bytes;
}

ShownChoices readShown(In& in)
{
  ShownChoices shown;
  const quint32 n = in.count32(8, "the render choices");
  for(quint32 i = 0; i < n; ++i) {
    auto& groups = shown[in.text("the render choices")];
    const quint32 ng = in.count32(8, "the render choices");
    for(quint32 k = 0; k < ng; ++k) {
      const QString g = in.text("the render choices");
      groups.emplace_back(g, in.text("the render choices"));
    }
  }
  return shown;
}

// The choices become current at the next rebuild of the render choices, which keeps a current
// choice that it offers. Only the render groups the file's complexes have are taken, each with the
// last choice named for it; the record makes no complex and no group.
void installShown(Mesh& mesh, const ShownChoices& shown)
{
  for(const auto& cc : shown) {
    if(!mesh.exists(cc.first))
      continue;
    CCDrawParms& dp = mesh.drawParms(cc.first);
    std::map<QString, QString> chosen;
    for(const auto& g : cc.second)
      if(dp.hasGroup(g.first))
        chosen[g.first] = g.second;
    for(const auto& g : chosen) {
      dp.renderChoice(g.first, g.second);
      dp.setRenderChoice(g.first, g.second);
    }
  }
}

void install(Mesh& mesh, std::vector<ComplexRecord>& records)
{
  for(ComplexRecord& r : records) {
    raiseIndexCounter(*r.cs);
    mesh.ccStructure(r.name) = std::move(*r.cs);
    for(const auto& t : r.texts)
      mesh.ccAttr(r.name, t.first) = t.second;
    CCDrawParms& dp = mesh.drawParms(r.name);
    dp.visible = r.visible;
    for(const auto& g : r.groups)
      dp.setGroupVisible(g.first, g.second);
  }
}

// Positions (and normals, turned only) of every record between the file and the stack's frame.
void transformRecords(AttrMap<CCIndex, CCIndexData>& map, const qglviewer::Frame& frame, bool toFile)
{
  for(auto& entry : map) {
    CCIndexData& d = entry.second;
    const qglviewer::Vec p(d.pos[0], d.pos[1], d.pos[2]);
    const qglviewer::Vec n(d.nrml[0], d.nrml[1], d.nrml[2]);
    const qglviewer::Vec tp = toFile ? frame.inverseCoordinatesOf(p) : frame.coordinatesOf(p);
    const qglviewer::Vec tn = toFile ? frame.inverseTransformOf(n) : frame.transformOf(n);
    d.pos = Vector<3, double>(tp.x, tp.y, tp.z);
    d.nrml = Vector<3, double>(tn.x, tn.y, tn.z);
  }
}

QString offendingIndex(const Mesh& mesh)
{
  for(const auto& entry : mesh.ccStructures())
    for(unsigned short d = 0; d <= entry.second->maxDimension(); ++d)
      for(CCIndex c : entry.second->cellsOfDimension(d))
        if(c.value > 0xffffffffUL)
          return QString::number(c.value);
  return QString();
}

} // namespace

bool Mesh::write(QIODevice& device, bool transform)
{
  _lastError.clear();
  try {
    Out mesh;
    mesh.pod(qint32(labelCounter));
    mesh.pod(quint8(scaled ? 1 : 0));
    mesh.pod(quint8(transformed ? 1 : 0));
    mesh.text(_ccName);
    mesh.text(_signal);
    mesh.text(_heat);
    mesh.text(_labeling);
    mesh.pod(quint32(_bounds.size()));
    for(const auto& b : _bounds) {
      mesh.text(b.first);
      mesh.pod(b.second[0]);
      mesh.pod(b.second[1]);
    }
    mesh.pod(quint32(_units.size()));
    for(const auto& u : _units) {
      mesh.text(u.first);
      mesh.text(u.second);
    }

    auto failedWrite = [&] {
      _lastError = QString("Mesh::write Error writing the mesh file: %1").arg(device.errorString());
      return false;
    };
    if(!writeAll(device, FileHead, qint64(sizeof(FileHead) - 1)) || !writeChunk(device, MeshTag, {mesh.bytes}))
      return failedWrite();

    // Each complex, and then each attribute payload, is made and written in turn.
    ChunkStream complexes(device, ComplexTag);
    {
      Out count;
      count.pod(quint32(_ccs.size()));
      complexes.add(count.bytes);
    }
    for(const auto& entry : _ccs) {
      Out one;
      writeComplex(one, entry.first, *entry.second, *this);
      complexes.add(one.bytes);
    }
    if(!complexes.finish())
      return failedWrite();
    const ShownChoices shown = shownChoices(*this);
    if(!shown.empty() && !writeChunk(device, ShownTag, {writeShown(shown)}))
      return failedWrite();

    // Attribute payloads: pending ones as read, decoded ones freshly written.
    QStringList names;
    for(const auto& entry : attributes.saveRequired)
      if(entry.second)
        names << entry.first;
    names.sort();
    const QString indexName = Mesh::indexAttrName();
    ChunkStream attrs(device, AttrTag);
    const std::size_t countPart = attrs.add(QByteArray(8, '\0'));
    quint64 written = 0;
    for(const QString& name : names) {
      QByteArray payload;
      if(transform && _stack && name == indexName) {
        Attributes::Attribute<CCIndex, CCIndexData> moved(name);
        for(const auto& entry : indexAttr())
          moved.attrMap()[entry.first] = entry.second;
        moved.attrMap().defaultVal() = indexAttr().defaultVal();
        transformRecords(moved.attrMap(), _stack->activeFrame(), true);
        if(!moved.write(payload))
          payload.clear();
      } else if(!attributes.savePayload(name, payload)) {
        const auto object = attributes.attrObjects.find(name);
        if(object == attributes.attrObjects.end() || !object->second)
          continue;  // nothing to store under this name
        const QString index = offendingIndex(*this);
        _lastError = index.isEmpty()
                       ? QString("Mesh::write Attribute %1 holds a cell index that does not fit the mesh file").arg(name)
                       : QString("Mesh::write Cell index %1 does not fit the mesh file (attribute %2)").arg(index, name);
        return false;
      }
      if(payload.isEmpty()) {
        _lastError = QString("Mesh::write Cell index does not fit the mesh file (attribute %1)").arg(name);
        return false;
      }
      Out head;
      head.text(name);
      head.pod(quint64(payload.size()));
      attrs.add(head.bytes);
      attrs.add(payload);
      ++written;
    }
    Out count;
    count.pod(written);
    attrs.patch(countPart, count.bytes);
    if(!attrs.finish() || !writeChunk(device, EndTag, {}))
      return failedWrite();
    return true;
  } catch(const QString& message) {
    _lastError = message;
  } catch(const std::exception& e) {
    _lastError = QString("Mesh::write Error: %1").arg(QString::fromUtf8(e.what()));
  }
  return false;
}

bool Mesh::read(QIODevice& device, bool transform)
{
  _lastError.clear();
  try {
    // A file is mapped rather than copied; its bytes are read in place.
    FileBytes file(device);
    const QByteArray& data = file.bytes();
    const std::size_t headSize = sizeof(FileHead) - 1;
    if(std::size_t(data.size()) < headSize || (!data.startsWith("VLTM ") && !data.startsWith("ZRTM ")))
      throw QString("Mesh::read Error, not a mesh file");
    // The version text: numbers and points up to a blank.
    const int blank = data.indexOf(' ', 5);
    if(blank < 0)
      throw QString("Mesh::read Error, no version in the file");
    const QList<QByteArray> parts = data.mid(5, blank - 5).split('.');
    bool okMajor = false, okMinor = false;
    const int major = parts.size() == 2 ? parts[0].toInt(&okMajor) : 0;
    const int minor = parts.size() == 2 ? parts[1].toInt(&okMinor) : 0;
    if(!okMajor || !okMinor || major != CurrentMajor || minor < CurrentMinor)
      throw QString("Mesh::read Error, file version %1 is not read here").arg(QString::fromLatin1(data.mid(5, blank - 5)));

    std::size_t pos = std::size_t(blank) + 1;
    // Everything is parsed into these before the mesh is touched.
    qint32 counter = 0;
    bool isScaled = false, isTransformed = false;
    QString cc, sig, ht, lab;
    std::map<QString, Vector<2, double>> bounds;
    std::map<QString, QString> units;
    std::vector<ComplexRecord> complexes;
    ShownChoices shown;
    std::vector<std::pair<QString, QByteArray>> payloads;
    bool seenMesh = false, seenCC = false, seenAttr = false, seenEnd = false;

    while(!seenEnd) {
      In head(data, pos);
      const quint32 t = head.pod<quint32>("a chunk header");
      const quint64 length = head.pod<quint64>("a chunk header");
      if(length > head.left())
        throw QString("Mesh::read Error, chunk length %1 past the end of the file").arg(length);
      const std::size_t start = head.position();
      pos = start + std::size_t(length);
      In body(data, start, pos);
      if(t == MeshTag) {
        counter = body.pod<qint32>("the mesh record");
        isScaled = body.pod<quint8>("the mesh record") != 0;
        isTransformed = body.pod<quint8>("the mesh record") != 0;
        cc = body.text("the mesh record");
        sig = body.text("the mesh record");
        ht = body.text("the mesh record");
        lab = body.text("the mesh record");
        const quint32 nb = body.count32(20, "the display bounds");
        for(quint32 i = 0; i < nb; ++i) {
          const QString key = body.text("the display bounds");
          const double lo = body.pod<double>("the display bounds");
          const double hi = body.pod<double>("the display bounds");
          bounds[key] = Vector<2, double>(lo, hi);
        }
        const quint32 nu = body.count32(8, "the units");
        for(quint32 i = 0; i < nu; ++i) {
          const QString key = body.text("the units");
          units[key] = body.text("the units");
        }
        seenMesh = true;
      } else if(t == ComplexTag) {
        complexes = readComplexBlock(body);
        seenCC = true;
      } else if(t == ShownTag) {
        shown = readShown(body);
      } else if(t == AttrTag) {
        const quint64 n = body.count64(12, "the attributes");
        payloads.reserve(std::size_t(n));
        std::set<QString> names;
        for(quint64 i = 0; i < n; ++i) {
          const QString name = body.text("an attribute name");
          if(name.isEmpty())
            throw QString("Mesh::read Error, attribute without a name");
          if(!names.insert(name).second)
            throw QString("Mesh::read Error, attribute %1 stored twice").arg(name);
          const quint64 size = body.count64(1, "an attribute payload");
          payloads.emplace_back(name, body.raw(std::size_t(size), "an attribute payload"));
        }
        seenAttr = true;
      } else if(t == EndTag)
        seenEnd = true;
      else
        continue;  // a chunk of a later version
      if(!body.atEnd())
        throw QString("Mesh::read Error, a chunk holds more than its content");
    }
    if(!seenMesh || !seenCC || !seenAttr)
      throw QString("Mesh::read Error, the file lacks a part of the mesh");

    // All sound: replace the mesh.
    const QString keepName = _name;
    Stack* keepStack = _stack;
    const QString keepFile = _file;
    reset();
    _name = keepName;
    _stack = keepStack;
    _file = keepFile;
    labelCounter = counter;
    scaled = isScaled;
    transformed = isTransformed;
    _ccName = cc;
    _signal = sig;
    _heat = ht;
    _labeling = lab;
    _bounds = std::move(bounds);
    _units = std::move(units);
    install(*this, complexes);
    installShown(*this, shown);
    for(auto& p : payloads) {
      attributes.attrObjects[p.first].reset();
      attributes.attrBytes[p.first] = std::move(p.second);
      attributes.saveRequired[p.first] = true;
    }
    if(transform && _stack)
      transformRecords(indexAttr(), _stack->activeFrame(), false);
    Attributes::majorVersion = major;
    Attributes::minorVersion = minor;
    Q_EMIT ccNamesChanged();
    return true;
  } catch(const QString& message) {
    _lastError = message;
  } catch(const std::bad_alloc&) {
    _lastError = QStringLiteral("Mesh::read Error, out of memory");
  } catch(const std::exception& e) {
    _lastError = QString("Mesh::read Error: %1").arg(QString::fromUtf8(e.what()));
  }
  return false;
}

bool Mesh::readCCStructures(QIODevice& device)
{
  const QByteArray rest = device.peek(device.bytesAvailable());
  In in(rest);
  std::vector<ComplexRecord> records;
  try {
    records = readComplexBlock(in);
  } catch(const std::exception& e) {
    throw QString("Mesh::readCCStructures Error: %1").arg(QString::fromUtf8(e.what()));
  }
  device.read(qint64(in.position()));
  if(records.empty())
    return false;
  install(*this, records);
  return true;
}

}
