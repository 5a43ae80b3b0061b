/*
 * Reads cell complexes from PLY and OBJ files into a mesh, together with their labels, signal
 * values and, for OBJ, heat. The import process picks the reader by the file's ending and records
 * file and complex in the mesh only after the reader succeeds. Both readers work in the same
 * order: parse and check the file, build the complex from fresh cell indices, then write positions
 * and values for those indices. The target complex is moved out of the mesh during the read and
 * put back on failure. The dialog methods only edit the process parameters that run() later reads.
 */
#include "MeshProcessSystemImport.hpp"

#include "ui_ImportMeshDialog.h"

#include "MeshBuilder.hpp"
#include "MeshProcessSystem.hpp"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/QStringStream.h"
#include "base/StringParsers.h"
#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/OutputStack.h"
#include "data/CalcBounds.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "io/PlyFile.h"

#include <QGLViewer/manipulatedFrame.h>

#include <QDialog>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QRegExp>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <map>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {

// ---- PLY reader ---------------------------------------------------------------------------

namespace {

using Prop = PlyFile::Property;

// The optional per-item values of an element: label, signal, or a colour in three bytes.
struct ValueProps {
  // Null when the file has no such property. The pointers belong to the PlyFile, so this struct
  // must not outlive it.
  Prop* label = nullptr;
  Prop* signal = nullptr;
  Prop* red = nullptr;
  Prop* green = nullptr;
  Prop* blue = nullptr;

  // Must run between parseHeader and parseContent, since the memory types asked for here decide
  // how the body is stored. A null element leaves all the pointers null, so callers can pass an
  // optional element without testing it.
  explicit ValueProps(PlyFile::Element* el)
  {
    if(!el)
      return;
    label = el->property("label");
    signal = el->property("signal");
    red = el->property("red");
    green = el->property("green");
    blue = el->property("blue");
    if(label)
      label->setMemType(PlyFile::INT);
    // Signal wins over colour: when an element has both, the colour bytes are not requested here
    // and hasColour() reports false once the signal array is usable.
    if(signal)
      signal->setMemType(PlyFile::FLOAT);
    else if(red && green && blue) {
      red->setMemType(PlyFile::UCHAR);
      green->setMemType(PlyFile::UCHAR);
      blue->setMemType(PlyFile::UCHAR);
    }
  }

  // After the body is read: the arrays that are usable (scalars of the requested type).
  const std::int32_t* labels() const { return label ? label->values<std::int32_t>() : nullptr; }
  const float* signals() const { return signal ? signal->values<float>() : nullptr; }
  bool hasColour() const
  {
    return !signals() && red && green && blue && red->values<std::uint8_t>() && green->values<std::uint8_t>()
           && blue->values<std::uint8_t>();
  }
  // The channel readers do not test their pointers, so call them only after hasColour() has
  // returned true, with an item number below the element's count.
  double r(std::size_t i) const { return red->values<std::uint8_t>()[i]; }
  double g(std::size_t i) const { return green->values<std::uint8_t>()[i]; }
  double b(std::size_t i) const { return blue->values<std::uint8_t>()[i]; }
};

// Finds a list under either of its two usual spellings, preferring the first. Null means that
// neither exists; the callers turn that into their own error. Like the value properties, it has to
// be set to INT before the body is read.
Prop* indexList(PlyFile::Element* el, const char* first, const char* second)
{
  Prop* p = el->property(first);
  if(!p)
    p = el->property(second);
  if(p)
    p->setMemType(PlyFile::INT);
  return p;
}

// One key for an undirected edge: the smaller vertex number goes into the high 32 bits, the larger
// into the low ones. The pairs (7, 2) and (2, 7) both give 2 * 2^32 + 7 = 8589934599, so a face
// side finds its edge whichever way round the file lists it.
std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
  if(a > b)
    std::swap(a, b);
  return (std::uint64_t(a) << 32) | b;
}

// Rejects anything that would make a table or a builder look outside the file's items.
void checkIndexList(const Prop& p, const QString& element, std::uint64_t count)
{
  // The type test comes first because the callers afterwards read the lists as 32-bit integers,
  // and the size test lets them index the lists by item number up to the element's count.
  if(!p.isList() || p.memType() != PlyFile::INT)
    throw QString("loadPly %1 of the %2 element must be a list of integers").arg(p.name(), element);
  if(p.size() != count)
    throw QString("loadPly %1 of the %2 element holds %3 lists for %4 items")
      .arg(p.name(), element)
      .arg(p.size())
      .arg(count);
}

// Coordinates are held as floats and widened here, so a position carries float precision even
// though the mesh stores doubles.
Vector<3, double> position(const float* x, const float* y, const float* z, std::size_t i)
{
  return Vector<3, double>(double(x[i]), double(y[i]), double(z[i]));
}

// A file without cells, or with a position that is not a number, would give a complex that
// nothing can draw or measure.
// A file of vertices alone (point data) is read; one without a vertex is refused.
void checkCounts(std::uint64_t nv)
{
  if(nv == 0)
    throw QString("loadPly The vertex element of the file has no items");
}

void checkPositions(const float* x, const float* y, const float* z, std::uint64_t nv)
{
  // Stops at the first bad vertex and reports its number counted from 0, as the file's own face
  // lists count.
  for(std::uint64_t i = 0; i < nv; ++i)
    if(!std::isfinite(x[i]) || !std::isfinite(y[i]) || !std::isfinite(z[i]))
      throw QString("loadPly Vertex %1 has a coordinate that is not a finite number").arg(i);
}

// With Transform, positions are read in the frame the stack is shown in: the inverse of what the
// export's Transform does.
void placeInStackFrame(const Mesh& mesh, AttrMap<CCIndex, CCIndexData>& index, const std::vector<CCIndex>& vertices)
{
  const Stack* stack = mesh.stack();
  if(!stack)
    return;
  // coordinatesOf goes from world to frame coordinates. With a frame that is only shifted by (10,
  // 0, 0), a file position (12, 0, 0) becomes (2, 0, 0). The positions must already be in the
  // index, since they are converted in place; calling this twice would shift them twice.
  const qglviewer::Frame& frame = stack->activeFrame();
  for(CCIndex v : vertices) {
    Vector<3, double>& p = index[v].pos;
    const qglviewer::Vec w = frame.coordinatesOf(qglviewer::Vec(p[0], p[1], p[2]));
    p = Vector<3, double>(w.x, w.y, w.z);
  }
}

// Reads each four-vertex face as a tetrahedron: every one becomes four outward triangles under its
// own new label, and the builder's result is turned into faces and volumes. Edge and volume
// elements of the file play no part, and no signal is written. The mesh's index is touched only
// after the complex has been built.
bool loadTetras(Mesh& mesh, CCStructure& cs, PlyFile::Element& faceEl, const Prop& faceIndex,
                const ValueProps& faceValues, const float* x, const float* y, const float* z, std::uint64_t nv,
                bool transform)
{
  const std::uint64_t nf = faceEl.count();
  std::size_t tetras = 0;
  for(std::uint64_t f = 0; f < nf; ++f) {
    const auto list = faceIndex.list<std::int32_t>(std::size_t(f));
    if(list.size() != 4)
      continue;
    // This first pass counts the tetrahedra, so that their labels can be taken in one call, and
    // checks their vertex numbers, so that the second pass can index the coordinates without
    // testing again.
    ++tetras;
    for(std::int32_t k : list)
      if(k < 0 || std::uint64_t(k) >= nv)
        throw QString("loadPly Face %1 refers to vertex %2, but the file has %3 vertices").arg(f).arg(k).arg(nv);
  }
  // An empty complex passes whatever its dimension. That matters without Add, where loadMeshPly
  // hands in an empty CCStructure(2).
  if(cs.cellCount() > 0 && cs.maxDimension() != 3)
    throw QString("loadPly: Trying to load a 3D ply file into a 2D cell complex");

  // The builder writes into a map of its own, so a failure leaves the mesh's index as it was.
  AttrMap<CCIndex, CCIndexData> made;
  MeshBuilder builder(made, 3, 1e-12);
  const std::int32_t* fileLabels = faceValues.labels();
  std::vector<std::pair<int, int>> plyLabels;
  // Each tetrahedron a new label; a failed import gives them back.
  NewLabels taken(mesh);
  // One below the first new label, because the loop increments before use. If newLabels(3) returns
  // 5, counter starts at 4 and the tetrahedra get 5, 6 and 7.
  int counter = tetras > 0 ? mesh.newLabels(tetras) - 1 : 0;
  for(std::uint64_t f = 0; f < nf; ++f) {
    const auto list = faceIndex.list<std::int32_t>(std::size_t(f));
    // Must skip the same lists as the counting pass did: their vertex numbers were not checked and
    // no label was taken for them.
    if(list.size() != 4) {
      std::cerr << "loadPly Bad vertex count for tetra:" << list.size() << std::endl;
      continue;
    }
    const int label = ++counter;
    // The file's label is not used as the cell label; it is remembered beside the new one. A
    // tetrahedron that gets label 5 and has 12 in the file ends up as entry 5 -> 12 of "PLY
    // Label". Zero and negative file labels are left out.
    if(fileLabels && fileLabels[f] > 0)
      plyLabels.emplace_back(label, fileLabels[f]);
    const Vector<3, double> p0 = position(x, y, z, std::size_t(list[0]));
    const Vector<3, double> p1 = position(x, y, z, std::size_t(list[1]));
    const Vector<3, double> p2 = position(x, y, z, std::size_t(list[2]));
    const Vector<3, double> p3 = position(x, y, z, std::size_t(list[3]));
    // a ^ b is the normal of the triangle p1, p2, p3 seen from one side, and c is that triangle's
    // centre. With p1 = (1,0,0), p2 = (0,0,0), p3 = (0,1,0) and p0 = (0,0,1) the normal is (0,0,1)
    // and its product with p0 - c is 1, so the first branch is taken; there the triangle p1, p2,
    // p3 has its normal along -z, away from p0.
    const Vector<3, double> a = p1 - p2, b = p3 - p2, c = (p1 + p2 + p3) / 3.0;
    // Faces turn outward: p0 lies on the side their normals point away from.
    if(((a ^ b) * (p0 - c)) > 0) {
      builder.addTri(p0, p2, p1, label);
      builder.addTri(p0, p3, p2, label);
      builder.addTri(p0, p1, p3, label);
      builder.addTri(p1, p2, p3, label);
    } else {
      // The mirrored case: the same four triangles with their corners in reverse order. In both
      // branches two triangles that share a side run along it in opposite directions, which keeps
      // the shell consistently oriented.
      builder.addTri(p0, p3, p1, label);
      builder.addTri(p0, p2, p3, label);
      builder.addTri(p0, p1, p2, label);
      builder.addTri(p3, p2, p1, label);
    }
  }
  if(!ccFromFacesAndVolumes(cs, builder.vertices, builder.faces, builder.faceVertices, builder.volumes,
                            builder.volumeFaces))
    throw QString("loadPly ccFromFacesAndVolumes returned an error");
  if(transform)
    placeInStackFrame(mesh, made, builder.vertices);

  auto& index = mesh.indexAttr();
  // Copied over only now that the complex exists. From here on nothing refuses the import, so the
  // new labels can be kept for good in the step that follows.
  for(const auto& entry : made)
    index[entry.first] = entry.second;
  taken.keepIf(true);
  if(fileLabels && !plyLabels.empty()) {
    if(AttrMap<int, int>* map = mesh.labelMap("PLY Label"))
      for(const auto& l : plyLabels)
        (*map)[l.first] = l.second;
  }
  return true;
}

} // namespace

// Reads a PLY file into cs and the mesh's attributes, and reports every failure by throwing a
// QString. The unnamed flag is Add: it is not needed here, because loadMeshPly has already passed
// in either the existing complex or an empty one. Header, body, checks, building and attributes
// follow in that order, so the checks can refuse a file before anything is changed.
bool loadPly(Mesh& mesh, CCStructure& cs, const QString& fileName, bool transform, bool, bool tetraFaces)
{
  PlyFile ply;
  if(!ply.parseHeader(fileName))
    throw QString("loadPly Cannot parse PLY file header: %1").arg(ply.errorString());
  PlyFile::Element* vertexEl = ply.element("vertex");
  if(!vertexEl)
    throw QString("loadPly No vertex element in PLY file");
  Prop* px = vertexEl->property("x");
  Prop* py = vertexEl->property("y");
  Prop* pz = vertexEl->property("z");
  if(!px || !py || !pz)
    throw QString("loadPly x, y or z missing from vertex element in PLY file");
  // Asking for floats here, before the body is read, means that the code below handles one type,
  // whatever number type the file uses.
  px->setMemType(PlyFile::FLOAT);
  py->setMemType(PlyFile::FLOAT);
  pz->setMemType(PlyFile::FLOAT);
  const ValueProps vertexValues(vertexEl);

  PlyFile::Element* edgeEl = ply.element("edge");
  Prop* source = nullptr;
  Prop* target = nullptr;
  // Edges are optional, but an edge element without both of its ends is refused, even when the
  // edges would not be used later.
  if(edgeEl) {
    source = edgeEl->property("source");
    if(!source)
      throw QString("loadPly Source property does not exist for edge element");
    target = edgeEl->property("target");
    if(!target)
      throw QString("loadPly Target property does not exist for edge element");
  }

  // Without a face element the file holds points only.
  PlyFile::Element* faceEl = ply.element("face");
  Prop* faceIndex = faceEl ? indexList(faceEl, "vertex_index", "vertex_indices") : nullptr;
  if(faceEl && !faceIndex)
    throw QString("loadPly Neither vertex_index or vertex_indices are present in face element");
  const ValueProps faceValues(faceEl);

  PlyFile::Element* volumeEl = ply.element("volume");
  Prop* volumeIndex = nullptr;
  if(volumeEl) {
    volumeIndex = indexList(volumeEl, "face_index", "face_indices");
    if(!volumeIndex)
      throw QString("loadPly Neither face_index or face_indices are present in volume element");
  }
  const ValueProps volumeValues(volumeEl);

  // Arrays and lists can be fetched only after this call; up to here just the header's elements
  // and properties are known.
  if(!ply.parseContent())
    throw QString("loadPly Unable to parse contents of PLY file: %1").arg(ply.errorString());

  checkCounts(vertexEl->count());
  const float* x = px->values<float>();
  const float* y = py->values<float>();
  const float* z = pz->values<float>();
  // Null arrays mean that a coordinate was declared as a list, so there is no single value for
  // each vertex.
  if(!x || !y || !z)
    throw QString("loadPly x, y and z must be scalar properties of the vertex element");
  const std::uint64_t nv = vertexEl->count();
  const std::uint64_t nf = faceEl ? faceEl->count() : 0;
  // Vertex and face numbers in the lists are signed 32-bit integers, so items beyond 2147483647
  // could not be referred to.
  if(nv > std::numeric_limits<std::int32_t>::max() || nf > std::numeric_limits<std::int32_t>::max())
    throw QString("loadPly The file has more vertices or faces than a complex can hold");
  checkPositions(x, y, z, nv);
  if(faceIndex)
    checkIndexList(*faceIndex, "face", nf);

  // Branches off before the general checks, because loadTetras has its own: there a list with
  // other than four vertices is skipped, whereas below any list of three or more makes a polygon.
  if(tetraFaces && nf > 0)
    return loadTetras(mesh, cs, *faceEl, *faceIndex, faceValues, x, y, z, nv, transform);

  // Everything the file refers to is checked before a cell is made.
  std::uint64_t ne = 0;
  const std::int32_t* src = nullptr;
  const std::int32_t* tgt = nullptr;
  // Maps the pairKey of two vertices to the number of the edge that joins them, for turning face
  // sides into edge numbers.
  std::unordered_map<std::uint64_t, std::uint32_t> edgeOf;
  if(edgeEl) {
    src = source->values<std::int32_t>();
    tgt = target->values<std::int32_t>();
    if(!src || !tgt)
      throw QString("loadPly: Source or target edge pointer empty");
    if(source->size() != target->size())
      throw QString("loadPly: Source property size (%1) does not equal target (%2)")
        .arg(source->size())
        .arg(target->size());
    ne = edgeEl->count();
    edgeOf.reserve(std::size_t(ne));
    for(std::uint64_t e = 0; e < ne; ++e) {
      if(src[e] < 0 || tgt[e] < 0 || std::uint64_t(src[e]) >= nv || std::uint64_t(tgt[e]) >= nv)
        throw QString("loadPly Edge %1 joins vertices %2 and %3, but the file has %4 vertices")
          .arg(e)
          .arg(src[e])
          .arg(tgt[e])
          .arg(nv);
      // Besides making no sense as an edge, a loop would let a face that repeats a vertex in a row
      // pass the side check below.
      if(src[e] == tgt[e])
        throw QString("loadPly Edge %1 joins vertex %2 to itself").arg(e).arg(src[e]);
      // When the same pair is listed more than once, the later edge number replaces the earlier
      // one, and faces then refer to the later edge.
      edgeOf[pairKey(std::uint32_t(src[e]), std::uint32_t(tgt[e]))] = std::uint32_t(e);
    }
  }
  for(std::uint64_t f = 0; f < nf; ++f) {
    const auto list = faceIndex->list<std::int32_t>(std::size_t(f));
    if(list.size() < 3)
      throw QString("loadPly Face %1 has %2 vertices, a face needs at least 3").arg(f).arg(list.size());
    for(std::int32_t k : list)
      if(k < 0 || std::uint64_t(k) >= nv)
        throw QString("loadPly Face %1 refers to vertex %2, but the file has %3 vertices").arg(f).arg(k).arg(nv);
    // The sides are looked up only where the edges are handed to the builder (with volumes).
    if(edgeEl && volumeEl)
      for(std::size_t k = 0; k < list.size(); ++k) {
        // The modulo closes the polygon. For the list 4, 7, 9 the sides are 4-7, 7-9 and, at k = 2
        // where (2 + 1) % 3 = 0, 9-4.
        const std::int32_t a = list[k], b = list[(k + 1) % list.size()];
        if(!edgeOf.count(pairKey(std::uint32_t(a), std::uint32_t(b))))
          throw QString("loadPly Face %1: no edge of the edge element joins vertices %2 and %3").arg(f).arg(a).arg(b);
      }
  }
  std::uint64_t nw = 0;
  if(volumeEl) {
    nw = volumeEl->count();
    checkIndexList(*volumeIndex, "volume", nw);
    for(std::uint64_t w = 0; w < nw; ++w)
      for(std::int32_t r : volumeIndex->list<std::int32_t>(std::size_t(w))) {
        // Face numbers start at 1 so that each can carry a sign: 3 is the face at position 2, and
        // -3 is the same face reversed. Zero can carry none and is refused. The value is widened
        // before it is negated, because the lowest 32-bit integer has no positive counterpart in
        // 32 bits.
        const std::int64_t k = r < 0 ? -std::int64_t(r) : std::int64_t(r);
        if(k == 0 || std::uint64_t(k) > nf)
          throw QString("loadPly Volume %1 refers to face %2, but faces are numbered 1 to %3 (negated when reversed)")
            .arg(w)
            .arg(r)
            .arg(nf);
      }
    // Volumes cannot be added to a surface complex that already has cells; an empty one is
    // accepted.
    if(nw > 0 && cs.maxDimension() == 2 && cs.cellCount() > 0)
      throw QString("loadPly: Trying to load a 3D ply file into a 2D cell complex");
  }

  const std::int32_t* vLabels = vertexValues.labels();
  const float* vSignal = vertexValues.signals();
  const bool vColour = vertexValues.hasColour();
  if(vSignal)
    std::cerr << "loadPly Has vertex signal information" << std::endl;
  else if(vColour)
    std::cerr << "loadPly Has vertex RGB information" << std::endl;
  progressStart(QString("Loading PLY Mesh %1 vertices").arg(mesh.name()), 0, false);

  // The position in this vector is the vertex number in the file. Faces, edges and the value
  // arrays all rely on that, so its order must not change before the attributes are written.
  std::vector<CCIndex> vertices(static_cast<std::size_t>(nv));
  for(CCIndex& v : vertices)
    v = CCIndexFactory.getIndex();
  std::vector<CCIndex> edges(static_cast<std::size_t>(ne));
  std::vector<std::pair<unsigned, unsigned>> edgePairs(static_cast<std::size_t>(ne));
  for(std::uint64_t e = 0; e < ne; ++e) {
    edges[e] = CCIndexFactory.getIndex();
    edgePairs[e] = {unsigned(src[e]), unsigned(tgt[e])};
  }

  const std::int32_t* fLabels = faceValues.labels();
  const float* fSignal = faceValues.signals();
  const bool fColour = faceValues.hasColour();
  if(fSignal)
    std::cerr << "loadPly Has face signal information" << std::endl;
  else if(fColour)
    std::cerr << "loadPly Has face RGB information" << std::endl;
  std::vector<CCIndex> faces(static_cast<std::size_t>(nf));
  std::vector<std::vector<unsigned>> faceVertices(static_cast<std::size_t>(nf));
  // Edge numbers are handed over only together with volumes. For a file with edges but no volumes,
  // ccFromFaces gets just the faces and their vertices, and the file's edge list has then only
  // been checked.
  const bool withEdges = edgeEl && volumeEl;
  std::vector<std::vector<unsigned>> faceEdges(withEdges ? std::size_t(nf) : 0);
  for(std::uint64_t f = 0; f < nf; ++f) {
    faces[f] = CCIndexFactory.getIndex();
    const auto list = faceIndex->list<std::int32_t>(std::size_t(f));
    faceVertices[f].assign(list.begin(), list.end());
    if(withEdges) {
      faceEdges[f].reserve(list.size());
      // The lookup with [] would quietly add a missing side as edge 0. It cannot miss here, since
      // the check above has thrown for any side without an edge.
      for(std::size_t k = 0; k < list.size(); ++k)
        faceEdges[f].push_back(edgeOf[pairKey(std::uint32_t(list[k]), std::uint32_t(list[(k + 1) % list.size()]))]);
    }
  }

  const std::int32_t* wLabels = volumeValues.labels();
  const float* wSignal = volumeValues.signals();
  const bool wColour = volumeValues.hasColour();
  std::vector<CCIndex> volumes(static_cast<std::size_t>(nw));
  std::vector<std::vector<int>> volumeFaces(static_cast<std::size_t>(nw));
  if(volumeEl) {
    if(wSignal)
      std::cerr << "loadPly Has volume signal information" << std::endl;
    else if(wColour)
      std::cerr << "loadPly Has volume RGB information" << std::endl;
    for(std::uint64_t w = 0; w < nw; ++w) {
      volumes[w] = CCIndexFactory.getIndex();
      const auto list = volumeIndex->list<std::int32_t>(std::size_t(w));
      // Copied with sign and 1-based numbering unchanged; the builder receives the same convention
      // that the file uses.
      volumeFaces[w].assign(list.begin(), list.end());
    }
  }

  // The complex first: a builder that refuses the cells leaves cs as it was, and the mesh's
  // attributes are written only once the cells exist.
  if(volumeEl) {
    const bool built = edgeEl ? ccFromFacesAndVolumes(cs, vertices, edges, edgePairs, faces, faceVertices, faceEdges,
                                                      volumes, volumeFaces)
                              : ccFromFacesAndVolumes(cs, vertices, faces, faceVertices, volumes, volumeFaces);
    if(!built)
      throw QString("loadPly ccFromFacesAndVolumes returned an error");
  } else if(!ccFromFaces(cs, vertices, faces, faceVertices))
    throw QString("loadPly ccFromFaces returned an error");

  auto& index = mesh.indexAttr();
  auto& signal = mesh.signalAttr<double>("Signal");
  // Must be taken before the inserts below, since it tells whether the map will hold nothing but
  // this file's values.
  const bool freshSignal = signal.size() == 0;
  progressAdvance(0, 1000);
  // The values first, on all threads: vertices take theirs from the file, faces theirs or else the
  // mean of their vertices (each face's own vertex list is at hand, so no complex query is
  // needed).
  std::vector<double> vertexValue(static_cast<std::size_t>(nv), 0.5);
  if(vSignal || vColour) {
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
    // Each pass writes only its own slot, so the threads need no lock. The vertex weights add up
    // to 1: white (255, 255, 255) gives 1.0 and pure red 0.21. Without signal or colour the value
    // stays at 0.5.
    for(std::int64_t i = 0; i < std::int64_t(nv); ++i)
      vertexValue[std::size_t(i)] =
        vSignal ? double(vSignal[i])
                : (0.21 * vertexValues.r(std::size_t(i)) + 0.71 * vertexValues.g(std::size_t(i))
                   + 0.08 * vertexValues.b(std::size_t(i)))
                    / 255.0;
  }
  std::vector<double> faceValue(static_cast<std::size_t>(nf));
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  // Starts only when the vertex loop has finished on all threads, which matters because the
  // fallback below reads vertexValue.
  for(std::int64_t f = 0; f < std::int64_t(nf); ++f) {
    double& value = faceValue[std::size_t(f)];
    if(fSignal)
      value = double(fSignal[f]);
    else if(fColour)
      value = (0.21 * faceValues.r(std::size_t(f)) + 0.71 * faceValues.g(std::size_t(f)) + 0.07 * faceValues.b(std::size_t(f)))
              * 0.00390625;
    else {
      // With vertex values 0.2, 0.4 and 0.9 the face gets 1.5 / 3 = 0.5. The division is by at
      // least 3, as shorter lists were refused above.
      double sum = 0;
      for(unsigned v : faceVertices[std::size_t(f)])
        sum += vertexValue[v];
      value = sum / double(faceVertices[std::size_t(f)].size());
    }
  }
  std::vector<double> volumeValue(static_cast<std::size_t>(nw));
  // Volume colours weigh as face colours do.
  for(std::uint64_t w = 0; w < nw; ++w)
    volumeValue[w] = wSignal ? double(wSignal[w])
                     : wColour ? (0.21 * volumeValues.r(std::size_t(w)) + 0.71 * volumeValues.g(std::size_t(w))
                                  + 0.07 * volumeValues.b(std::size_t(w))) * 0.00390625
                               : 0.5;

  // Then each map on a thread of its own, its buckets sized from the counts: inserts into one
  // concurrent map from several threads contend on the map's shared counters and run slower than
  // one thread alone.
  int maxLabel = mesh.labelCounter;
  const std::size_t added = std::size_t(nv + nf + nw);
  // The two tasks share only data that neither changes: the first alone writes index and maxLabel,
  // the second alone writes signal. A new step that writes to either map has to go into the task
  // that owns it.
  runSideBySide({[&] {
                   index.reserve(index.size() + added);
                   for(std::size_t i = 0; i < vertices.size(); ++i) {
                     CCIndexData& d = index[vertices[i]];
                     d.pos = position(x, y, z, i);
                     if(vLabels)
                       d.label = vLabels[i];
                     maxLabel = std::max(maxLabel, d.label);
                   }
                   for(std::size_t f = 0; f < faces.size(); ++f) {
                     CCIndexData& d = index[faces[f]];
                     if(fLabels)
                       d.label = fLabels[f];
                     maxLabel = std::max(maxLabel, d.label);
                   }
                   for(std::size_t w = 0; w < volumes.size(); ++w) {
                     CCIndexData& d = index[volumes[w]];
                     if(wLabels)
                       d.label = wLabels[w];
                     maxLabel = std::max(maxLabel, d.label);
                   }
                 },
                 [&] {
                   signal.reserve(signal.size() + added);
                   for(std::size_t i = 0; i < vertices.size(); ++i)
                     signal[vertices[i]] = vertexValue[i];
                   for(std::size_t f = 0; f < faces.size(); ++f)
                     signal[faces[f]] = faceValue[f];
                   for(std::size_t w = 0; w < volumes.size(); ++w)
                     signal[volumes[w]] = volumeValue[w];
                 }});
  // maxLabel started from the mesh's own counter, so it can only grow: with a counter of 12, file
  // labels up to 40 give 40, and labels up to 7 leave it at 12. Labels handed out later then do
  // not collide with those just read.
  mesh.raiseLabelCounter(maxLabel);
  // Has to wait for the first task above, which writes the file's positions into the index.
  if(transform)
    placeInStackFrame(mesh, index, vertices);

  // The range of a signal that holds only the values just read comes from them directly (walking
  // the map costs more than the rest of the import); calcBounds decides every other case.
  bool finite = freshSignal;
  // Starting with lo above hi marks "no value seen". NaN fails both comparisons below and so never
  // enters the range; if all values are NaN, lo stays above hi and calcBounds is used.
  double lo = std::numeric_limits<double>::max(), hi = -lo;
  for(const std::vector<double>* values : {&vertexValue, &faceValue, &volumeValue})
    for(double v : *values) {
      // An infinite value would become a bound itself, so it sends the whole decision to
      // calcBounds.
      if(std::isinf(v))
        finite = false;
      if(v < lo)
        lo = v;
      if(v > hi)
        hi = v;
    }
  if(finite && lo <= hi)
    mesh.setSignalBounds(Vector<2, double>(lo, hi), "Signal");
  else
    mesh.setSignalBounds(calcBounds(signal), "Signal");
  return true;
}

// Prints the format, then each element with its properties, to the error stream. It reads no item
// values. The memory type shown is whatever is set at the time of the call, so it reflects any
// setMemType made before.
void showPLYHeader(PlyFile& ply)
{
  std::cerr << "PLY header: format " << PlyFile::formatNames[ply.format()] << " " << ply.version()
            << ", content at byte " << ply.contentPosition() << ", " << ply.elementCount() << " elements" << std::endl;
  for(std::size_t i = 0; i < ply.elementCount(); ++i) {
    const PlyFile::Element* el = ply.element(i);
    std::cerr << "  element " << el->name() << ": " << el->count() << " items, " << el->propertyCount()
              << " properties" << std::endl;
    for(std::size_t k = 0; k < el->propertyCount(); ++k) {
      const Prop* p = el->property(k);
      std::cerr << "    property " << p->name();
      if(p->isList())
        std::cerr << " list, count " << PlyFile::typeNames[p->countType()];
      std::cerr << ", file " << PlyFile::typeNames[p->fileType()] << ", memory " << PlyFile::typeNames[p->memType()]
                << std::endl;
    }
  }
}

// ---- OBJ reader ---------------------------------------------------------------------------

bool MeshImport::loadMeshOBJ(Mesh& mesh, const QString& fileName, bool transform, bool add)
{
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return setErrorMessage(QString("loadMesh::Error:Cannot open input file: %1").arg(fileName));
  const Stack* stack = getStack(mesh.name(), CurrentStack);
  std::cerr << "Reading the file" << std::endl;

  // Everything is collected in these local containers first, so an error on any line can return
  // without having changed the mesh.
  std::vector<Vector<3, float>> points;
  std::vector<std::vector<unsigned>> triangles;
  std::vector<int> labels;
  std::vector<float> values;
  bool rangeGiven = false;
  float minSignal = std::numeric_limits<float>::max(), maxSignal = -std::numeric_limits<float>::max();
  QString signalUnit, heatUnit;
  std::map<int, double> heat;
  float minHeat = std::numeric_limits<float>::max(), maxHeat = -std::numeric_limits<float>::max();

  int lineNo = 0;
  while(!file.atEnd()) {
    // Counted before blank and comment lines are skipped, so the number in an error message is the
    // one an editor shows.
    ++lineNo;
    QString line = QString::fromUtf8(file.readLine()).trimmed();
    // Cuts a comment at the end of a line as well as a whole comment line. The empty test that
    // follows guarantees takeFirst() a key to take.
    const int hash = line.indexOf('#');
    if(hash >= 0)
      line = line.left(hash).trimmed();
    if(line.isEmpty())
      continue;
    QStringList parts = line.split(QRegExp("[ \t]"), Qt::SkipEmptyParts);
    const QString key = parts.takeFirst();
    const QString at = QString("Error reading file '%1' on line %2: ").arg(fileName).arg(lineNo);
    bool ok = false;
    // Keys that this chain does not name, such as vn or vt, are passed over without an error.
    if(key == "v") {
      if(parts.size() < 3)
        throw QString(at + "vertex must have at least 3 values (x y z [w] ...), got %1").arg(parts.size());
      Vector<3, float> p;
      const char* axis[3] = {"x", "y", "z"};
      for(int k = 0; k < 3; ++k) {
        p[k] = parts[k].toFloat(&ok);
        if(!ok)
          return setErrorMessage(at + QString("invalid value for vertex %1: '%2'").arg(axis[k], parts[k]));
        if(!std::isfinite(p[k]))
          return setErrorMessage(at + QString("vertex %1 is not a finite number: '%2'").arg(axis[k], parts[k]));
      }
      if(parts.size() == 4) {
        const float w = parts[3].toFloat(&ok);
        if(!ok)
          return setErrorMessage(at + QString("invalid value for vertex w: '%1'").arg(parts[3]));
        if(w == 0)
          return setErrorMessage(at + "Vexolith cannot interpret a vertex w of 0");
      }
      points.push_back(p);
    } else if(key == "f") {
      // Taken before any point is added for this face. It is both the highest vertex id that the
      // face may use and, for a polygon, the position its centre point will get.
      const std::size_t n = std::size_t(points.size());
      std::vector<unsigned> corners;
      for(const QString& part : parts) {
        // Only plain ids counted from 1 are accepted: a negative id or a group such as 3/1/2 stops
        // the import. The id is stored less one, as a position in points.
        const int k = part.toInt(&ok, 10);
        if(!ok || k < 1 || std::size_t(k) > n)
          return setErrorMessage(at + QString("the first vertex id is not valid: '%1'").arg(part));
        corners.push_back(unsigned(k - 1));
      }
      // Fewer corners would make triangles that repeat a vertex.
      if(corners.size() < 3)
        return setErrorMessage(at + QString("a face needs at least 3 vertices, got %1").arg(corners.size()));
      if(corners.size() == 3) {
        triangles.push_back(corners);
        continue;
      }
      const unsigned centre = unsigned(n);
      Vector<3, float> mean;
      for(unsigned c : corners)
        mean += points[c];
      mean /= float(corners.size());
      points.push_back(mean);
      // A polygon becomes a fan around its mean point. Corners 0, 1, 2, 3 with the centre at 4
      // give (4,0,1), (4,1,2) and (4,2,3) here, and the line after the loop closes the fan with
      // (4,3,0). Each triangle keeps the polygon's own direction.
      for(std::size_t i = 1; i < corners.size(); ++i)
        triangles.push_back({centre, corners[i - 1], corners[i]});
      triangles.push_back({centre, corners.back(), corners.front()});
    } else if(key == "label") {
      if(parts.size() != 1)
        return setErrorMessage(at + QString("the label field must have 1 value, got %1").arg(parts.size()));
      const int label = parts[0].toInt(&ok, 10);
      if(!ok)
        return setErrorMessage(at + QString("the vertex label has invalid value: '%1'").arg(parts[0]));
      labels.push_back(label);
    } else if(key == "vv") {
      if(parts.size() != 1)
        return setErrorMessage(at + QString("the vv field must have 1 value, got %1").arg(parts.size()));
      const float v = parts[0].toFloat(&ok);
      if(!ok)
        return setErrorMessage(at + QString("the vertex value has invalid value: '%1'").arg(parts[0]));
      values.push_back(v);
      // Once the file has stated a range, values no longer widen it. A range that comes after the
      // values replaces what they had gathered, so the order of the lines does not matter.
      if(!rangeGiven) {
        minSignal = std::min(minSignal, v);
        maxSignal = std::max(maxSignal, v);
      }
    } else if(key == "vv_desc") {
      signalUnit = parts.join(' ');
    } else if(key == "vv_range") {
      if(parts.size() != 2)
        return setErrorMessage(at + QString("the vv_range needs 2 values, not %1").arg(parts.size()));
      const float lo = parts[0].toFloat(&ok);
      if(!ok)
        return setErrorMessage(at + QString("min value for vv_range is not a value float: %1").arg(parts[0]));
      const float hi = parts[1].toFloat(&ok);
      if(!ok)
        return setErrorMessage(at + QString("max value for vv_range is not a value float: %1").arg(parts[1]));
      minSignal = lo;
      maxSignal = hi;
      rangeGiven = true;
      std::cerr << "vv_range = " << minSignal << " - " << maxSignal << std::endl;
    } else if(key == "heat") {
      if(parts.size() != 2)
        return setErrorMessage(at + QString("the heat field must have 2 values, got %1").arg(parts.size()));
      const int label = parts[0].toInt(&ok, 10);
      if(!ok)
        return setErrorMessage(at + QString("the heat label has invalid value: '%1'").arg(parts[0]));
      const float v = parts[1].toFloat(&ok);
      if(!ok)
        return setErrorMessage(at + QString("the heat value has invalid value: '%1'").arg(parts[1]));
      // A label that occurs again takes its latest value.
      heat[label] = double(v);
      minHeat = std::min(minHeat, v);
      maxHeat = std::max(maxHeat, v);
    } else if(key == "heat_desc") {
      heatUnit = parts.join(' ');
    }
  }

  const std::size_t nv = points.size();
  // Values are matched to points by position alone, so any other count is refused. Having none at
  // all is allowed and leaves the signal values unwritten.
  if(!values.empty() && values.size() != nv)
    return setErrorMessage(
      QString("Error reading file '%1', signal array size mismatch. Current file has %2 vs fields and %3 vertices")
        .arg(fileName)
        .arg(values.size())
        .arg(nv));
  if(!labels.empty() && labels.size() != nv)
    return setErrorMessage(
      QString("Error reading file '%1', labels array size mismatch. Current file has %2 labels fields and %3 vertices")
        .arg(fileName)
        .arg(labels.size())
        .arg(nv));
  std::cerr << "Extracted " << nv << " points and " << triangles.size() << " triangles" << std::endl;
  // Nothing to import: no complex is made and the mesh keeps its file name. Vertices without
  // faces (point data) make a complex of vertices.
  if(nv == 0)
    return setErrorMessage(QString("Error reading file '%1': it holds no vertex (\"v\") lines").arg(fileName));

  if(!values.empty() || rangeGiven) {
    // Widens a range of zero width so that the bounds differ: a file in which all values are 3
    // gets 2 to 3.
    if(minSignal == maxSignal)
      minSignal -= 1;
  } else {
    // With neither values nor a stated range, the limits still hold their extreme starting
    // numbers, so a plain 0 to 1 is used.
    minSignal = 0;
    maxSignal = 1;
  }

  std::vector<CCIndex> vertices(nv);
  for(CCIndex& v : vertices)
    v = CCIndexFactory.getIndex();

  // The triangles go in before anything else is written, so a refused set leaves the mesh as it was.
  const QString ccName = "OBJ Import";
  const bool existed = mesh.exists(ccName);
  // Moves the complex out, which leaves an emptied one in the mesh. Every path from here must
  // therefore put something back under this name.
  CCStructure old = existed ? std::move(mesh.ccStructure(ccName)) : CCStructure();
  const bool adding = add && old.cellCount() > 0;
  // When adding, the old cells move on into work; otherwise work is a new triangle complex and old
  // is kept aside, ready to be restored.
  CCStructure work = adding ? std::move(old) : CCStructure(TriMeshStructure());
  if(!ccFromTriangles(work, vertices, triangles)) {
    // The old cells are in work when adding and in old when not. Giving work back relies on
    // ccFromTriangles leaving the complex as it was when it refuses the triangles.
    if(existed)
      mesh.ccStructure(ccName) = adding ? std::move(work) : std::move(old);
    std::cerr << "MeshImport::loadMeshOBJ Problem inserting triangles" << std::endl;
    return setErrorMessage(QString("Error reading file '%1': its triangles do not make a valid surface").arg(fileName));
  }
  mesh.ccStructure(ccName) = std::move(work);

  auto& index = mesh.indexAttr();
  for(std::size_t i = 0; i < nv; ++i) {
    const Vector<3, double> p(points[i]);
    CCIndexData& d = index[vertices[i]];
    // getStack may have found no stack. The position is then taken as it stands in the file, and
    // transform has no effect.
    d.pos = stack ? realPos(p, false, transform, *stack) : p;
    if(!labels.empty())
      d.label = labels[i];
  }
  if(!values.empty()) {
    auto& signal = mesh.signalAttr<double>("Signal");
    for(std::size_t i = 0; i < nv; ++i)
      signal[vertices[i]] = double(values[i]);
  }
  std::cout << "MinSignal:" << minSignal << ", MaxSignal:" << maxSignal << std::endl;

  if(!heat.empty()) {
    // One heat value, or several equal ones, would give a range of zero width; a lone 3 gets the
    // range 3 to 4.
    if(!(minHeat < maxHeat))
      maxHeat += 1;
    mesh.setHeatBounds(Vector<2, double>(minHeat, maxHeat), "Heat", mesh.labeling());
    auto& heatMap = mesh.heatAttr<double>("Heat", mesh.labeling());
    // Heat is replaced, not merged: labels that the file does not mention lose their earlier
    // value. A file without heat lines does not get here and leaves the heat alone.
    heatMap.clear();
    heatMap.defaultVal() = 0.0;
    for(const auto& h : heat)
      heatMap[h.first] = h.second;
  }
  if(!heatUnit.isEmpty())
    mesh.setHeatUnit(heatUnit, "Heat", mesh.labeling());
  mesh.setSignalBounds(Vector<2, double>(minSignal, maxSignal), "Signal");
  mesh.setSignalUnit(signalUnit, "Signal");
  mesh.updateAll(ccName, true);
  return true;
}

// ---- the import process -------------------------------------------------------------------

namespace {

// The position in this array is the index set in the dialog's type box, and setMeshFile also uses
// these positions as plain numbers. Reordering the entries means changing both.
const char* const importTypes[] = {"PLY", "VTK Mesh", "Text", "Cells", "Keyence", "MeshEdit", "OBJ"};

// An unknown type gives an empty string, and properFile then returns the name with no suffix at
// all.
QString importExtension(const QString& type)
{
  if(type == "PLY")
    return ".ply";
  if(type == "VTK Mesh")
    return ".vtu";
  if(type == "Text" || type == "Cells")
    return ".txt";
  if(type == "MeshEdit")
    return ".mesh";
  if(type == "Keyence")
    return ".jpg";
  if(type == "OBJ")
    return ".obj";
  return QString();
}

// Whether every complex of the mesh but the named one is empty.
bool onlyComplexWithCells(const Mesh& mesh, const QString& name)
{
  // A complex entry that holds a null pointer counts as empty.
  for(const auto& entry : mesh.ccStructures())
    if(entry.first != name && entry.second && entry.second->cellCount() > 0)
      return false;
  return true;
}

} // namespace

MeshImport::MeshImport(const Process& parent) : Process(parent)
{
  // The parameter names below are the keys that initialize() and run() look up as strings, so a
  // renamed one has to be changed there too.
  setName("Mesh/System/Import");
  setDesc("Import a cell complex from a file.");
  setIcon(QIcon(":/images/open.png"));
  addParm("Stack", "The stack name of the mesh to load", "");
  addParm("File Name", "File name to import from", "");
  addParm("Cell Complex", "Cell complex name to import into", "Imported");
  addParm("Transform", "Transform the cell complex with the current transformation", "No", booleanChoice());
  addParm("Add", "Do not reset the mesh first", "No", booleanChoice());
  addParm("Tetra Faces", "Consider faces as oriented tetra, all faces must have 4 vertices (PLY only)", "No",
          booleanChoice());
}

MeshImport::~MeshImport() = default;

// Shows the dialog and, only when it is accepted, copies file name, Transform and Add back into
// the parameters. Stack, Cell Complex and Tetra Faces do not appear in it and keep their values.
// Without a parent widget no dialog opens and the parameters stand as they are.
bool MeshImport::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  QDialog dialog(parent);
  Ui::ImportMeshDialog form;
  form.setupUi(&dialog);
  // Both members point at local objects, so they are valid only while this method runs. The slots
  // and setMeshFile test _form for that reason, and it has to be set before setMeshFile is called
  // below.
  _dialog = &dialog;
  _form = &form;
  connect(form.SelectMeshFile, SIGNAL(clicked()), this, SLOT(selectMeshFile()));
  connect(form.MeshType, SIGNAL(currentIndexChanged(const QString&)), this, SLOT(selectMeshType(const QString&)));
  setMeshFile(parm("File Name"), QString());
  form.Transform->setChecked(stringToBool(parm("Transform")));
  form.Add->setChecked(stringToBool(parm("Add")));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    setParm("File Name", form.MeshFile->text());
    setParm("Transform", form.Transform->isChecked() ? "yes" : "no");
    setParm("Add", form.Add->isChecked() ? "yes" : "no");
  }
  // Cleared whether or not the dialog was accepted, as both objects are destroyed on return.
  _dialog = nullptr;
  _form = nullptr;
  return accepted;
}

void MeshImport::selectMeshFile()
{
  if(!_form)
    return;
  const QString text = _form->MeshFile->text();
  const QStringList filters = {"Stanford Polygon files (*.ply)", "VTK Mesh files (*.vtu)",
                               "Text or cell files (*.txt)",     "Keyence files (*.jpg)",
                               "MeshEdit files (*.mesh)",        "OBJ files (*.obj)",
                               "All Mesh Files (*.ply *.vtu *.txt *.jpg *.mesh *.obj)"};
  const QString suffix = QFileInfo(text).suffix();
  const QStringList suffixes = {"ply", "vtu", "txt", "jpg", "mesh", "obj"};
  // filters and suffixes run in the same order, with the catch-all filter last. The suffix "txt"
  // is at 2 and selects the text filter; an unknown or missing suffix gives -1 and so selects the
  // last filter.
  const int at = suffixes.indexOf(suffix);
  QString selected = filters[at < 0 ? filters.size() - 1 : at];
  const QString chosen =
    QFileDialog::getOpenFileName(_dialog, "Select mesh file", text, filters.join(";;"), &selected);
  // An empty name means that the user cancelled; the dialog keeps its text.
  if(chosen.isEmpty())
    return;
  if(QFileInfo::exists(chosen))
    setMeshFile(chosen, QString());
  else
    QMessageBox::information(_dialog, "Error selecting file",
                             "You must select an existing file. Your selection is ignored.", QMessageBox::Ok);
}

void MeshImport::selectMeshType(const QString& type)
{
  if(!_form || _form->MeshFile->text().isEmpty())
    return;
  _form->MeshFile->setText(properFile(_form->MeshFile->text(), type));
}

QString MeshImport::properFile(QString fileName, const QString& type) const
{
  const QString suffix = QFileInfo(fileName).suffix();
  // Only the last suffix goes, together with its dot: "scan.v2.obj" loses 4 characters and, for
  // type PLY, becomes "scan.v2.ply". A name without a suffix just gains the extension.
  if(!suffix.isEmpty())
    fileName.chop(suffix.size() + 1);
  return fileName + importExtension(type);
}

// Works in two ways. With a type, the type decides and the name gets its extension; without one,
// the name is kept and its suffix decides. A type or suffix that matches nothing falls back to
// index 0, PLY. Does nothing while no dialog is open.
void MeshImport::setMeshFile(const QString& fileName, const QString& type)
{
  if(!_form)
    return;
  int index = 0;
  if(!type.isEmpty()) {
    for(int i = 0; i < int(sizeof(importTypes) / sizeof(importTypes[0])); ++i)
      if(type == importTypes[i])
        index = i;
    _form->MeshFile->setText(properFile(fileName, type));
  } else {
    const QString suffix = QFileInfo(fileName).suffix();
    // The numbers are positions in importTypes. "Text" and "Cells" share .txt, so a suffix can
    // select only "Text", at 2, and position 3 is skipped.
    const std::pair<const char*, int> bySuffix[] = {{"ply", 0}, {"vtu", 1}, {"txt", 2}, {"jpg", 4},
                                                    {"mesh", 5}, {"obj", 6}};
    for(const auto& s : bySuffix)
      if(suffix == s.first)
        index = s.second;
    _form->MeshFile->setText(fileName);
  }
  // Comes after the text is set, because a change of index fires selectMeshType, which rewrites
  // the suffix of whatever name the dialog holds at that moment.
  _form->MeshType->setCurrentIndex(index);
}

// Turns the string parameters into values and passes them to the other run(). If that one throws,
// keepIf is never reached.
bool MeshImport::run()
{
  // A stack made for the mesh stays only when the file is read.
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh* mesh = target.mesh();
  if(!mesh)
    throw QString("%1::run Unable to create/get mesh: %2").arg(name(), parm("Stack"));
  const bool tetra = stringToBool(parm("Tetra Faces"));
  const bool add = stringToBool(parm("Add"));
  const bool transform = stringToBool(parm("Transform"));
  return target.keepIf(run(*mesh, parm("Cell Complex"), parm("File Name"), transform, add, tetra));
}

bool MeshImport::run(Mesh& mesh, const QString& ccName, const QString& fileName, bool transform, bool add,
                     bool tetraFaces)
{
  progressStart(QString("Loading cell complex into Mesh %1").arg(mesh.name()), 0, false);
  actingFile(fileName, false);
  const QString lower = fileName.toLower();
  QString type;
  const std::pair<const char*, const char*> byEnd[] = {{".ply", "PLY"},      {".vtu", "VTK Mesh"}, {".txt", "Text"},
                                                       {".jpg", "Keyence"},  {".jpeg", "Keyence"}, {".mesh", "MeshEdit"},
                                                       {".obj", "OBJ"}};
  // Compares with the lower-case name, so "Scan.PLY" is read as PLY. The first match is kept, and
  // a name without a known ending is refused before any reader starts.
  for(const auto& e : byEnd)
    if(type.isEmpty() && lower.endsWith(e.first))
      type = e.second;
  if(type.isEmpty())
    throw QString("Cannot find the type of the file '%1'").arg(fileName);
  bool ok = false;
  if(type == "PLY")
    ok = loadMeshPly(mesh, ccName, fileName, transform, add, tetraFaces);
  else if(type == "OBJ")
    ok = loadMeshOBJ(mesh, fileName, transform, add);
  else
    throw QString("Unknown file type '%1'").arg(type);
  // The OBJ reader reports failure by returning false with an error message set, the PLY reader by
  // throwing. Either way the mesh keeps its current complex, file name and saved state, all of
  // which are written below.
  if(!ok)
    return false;
  // The OBJ reader uses a fixed complex name and ignores the one asked for, so the mesh has to be
  // told where the cells really went.
  const QString filled = type == "OBJ" ? QStringLiteral("OBJ Import") : ccName;
  // The imported complex is the one the next process works on.
  mesh.setCCName(filled);
  // The file read, as it is named, and the complex it went into: a later Load All reads it into
  // that complex again, and a save writes no other format over it.
  mesh.setFile(fileName);
  mesh.setFileComplex(filled);
  mesh.scaled = true;
  mesh.transformed = transform;
  // The file holds the complex read and nothing else: added to, the complex holds more, and the
  // cells of another complex are in no file the mesh names.
  if(!add && onlyComplexWithCells(mesh, filled))
    mesh.markSaved();
  return true;
}

bool MeshImport::loadMeshPly(Mesh& mesh, const QString& ccName, const QString& fileName, bool transform, bool add,
                             bool tetraFaces)
{
  // The complex is taken out of the mesh while it is read. The reader leaves it untouched when it
  // fails, so it then goes back as it was.
  const bool existed = mesh.exists(ccName);
  // A name that is not in the mesh yet starts as an empty surface complex, so Add also works when
  // there is nothing to add to.
  CCStructure old = existed ? std::move(mesh.ccStructure(ccName)) : CCStructure(2);
  CCStructure cs = add ? std::move(old) : CCStructure(2);
  progressStart(QString("Loading PLY Mesh %1").arg(mesh.name()), 0, true);
  try {
    loadPly(mesh, cs, fileName, transform, add, tetraFaces);
  } catch(...) {
    // With Add, the old cells were moved into cs and come back from there; without it, they are
    // still in old. If the complex did not exist before, nothing is put back. The exception then
    // goes on to the caller with its message.
    if(existed)
      mesh.ccStructure(ccName) = add ? std::move(cs) : std::move(old);
    throw;
  }
  mesh.clearImgTex();
  mesh.ccStructure(ccName) = std::move(cs);
  const CCStructure& built = mesh.ccStructure(ccName);
  // The count of volumes is asked for only when the complex has that dimension; a surface reports
  // 0.
  setStatus(QString("Loaded cell complex from file: %1, vertices %2, edges %3, faces %4, volumes %5")
              .arg(fileName)
              .arg(built.cellCount(0))
              .arg(built.cellCount(1))
              .arg(built.cellCount(2))
              .arg(built.maxDimension() >= 3 ? built.cellCount(3) : 0u));
  // A surface is shown by its faces. Otherwise the volumes are switched on and the faces off, so
  // an earlier choice for a complex of the same name is overridden.
  CCDrawParms& parms = mesh.drawParms(ccName);
  if(built.maxDimension() == 2)
    parms.setGroupVisible("Faces", true);
  else {
    parms.setGroupVisible("Faces", false);
    parms.setGroupVisible("Volumes", true);
  }
  mesh.updateAll(ccName, true);
  return true;
}

bool MeshImport::loadMeshText(Mesh&, const QString&, bool, bool, bool) { return false; }
bool MeshImport::loadMeshCells(Mesh&, const QString&, bool, bool, bool) { return false; }
bool MeshImport::loadMeshKeyence(Mesh&, const QString&, bool, bool, bool) { return false; }
bool MeshImport::loadMeshEdit(Mesh&, const QString&, bool, bool, bool) { return false; }

}
