/*
 * Turns a mesh into voxel masks, column heights or cell centres and uses them to clear, fill,
 * label or rescale the voxels of a store. Each run() first resolves stack, store, mesh and complex
 * into a MeshTarget, then hands these to code that works on typed arguments and can be called
 * directly. Where a mask is needed, triangles or points are gathered, a VoxelBox limits the kernel
 * to the voxels around them, and the mask that comes back is indexed through that same box. Runs
 * that clear voxels by place collect them in a ClearingWrite and commit it last.
 */
#include "StackProcessMeshInteraction.hpp"

#include "StackProcessFrame.hpp"

#include "algo/CellSets.h"
#include "algo/InsideMesh.h"
#include "algo/NearMesh.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "data/OutputStore.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <limits>
#include <unordered_map>
#include <vector>

namespace vlt {

namespace {

using Points = HostVector<Vector<3, float>>;
using Triangles = HostVector<Vector<3, unsigned>>;
using Mask = HostVector<std::uint16_t>;

// Numbers vertices in the order they are first met and keeps them in that order.
class VertexNumbers {
public:
  // Tries to insert the next free number; a vertex already known keeps its old one, since emplace
  // does not overwrite. Triangles A B C and B C D thus give 0 1 2 and 1 2 3, so shared corners are
  // stored once.
  unsigned operator()(CCIndex v)
  {
    const auto found = _number.emplace(v, unsigned(_order.size()));
    if(found.second)
      _order.push_back(v);
    return found.first->second;
  }
  // Fills the list so that entry n is the position of the vertex numbered n, which is what the
  // triangles' indices refer to. Call it after the last triangle has been numbered, or later
  // corners would have no position.
  void positions(const AttrMap<CCIndex, CCIndexData>& indexAttr, Points& vertices) const
  {
    vertices.resize(_order.size());
    for(std::size_t n = 0; n < _order.size(); ++n)
      vertices[n] = Vector<3, float>(indexAttr[_order[n]].pos);
  }

private:
  // Invariant with _order: _order[_number[v]] is v, so numbers run from 0 without gaps.
  std::unordered_map<CCIndex, unsigned> _number;
  std::vector<CCIndex> _order;
};

// A box of voxels, end exclusive, clamped to the stack: a box that misses the stack has a zero
// extent on some axis, so no voxel is in it.
struct VoxelBox {
  Vector<3, int> base, end, extent;

  bool contains(int x, int y, int z) const
  {
    return x >= base[0] && x < end[0] && y >= base[1] && y < end[1] && z >= base[2] && z < end[2];
  }
  // Index into a mask that covers only this box, x fastest. Valid only for a voxel that contains()
  // accepts. With base (2, 3, 0) and extent (4, 5, 6), voxel (3, 4, 1) gives (1 * 5 + 1) * 4 + 1 =
  // 25.
  std::size_t at(int x, int y, int z) const
  {
    return (std::size_t(z - base[2]) * std::size_t(extent[1]) + std::size_t(y - base[1])) * std::size_t(extent[0])
           + std::size_t(x - base[0]);
  }
};

// Stack::worldToImage<int>, held within one voxel beyond the stack on each side first, so that a
// point far away (or the empty bounds of no point) gives no integer overflow.
Vector<3, int> voxelOf(const Stack& stack, const Vector<3, double>& p)
{
  Vector<3, int> v;
  for(int k = 0; k < 3; ++k) {
    // Voxel centres lie half a step past the voxel's lower edge, hence the 0.5. With origin 0 and
    // step 0.5, a coordinate of 1.3 gives 2.6 - 0.5 = 2.1, voxel 2.
    const double c = (p[k] - stack.origin()[k]) / stack.step()[k] - 0.5;
    const double size = double(stack.size()[k]);
    // NaN is caught first because converting it to int is undefined. The conversion cuts toward
    // zero, so -0.4 becomes voxel 0 and only values down to -1 stay negative.
    v[k] = std::isnan(c) ? -1 : int(std::max(-1.0, std::min(c, size + 1)));
  }
  return v;
}

// The voxels from the one of `lo` to the one of `hi` (one past it with `pastHigh`).
VoxelBox voxelBox(const Stack& stack, const Vector<3, double>& lo, const Vector<3, double>& hi, bool pastHigh)
{
  VoxelBox box;
  box.base = voxelOf(stack, lo);
  box.end = voxelOf(stack, hi);
  // In a stack 10 voxels wide, bounds that map to -1 and 3 with pastHigh give base 0, end 4,
  // extent 4. Bounds wholly beyond the far side give base 11, end 10, and the negative difference
  // becomes extent 0.
  for(int k = 0; k < 3; ++k) {
    if(pastHigh)
      ++box.end[k];
    box.base[k] = std::max(box.base[k], 0);
    box.end[k] = std::min(box.end[k], int(stack.size()[k]));
    box.extent[k] = std::max(box.end[k] - box.base[k], 0);
  }
  return box;
}

// The box of the points, grown by `margin` on every side.
void pointBounds(const Points& points, float margin, Vector<3, double>& lo, Vector<3, double>& hi)
{
  // The bounds start inverted, so without points lo stays above hi and voxelBox makes an empty box
  // of them.
  const float big = std::numeric_limits<float>::max();
  Vector<3, float> a(big, big, big), b(-big, -big, -big);
  for(const Vector<3, float>& p : points)
    for(int k = 0; k < 3; ++k) {
      // The order of the arguments matters: a NaN coordinate loses both comparisons, and the bound
      // found so far is kept.
      a[k] = std::min(a[k], p[k]);
      b[k] = std::max(b[k], p[k]);
    }
  for(int k = 0; k < 3; ++k) {
    a[k] -= margin;
    b[k] += margin;
  }
  lo = Vector<3, double>(a);
  hi = Vector<3, double>(b);
}

// The voxel box of a triangle list and its inside mask; false when the inside test fails. The
// number of triangles left out for a corner that is not finite goes to leftOut.
bool insideBox(const Stack& stack, const Points& vertices, const Triangles& triangles, const Points& normals,
               VoxelBox& box, Mask& mask, std::size_t& leftOut)
{
  Vector<3, double> lo, hi;
  // No margin is needed, as nothing inside the surface lies beyond its vertices. The end is taken
  // one past the high voxel because the box's end is exclusive.
  pointBounds(vertices, 0.0f, lo, hi);
  box = voxelBox(stack, lo, hi, true);
  return insideMeshGPU(box.base, box.extent, Vector<3, float>(stack.step()), Vector<3, float>(stack.origin()),
                       vertices, triangles, normals, mask, &leftOut)
         == 0;
}

std::size_t voxelCount(const Stack& stack)
{
  // Each factor is widened before multiplying, so a large stack does not overflow an int.
  return std::size_t(stack.size()[0]) * std::size_t(stack.size()[1]) * std::size_t(stack.size()[2]);
}

// Limits rather than wraps: 70000 becomes 65535, where a plain cast would give 4464.
ushort clamp16(unsigned v) { return ushort(std::min(v, 65535u)); }

// What a run() works on: the stack of "Stack", its store of "Store", a mesh holding a cell
// complex and the complex "CC Name" names (empty for the mesh's current one).
struct MeshTarget {
  // The pointers are borrowed from the process, and nothing here frees them. cs() and indexAttr()
  // dereference mesh, so they may be called only once requireComplex has passed.
  Stack* stack = nullptr;
  Store* store = nullptr;
  Mesh* mesh = nullptr;
  QString cc;

  const CCStructure& cs() const { return mesh->ccStructure(cc); }
  const AttrMap<CCIndex, CCIndexData>& indexAttr() const { return mesh->indexAttr(); }
};

// Settles t.cc, throwing on failure. The mesh is tested for null before its name is asked for, and
// the final exists() check covers both a typed name and the mesh's current one.
void requireComplex(const Process& process, MeshTarget& t)
{
  if(!t.mesh || t.mesh->ccStructures().empty())
    throw QString("%1::run No current stack or mesh is empty").arg(process.name());
  t.cc = process.parm("CC Name");
  if(t.cc.isEmpty())
    t.cc = t.mesh->ccName();
  if(t.cc.isEmpty())
    throw QString("%1::run No current cell complex").arg(process.name());
  if(!t.mesh->exists(t.cc))
    throw QString("%1::run No cell complex: %2").arg(process.name(), t.cc);
}

// The stack and store first, then the current mesh (not the stack's).
MeshTarget currentMeshTarget(Process& process)
{
  MeshTarget t;
  t.stack = &process.parmStack();
  t.store = &process.parmStore(*t.stack);
  t.mesh = process.currentMesh();
  requireComplex(process, t);
  return t;
}

// The stack, then its own mesh, without the store.
MeshTarget stackMeshOf(Process& process)
{
  MeshTarget t;
  t.stack = &process.parmStack();
  t.mesh = process.getMesh(t.stack->name(), 1);
  requireComplex(process, t);
  return t;
}

// The stack, then its own mesh, then the store (looked up with `storeFlags`).
MeshTarget stackMeshTarget(Process& process, int storeFlags)
{
  MeshTarget t = stackMeshOf(process);
  t.store = &process.parmStore(*t.stack, storeFlags);
  return t;
}

void addCCNameParm(Process& process) { process.addParm("CC Name", "Cell complex name, empty for current", ""); }

// Voxel (x, y, z) of a stack, z outermost.
template <typename F> void forEachVoxel(const Stack& stack, F&& f)
{
  // The running index i equals (z * sy + y) * sx + x, the voxel's place in the store. The walk is
  // sequential, and callers rely on that: their callbacks add to shared sums and sets without
  // locking.
  const int sx = int(stack.size()[0]), sy = int(stack.size()[1]), sz = int(stack.size()[2]);
  std::size_t i = 0;
  for(int z = 0; z < sz; ++z)
    for(int y = 0; y < sy; ++y)
      for(int x = 0; x < sx; ++x, ++i)
        f(x, y, z, i);
}

} // namespace

// Collects the triangles around the active volumes of one label, with one normal per triangle.
// Vertex numbers are shared across all those volumes, and a face that bounds two of them is listed
// once for each. When no triangle is found, vertices keeps its former content, so callers must
// test triangles before using it.
void getTriangleListVolume(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, int label,
                           Points& vertices, Triangles& triangles, Points& normals)
{
  triangles.clear();
  normals.clear();
  VertexNumbers numberOf;
  for(CCIndex volume : activeVolumes(cs, indexAttr)) {
    if(indexAttr[volume].label != label)
      continue;
    for(CCIndex face : cs.bounds(volume)) {
      const std::vector<CCIndex> corners = cs.faceVertices(face);
      if(corners.size() != 3)
        throw QString("Mesh has non-triangle face");
      const unsigned a = numberOf(corners[0]), b = numberOf(corners[1]), c = numberOf(corners[2]);
      const Vector<3, float> normal(indexAttr[face].nrml);
      // The first two corners are swapped and the normal negated together, so winding and normal
      // keep agreeing on which side of the face is which for this volume.
      if(cs.ro(volume, face) == ccf::POS) {
        triangles.push_back(Vector<3, unsigned>(b, a, c));
        normals.push_back(-normal);
      } else {
        triangles.push_back(Vector<3, unsigned>(a, b, c));
        normals.push_back(normal);
      }
    }
  }
  if(!triangles.empty())
    numberOf.positions(indexAttr, vertices);
}

// Offers insideBox to other code without exposing VoxelBox. The mask covers base to end only, end
// exclusive, x fastest; base and end are set even when the result is false.
bool insideMeshOfStack(const Stack& stack, const Points& vertices, const Triangles& triangles, const Points& normals,
                       Vector<3, int>& base, Vector<3, int>& end, Mask& mask, std::size_t& leftOut)
{
  VoxelBox box;
  const bool found = insideBox(stack, vertices, triangles, normals, box, mask, leftOut);
  base = box.base;
  end = box.end;
  return found;
}

void reportNonFiniteFaces(const Process& process, std::size_t leftOut)
{
  // Only the last part of the process name is shown: "Stack/Mesh Interaction/Trim Stack" is
  // reported as "Trim Stack". With nothing left out, the status is not touched.
  if(leftOut > 0)
    process.setStatus(QString("%1: %2 faces with a non-finite position left out")
                        .arg(process.name().section('/', -1))
                        .arg(qulonglong(leftOut)));
}

// Builds one triangle list from the active faces, finds the voxels inside it, then fills, clears
// or keeps them. Expected refusals return false with a bare reason that the caller prefixes with
// the process name, while a face that is no triangle throws. Input and output may be the same
// store.
bool stackFromMesh(const Process& process, const Store& input, Store& output, const CCStructure& cs,
                   const AttrMap<CCIndex, CCIndexData>& indexAttr, const std::set<int>& labels, bool fill,
                   unsigned fillValue, QString* reason, std::size_t* leftOut)
{
  // Callers may pass no reason, so the pointer is tested before the text is stored.
  const auto refuse = [reason](const QString& why) {
    if(reason)
      *reason = why;
    return false;
  };
  const Stack* stack = input.stack();
  if(!stack)
    return refuse("No stack attached to store");
  Points vertices, normals;
  Triangles triangles;
  VertexNumbers numberOf;
  for(CCIndex face : activeFaces(cs, indexAttr)) {
    const CCIndexData& record = indexAttr[face];
    // An empty set means no filter, not "no label".
    if(!labels.empty() && !labels.count(record.label))
      continue;
    const std::vector<CCIndex> corners = cs.faceVertices(face);
    if(corners.size() != 3)
      throw QString("Mesh has non-triangle face");
    const unsigned a = numberOf(corners[0]), b = numberOf(corners[1]), c = numberOf(corners[2]);
    triangles.push_back(Vector<3, unsigned>(a, b, c));
    normals.push_back(Vector<3, float>(record.nrml));
  }
  if(triangles.empty()) {
    if(labels.empty())
      return refuse("The cell complex has no active face");
    QStringList chosen;
    for(int label : labels)
      chosen << QString::number(label);
    return refuse(QString("No active face has label %1").arg(chosen.join(", ")));
  }
  // The positions can be filled only now, when all chosen faces have been numbered.
  numberOf.positions(indexAttr, vertices);
  VoxelBox box;
  Mask mask;
  std::size_t nonFinite = 0;
  if(!insideBox(*stack, vertices, triangles, normals, box, mask, nonFinite))
    return refuse("The inside of the mesh could not be found");
  if(leftOut)
    *leftOut = nonFinite;
  // forEachVoxel counts by the stack's size, so a store of any other length would be indexed out
  // of range. The check comes before the output is resized or written.
  if(input.data().size() != voxelCount(*stack))
    return refuse("Input/output store size mismatch");
  if(output.data().size() != input.data().size())
    output.data().resize(input.data().size());

  // Filling with 0 is treated as clearing, so the voxels outside the mesh keep their values. With
  // fill on and 30000, the inside becomes 30000 and the rest 0; with fill on and 0, the inside is
  // cleared and the rest kept; with fill off, the inside is kept and the rest cleared.
  enum { Clear, Fill, Keep } mode = !fill ? Keep : (fillValue == 0 ? Clear : Fill);
  const ushort value = clamp16(fillValue);
  const HostVector<ushort>& in = input.data();
  if(mode == Fill) {
    HostVector<ushort>& out = output.data();
    // contains() must come first: the mask has no entry for voxels beyond the box, and at() would
    // give a wrong index for them. The input is not read here, so writing in place is fine.
    forEachVoxel(*stack, [&](int x, int y, int z, std::size_t i) {
      out[i] = box.contains(x, y, z) && mask[box.at(x, y, z)] != 0 ? value : 0;
    });
    // A mask of the fill value holds no values of the input's file.
    output.copyMetaData(input, Store::NewValues);
  } else {
    ClearingWrite out(input, output);
    forEachVoxel(*stack, [&](int x, int y, int z, std::size_t i) {
      const bool inside = box.contains(x, y, z) && mask[box.at(x, y, z)] != 0;
      // Clear mode clears the voxels inside; Keep mode flips the test and clears those outside.
      out.put(i, inside != (mode == Keep), in[i]);
    });
    out.commit(process, input, output);
  }
  output.changed();
  return true;
}

// Points and normals share an index. Both lists get their full size before the parallel loop, in
// which each pass writes only its own entry, so no resizing can happen between threads.
void getPointList(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Points& points,
                  Points& normals)
{
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  points.resize(vertices.size());
  normals.resize(vertices.size());
  const std::int64_t n = std::int64_t(vertices.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  for(std::int64_t i = 0; i < n; ++i) {
    const CCIndexData& record = indexAttr[vertices[std::size_t(i)]];
    points[std::size_t(i)] = Vector<3, float>(record.pos);
    normals[std::size_t(i)] = Vector<3, float>(record.nrml);
  }
}

// Takes the side of the point against each edge; equal signs mean inside, whichever way the
// triangle winds, and zero counts as either sign, so edges belong to the triangle. For (0,0),
// (4,0), (0,4), the point (1,1) gives 4, 8, 4 and is inside, while (5,1) gives 4 and -8 for the
// first two and is outside. A triangle without area accepts points on its line, so callers should
// drop those first.
bool pointInTriangle(const Vector<2, double>& p, const Vector<2, double>& a, const Vector<2, double>& b,
                     const Vector<2, double>& c)
{
  auto cross = [](const Vector<2, double>& u, const Vector<2, double>& v) { return u[0] * v[1] - u[1] * v[0]; };
  const double e1 = cross(b - a, p - a), e2 = cross(c - b, p - b), e3 = cross(a - c, p - c);
  return (e1 >= 0 && e2 >= 0 && e3 >= 0) || (e1 <= 0 && e2 <= 0 && e3 <= 0);
}

// ---------------------------------------------------------------------------------------------

Annihilate::Annihilate(const Process& parent) : Process(parent)
{
  setName("Stack/Mesh Interaction/Annihilate");
  setDesc("Keep or fill a layer near the mesh");
  setIcon(QIcon(":/images/Annihilate.png"));
  addStackStoreParms(*this);
  addCCNameParm(*this);
  // The names given here are the keys that run() looks the values up by, so a changed name must be
  // changed in both places.
  addParm("Invert", "Invert the annihilation", "No", booleanChoice());
  addParm("Fill", "Fill the layer with specified value, or keep the original data.", "No", booleanChoice());
  addParm("Fill Val", "Value to fill the volume with.", "30000");
  addParm("Min Distance", "Minimal distance from layer to meshi (um)", "1.0");
  addParm("Max Distance", "Maximal distance from layre to mesh (um)", "5.0");
  addParm("By Label", "Annihilate by labels, removes whole labels", "No", booleanChoice());
}

bool Annihilate::run()
{
  const MeshTarget t = currentMeshTarget(*this);
  const bool byLabel = stringToBool(parm("By Label"));
  // By label, a voxel's value is taken as the identity of a whole region, which makes sense only
  // for a labelled store.
  if(byLabel && !t.store->labels())
    throw QString("%1::run Store must be labeled").arg(name());
  const double minDist = parmDouble("Min Distance"), maxDist = parmDouble("Max Distance");
  const uint fillValue = parmUInt("Fill Val");
  // The same store is passed as input and output, so the process works in place.
  return run(*t.store, *t.store, t.cs(), t.indexAttr(), minDist, maxDist, stringToBool(parm("Invert")),
             stringToBool(parm("Fill")), fillValue, byLabel);
}

// Marks the voxels whose distance to the mesh's points lies in the layer, then decides each voxel
// from mask, mode and invert. By label it takes two passes: the first gathers the values met in
// the layer, the second applies the decision to every voxel with such a value.
bool Annihilate::run(const Store& input, Store& output, const CCStructure& cs,
                     const AttrMap<CCIndex, CCIndexData>& indexAttr, double minDist, double maxDist, bool invert,
                     bool fill, unsigned fillValue, bool byLabel)
{
  const Stack* stack = input.stack();
  if(!stack)
    return setErrorMessage(QString("%1::run No stack attached to store").arg(name()));
  requireStoreVoxels(*this, input, output);
  Points points, normals;
  getPointList(cs, indexAttr, points, normals);
  const float a = float(minDist), b = float(maxDist);
  // Only a negative distance widens the box: -2 to 5 gives a margin of 2, while 1 to 5 gives -1,
  // raised to 0.
  const float margin = std::max(-std::min(a, b), 0.0f);
  Vector<3, double> lo, hi;
  pointBounds(points, margin, lo, hi);
  const VoxelBox box = voxelBox(*stack, lo, hi, false);

  progressStart(QString("Annihilating Stack %1").arg(stack->name()), 0, true);
  Mask mask;
  std::size_t leftOut = 0;
  if(nearMeshGPU(box.base, box.extent, Vector<3, float>(stack->step()), Vector<3, float>(stack->origin()), points,
                 normals, a, b, mask, &leftOut)
     != 0)
    return setErrorMessage(QString("%1::run The layer near the mesh could not be found").arg(name()));
  if(leftOut > 0)
    setStatus(QString("Annihilate: %1 vertices with a non-finite position left out").arg(qulonglong(leftOut)));
  // A stop is looked for here, while the output still holds its old voxels.
  if(!progressAdvance(0, 1000))
    userCancel();

  enum { Clear, Fill, Keep } mode = !fill ? Keep : (fillValue == 0 ? Clear : Fill);
  const ushort value = clamp16(fillValue);
  const HostVector<ushort> in = input.data();
  ClearingWrite out(input, output);
  // Voxel values found in the layer; filled only when working by label.
  std::set<int> touched;
  forEachVoxel(*stack, [&](int x, int y, int z, std::size_t i) {
    // The mask has no entry out here, so the mode alone decides: clearing the layer leaves these
    // voxels as they are, keeping or filling it clears them.
    if(!box.contains(x, y, z)) {
      if(mode == Clear)
        out.keep(i, in[i]);
      else
        out.clear(i);
      return;
    }
    const bool layer = mask[box.at(x, y, z)] != 0;
    // No voxel of the box is decided yet, because whether a label goes is known only after the
    // whole box has been seen.
    if(byLabel) {
      if(layer)
        touched.insert(in[i]);
      return;
    }
    // Without invert, a layer voxel is chosen. Clear mode then clears it and keeps the others; the
    // other two modes clear the others and give the chosen voxel its own value or the fill value.
    const bool chosen = layer != invert;
    if(chosen == (mode == Clear))
      out.clear(i);
    else
      out.keep(i, mode == Fill ? value : in[i]);
  });
  if(byLabel) {
    // Whole labels go (or alone stay): read what the first pass left in the input's place.
    const bool inPlace = &input == &output;
    for(std::size_t i = 0; i < in.size(); ++i) {
      const ushort v = inPlace ? out.voxels()[i] : in[i];
      // With label 7 touched, every 7 is cleared, or with invert every value but 7. In place, a
      // voxel cleared by the first pass stays cleared; cleared() is asked because on a store of
      // mapped values level 0 may be a real value.
      if((inPlace && out.cleared(i)) || (touched.count(v) != 0) != invert)
        out.clear(i);
      else
        out.keep(i, v);
    }
  }
  // By label the fill value is not written, so that result still holds the input's values and goes
  // through commit even in Fill mode.
  if(mode == Fill && !byLabel) {
    // A layer of the fill value holds no values of the input's file.
    output.data() = out.voxels();
    output.copyMetaData(input, Store::NewValues);
  } else
    out.commit(*this, input, output);
  output.changed();
  return true;
}

// ---------------------------------------------------------------------------------------------

namespace {

// The store and the complex that Trim Stack and Fill Stack from Mesh work on, and their run.
bool runStackFromMesh(Process& process, bool fill, unsigned fillValue, const std::set<int>& labels)
{
  // One store serves as input and output. The label set and the fill flag are all that tell the
  // two processes apart here.
  const MeshTarget t = currentMeshTarget(process);
  QString reason;
  std::size_t leftOut = 0;
  if(!stackFromMesh(process, *t.store, *t.store, t.cs(), t.indexAttr(), labels, fill, fillValue, &reason, &leftOut))
    return process.setErrorMessage(QString("%1::run %2").arg(process.name(), reason));
  reportNonFiniteFaces(process, leftOut);
  return true;
}

} // namespace

FillStackToMesh::FillStackToMesh(const Process& parent) : Process(parent)
{
  setName("Stack/Mesh Interaction/Fill Stack from Mesh");
  setDesc("Fill volume contained by closed mesh");
  setIcon(QIcon(":/images/TrimStack.png"));
  addStackStoreParms(*this);
  addCCNameParm(*this);
  addParm("Fill Value", "The voxel value to fill", "32767");
  addParm("Label", "If >= 0 only this label is used", "-1");
}

bool FillStackToMesh::run()
{
  std::set<int> labels;
  const int label = parmInt("Label");
  // 0 is a label that can be asked for; a negative number leaves the set empty, which selects all
  // active faces.
  if(label >= 0)
    labels.insert(label);
  return runStackFromMesh(*this, true, parmUInt("Fill Value"), labels);
}

TrimStackToMesh::TrimStackToMesh(const Process& parent) : Process(parent)
{
  setName("Stack/Mesh Interaction/Trim Stack");
  setDesc("Trim parts of stack which are not contained within closed mesh.");
  setIcon(QIcon(":/images/TrimStack.png"));
  addStackStoreParms(*this);
  addCCNameParm(*this);
  addParm("Label", "If >= 0 only this label is used", "-1");
}

bool TrimStackToMesh::run() { return runStackFromMesh(*this, false, 0, {}); }

FillStackToMesh3D::FillStackToMesh3D(const Process& parent) : Process(parent)
{
  setName("Stack/Mesh Interaction/Fill Stack from 3D Mesh");
  setDesc("Fill stack contained by labeled 3D mesh");
  setIcon(QIcon(":/images/FillStack3D.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for new name", "Filled");
  addCCNameParm(*this);
}

bool FillStackToMesh3D::run()
{
  // The store is not looked up with the mesh, since it may have to be made first.
  const MeshTarget t = stackMeshOf(*this);
  // A store made for the fill stays only when the fill succeeds.
  OutputStore store(*t.stack, parm("Store"), 0);
  return store.keepIf(run(*store.store(), t.cs(), t.indexAttr()));
}

// Writes each label into the voxels inside its cells and leaves all other voxels with what the
// store held. Labels are handled in rising order, so where two regions overlap the higher label,
// written last, remains.
bool FillStackToMesh3D::run(Store& store, const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  const Stack* stack = store.stack();
  if(!stack)
    return setErrorMessage(QString("%1::run No stack attached to store").arg(name()));
  // Passing the store twice checks its length against its own stack, which the direct indexing
  // below depends on.
  requireStoreVoxels(*this, store, store);
  std::set<int> labels;
  for(CCIndex volume : activeVolumes(cs, indexAttr))
    labels.insert(indexAttr[volume].label);
  // The store holds 16-bit labels: a cell whose label it cannot hold refuses the run before any
  // voxel is written, naming the labels (the first 10).
  QStringList unfit;
  std::size_t unfitCount = 0;
  // 0 passes this check, so a cell labelled 0 writes 0 into its voxels.
  for(int label : labels)
    if(label < 0 || label > 65535) {
      if(++unfitCount <= 10)
        unfit << QString::number(label);
    }
  if(unfitCount > 0)
    throw QString("%1::run %2 cell labels do not fit the store's labels 0 to 65535: %3%4")
      .arg(name())
      .arg(unfitCount)
      .arg(unfit.join(", "))
      .arg(unfitCount > 10 ? ", ..." : "");
  Points vertices, normals;
  Triangles triangles;
  HostVector<ushort>& out = store.data();
  std::size_t leftOut = 0;
  for(int label : labels) {
    getTriangleListVolume(cs, indexAttr, label, vertices, triangles, normals);
    if(triangles.empty())
      continue;
    VoxelBox box;
    Mask mask;
    std::size_t nonFinite = 0;
    if(!insideBox(*stack, vertices, triangles, normals, box, mask, nonFinite))
      return setErrorMessage(QString("%1::run The inside of label %2 could not be found").arg(name()).arg(label));
    const std::size_t sx = stack->size()[0], sy = stack->size()[1];
    // The box is already clamped to the stack, so the loops need no bounds check. The mask is
    // indexed by the box, the store by the whole stack.
    for(int z = box.base[2]; z < box.end[2]; ++z)
      for(int y = box.base[1]; y < box.end[1]; ++y)
        for(int x = box.base[0]; x < box.end[0]; ++x)
          if(mask[box.at(x, y, z)] != 0)
            out[(std::size_t(z) * sy + std::size_t(y)) * sx + std::size_t(x)] = ushort(label);
    // Each label has its own triangle list and its own count, so the report needs their sum.
    leftOut += nonFinite;
  }
  reportNonFiniteFaces(*this, leftOut);
  store.changed();
  return true;
}

// ---------------------------------------------------------------------------------------------

StackNormalizeBelowMesh::StackNormalizeBelowMesh(const Process& parent) : Process(parent)
{
  setName("Stack/Mesh Interaction/Normalize Below Mesh");
  setDesc("Normalize the stack by scaling values based on distance below mesh.");
  addStackStoreParms(*this);
  addCCNameParm(*this);
  addParm("Amount", "Amount to increase signal (per um)", "1.028");
  addParm("Reverse", "Reverse z axis", "No", booleanChoice());
}

bool StackNormalizeBelowMesh::run()
{
  const MeshTarget t = stackMeshTarget(*this, 4);
  const double amount = parmDouble("Amount");
  return run(*t.store, *t.store, t.cs(), t.indexAttr(), amount, stringToBool(parm("Reverse")));
}

// First finds one surface height per voxel column, then multiplies the voxels beyond it by a
// factor that grows with each slice. Columns that no triangle covers are left unscaled.
bool StackNormalizeBelowMesh::run(const Store& input, Store& output, const CCStructure& cs,
                                  const AttrMap<CCIndex, CCIndexData>& indexAttr, double amount, bool reverse)
{
  const Stack* stack = input.stack();
  if(!stack)
    throw QString("%1::run No stack attached to store").arg(name());
  requireStoreVoxels(*this, input, output);
  // Written as a negated test so that NaN, which fails every comparison, is refused as well.
  if(!(amount > 0.0 && std::isfinite(amount)))
    throw QString("%1::run Amount must be a finite number above 0, got %2").arg(name()).arg(amount);
  const int sx = int(stack->size()[0]), sy = int(stack->size()[1]), sz = int(stack->size()[2]);
  const double stepZ = stack->step()[2];
  // The factor for one slice, from an amount given per micrometre: 1.028 with a z step of 0.5
  // gives 1.028 to the power 0.5, about 1.0139. The step must be above 0, as heights are divided
  // by it later.
  double f = amount;
  if(stepZ != 1.0) {
    if(stepZ <= 0)
      throw QString("%1::run Invalid z step: %2").arg(name()).arg(stepZ);
    f = std::pow(amount, stepZ);
  }

  // The surface's height over each voxel column: the highest covering triangle (lowest reversed).
  const float none = reverse ? std::numeric_limits<float>::max() : -std::numeric_limits<float>::max();
  std::vector<float> height(std::size_t(sx) * std::size_t(sy), none);
  for(CCIndex face : cs.cellsOfDimension(2)) {
    const std::vector<CCIndex> corners = cs.faceVertices(face);
    // Such a face is skipped and the run goes on, unlike in the mask-based processes, which throw.
    if(corners.size() != 3) {
      std::cerr << "Non triangle found in mesh, size:" << corners.size() << std::endl;
      continue;
    }
    Vector<3, double> p[3];
    Vector<2, double> q[3];
    for(int k = 0; k < 3; ++k) {
      p[k] = indexAttr[corners[std::size_t(k)]].pos;
      q[k] = Vector<2, double>(p[k][0], p[k][1]);
    }
    const Vector<2, double> u = q[0] - q[1], v = q[0] - q[2];
    // Drops triangles that are vertical or degenerate when seen along z: their projection is a
    // line, on which pointInTriangle would accept points. NaN corners fail the test too.
    if(!(std::fabs(u[0] * v[1] - u[1] * v[0]) / 2 > 0))
      continue;
    // The whole triangle counts as flat at the mean height of its corners, so the surface steps
    // from one triangle to the next.
    const float h = float((p[0][2] + p[1][2] + p[2][2]) / 3.0);
    // Starts inverted so that the first corner sets both ends of the range.
    int lo[2] = {sx, sy}, hi[2] = {-1, -1};
    for(int k = 0; k < 3; ++k) {
      const Vector<3, int> col = voxelOf(*stack, p[k]);
      for(int a = 0; a < 2; ++a) {
        const int c = std::clamp(col[std::size_t(a)], 0, (a == 0 ? sx : sy) - 1);
        lo[a] = std::min(lo[a], c);
        hi[a] = std::max(hi[a], c);
      }
    }
    // voxelOf cuts fractions off, so the range is widened by one column on the high side. It only
    // limits the work; pointInTriangle decides which columns are covered.
    for(int y = lo[1]; y <= std::min(hi[1] + 1, sy - 1); ++y)
      for(int x = lo[0]; x <= std::min(hi[0] + 1, sx - 1); ++x) {
        const Vector<3, double> centre = stack->imageToWorld(Vector<3, int>(x, y, 0));
        if(!pointInTriangle(Vector<2, double>(centre[0], centre[1]), q[0], q[1], q[2]))
          continue;
        float& stored = height[std::size_t(y) * std::size_t(sx) + std::size_t(x)];
        if(reverse ? h < stored : h > stored)
          stored = h;
      }
  }

  // Voxels that are not scaled are never written below, so the output must start with the input's
  // values.
  if(&input != &output)
    output.data() = input.data();
  // A reference, which may be the output itself. That works because each voxel is read and written
  // at most once.
  const HostVector<ushort>& in = input.data();
  HostVector<ushort>& out = output.data();
  const std::size_t slice = std::size_t(sx) * std::size_t(sy);
  // Deep columns may take an infinite factor: a voxel of 0 stays 0, the others clamp to 0..65535.
  auto scale = [&](std::size_t i, double factor) {
    // 0 is handled apart because 0 times infinity is NaN. Fractions are cut: 100 * 1.028 gives
    // 102, and 60000 * 2 is limited to 65535.
    const double scaled = in[i] == 0 ? 0.0 : std::trunc(double(in[i]) * factor);
    out[i] = scaled >= 65535.0 ? 65535 : scaled > 0.0 ? ushort(scaled) : 0;
  };
  for(int y = 0; y < sy; ++y)
    for(int x = 0; x < sx; ++x) {
      const std::size_t column = std::size_t(y) * std::size_t(sx) + std::size_t(x);
      const float h = height[column];
      if(h == none)
        continue;
      // The surface in slice units: with origin 0 and step 1, a height of 5.2 gives 4.7, so k is
      // 4.
      const double level = (double(h) - stack->origin()[2]) / stepZ - 0.5;
      // Keeps the conversion to int in range, and drops NaN with it.
      if(!(std::fabs(level) < 1e9))
        continue;
      const int k = int(level);
      if(!reverse) {
        // The slice next to the surface takes f, each further one f more.
        const int top = std::min(k, sz) - 1;
        double factor = std::pow(f, double(k - top));
        for(int z = top; z >= 0; --z, factor *= f)
          scale(std::size_t(z) * slice + column, factor);
      } else if(k + 1 >= 0 && k + 1 < sz) {
        // Upward, the first slice past k takes f: with k = 4, slice 5 takes f and slice 6 f
        // squared.
        double factor = f;
        for(int z = k + 1; z < sz; ++z, factor *= f)
          scale(std::size_t(z) * slice + column, factor);
      }
    }
  output.copyMetaData(input, Store::NewValues);  // Scaled values: no values of the input's file.
  output.changed();
  return true;
}

// ---------------------------------------------------------------------------------------------

DeleteOutsideMesh::DeleteOutsideMesh(const Process& parent) : Process(parent)
{
  setName("Stack/Mesh Interaction/Delete Outside Mesh");
  setDesc("Delete labels outside a mesh of 3D cells based on a threshold distance from the centers.");
  setIcon(QIcon(":/images/Relabel.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for new", "Filled");
  addCCNameParm(*this);
  addParm("Threshold", "Threshold Distance (um)", "1");
}

bool DeleteOutsideMesh::run()
{
  const MeshTarget t = currentMeshTarget(*this);
  const double threshold = parmDouble("Threshold");
  return run(*t.stack, *t.store, *t.store, t.cs(), t.indexAttr(), threshold);
}

// Compares, label by label, the centroid of the mesh cell with that of the voxels, and clears
// labels whose two centres lie further apart than the threshold. All voxels of a label share one
// verdict. A label found only in the stack or only in the mesh has nothing to be compared with.
bool DeleteOutsideMesh::run(Stack& stack, const Store& input, Store& output, const CCStructure& cs,
                            const AttrMap<CCIndex, CCIndexData>& indexAttr, double threshold)
{
  requireStoreVoxels(*this, input, output);
  // One slot for each 16-bit value, so a voxel's value can be used as an index without a check.
  const std::size_t labels = 65536;
  std::vector<Vector<3, double>> meshCentre(labels), voxelCentre(labels);
  std::vector<double> volume(labels, 0.0);
  std::vector<std::uint64_t> count(labels, 0);

  // Each cell's centroid from the signed tetrahedra its outward triangles make with the origin.
  bool skipped = false;
  for(CCIndex face : cs.cellsOfDimension(2)) {
    const std::vector<CCIndex> corners = cs.faceVertices(face);
    if(corners.size() != 3)
      throw QString("%1::run Only implemented for triangle meshes").arg(name());
    const int label = indexAttr[corners[0]].label;
    if(label < 1)
      throw QString("%1::run Unlabeled vertex").arg(name());
    if(indexAttr[corners[1]].label != label || indexAttr[corners[2]].label != label)
      throw QString("%1::run Multiply labeled cell").arg(name());
    // No voxel can hold such a label, so its faces cannot affect the result. They are skipped with
    // one message at the end instead of one per face.
    if(label > 65535) {
      skipped = true;
      continue;
    }
    const Vector<3, double> &p0 = indexAttr[corners[0]].pos, &p1 = indexAttr[corners[1]].pos,
                            &p2 = indexAttr[corners[2]].pos;
    // The signed volume of the tetrahedron from the origin to the face; on a closed surface the
    // parts outside the cell cancel. Corners (1,0,0), (0,1,0), (0,0,1) give 1/6.
    const double v = p0 * (p1 ^ p2) / 6.0;
    // A tetrahedron's centroid is a quarter of its corners' sum, the origin adding nothing;
    // weighted by v, the sum becomes the cell's centroid after division by the total volume. In
    // the same example, 1/24 divided by 1/6 gives 0.25 on each axis.
    meshCentre[std::size_t(label)] += (p0 + p1 + p2) * v * 0.25;
    volume[std::size_t(label)] += v;
  }
  if(skipped)
    std::cerr << name().toStdString() << ": skipped the faces of labels above 65535" << std::endl;
  const int threads = std::max(1, vltOmpNumThreads);
#pragma omp parallel for num_threads(threads) schedule(static)
  for(std::int64_t l = 1; l < std::int64_t(labels); ++l)
    if(volume[std::size_t(l)] > 0)
      meshCentre[std::size_t(l)] /= volume[std::size_t(l)];

  const HostVector<ushort> in = input.data();
  // Sums the world positions of each label's voxels in one thread, because many voxels add to the
  // same entry.
  forEachVoxel(stack, [&](int x, int y, int z, std::size_t i) {
    const ushort v = in[i];
    if(v == 0)
      return;
    voxelCentre[v] += stack.imageToWorld(Vector<3, int>(x, y, z));
    ++count[v];
  });
#pragma omp parallel for num_threads(threads) schedule(static)
  for(std::int64_t l = 0; l < std::int64_t(labels); ++l)
    if(count[std::size_t(l)] != 0)
      voxelCentre[std::size_t(l)] /= double(count[std::size_t(l)]);

  ClearingWrite out(input, output);
  const std::int64_t n = std::int64_t(in.size());
#pragma omp parallel for num_threads(threads) schedule(static)
  for(std::int64_t i = 0; i < n; ++i) {
    const ushort v = in[std::size_t(i)];
    // The volume and count tests come before the distance, since without them one centre would be
    // an undivided sum or plain zero. With a threshold of 1, centres 0.8 apart keep the label and
    // 1.2 apart clear it; a distance equal to the threshold keeps it.
    const bool kept = v != 0 && volume[v] > 0 && count[v] != 0 && norm(meshCentre[v] - voxelCentre[v]) <= threshold;
    out.put(std::size_t(i), !kept, v);
  }
  out.commit(*this, input, output);
  output.changed();
  return true;
}

VLT_REGISTER_PROCESS(Annihilate);
VLT_REGISTER_PROCESS(FillStackToMesh);
VLT_REGISTER_PROCESS(TrimStackToMesh);
VLT_REGISTER_PROCESS(FillStackToMesh3D);
VLT_REGISTER_PROCESS(StackNormalizeBelowMesh);
VLT_REGISTER_PROCESS(DeleteOutsideMesh);

} // namespace vlt
