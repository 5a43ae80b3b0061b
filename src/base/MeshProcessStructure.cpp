/*
 * Edits the cells of a mesh's complex: it splits and merges faces, edges and volumes, flips edges
 * and mirrors faces. A process's run() finds the mesh and complex, reads its parameters, picks the
 * cells and passes them to a typed run() or straight to an edit routine, often with a VLTSubdivide
 * hook made on the mesh. Unusable input throws a QString, while a request that finds nothing to
 * change mostly ends through setErrorMessage. Selection, labels and measures are shared through
 * the mesh's index attributes, so processes that compare areas call updateAll before they choose
 * their cells.
 */
#include "MeshProcessStructure.hpp"

#include "algo/FaceAttr.h"
#include "algo/Labels.h"
#include "algo/Smoothing.h"
#include "algo/StructureEdits.h"
#include "algo/UpdateGeometry.h"
#include "base/ConcurrentSet.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "cc/CCConvert.h"
#include "cc/CCStructure.h"
#include "cc/UIntTIndexManager.h"
#include "core/Registration.h"

#include <QFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>

namespace vlt {

namespace {

using Split = ccf::SplitStructG<CCIndex>;
using ConcurrentCells = ConcurrentSet<CCIndex>;

// The current mesh and its current complex, or the texts the structure processes throw.
struct CurrentComplex {
  Mesh* mesh;
  QString ccName;
  CCStructure& cs() const { return mesh->ccStructure(ccName); }
  CCIndexDataAttr& indexAttr() const { return mesh->indexAttr(); }
};

// The argument `where` only completes the error text after the process name. Both checks come
// before the result is built, so a CurrentComplex from here has a mesh and a complex name that is
// not empty.
CurrentComplex currentComplex(const Process& p, const char* where = "::run")
{
  Mesh* mesh = p.currentMesh();
  if(!mesh)
    throw QString("%1%2 No mesh selected").arg(p.name(), where);
  const QString ccName = mesh->ccName();
  if(ccName.isEmpty())
    throw QString("%1%2 No cell complex").arg(p.name(), where);
  return {mesh, ccName};
}

// The mesh and complex the "Stack" and "CC Name" parameters name (empty: the current ones).
CurrentComplex namedComplex(Process& p)
{
  // The mesh is resolved first because the complex name is looked up in that mesh, which need not
  // be the current one.
  Mesh& mesh = p.parmMesh();
  return {&mesh, p.parmCCName(mesh)};
}

// Stops with UserCancelException when the user asked to stop.
void checkCancel(int step)
{
  // A false answer from progressAdvance is the request to stop. The exception leaves the caller's
  // loop at once, and edits made in earlier steps are not rolled back here.
  if(!progressAdvance(step, 1000))
    userCancel();
}

// The frame of the face processes: the typed run on the current complex's active faces with the
// mesh's hook, the update notice when it changed something.
template <typename P> bool runOnActiveFaces(P& p)
{
  const CurrentComplex c = currentComplex(p);
  CCStructure& cs = c.cs();
  VLTSubdivide hook(*c.mesh);
  // The face list is taken before the edit, so faces the run creates are not in it. The hook lives
  // in this function's frame, so the run may use it but must not keep the pointer.
  const bool result = p.run(cs, c.indexAttr(), activeFaces(cs, c.indexAttr()), &hook);
  if(result)
    c.mesh->updateAll(c.ccName, true);
  return result;
}

// What a bisection leaves: "Subdivide bisect <kind>, vertices a, edges b, faces c volumes d."
QString bisectReport(const char* kind, const CCStructure& cs)
{
  // These are totals for the whole complex at the time of the call, not the number of cells added,
  // so the call belongs after the bisection.
  return QString("Subdivide bisect %1, vertices %2, edges %3, faces %4 volumes %5.")
    .arg(kind)
    .arg(cs.cellCount(0))
    .arg(cs.cellCount(1))
    .arg(cs.cellCount(2))
    .arg(cs.cellCount(3));
}

// Calls f on each face of the list that the complex holds, with progress and cancel per face.
template <typename F> void forEachHeldFace(const CCStructure& cs, const std::vector<CCIndex>& faces, F f)
{
  progressStart("Processing faces", int(faces.size()), true);
  for(std::size_t i = 0; i < faces.size(); ++i) {
    checkCancel(int(i));
    // An earlier call of f may have replaced a face that stands later in the list. Such a face is
    // passed over, so f can rely on the complex holding what it is given.
    if(cs.hasCell(faces[i]))
      f(faces[i]);
  }
}

// For trouble with a single face that does not end the run: the text goes to the error stream and
// the caller carries on with the next face.
void warn(const QString& text) { std::cerr << text.toStdString() << std::endl; }

// Calls f(0) to f(n - 1), divided statically among the threads, without progress or cancel. An
// exception may not leave an OpenMP loop, so f must not throw. It may write only what belongs to
// its own index, or a container made for concurrent use.
template <typename F> void parallelFor(std::size_t n, F f)
{
  const long count = long(n);
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  for(long i = 0; i < count; ++i)
    f(std::size_t(i));
}

// Labels of faces; a negative label counts as 0.
int borderLabel(const CCIndexDataAttr& ia, CCIndex c) { return std::max(0, int(ia[c].label)); }

} // namespace

// ---- SubdivideTriangles ----------------------------------------------------------------------

SubdivideTriangles::SubdivideTriangles(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Subdivide Triangles");
  setDesc("Subdivide active faces on a triangle mesh");
  setIcon(QIcon(":/images/SubdivideTri.png"));
  addParm("Copy to Faces", "Copy interpolated vertex attributes to faces", "Yes", booleanChoice());
}

bool SubdivideTriangles::run()
{
  const CurrentComplex c = currentComplex(*this);
  const bool copyToFaces = stringToBool(parm("Copy to Faces"));
  CCStructure& cs = c.cs();
  CCIndexDataAttr& ia = c.indexAttr();
  VLTSubdivide hook(*c.mesh);
  // Kept as a number, since the split changes the list. The status reports the growth in faces, so
  // one triangle replaced by four counts as 3 new ones.
  const int before = int(cs.cellsOfDimension(2).size());
  const bool result = subdivideTriangles(cs, ia, activeFaces(cs, ia), &hook);
  setStatus(QString("%1 new triangles created").arg(int(cs.cellsOfDimension(2).size()) - before), true);
  if(!result)
    return setErrorMessage(QString("%1::run No active triangle to subdivide").arg(name()));
  c.mesh->updateAll(c.ccName, true);
  // The face list is read again after the split, so the copy covers the new faces, and also those
  // that were not active.
  if(copyToFaces)
    faceAttrFromVertices(*c.mesh, cs, cs.cellsOfDimension(2));
  return true;
}

// ---- SubdivideLabelBorders -------------------------------------------------------------------

SubdivideLabelBorders::SubdivideLabelBorders(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Subdivide Label Borders");
  setDesc("Subdivide the label borders (2D cell borders)");
  setIcon(QIcon(":/images/SubdivideTri.png"));
}

bool SubdivideLabelBorders::run()
{
  const CurrentComplex c = currentComplex(*this);
  CCStructure& cs = c.cs();
  VLTSubdivide hook(*c.mesh);
  const int before = int(cs.cellsOfDimension(2).size());
  const bool result = run(cs, c.indexAttr(), &hook);
  setStatus(QString("%1 new triangles created").arg(int(cs.cellsOfDimension(2).size()) - before), true);
  if(result) {
    c.mesh->updateAll(c.ccName, true);
    c.mesh->updateCellEdges(c.ccName);
  }
  return result;
}

bool SubdivideLabelBorders::run(CCStructure& cs, CCIndexDataAttr& indexAttr, Subdivide* hook)
{
  // Lookups through the const reference read without inserting a record, which lets the threads of
  // the next loop share the map.
  const CCIndexDataAttr& read = indexAttr;
  const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
  ConcurrentCells borderVertices;
  parallelFor(edges.size(), [&](std::size_t i) {
    const std::set<CCIndex> faces = cs.incidentCells(edges[i], 2);
    // An edge with a single face lies on the rim of the surface and counts as a border. With more
    // faces the labels decide: 3 and 5 make a border, but -1 and 0 do not, because borderLabel
    // turns both into 0. An edge without faces is no border.
    bool border = faces.size() == 1;
    if(faces.size() >= 2) {
      // Comparing with the first face is enough however many faces meet at the edge: if none
      // differs from it, all are equal.
      const int first = borderLabel(read, *faces.begin());
      border = std::any_of(faces.begin(), faces.end(), [&](CCIndex f) { return borderLabel(read, f) != first; });
    }
    if(border) {
      // Border edges that meet insert the same vertex, possibly from different threads. The set
      // keeps it once, and the label loop below relies on that.
      const auto ab = cs.edgeBounds(edges[i]);
      borderVertices.insert(ab.first);
      borderVertices.insert(ab.second);
    }
  });
  if(borderVertices.empty())
    return setErrorMessage(QString("%1::run The cell complex has no label border").arg(name()));

  // Each border vertex is written by its own iteration; the faces around them are collected first
  // and written once each afterwards, so no two threads write one record.
  const std::vector<CCIndex> vertices(borderVertices.begin(), borderVertices.end());
  ConcurrentCells borderFaces;
  parallelFor(vertices.size(), [&](std::size_t i) {
    indexAttr[vertices[i]].label = 0;
    for(CCIndex f : cs.incidentCells(vertices[i], 2))
      borderFaces.insert(f);
  });
  if(borderFaces.empty())
    return setErrorMessage(QString("%1::run No face lies on the label borders").arg(name()));
  const std::vector<CCIndex> faces(borderFaces.begin(), borderFaces.end());
  // The labels are set to 0 before the split, so subdivideTriangles already finds the border
  // triangles without their old labels.
  parallelFor(faces.size(), [&](std::size_t i) { indexAttr[faces[i]].label = 0; });
  if(!subdivideTriangles(cs, indexAttr, faces, hook))
    return setErrorMessage(QString("%1::run No triangle on the label borders to subdivide").arg(name()));
  return true;
}

// ---- SubdivideBisectTriangle and SubdivideBisectWedge ----------------------------------------

SubdivideBisectTriangle::SubdivideBisectTriangle(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Subdivide Bisect Triangle");
  setDesc("Subdivide triangles mesh with longest edge propagating bisection");
  setIcon(QIcon(":/images/SubdivideBisect.png"));
  addParm("Max Area", "Area threshold for subdivision, 0 for all selected", "0.0");
}

bool SubdivideBisectTriangle::run()
{
  const CurrentComplex c = currentComplex(*this, ":run");
  CCStructure& cs = c.cs();
  // Comes before the typed run, which compares each face's stored measure with Max Area and does
  // not compute it.
  c.mesh->updateAll(c.ccName, true);
  VLTSubdivide hook(*c.mesh);
  // The result is not looked at: when no face is over the threshold, the process still succeeds
  // and the report shows the unchanged counts.
  run(*c.mesh, cs, parmDouble("Max Area"), &hook);
  setStatus(bisectReport("triangles", cs), true);
  return true;
}

bool SubdivideBisectTriangle::run(Mesh& mesh, CCStructure& cs, double maxArea, Subdivide* hook)
{
  CCIndexDataAttr& ia = mesh.indexAttr();
  std::vector<CCIndex> faces = activeFaces(cs, ia);
  if(maxArea != 0) {
    // Only faces strictly over the threshold stay in the list: with a Max Area of 2, a face of 2.0
    // is dropped and one of 2.1 is kept. The negated comparison also drops a face whose measure is
    // NaN.
    faces.erase(std::remove_if(faces.begin(), faces.end(), [&](CCIndex f) { return !(ia[f].measure > maxArea); }),
                faces.end());
    if(faces.empty())
      return false;
  }
  return subdivideBisectTriangle(cs, ia, faces, hook, nullptr);
}

SubdivideBisectWedge::SubdivideBisectWedge(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Subdivide Bisect Wedge");
  setDesc("Subdivide wedges mesh with longest edge propagating bisection");
  setIcon(QIcon(":/images/SubdivideBisect.png"));
  addParm("Max Area", "Area threshold for subdivision, 0 for all selected", "0.0");
}

bool SubdivideBisectWedge::run()
{
  const CurrentComplex c = currentComplex(*this);
  CCStructure& cs = c.cs();
  c.mesh->updateAll(c.ccName, true);
  VLTSubdivide hook(*c.mesh);
  run(*c.mesh, cs, parmDouble("Max Area"), &hook);
  setStatus(bisectReport("wedges", cs), true);
  return true;
}

bool SubdivideBisectWedge::run(Mesh& mesh, CCStructure& cs, double maxArea, Subdivide* hook)
{
  CCIndexDataAttr& ia = mesh.indexAttr();
  std::vector<CCIndex> volumes = activeVolumes(cs, ia);
  if(maxArea != 0) {
    // A volume is judged by its triangular faces alone; its four-sided faces do not count, however
    // large. One triangle over the threshold is enough, and the break keeps a volume with two such
    // triangles from entering the list twice.
    std::vector<CCIndex> chosen;
    for(CCIndex v : volumes)
      for(CCIndex f : cs.bounds(v))
        if(cs.bounds(f).size() == 3 && ia[f].measure > maxArea) {
          chosen.push_back(v);
          break;
        }
    if(chosen.empty())
      return false;
    volumes.swap(chosen);
  }
  return subdivideBisectWedge(cs, ia, volumes, hook);
}

// ---- FlipEdges -------------------------------------------------------------------------------

FlipEdges::FlipEdges(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Flip Edges");
  setDesc("Flip edges if not shortest edges between pair of triangles");
  setIcon(QIcon(":/images/SubdivideTri.png"));
  addParm("Area Tolerance", "Tolerance for area match before/after flip, 0 for no check", "1e-8");
}

bool FlipEdges::run()
{
  const CurrentComplex c = currentComplex(*this);
  const double tolerance = parmDouble("Area Tolerance");
  VLTSubdivide hook(*c.mesh);
  c.mesh->updateAll(c.ccName, true);
  // No flip at all is a normal outcome, so the process returns true and the status tells the
  // number.
  const int flipped = flipEdges(c.cs(), c.indexAttr(), &hook, tolerance);
  setStatus(QString("%1 edges flipped").arg(flipped), true);
  return true;
}

// ---- MergeVolumes ----------------------------------------------------------------------------

MergeVolumes::MergeVolumes(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Merge Volumes");
  setDesc("Merge two selected volumes");
  setIcon(QIcon(":/images/MergeVertices.png"));
}

bool MergeVolumes::run()
{
  const CurrentComplex c = currentComplex(*this);
  CCStructure& cs = c.cs();
  const std::vector<CCIndex> volumes = activeVolumes(cs, c.indexAttr());
  // The typed run joins one pair across one face, so any other number is refused before the
  // complex is touched. To join three volumes, the process has to be run twice.
  if(volumes.size() != 2)
    throw QString("%1::run Must have exactly 2 volumes selected").arg(name());
  VLTSubdivide hook(*c.mesh);
  const bool result = run(cs, c.indexAttr(), volumes.front(), volumes.back(), &hook);
  if(result)
    c.mesh->updateAll(c.ccName, true);
  setStatus(QString("Merged %1 volume(s)").arg(result ? 1 : 0), true);
  return result;
}

bool MergeVolumes::run(CCStructure& cs, CCIndexDataAttr& indexAttr, CCIndex first, CCIndex second, Subdivide*)
{
  // Without a common face the volumes do not touch. With two or more, merging across one would
  // leave the others inside the result, with the same volume on both sides, so exactly one is
  // required.
  const std::set<CCIndex> shared = intersect(cs.bounds(first), cs.bounds(second));
  if(shared.size() != 1)
    throw QString("%1::run Volumes must have only one face between to merge, faces:%2").arg(name()).arg(shared.size());
  const CCIndex face = *shared.begin();
  // A face between two volumes on opposite sides of it is positive for one and negative for the
  // other. Equal signs mean that the pair cannot be joined across it.
  if(cs.ro(first, face) == cs.ro(second, face))
    throw QString("%1::run Volumes both have same orientation to face").arg(name());
  // The record is copied, and the sum of the measures taken, before the merge, so that nothing
  // afterwards depends on the entries of the two volumes that are merged away.
  const CCIndexData a = indexAttr[first];
  const double measure = a.measure + indexAttr[second].measure;
  // The record names first the volume in which the face lies positively.
  const bool positive = cs.ro(first, face) == ccf::POS;
  // When the face is negative in `first`, the pair is passed as (second, first). The parent gets a
  // fresh index, so neither of the old ones comes to stand for the merged volume.
  Split merge(CCIndexFactory.getIndex(), face, positive ? first : second, positive ? second : first);
  if(!cs.mergeCells(merge))
    throw QString("%1::run Merge of cells failed").arg(name());
  // Apart from the measure, the merged volume takes its whole record, label and selection
  // included, from `first`, so the order of the arguments matters. Measures of 2.5 and 1.5 give 4.
  CCIndexData& m = indexAttr[merge.parent];
  m = a;
  m.measure = measure;
  return true;
}

// ---- MergeFaces ------------------------------------------------------------------------------

MergeFaces::MergeFaces(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Merge Faces");
  setDesc("Merge selected faces");
  setIcon(QIcon(":/images/MergeVertices.png"));
}

bool MergeFaces::run()
{
  const CurrentComplex c = currentComplex(*this);
  CCStructure& cs = c.cs();
  VLTSubdivide hook(*c.mesh);
  const int before = int(cs.cellsOfDimension(2).size());
  // Works on the selected faces and not on the active ones, so an empty selection does not turn
  // into a request to merge the whole mesh.
  const bool result = mergeFaces(cs, c.indexAttr(), selectedCells(cs, c.indexAttr(), 2), &hook);
  if(result)
    c.mesh->updateAll(c.ccName, true);
  // The number is the drop in the face count, so three faces merged into one are reported as 2. It
  // is set before the result is tested, so a refused merge leaves a status as well.
  setStatus(QString("Merged %1 faces").arg(before - int(cs.cellsOfDimension(2).size())), true);
  if(!result)
    return setErrorMessage(QString("%1::run The selected faces cannot be merged: select two or more faces joined by "
                                   "single edges")
                             .arg(name()));
  return true;
}

// ---- MirrorFaces -----------------------------------------------------------------------------

MirrorFaces::MirrorFaces(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Mirror Faces");
  setDesc("Mirror selected faces");
  setIcon(QIcon(":/images/MergeVertices.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Label", "Label for the new face", "1");
}

bool MirrorFaces::run()
{
  const CurrentComplex c = namedComplex(*this);
  CCStructure& cs = c.cs();
  c.mesh->updateAll(true);
  const int label = parmInt("Label");
  const bool ok = run(cs, c.indexAttr(), selectedCells(cs, c.indexAttr(), 2), label);
  // The twins' label is a label of the mesh, also of the twins a refusal leaves: new ones go above.
  raiseLabelCounterPast(*c.mesh, cs);
  return ok;
}

bool MirrorFaces::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, int label)
{
  // With an empty list the complex is left exactly as it is, and the run succeeds.
  if(!faces.empty())
    ensureCCF(cs);
  for(CCIndex f : faces) {
    const CCIndex twin = CCIndexFactory.getIndex();
    // The twin starts with the whole record of its face, measure and selection included, and then
    // differs only in the label.
    CCIndexData& record = indexAttr[twin];
    record = indexAttr[f];
    record.label = label;
    // The twin is bounded by the same edges with each sign turned, so its boundary runs the other
    // way round: edges signed +, -, + become -, +, -. It shares the edges of its face and makes no
    // new ones.
    ccf::OrientedSet inverted;
    for(const auto& o : cs.boundary(ccf::OrientedObject<CCIndex>(f, ccf::POS)))
      inverted.insert(ccf::OrientedObject<CCIndex>(o.cell, o.orientation == ccf::POS ? ccf::NEG : ccf::POS));
    if(!cs.addCell(twin, inverted, ccf::POS)) {
      // The record was written before the cell was tried, so it is taken out again; otherwise the
      // attributes would keep an index that is no cell. Twins already added for earlier faces
      // stay.
      indexAttr.erase(twin);
      return setErrorMessage(QString("%1::run Cannot add the mirrored face of face %2").arg(name()).arg(qulonglong(f.value)));
    }
  }
  return true;
}

// ---- SubdivideBorders3D ----------------------------------------------------------------------

SubdivideBorders3D::SubdivideBorders3D(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Subdivide Borders 3D");
  setDesc("Subdivide border faces of 3D cells, used on merged borders");
  setIcon(QIcon(":/images/SubdivideTri.png"));
  addParm("Threshold", "Threshold number of unselected vertices for center of division", "5");
  addParm("Select File", "Name of file to save selection of bad faces", "SubdivideBorders3D.txt");
  addParm("Recursive", "Keep splitting subdivided faces", "Yes", booleanChoice());
}

bool SubdivideBorders3D::run()
{
  const CurrentComplex c = currentComplex(*this);
  CCStructure& cs = c.cs();
  c.mesh->updateAll(c.ccName, true);
  const QString file = parm("Select File");
  const bool recursive = stringToBool(parm("Recursive"));
  const int threshold = parmInt("Threshold");
  return run(cs, c.indexAttr(), activeFaces(cs, c.indexAttr()), threshold, recursive, file, nullptr);
}

bool SubdivideBorders3D::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces,
                             int threshold, bool recursive, const QString& selectFile, Subdivide*)
{
  if(cs.maxDimension() != 3)
    throw QString("%1::run Must be a 3D mesh").arg(name());
  if(threshold <= 0)
    throw QString("%1::run Threshold must be >= 1").arg(name());
  // A set, so a face listed twice is worked on once, and the halves of a split face can join while
  // the loop runs.
  std::set<CCIndex> work(faces.begin(), faces.end());
  QFile file(selectFile);
  // Declared after the file and so destroyed before it. That way the stream still flushes into a
  // live file on a return or throw that does not reach the flush at the end.
  QTextStream badFaces;
  // An empty name means that no list is written. Otherwise the file is truncated at the start, so
  // it never mixes faces from an earlier run with those of this one.
  if(!selectFile.isEmpty()) {
    if(!file.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text))
      throw QString("%1::run Cannot open file: %2").arg(name(), selectFile);
    badFaces.setDevice(&file);
  }
  auto noteBad = [&](CCIndex f) {
    if(file.isOpen())
      badFaces << QString::number(qulonglong(f.value)) << '\n';
  };
  const CCIndexDataAttr& read = indexAttr;
  const int T = threshold;
  int splits = 0;
  while(!work.empty()) {
    checkCancel(0);
    const CCIndex face = *work.begin();
    work.erase(work.begin());
    const std::vector<CCIndex> v = cs.faceVertices(face);
    const int n = int(v.size());
    // Faces with up to twice the threshold in vertices are small enough and stay whole: with a
    // threshold of 5, a face of 10 vertices is passed over and one of 11 goes on.
    if(n <= 2 * T)
      continue;
    int s = -1, e = -1;
    // s becomes the first unselected vertex after a selected one, and e the first selected vertex
    // after an unselected one. Starting from the last vertex lets the scan see a change between
    // the end of the list and its beginning. If there are several such changes, the last of each
    // kind counts.
    bool prev = read[v[std::size_t(n - 1)]].selected;
    for(int i = 0; i < n; ++i) {
      const bool sel = read[v[std::size_t(i)]].selected;
      if(prev && !sel)
        s = i;
      else if(!prev && sel)
        e = i;
      prev = sel;
    }
    // When all vertices are selected, or none is, there is no change between them, and the face
    // stays whole.
    if(s < 0 || e < 0)
      continue;
    // The unselected run goes from s up to, but not including, e and may pass the end of the list.
    // With n = 12, s = 10 and e = 4 its length is 4 - 10 + 12 = 6, and its middle is (10 + 3) % 12
    // = 1.
    const int length = s < e ? e - s : e - s + n;
    const int c = (s + length / 2) % n;
    const CCIndex centre = v[std::size_t(c)];
    // Vertices that already share an edge with the centre are ruled out as partners, since the cut
    // would add a second edge between the same two vertices.
    const std::set<CCIndex> joined = cs.neighbors(centre);
    CCIndex partner = CCIndex::UNDEF;
    double best = 0;
    for(int k = 0; k < n; ++k) {
      // d and n - d are the steps from the centre to k the two ways round the face, and both must
      // reach the threshold so that neither part becomes too small. With n = 12, c = 1 and a
      // threshold of 5, the vertices 6, 7 and 8 qualify, provided they are selected.
      const int d = std::abs(k - c);
      const CCIndex w = v[std::size_t(k)];
      if(k == c || d < T || n - d < T || !read[w].selected)
        continue;
      if(joined.count(w)) {
        std::cerr << "trying to connect to same vertex" << std::endl;
        continue;
      }
      const double dist = (read[w].pos - read[centre].pos).norm();
      // Until a candidate is found the partner is no cell, so the start value of `best` is not
      // used. Among vertices at equal distance the first in the face's order stays.
      if(!partner.isCell() || dist < best) {
        partner = w;
        best = dist;
      }
    }
    // A face without a partner is noted and left whole, and the loop goes on with the next one. A
    // split that fails further down ends the run instead.
    if(!partner.isCell()) {
      warn(QString("%1::run No middle vertex below threshold for face: %2 vertex: %3")
               .arg(name())
               .arg(qulonglong(face.value))
               .arg(qulonglong(centre.value)));
      noteBad(face);
      continue;
    }
    // Only the face to divide is filled in. splitFace supplies the two children, which are new
    // cells and so need their geometry computed before it is used.
    Split split(face, CCIndex::UNDEF, CCIndex::UNDEF, CCIndex::UNDEF);
    if(!splitFace(cs, split, centre, partner, nullptr)) {
      noteBad(face);
      return setErrorMessage(QString("%1::run Split face failed for face: %2").arg(name()).arg(qulonglong(face.value)));
    }
    updateFaceGeometry(cs, indexAttr, split.childP);
    updateFaceGeometry(cs, indexAttr, split.childN);
    ++splits;
    // The parts have d + 1 and n - d + 1 vertices. Both are fewer than n, because direct
    // neighbours of the centre were ruled out, so the recursion comes to an end. Cutting 12
    // vertices at d = 5 gives parts of 6 and 8, which a threshold of 5 then leaves whole.
    if(recursive)
      work.insert({split.childP, split.childN});
  }
  if(file.isOpen()) {
    badFaces.flush();
    file.close();
  }
  setStatus(QString("%1 faces split").arg(splits), true);
  return true;
}

// ---- SplitEdges ------------------------------------------------------------------------------

SplitEdges::SplitEdges(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Split Edges");
  setDesc("Split edges by inserting a new vertices in the middle");
  setIcon(QIcon(":/images/SplitEdge.png"));
  addParm("Max Length", "Length over which edges will be split (um), 0 divides all", "1.0");
}

bool SplitEdges::run()
{
  const CurrentComplex c = currentComplex(*this);
  const double maxLength = parmDouble("Max Length");
  VLTSubdivide hook(*c.mesh);
  const bool result = run(c.cs(), c.indexAttr(), maxLength, &hook);
  if(result)
    c.mesh->updateAll(c.ccName, true);
  return result;
}

bool SplitEdges::run(CCStructure& cs, CCIndexDataAttr& indexAttr, double length, Subdivide* hook)
{
  std::vector<CCIndex> edges = activeEdges(cs, indexAttr);
  // A length of 0 keeps all active edges. Otherwise only edges strictly longer than the limit
  // remain, and one of exactly that length is not split.
  if(length != 0)
    edges.erase(std::remove_if(edges.begin(), edges.end(),
                               [&](CCIndex e) { return !(edgeLength(cs, indexAttr, e) > length); }),
                edges.end());
  // Lengths are tested once, before the first split. The pieces are not measured again here, so an
  // edge many times over the limit can need further runs.
  return run(cs, indexAttr, edges, hook);
}

bool SplitEdges::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& edges, Subdivide* hook)
{
  const int count = splitEdges(cs, indexAttr, edges, hook);
  if(count == 0)
    return setErrorMessage(QString("%1::run No active edge to split").arg(name()));
  setStatus(QString("%1 edges split").arg(count), true);
  return true;
}

// ---- SubdivideAdaptiveBySignal ---------------------------------------------------------------

SubdivideAdaptiveBySignal::SubdivideAdaptiveBySignal(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Subdivide Adaptive by Signal");
  setDesc("Subdivide triangles depending on mesh signal. Triangle size \n"
          "is determined by a high and low area, which is interpolated \n"
          "based on the minimum and maximum signals");
  setIcon(QIcon(":/images/SubdivideTriAdapt.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Signal", "Name of the signal to smooth, empty for current", "");
  addParm("Low Max Area", QString("Maximum area (%1) for low instentity voxels").arg(QString::fromUtf8("µm²")), "1.0");
  addParm("High Max Area", QString("Maximum area (%1) for high instentity voxels").arg(QString::fromUtf8("µm²")),
          "0.1");
  addParm("Low Percentile", "Percentile border for low area", "15");
  addParm("High Percentile", "Percentile border for high area", "85");
}

bool SubdivideAdaptiveBySignal::run()
{
  const CurrentComplex c = namedComplex(*this);
  QString signalName = parm("Signal");
  if(signalName.isEmpty())
    signalName = c.mesh->signal();
  if(signalName.isEmpty())
    throw QString("%1::run No signal name").arg(name());
  // The signal is only read: one the mesh lacks is refused, not made.
  if(!c.mesh->signalExists(signalName))
    throw QString("%1::run No signal: %2").arg(name(), signalName);
  CCStructure& cs = c.cs();
  CCIndexDataAttr& ia = c.indexAttr();
  AttrMap<CCIndex, double>& signal = c.mesh->signalAttr<double>(signalName);
  c.mesh->updateAll(c.ccName, true);
  VLTSubdivide hook(*c.mesh);
  // The typed run takes the two areas and then the two percentiles, low before high in each pair.
  // All four are doubles, so a swapped pair would compile without a word.
  const double highPercentile = parmDouble("High Percentile");
  const double lowPercentile = parmDouble("Low Percentile");
  const double highMaxArea = parmDouble("High Max Area");
  const double lowMaxArea = parmDouble("Low Max Area");
  return run(cs, ia, activeFaces(cs, ia), signal, lowMaxArea, highMaxArea, lowPercentile, highPercentile, &hook);
}

bool SubdivideAdaptiveBySignal::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces,
                                    AttrMap<CCIndex, double>& signal, double lowMaxArea, double highMaxArea,
                                    double lowPercentile, double highPercentile, Subdivide* hook)
{
  // Must come first: n is unsigned, so n - 1 would wrap round for an empty list, and there would
  // be no value for the percentiles to pick.
  if(faces.empty())
    return setErrorMessage(QString("%1::run No active faces").arg(name()));
  // Together the three checks give 0 <= low < high <= 100, which keeps both indexes below inside
  // the sorted values and the low one at or before the high one.
  if(lowPercentile >= highPercentile)
    throw QString("%1::run Low percentile must be lower than high").arg(name());
  if(lowPercentile < 0)
    throw QString("%1::run Low percentile must be >= 0").arg(name());
  if(highPercentile > 100)
    throw QString("%1::run High percentile must be <= 100").arg(name());

  const std::size_t n = faces.size();
  std::vector<double> values(n);
  parallelFor(n, [&](std::size_t i) { values[i] = signal[faces[i]]; });
  std::sort(values.begin(), values.end());
  const double g = double(n - 1);
  // Adding 0.5 before the cut to an integer rounds to the nearest rank. With 21 faces g is 20, so
  // the percentiles 15 and 85 give 3.5 and 17.5, which are the ranks 3 and 17 counted from 0.
  const long lowIndex = std::max(0L, long(lowPercentile / 100.0 * g + 0.5));
  const long highIndex = std::min(long(n - 1), long(highPercentile / 100.0 * g + 0.5));
  const double low = values[std::size_t(lowIndex)], high = values[std::size_t(highIndex)];
  const double range = high - low;
  // The range is the divisor of the interpolation below. A signal that is nearly the same at both
  // percentiles gives no usable scale and is refused before a face is chosen.
  if(std::abs(range) < 1e-6)
    return setErrorMessage(QString("%1::run No signal variance").arg(name()));

  std::vector<CCIndex> chosen;
  for(CCIndex f : faces) {
    // Faces that are not triangles are warned about and left alone, although their signal has
    // already counted in the percentiles.
    const std::size_t sides = cs.bounds(f).size();
    if(sides != 3) {
      warn(QString("%1::run Face found with %2 vertices, s/b all triangles").arg(name()).arg(sides));
      continue;
    }
    const double t = (signal[f] - low) / range;
    // Outside the two percentiles the area stays at its end value, and between them it is
    // interpolated. With areas of 1.0 for low and 0.1 for high signal, t = 0.25 allows 0.75 * 1.0
    // + 0.25 * 0.1 = 0.775, so a triangle of 0.8 is chosen and one of 0.7 is not.
    const double target = t >= 1 ? highMaxArea : t <= 0 ? lowMaxArea : (1 - t) * lowMaxArea + t * highMaxArea;
    // A triangle exactly as large as its target is chosen too.
    if(!(target > indexAttr[f].measure))
      chosen.push_back(f);
  }
  if(chosen.empty() || !subdivideTriangles(cs, indexAttr, chosen, hook))
    return setErrorMessage(QString("%1::run No triangle is larger than the area its signal allows").arg(name()));
  return true;
}

// ---- SplitQuads ------------------------------------------------------------------------------

SplitQuads::SplitQuads(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Split Quads");
  setDesc("Split selected quads of a mesh into triangles");
  setIcon(QIcon(":/images/Triangle.png"));
}

bool SplitQuads::run() { return runOnActiveFaces(*this); }

bool SplitQuads::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, Subdivide* hook)
{
  int count = 0;
  forEachHeldFace(cs, faces, [&](CCIndex f) {
    // Faces with another number of vertices are skipped without a warning, so a mixed selection
    // can be passed as it is.
    if(cs.faceVertices(f).size() != 4)
      return;
    if(splitQuad(cs, indexAttr, f, hook))
      ++count;
    else
      warn(QString("%1::run Split quad failed").arg(name()));
  });
  // When no quad was split, this return also keeps runOnActiveFaces from posting an update for an
  // unchanged mesh.
  if(count == 0)
    return setErrorMessage(QString("%1::run No active quad was split").arg(name()));
  setStatus(QString("%1 quads split").arg(count), true);
  return true;
}

// ---- TriangulateFaces ------------------------------------------------------------------------

bool TriangulateFaces::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces,
                           double maxArea, bool splitEdges, bool insertPoints, int smoothPasses, double maxAspectRatio,
                           Subdivide*)
{
  int edgesSplit = 0;
  if(maxArea > 0 && splitEdges) {
    progressStart("Splitting edges", 0, true);
    // This is the leg of a right-angled triangle with two equal legs and the area maxArea, as the
    // area is then leg * leg / 2. A maxArea of 2 allows edges up to a length of 2.
    const double limit = std::sqrt(2.0 * maxArea);
    // Passes repeat until one splits nothing, because the pieces of a long edge can still be over
    // the limit. `pass` starts at 1 only to enter the loop and then counts the splits of each
    // round.
    for(int pass = 1; pass > 0;) {
      pass = 0;
      for(CCIndex f : faces) {
        progressAdvance(0, 1000);
        if(!cs.hasCell(f))
          continue;
        // The edges are asked for anew for each face. An edge shared with a face handled before
        // therefore shows up here as its pieces, and these are tested against the limit in their
        // turn.
        for(CCIndex e : cs.bounds(f))
          if(edgeLength(cs, indexAttr, e) > limit && splitEdge(cs, indexAttr, e, nullptr))
            ++pass;
      }
      edgesSplit += pass;
    }
  }

  int triangulated = 0;
  forEachHeldFace(cs, faces, [&](CCIndex face) {
    std::set<CCIndex> newCells;
    if(!triangulateFace(cs, indexAttr, face, newCells, insertPoints, maxArea, maxAspectRatio))
      return;
    if(smoothPasses > 0) {
      std::vector<CCIndex> inserted;
      // Only new vertices that the complex still holds go to the smoothing. New edges and faces
      // are left out, and so are the vertices the face had before.
      for(CCIndex c : newCells)
        if(cs.hasCell(c) && cs.dimensionOf(c) == 0)
          inserted.push_back(c);
      for(int pass = 0; pass < smoothPasses; ++pass)
        smoothVertices(cs, indexAttr, inserted, false);
    }
    ++triangulated;
  });
  // Splitting edges alone already changes the complex, so the run is refused only when both counts
  // are 0.
  if(triangulated == 0 && edgesSplit == 0)
    return setErrorMessage(QString("%1::run No face was triangulated and no edge split").arg(name()));
  setStatus(QString("%1 faces triangulated, %2 edges split").arg(triangulated).arg(edgesSplit), true);
  return true;
}

// ---- DivideFaces -----------------------------------------------------------------------------

DivideFaces::DivideFaces(const Process& parent) : Process(parent)
{
  setName("Mesh/Structure/Divide Faces");
  setDesc("Divide active faces at selected vertices");
  setIcon(QIcon(":/images/Triangle.png"));
}

bool DivideFaces::run() { return runOnActiveFaces(*this); }

bool DivideFaces::run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, Subdivide* hook)
{
  int count = 0;
  forEachHeldFace(cs, faces, [&](CCIndex f) {
    // UNDEF is no cell, so a and b also tell how many selected vertices have been found so far.
    CCIndex a = CCIndex::UNDEF, b = CCIndex::UNDEF;
    for(CCIndex v : cs.incidentCells(f, 0)) {
      if(!indexAttr[v].selected)
        continue;
      if(!a.isCell())
        a = v;
      else if(!b.isCell())
        b = v;
      else {
        // The break leaves only the loop over the vertices: the face is still divided, at the
        // first two selected vertices found.
        warn(QString("%1::run More than 2 vertices selected for face: %2").arg(name()).arg(qulonglong(f.value)));
        break;
      }
    }
    // A face with fewer than two selected vertices is passed over without a warning, since a cut
    // needs two ends.
    if(!a.isCell() || !b.isCell())
      return;
    Split split(f, CCIndex::UNDEF, CCIndex::UNDEF, CCIndex::UNDEF);
    if(splitFace(cs, split, a, b, hook)) {
      // Both halves are new cells without geometry of their own yet, so it is computed for each of
      // them right after the split.
      updateFaceGeometry(cs, indexAttr, split.childP);
      updateFaceGeometry(cs, indexAttr, split.childN);
      ++count;
    } else
      warn(QString("%1::run Split face failed for face: %2").arg(name()).arg(qulonglong(f.value)));
  });
  // A face that could not be split has been warned about by now. The run is refused only when not
  // a single face was divided.
  if(count == 0)
    return setErrorMessage(
      QString("%1::run No active face was divided: each needs two selected vertices to divide it at").arg(name()));
  setStatus(QString("%1 faces divided").arg(count), true);
  return true;
}

// ---- Registration, in the order of the process menu ------------------------------------------

VLT_REGISTER_PROCESS(SubdivideTriangles);
VLT_REGISTER_PROCESS(SubdivideLabelBorders);
VLT_REGISTER_PROCESS(SubdivideBisectTriangle);
VLT_REGISTER_PROCESS(SubdivideBisectWedge);
VLT_REGISTER_PROCESS(FlipEdges);
VLT_REGISTER_PROCESS(MergeVolumes);
VLT_REGISTER_PROCESS(MergeFaces);
VLT_REGISTER_PROCESS(MirrorFaces);
VLT_REGISTER_PROCESS(SubdivideBorders3D);
VLT_REGISTER_PROCESS(SplitEdges);
VLT_REGISTER_PROCESS(SubdivideAdaptiveBySignal);
VLT_REGISTER_PROCESS(SplitQuads);
VLT_REGISTER_PROCESS(TriangulateFaces);
VLT_REGISTER_PROCESS(DivideFaces);

} // namespace vlt
