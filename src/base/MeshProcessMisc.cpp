/*
 * Gives the user processes that draw, check, convert, orient, prune, print and rebuild cell
 * complexes. A run typically gets its mesh and complex name from the small helpers at the top,
 * throws a QString when either is missing, works on the CCStructure and then reports the change
 * with updateAll. The conversions and the reduction to 2D write to a second complex held by an
 * OutputComplex, while orienting, pruning and rewriting work in place. Positions, normals and
 * selection flags are not part of a complex but sit in the mesh's index attributes, keyed by cell.
 * DebugDraw works from fields that its initialize fills, so that call has to come before run.
 */
#include "MeshProcessMisc.hpp"

#include "MeshProcessSelection.hpp"
#include "MeshProcessSystemManage.hpp"
#include "SignalProcess.hpp"

#include "algo/CellSets.h"
#include "algo/Neighbors.h"
#include "algo/UpdateGeometry.h"
#include "base/StringParsers.h"
#include "cc/CCBuild.h"
#include "cc/CCCheck.h"
#include "cc/CCConvert.h"
#include "cc/CCEdit.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"

#include <QIcon>
#include <QSaveFile>
#include <QTextStream>

#include <cmath>
#include <exception>
#include <iostream>
#include <mutex>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {

namespace {

using Point3d = Vector<3, double>;

// The current mesh, or the text thrown.
Mesh& requireMesh(const Process& p, const QString& noMesh)
{
  // Throwing here lets the callers hold a reference and do without a null check of their own.
  Mesh* mesh = p.currentMesh();
  if(!mesh)
    throw noMesh;
  return *mesh;
}

QString noCurrentMesh(const Process& p) { return QString("%1::run No current mesh").arg(p.name()); }

// The name of the mesh's current complex, or the text thrown. A name whose complex is gone counts
// as none, so nothing makes an empty complex of it.
QString requireComplex(Mesh& mesh, const QString& noComplex)
{
  const QString name = mesh.ccName();
  if(name.isEmpty() || !mesh.exists(name))
    throw noComplex;
  return name;
}

// Only builds the text; convert and DebugDraw::run throw it, each before it touches the output
// complex.
QString sameComplex(const Process& p)
{
  return QString("%1::run Output cell complex must differ from the input").arg(p.name());
}

// Calls op(i) for every i in [0, n) over vltOmpNumThreads threads; the first exception of any
// thread is raised again on the caller's.
template <typename Op> void parallelRethrowing(std::size_t n, Op&& op)
{
  // An exception must not leave the body of an OpenMP loop, as that would end the program. It is
  // therefore caught inside the iteration, kept here, and raised again once the loop is over.
  std::exception_ptr error;
  std::mutex errorLock;
  parallelCells(n, [&](std::size_t i) {
    try {
      op(i);
    } catch(...) {
      // The lock covers both the test and the store, so two threads failing together cannot both
      // write. Later exceptions are dropped, and nothing here stops the iterations that remain.
      const std::lock_guard<std::mutex> lock(errorLock);
      if(!error)
        error = std::current_exception();
    }
  });
  if(error)
    std::rethrow_exception(error);
}

// The unit vector of v, or zero for a vector of no length (no NaN).
Point3d direction(const Point3d& v)
{
  const double length = norm(v);
  // The test fails for a zero, an infinite and a NaN length alike, since a comparison with NaN is
  // false. For example, (3, 4, 0) has length 5 and gives (0.6, 0.8, 0), while two vertices at the
  // same place give (0, 0, 0).
  return length > 0 && std::isfinite(length) ? v / length : Point3d(0, 0, 0);
}

// Copies a complex into another form (the conversions differ only in these).
bool convert(Process& p, const QString& outputParm, const QString& suffix,
             bool (*into)(const CCStructure&, CCStructure&))
{
  Mesh& mesh = requireMesh(p, noCurrentMesh(p));
  // A name typed by the user is checked with exists, and an empty one falls back to the current
  // complex, which requireComplex checks the same way. Either way the source is known to exist
  // before ccStructure is asked for it.
  QString source = p.parm("CC Name");
  if(source.isEmpty())
    source = requireComplex(mesh, QString("%1::run No current cell complex").arg(p.name()));
  else if(!mesh.exists(source))
    throw QString("%1::run No cell complex named: %2").arg(p.name(), source);
  QString output = p.parm(outputParm);
  // A source named "Leaf" with the suffix " CCF" is written to "Leaf CCF".
  if(output.isEmpty())
    output = source + suffix;
  // Compared after the default is filled in, on the name that will really be used. With equal
  // names the conversion would read from and write to one and the same structure.
  if(output == source)
    throw sameComplex(p);
  // A conversion that fails leaves no output complex made for it behind.
  OutputComplex out(mesh, output);
  if(!into(mesh.ccStructure(source), out.cs()))
    return p.setErrorMessage(
      QString("%1::run Cell complex %2 cannot be converted (see the reason on standard error)").arg(p.name(), source));
  out.keep();
  mesh.updateAll(output, true);
  return true;
}

// Fixes the last two arguments of ccToCCF, so that the function fits the pointer type convert
// takes; ccToTriMesh fits it as it is.
bool toCCF(const CCStructure& in, CCStructure& out) { return ccToCCF(in, out, false, 0.0); }

// The sign of b relative to a for the printed flip table. If the lookup throws, the pair is shown
// as "x" and the printing goes on, so one bad pair does not cost the user the rest of the table.
const char* roSign(const CCStructure& cs, CCIndex a, CCIndex b)
{
  try {
    return cs.ro(a, b) == ccf::POS ? "+" : "-";
  } catch(...) {
    return "x";
  }
}

} // namespace

// ---- Debug Draw --------------------------------------------------------------------------------

DebugDraw::DebugDraw(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Debug Draw");
  setDesc("Draw debugging information for cell complexes.");
  setIcon(QIcon(":/images/Debug.png"));
  // The parameter names are the keys that initialize passes to parm, so both places have to be
  // changed together.
  addParm("Source CC", "Name of source cell complex", "");
  addParm("Output CC", "Name of output cell complex", "Debug Normals");
  addParm("Draw Normals", "Draw normal vectors", "Yes", booleanChoice());
  addParm("Normal Size", "Amount to scale normals", "1.0");
  addParm("Draw Nhbds", "Draw neighborhood vectors, with increasing length", "Yes", booleanChoice());
  addParm("Nhbd Size", "Amount to scale neighborhood vectors", "0.2");
  addParm("Nhbd Offset", "Offset for neighborhood vectors", "0.01");
}

DebugDraw::~DebugDraw() = default;

bool DebugDraw::initialize(QWidget*)
{
  // Only an empty name is dealt with here, by taking the current complex. Whether the complex
  // exists is tested in run, at the time it is used.
  _sourceName = parm("Source CC");
  if(_sourceName.isEmpty()) {
    _sourceName = requireMesh(*this, noCurrentMesh(*this)).ccName();
    if(_sourceName.isEmpty())
      throw QString("No input cell complex specified");
  }
  _outputName = parm("Output CC");
  _drawNormals = stringToBool(parm("Draw Normals"));
  _normalSize = parmDouble("Normal Size");
  _drawNeighbourhoods = stringToBool(parm("Draw Nhbds"));
  _neighbourhoodSize = parmDouble("Nhbd Size");
  _neighbourhoodOffset = parmDouble("Nhbd Offset");
  return true;
}

bool DebugDraw::run() { return run(currentMesh()); }

bool DebugDraw::run(Mesh* mesh)
{
  if(!mesh)
    throw noCurrentMesh(*this);
  // This has to come before ccStructure, which would make an empty complex of an unknown name.
  if(!mesh->exists(_sourceName))
    throw QString("Specified input cell complex does not exist");
  // Emptying the output first would empty the source before its vertices are read.
  if(_outputName == _sourceName)
    throw sameComplex(*this);
  const CCStructure& source = mesh->ccStructure(_sourceName);
  CCStructure& output = mesh->ccStructure(_outputName);
  // Assigning a new structure empties what an earlier run left under this name, so a repeated run
  // replaces the drawing instead of adding to it.
  output = CCStructure(2);
  AttrMap<CCIndex, CCIndexData>& ia = mesh->indexAttr();

  // Adds one edge with two new vertices of its own; segments share no vertices, even where they
  // start at the same point. Both vertices go in before the edge, because the edge's boundary
  // names them, with opposite signs for its two ends.
  auto segment = [&](const Point3d& from, const Point3d& to) {
    const CCIndex s = CCIndexFactory.getIndex();
    output.addCell(s, {});
    const CCIndex t = CCIndexFactory.getIndex();
    output.addCell(t, {});
    ia[s].pos = from;
    ia[t].pos = to;
    output.addCell(CCIndexFactory.getIndex(), {+s, -t});
  };
  if(_drawNormals || _drawNeighbourhoods)
    for(CCIndex v : source.cellsOfDimension(0)) {
      // These are copies, so they stay as they are while segment writes the new vertices into the
      // same attribute map.
      const Point3d p = ia[v].pos, n = ia[v].nrml;
      if(_drawNormals)
        segment(p, p + direction(n) * _normalSize);
      if(!_drawNeighbourhoods)
        continue;
      // Counts the neighbours from 1, so that the order in which vertexNeighbors lists them can be
      // read from the growing lengths. With the default size 0.2 and offset 0.01, the third
      // neighbour's segment ends 0.6 along the direction to it plus 0.03 times the normal. The
      // offset lifts the segment off the real edge.
      double k = 1;
      for(CCIndex w : vertexNeighbors(source, v)) {
        segment(p, p + direction(ia[w].pos - p) * (_neighbourhoodSize * k) + n * (_neighbourhoodOffset * k));
        ++k;
      }
    }
  // The output holds nothing but vertices and edges, so these are the two groups that have to be
  // visible for the drawing to appear.
  CCDrawParms& draw = mesh->drawParms(_outputName);
  draw.setGroupVisible("Vertices", true);
  draw.setGroupVisible("Edges", true);
  mesh->updateAll(_outputName, true);
  return true;
}

// ---- Update Geometry ---------------------------------------------------------------------------

UpdateGeometry::UpdateGeometry(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Update Geometry");
  setDesc("Recalculate vertex and face normals, face measure, and position");
  setIcon(QIcon(":/images/Process.png"));
}

UpdateGeometry::~UpdateGeometry() = default;

bool UpdateGeometry::run()
{
  Mesh& mesh = requireMesh(*this, noCurrentMesh(*this));
  // This local hides the method name(), which is why the error message below has to spell out
  // this->name().
  const QString name = requireComplex(mesh, "No current mesh");
  const bool ok = run(mesh.ccStructure(name), mesh.indexAttr());
  // Called before the result is looked at, so that the display is also told of the change when a
  // face has made the update report failure.
  mesh.updatePositions(name);
  if(!ok)
    return setErrorMessage(
      QString("%1::run A face of cell complex %2 has fewer than three vertices").arg(this->name(), name));
  return true;
}

bool UpdateGeometry::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  return updateGeometry(cs, indexAttr);
}

// ---- Conversions -------------------------------------------------------------------------------

ConvertToTriMesh::ConvertToTriMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Convert to TriMesh");
  setDesc("Convert a cell complex to a TriMesh structure");
  setIcon(QIcon(":/images/Process.png"));
  addParm("CC Name", "Name of cell complex to convert, empty for current", "");
  addParm("TriMesh Name", "Name of TriMesh", "");
}

ConvertToTriMesh::~ConvertToTriMesh() = default;

bool ConvertToTriMesh::run() { return convert(*this, "TriMesh Name", " TriMesh", ccToTriMesh); }

ConvertToCCF::ConvertToCCF(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Convert to CCF");
  setDesc("Convert a cell complex to a full Cell Complex structure");
  setIcon(QIcon(":/images/Process.png"));
  addParm("CC Name", "Name of cell complex to convert, empty for current", "");
  addParm("CCF Name", "Name of CCF cell complex", "");
  addParm("3D by Label", "Use face labels to make 3D cells (not implemented yet)", "No", booleanChoice());
  addParm("Epsilon", "Epsilon to merge faces when creating 3D cells, 0 for no merge (not implemented yet)", "0.0");
}

ConvertToCCF::~ConvertToCCF() = default;

bool ConvertToCCF::run() { return convert(*this, "CCF Name", " CCF", toCCF); }

// ---- Verify, orient, repair --------------------------------------------------------------------

CellComplexVerify::CellComplexVerify(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Verify Cell Complex");
  setDesc("Run checks to verify a cell complex");
  setIcon(QIcon(":/images/Process.png"));
}

CellComplexVerify::~CellComplexVerify() = default;

bool CellComplexVerify::run()
{
  Mesh& mesh = requireMesh(*this, "CellComplexVerify::run No current mesh");
  const QString name = requireComplex(mesh, "CellComplexVerify::run No current cell complex");
  // The checks read the complex only: the mesh is not marked changed.
  const CCStructure& cs = mesh.ccStructure(name);
  // A complex with errors leaves by the throw, so a return of true means that the checks found
  // none.
  if(!verifyCCStructure(cs, mesh.indexAttr(), true))
    throw QString("CellComplexVerify::run Errors found in cell complex, check log window");
  return true;
}

CellComplexGlobalOrient::CellComplexGlobalOrient(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Fix Global Orientation");
  setDesc("Ensure that all cells have positive global orientation");
  setIcon(QIcon(":/images/Process.png"));
}

CellComplexGlobalOrient::~CellComplexGlobalOrient() = default;

bool CellComplexGlobalOrient::run()
{
  Mesh& mesh = requireMesh(*this, "CellComplexGlobalOrient::run No current mesh");
  const QString name = requireComplex(mesh, "CellComplexGlobalOrient::run No current cell complex");
  CCStructure& cs = mesh.ccStructure(name);
  // Taken whole before the first reversal.
  const ccf::OrientedSet tops = topCellOrientations(cs);
  // Asking for the signs again after each reversal could let one reversal alter the signs still to
  // be read. Cells that are already positive are left alone.
  for(const auto& top : tops)
    if(top.orientation == ccf::NEG)
      cs.reverseOrientation(top.cell);
  mesh.updateAll(name, true);
  return true;
}

Orient3DCellFaces::Orient3DCellFaces(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Orient 3D Cell Faces");
  setDesc("Ensure all faces of a selected volumes are oriented positively wrt the volume");
  setIcon(QIcon(":/images/Process.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
}

Orient3DCellFaces::~Orient3DCellFaces() = default;

bool Orient3DCellFaces::run()
{
  // Both the stack and the complex can be named by parameter here, so requireMesh and
  // requireComplex, which look at the current ones only, do not fit.
  Mesh* mesh = getMesh(parm("Stack"), CurrentStack);
  if(!mesh)
    throw QString("%1::run No stack (mesh)").arg(name());
  const QString ccName = mesh->getCCName(parm("CC Name"), false);
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex").arg(name());
  CCStructure& cs = mesh->ccStructure(ccName);
  // A face two treated volumes share ends up turned for the last of them.
  for(CCIndex volume : activeVolumes(cs, mesh->indexAttr()))
    for(CCIndex face : cs.bounds(volume))
      if(cs.ro(volume, face) == ccf::NEG)
        cs.reverseOrientation(face);
  mesh->updateAll(true);
  return true;
}

CellComplexRepair::CellComplexRepair(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Repair Cell Complex");
  setDesc("Rebuilds the boundary of a cell complex");
  setIcon(QIcon(":/images/Process.png"));
}

CellComplexRepair::~CellComplexRepair() = default;

bool CellComplexRepair::run()
{
  Mesh& mesh = requireMesh(*this, "CellComplexRepair::run No current mesh");
  const QString name = requireComplex(mesh, "CellComplexRepair::run No current cell complex");
  CCStructure& cs = mesh.ccStructure(name);
  // Marked as changed before the work starts, so that the failing return below is covered as well:
  // ensureCCF and createBorderFlips are handed the mesh's own structure, not a copy.
  mesh.updateAll(name, true);
  if(!createBorderFlips(ensureCCF(cs)))
    return setErrorMessage(QString("%1::run The border of cell complex %2 could not be closed (see standard error)")
                             .arg(this->name(), name));
  return true;
}

// ---- Delete Hanging Cells ----------------------------------------------------------------------

CellComplexDeleteHanging::CellComplexDeleteHanging(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Delete Hanging Cells");
  setDesc("Delete cells that are not in a cell of highest dimension");
  setIcon(QIcon(":/images/Process.png"));
}

CellComplexDeleteHanging::~CellComplexDeleteHanging() = default;

bool CellComplexDeleteHanging::run()
{
  Mesh& mesh = requireMesh(*this, noCurrentMesh(*this));
  const QString name = requireComplex(mesh, QString("%1::run No current cell complex").arg(this->name()));
  CCStructure& cs = mesh.ccStructure(name);
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();

  // The deletion further down works on the selection. Cells the user had selected must be cleared
  // first, or they would be deleted along with the hanging ones; the user's selection is lost by
  // this.
  MeshClearSelection(*this).run(cs, ia, "All");

  // The edges found hanging are also kept in a set of their own, because they need a second look
  // after the deletion.
  std::set<CCIndex> marked, markedEdges;
  auto mark = [&](CCIndex c) {
    ia[c].selected = true;
    marked.insert(c);
  };
  const unsigned short d = cs.maxDimension();
  struct Check {
    unsigned short dim;
    const char* progress;
    const char* error;
  };
  const Check checks[] = {{0, "Checking vertices", "Error finding coboundary of vertex:"},
                          {1, "Checking edges", "Error finding coboundary of edge:"},
                          {2, "Checking faces", "Error finding coboundary of face:"}};
  for(const Check& check : checks) {
    // Faces are tested only where volumes exist. In a 2D complex the faces are the cells of
    // highest dimension and have no coboundary, so this test would mark all of them.
    if(check.dim == 2 && d <= 2)
      break;
    const std::vector<CCIndex> cells = cs.cellsOfDimension(check.dim);
    progressStart(check.progress, int(cells.size()), true);
    for(std::size_t j = 0; j < cells.size(); ++j) {
      // Cancelling at this point comes before any deletion; only the selection has changed so far.
      if(!progressAdvance(int(j), 1000))
        userCancel();
      const CCIndex c = cells[j];
      try {
        // A cell hangs when it bounds nothing one dimension up. In a 2D complex, an edge without a
        // face is marked, but its two end vertices are not, since that edge is their coboundary.
        if(!cs.coboundary(ccf::OrientedObject<CCIndex>(c, ccf::POS)).empty())
          continue;
        mark(c);
        if(check.dim == 1)
          markedEdges.insert(c);
      } catch(...) {
        std::cerr << check.error << to_string(c) << std::endl;
        // When the lookup itself throws, a vertex or face is marked as if it were hanging. An edge
        // is treated differently: its two ends are marked in its place, and it is not added to
        // markedEdges.
        if(check.dim != 1)
          mark(c);
        else
          try {
            const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(c);
            mark(ends.first);
            mark(ends.second);
          } catch(...) {
            // An edge without its ends has nothing to mark.
          }
      }
    }
  }

  progressStart("Deleting cells", 0, true);
  // The deletion can take other cells than those marked here, so the number reported is the
  // difference of two counts: 100 cells before and 97 after give 3.
  const unsigned before = cs.cellCount();
  DeleteSelection(*this).run(cs, ia, "All");
  // The deletion takes edges only through their vertices or as dangling cells after something
  // else went; a marked edge that is still there goes on its own.
  std::set<CCIndex> left;
  // Edges that have already gone with the deletion are filtered out, so deleteCells is given only
  // cells the complex still has.
  for(CCIndex e : markedEdges)
    if(cs.hasCell(e))
      left.insert(e);
  if(!left.empty())
    deleteCells(cs, left);
  const unsigned removed = before - cs.cellCount();

  mesh.updateAll(name, true);
  setStatus(QString("Deleted %1 hanging cells").arg(removed), true);
  return true;
}

// ---- Print Flip Table --------------------------------------------------------------------------

PrintFlipTable::PrintFlipTable(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Print Flip Table");
  setDesc("Print a cell complex's flip table");
  setIcon(QIcon(":/images/Process.png"));
  addParm("File Name", "Name of file to write flip table", "FlipTable.txt");
}

PrintFlipTable::~PrintFlipTable() = default;

bool PrintFlipTable::run()
{
  Mesh& mesh = requireMesh(*this, noCurrentMesh(*this));
  const QString name = requireComplex(mesh, "PrintFlipTable::run No current mesh");
  const QString fileName = parm("File Name");
  if(fileName.isEmpty())
    throw QString("PrintFlipTable::run No file name given");
  // Written beside the old file and put in its place at the end, so a failure keeps the old one.
  QSaveFile file(fileName);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Text))
    throw QString("PrintFlipTable::run Unable to open output file: %1").arg(fileName);
  const CCStructure& cs = mesh.ccStructure(name);
  // Q in all four places matches any cell, so the whole flip table is returned.
  const std::vector<ccf::Flip> flips = cs.matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q));
  const unsigned short d = cs.maxDimension();

  QTextStream out(&file);
  out << "Cell complex \"" << name << "\" is of maximum dimension " << d << " and\n";
  out << "contains ";
  // Dimensions without cells are skipped. Two triangles sharing an edge print as "contains 4
  // 0-cells, 5 1-cells, and 2 2-cells.", where the "and" follows the entry just below the highest
  // dimension.
  for(unsigned short i = 0; i <= d; ++i) {
    if(cs.cellCount(i) == 0)
      continue;
    out << cs.cellCount(i) << " " << i << "-cells";
    if(i < d)
      out << ", ";
    if(i + 1 == d)
      out << "and ";
  }
  out << ".\n\n";
  const char* lists[] = {"Vertex list:", "Edge list:", "Face list:", "Volume list:"};
  // The vertex, edge and face headings are printed for any complex, with an empty list where its
  // dimension is lower. The volume heading appears only above dimension 2. Cells are asked for
  // only up to d.
  for(unsigned short i = 0; i <= 3 && (i < 3 || d > 2); ++i) {
    out << lists[i] << "\n";
    if(i <= d)
      for(CCIndex c : cs.cellsOfDimension(i))
        out << " " << QString::number(qulonglong(c.value));
    out << "\n";
  }
  out << "\nThere are " << flips.size() << " flips:\n";
  // The signs in parentheses follow the two ways from the joint to the interior, one through each
  // facet: first joint to facet, then facet to interior.
  for(const ccf::Flip& f : flips)
    out << QString::fromStdString(to_string(f)) << " (" << roSign(cs, f.joint, f.facet[0]) << ","
        << roSign(cs, f.facet[0], f.interior) << ") | (" << roSign(cs, f.joint, f.facet[1]) << ","
        << roSign(cs, f.facet[1], f.interior) << ")\n";
  // The stream buffers its text, so a failed write may show in its status only after the flush. If
  // the status is bad, commit is not called, and the QSaveFile discards the unfinished text when
  // it is destroyed.
  out.flush();
  if(out.status() != QTextStream::Ok || !file.commit())
    throw QString("PrintFlipTable::run Unable to write output file: %1").arg(fileName);
  return true;
}

// ---- Reduce Dimension --------------------------------------------------------------------------

ReduceDimension::ReduceDimension(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Reduce Dimension");
  setDesc("Reduce the dimension of a cell complex from 3 to 2");
  setIcon(QIcon(":/images/Process.png"));
}

ReduceDimension::~ReduceDimension() = default;

bool ReduceDimension::run()
{
  Mesh& mesh = requireMesh(*this, noCurrentMesh(*this));
  const QString name = requireComplex(mesh, QString("%1::run No current cell complex").arg(this->name()));
  const CCStructure& cs = mesh.ccStructure(name);
  // A complex that is already 2D needs no reduced copy: the run succeeds without making an output.
  if(cs.maxDimension() == 2)
    return true;
  // Only vertices and faces are handed to the builder, under the CCIndex they already have. The
  // mesh's attributes are keyed by that index.
  const std::vector<CCIndex> vertices = cs.cellsOfDimension(0);
  const std::vector<CCIndex> faces = cs.cellsOfDimension(2);

  AttrMap<CCIndex, int> number;
  // A vertex's number is its place in the vertices list, which is how the face lists below refer
  // to it.
  parallelRethrowing(vertices.size(), [&](std::size_t i) { number[vertices[i]] = int(i); });
  const AttrMap<CCIndex, int>& numbers = number;
  // Sized in full before the loop, so that each iteration appends only to its own inner list and
  // the threads need no lock for it.
  std::vector<std::vector<unsigned>> faceVertices(faces.size());
  parallelRethrowing(faces.size(), [&](std::size_t i) {
    for(CCIndex v : cs.faceVertices(faces[i]))
      faceVertices[i].push_back(unsigned(numbers[v]));
  });

  // A surface holds at most two faces at an edge: the faces of volumes that share faces do not
  // make one (the builder gives the reason on standard error). A failed build leaves no output
  // complex made for it, and an output complex already there as it was.
  const QString output = name + " 2D";
  OutputComplex out(mesh, output);
  CCStructure built(2);
  if(!ccFromFaces(built, vertices, faces, faceVertices))
    return setErrorMessage(QString("%1::run The faces do not make a 2D cell complex").arg(this->name()));
  out.cs() = std::move(built);
  out.keep();
  mesh.updateAll(output, true);
  return true;
}

// ---- Rewrite Cell Complex 3D -------------------------------------------------------------------

RewriteCellComplex3D::RewriteCellComplex3D(const Process& parent) : Process(parent)
{
  setName("Mesh/Misc/Rewrite Cell Complex 3D");
  setDesc("Collapse selected triangles");
  setIcon(QIcon(":/images/Triangle.png"));
}

RewriteCellComplex3D::~RewriteCellComplex3D() = default;

bool RewriteCellComplex3D::run()
{
  Mesh& mesh = requireMesh(*this, QString("%1::run No mesh selected").arg(name()));
  const QString ccName = requireComplex(mesh, QString("%1::run No cell complex").arg(name()));
  // Done here because the typed run gets only the structure and the attributes and has no mesh to
  // notify.
  mesh.updateAll(ccName, true);
  return run(mesh.ccStructure(ccName), mesh.indexAttr());
}

bool RewriteCellComplex3D::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>&)
{
  if(cs.maxDimension() != 3)
    throw QString("%1::run This process is for 3D cell complexes").arg(name());
  const std::vector<CCIndex> volumes = cs.cellsOfDimension(3);
  std::vector<CCIndex> vertices, faces;
  std::vector<std::vector<unsigned>> faceVertices;
  std::vector<std::vector<int>> volumeFaces;
  // Both maps give the place of a cell in the vectors above, numbered in the order the walk over
  // the volumes first meets it. Faces and vertices that belong to no volume are never met, so they
  // are missing from the rebuilt complex.
  std::unordered_map<CCIndex, int> faceNumber;
  std::unordered_map<CCIndex, unsigned> vertexNumber;

  progressStart("Generating volume list", int(volumes.size()), true);
  for(std::size_t i = 0; i < volumes.size(); ++i) {
    // The walk only reads cs, so cancelling here leaves the complex unchanged.
    if(!progressAdvance(int(i), 1000))
      userCancel();
    const CCIndex volume = volumes[i];
    // Added for each volume in turn, so volumeFaces[i] always belongs to volumes[i].
    volumeFaces.emplace_back();
    for(CCIndex face : cs.bounds(volume)) {
      // Read anew for each volume, even if the face is already numbered: a face between two
      // volumes is stored once but listed by both, each with its own sign. Face number 4 seen as
      // negative is entered as -5, and face number 0 as 1 or -1.
      const int sign = cs.ro(volume, face) == ccf::POS ? 1 : -1;
      auto known = faceNumber.find(face);
      if(known == faceNumber.end()) {
        // The size is read before the face is appended, so it equals the place the face is about
        // to take. faceVertices grows in the same step and keeps the same numbering.
        known = faceNumber.emplace(face, int(faces.size())).first;
        faces.push_back(face);
        faceVertices.emplace_back();
        for(CCIndex v : cs.faceVertices(face)) {
          // emplace changes nothing if v already has a number and then returns the existing entry.
          // The one call thus serves new and known vertices, and only new ones are appended.
          const auto added = vertexNumber.emplace(v, unsigned(vertices.size()));
          if(added.second)
            vertices.push_back(v);
          faceVertices.back().push_back(added.first->second);
        }
      }
      // One more than the number, so that face 0 keeps its sign.
      volumeFaces.back().push_back(sign * (known->second + 1));
    }
  }

  progressStart("Creating cell complex", 0, true);
  // Built apart from cs, so a failed build can return while the old complex is still whole.
  CCStructure rebuilt(3);
  if(!ccFromFacesAndVolumes(rebuilt, vertices, faces, faceVertices, volumes, volumeFaces))
    return setErrorMessage(QString("%1::run Could not rebuild the cell complex, it is left as it was").arg(name()));
  // Replaces the contents behind the caller's reference, so the complex stays under the same name
  // in the mesh.
  cs = std::move(rebuilt);
  setStatus(QString("Cell complex re-created, %1 volumes, %2 faces, %3 vertices")
              .arg(volumes.size())
              .arg(faces.size())
              .arg(vertices.size()),
            true);
  return true;
}

// A process class added above needs a line of its own in this list.
VLT_REGISTER_PROCESS(DebugDraw);
VLT_REGISTER_PROCESS(UpdateGeometry);
VLT_REGISTER_PROCESS(ConvertToTriMesh);
VLT_REGISTER_PROCESS(ConvertToCCF);
VLT_REGISTER_PROCESS(CellComplexVerify);
VLT_REGISTER_PROCESS(CellComplexGlobalOrient);
VLT_REGISTER_PROCESS(Orient3DCellFaces);
VLT_REGISTER_PROCESS(CellComplexRepair);
VLT_REGISTER_PROCESS(CellComplexDeleteHanging);
VLT_REGISTER_PROCESS(PrintFlipTable);
VLT_REGISTER_PROCESS(ReduceDimension);
VLT_REGISTER_PROCESS(RewriteCellComplex3D);

}
