/*
 * Reads, writes, generates, edits and labels point clouds, which are cell complexes handled here
 * through their vertices alone. For each process, the run without arguments fetches the mesh,
 * reads the parameters, picks the complexes by name and hands them to the typed run, which does
 * the work on the structures it is given. Positions and labels live in the mesh's shared index
 * attributes, not in the complexes, so both runs pass that map along. Processes that set labels
 * raise the mesh's label counter after a successful run. Failures are reported either as a thrown
 * QString or by returning false through setErrorMessage.
 */
#include "CellMakerPointCloud.hpp"

#include "CellMakerFrame.hpp"
#include "CellMakerMesh2D.hpp"
#include "CellMakerUtils.hpp"

#include "base/StringParsers.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QSaveFile>
#include <QStringList>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <map>
#include <vector>

namespace vlt {

namespace {

using Point = Vector<3, double>;
// Both the dart throwing and the stack conversion write to the complex of this name, and the dart
// throwing refuses it as its input surface.
const QString PointCloud = "Point Cloud";

// The file name of a point-cloud process: asked for while "File Name" is empty, ".csv" added.
bool chooseCsvFile(Process& process, QWidget* parent, bool save)
{
  QString name = process.parm("File Name");
  if(name.isEmpty()) {
    // Without a parent widget no dialog is opened, so an empty name ends in false; a name that is
    // already set never needs the widget.
    if(!parent)
      return false;
    const QString filter = "CSV files (*.csv)";
    name = save ? QFileDialog::getSaveFileName(nullptr, "Choose spreadsheet file to save", QDir::currentPath(), filter)
                : QFileDialog::getOpenFileName(nullptr, "Choose spreadsheet file to load", QDir::currentPath(), filter);
    if(name.isEmpty())
      return false;
  }
  // The test ignores case: "cells" becomes "cells.csv", while "cells.CSV" stays as it is.
  if(!name.endsWith(".csv", Qt::CaseInsensitive))
    name += ".csv";
  // The final name goes back into the parameter because run() reads it from there, not from this
  // function.
  process.setParm("File Name", name);
  return true;
}

// The largest label of the complex's vertices, or 0 when that is smaller.
int maxVertexLabel(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  int m = 0;
  for(CCIndex v : cs.cellsOfDimension(0))
    m = std::max(m, int(indexAttr[v].label));
  return m;
}

// The clouds' labels come from files, images or the cloud itself, not from the counter: the
// counter is raised past them, so that later new labels never take one of them.
void raiseCounterPast(Mesh& mesh, const QString& cc)
{
  mesh.raiseLabelCounter(maxVertexLabel(mesh.ccStructure(cc), mesh.indexAttr()));
}

// Splits at spaces only and skips empty parts, so "10  20" gives two numbers and not a zero
// between them. Text that is no number becomes 0, which is why the radial process checks its
// parameters before it gets here.
std::vector<double> numberList(const QString& text)
{
  std::vector<double> values;
  for(const QString& part : text.split(' ', Qt::SkipEmptyParts))
    values.push_back(part.toDouble());
  return values;
}

} // namespace

// ---- Load and Save Point Cloud -----------------------------------------------------------------

LoadPointCloud::LoadPointCloud(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Load Point Cloud");
  setDesc("Load point cloud data from csv-files, overwrite the current mesh");
  setIcon(QIcon(":/images/LayerFiles.png"));
  // The first argument is the key under which run() and chooseCsvFile look the value up, so a
  // renamed key must be changed there too.
  addParm("File Name", "File Name", "");
  addParm("Keep Mesh", "Keep Mesh", "Yes", booleanChoice());
  addParm("Load Labels", "Load Labels", "Yes", booleanChoice());
}

LoadPointCloud::~LoadPointCloud() = default;

bool LoadPointCloud::initialize(QWidget* parent) { return chooseCsvFile(*this, parent, false); }

bool LoadPointCloud::run()
{
  // The typed run may fail after the target complex has been made for it. Only a complex that was
  // not there before is erased again; one that existed is left in the mesh.
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  QString target = mesh.ccName();
  if(target.isEmpty())
    target = "Loaded Point Cloud";
  // Must be asked before ccStructure(target) is called below, since that call brings the complex
  // into being and the answer would then be yes in both cases.
  const bool existed = mesh.exists(target);
  const bool loadLabels = stringToBool(parm("Load Labels"));
  const bool keepMesh = stringToBool(parm("Keep Mesh"));
  const bool ok = run(mesh.ccStructure(target), mesh.indexAttr(), parm("File Name"), keepMesh, loadLabels);
  if(ok) {
    raiseCounterPast(mesh, target);
    showPointCloud(mesh, target);
  }
  else if(!existed)
    mesh.erase(target);
  return ok;
}

// Reads the whole file into rows first and touches cs only afterwards, so a file that cannot be
// opened leaves the old points in place even when keepMesh is false.
bool LoadPointCloud::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                         bool keepMesh, bool loadLabels)
{
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    return setErrorMessage(QString("File '%1' cannot be opened for reading").arg(fileName));
  QTextStream in(&file);
  // The first line is dropped unread as the column heading that Save Point Cloud writes; in a file
  // without a heading the first point would be lost.
  in.readLine();
  // The flag keeps a missing label apart from a label of 0: a row without one leaves its vertex
  // with whatever label addPointVertex gave it.
  struct Row {
    Point p;
    bool labelled;
    int label;
  };
  std::vector<Row> rows;
  while(in.status() == QTextStream::Ok) {
    const QString line = in.readLine();
    // A null line is the end of the file. An empty one is not null, but its first field is empty,
    // so the check below stops there and later rows are not read.
    if(line.isNull())
      break;
    const QStringList fields = line.split(',');
    if(fields[0].isEmpty())
      break;
    Row row{Point(0, 0, 0), false, 0};
    // A line of fewer than three fields leaves the missing coordinates 0.
    for(int i = 0; i < 3 && i < fields.size(); ++i)
      row.p[i] = fields[i].trimmed().toDouble();
    // The label is the fourth field, so a file saved without labels, with three fields a row,
    // loads with none even when labels are asked for.
    if(loadLabels && fields.size() > 3) {
      row.labelled = true;
      row.label = fields[3].trimmed().toInt();
    }
    rows.push_back(row);
  }
  if(!keepMesh)
    cs = CCStructure(0);
  for(const Row& row : rows) {
    const CCIndex v = addPointVertex(cs, indexAttr, row.p);
    if(row.labelled)
      indexAttr[v].label = row.label;
  }
  return true;
}

SavePointCloud::SavePointCloud(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Save Point Cloud");
  setDesc("Save current point cloud mesh to csv-files");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("File Name", "File Name", "");
  addParm("Save Labels", "Save Labels", "Yes", booleanChoice());
}

SavePointCloud::~SavePointCloud() = default;

bool SavePointCloud::initialize(QWidget* parent) { return chooseCsvFile(*this, parent, true); }

bool SavePointCloud::run()
{
  Mesh& mesh = cellMakerMesh(*this, QString("%1::run No current mesh").arg(name()));
  const QString cc = cellMakerCurrentCC(*this, mesh);
  return run(mesh.ccStructure(cc), mesh.indexAttr(), parm("File Name"), stringToBool(parm("Save Labels")));
}

// Writes one row per vertex in the column order that Load Point Cloud expects. The number of
// columns depends on saveLabels, and the heading follows it.
bool SavePointCloud::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const QString& fileName, bool saveLabels)
{
  // QSaveFile writes to a temporary file and puts it in place of the target only on commit, so a
  // failed save leaves an earlier file of that name untouched.
  QSaveFile file(fileName);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Text))
    return setErrorMessage(QString("File '%1' cannot be opened for writing").arg(fileName));
  QTextStream out(&file);
  out << (saveLabels ? "X,Y,Z,Label\n" : "X,Y,Z\n");
  for(CCIndex v : cs.cellsOfDimension(0)) {
    const CCIndexData& r = indexAttr[v];
    // Six significant digits, not six decimals: 1234.5678 is written as 1234.57, so a saved and
    // reloaded cloud can differ slightly from the one in memory.
    out << QString::number(r.pos.x(), 'g', 6) << ',' << QString::number(r.pos.y(), 'g', 6) << ','
        << QString::number(r.pos.z(), 'g', 6);
    if(saveLabels)
      out << ',' << r.label;
    out << '\n';
  }
  // The text stream has its own buffer. It must be emptied into the file before its status is
  // checked and the file committed, or the last rows could be missing from the result.
  out.flush();
  if(out.status() != QTextStream::Ok || !file.commit())
    return setErrorMessage(QString("File '%1' could not be written").arg(fileName));
  return true;
}

// ---- Dart Throw Under Mesh ---------------------------------------------------------------------

DartThrowUnderMesh::DartThrowUnderMesh(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Dart Throw Under Mesh");
  setDesc("Randomly place points UNDER the active mesh.\n"
          "\n"
          "Overwrites the non-active mesh and saves the result as a point cloud.\n"
          "Requires an active (surface or 3D) mesh.");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Points", "Maximum number of points to be placed under the mesh", "1000");
  addParm("Min Point Distance", "Minimum distance between two generated points", "10.0");
  addParm("Keep Mesh",
          "Keep the existing mesh in the non-active mesh (and also consider its points when generating new points)",
          "No", booleanChoice());
  addParm("Label Vertices", "Label the newly added vertices", "Yes", booleanChoice());
  addParm("Weight", "Weight", "0");
}

DartThrowUnderMesh::~DartThrowUnderMesh() = default;

bool DartThrowUnderMesh::run()
{
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  // The surface is the current complex and the output has a fixed name. They must differ, because
  // the typed run may empty the output before it samples under the surface.
  const QString surface = cellMakerCurrentCC(*this, mesh);
  if(surface == PointCloud)
    throw QString("%1::run The current cell complex is the output \"%2\": make the mesh to sample under current")
      .arg(name(), PointCloud);
  const int weight = parmInt("Weight");
  const bool labelVertices = stringToBool(parm("Label Vertices"));
  const bool keepMesh = stringToBool(parm("Keep Mesh"));
  const double minDist = parmDouble("Min Point Distance");
  const int points = parmInt("Points");
  CCStructure& cs = mesh.ccStructure(surface);
  CCStructure& out = mesh.ccStructure(PointCloud);
  mesh.updateProperties(PointCloud);
  const bool ok = run(cs, out, mesh.indexAttr(), points, minDist, keepMesh, labelVertices, weight);
  if(ok)
    raiseCounterPast(mesh, PointCloud);
  showPointCloud(mesh, PointCloud);
  return ok;
}

// Works on plain positions first and makes vertices last. The placed list starts with the output's
// own points, which the new ones must then keep their distance from, and dartThrowUnderMesh
// appends to it.
bool DartThrowUnderMesh::run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, int points,
                             double minDist, bool keepMesh, bool labelVertices, int /*weight*/)
{
  if(!keepMesh)
    out = CCStructure(0);
  std::vector<Point> placed = vertexPositions(out, indexAttr);
  // Marks where the new points begin: with 50 points kept, those from index 50 on are new and get
  // a vertex, while the first 50 already have theirs.
  const std::size_t kept = placed.size();
  // Taken after the output may have been emptied, so numbering starts at 1 for a fresh cloud, and
  // at 8 when the kept points go up to label 7.
  int label = maxVertexLabel(out, indexAttr);
  dartThrowUnderMesh(cs, indexAttr, points, minDist, placed, Vector<3, int>(0, 0, 0), 1000);
  // Passes the exact number of labels the loop below will use, before any vertex is added.
  if(labelVertices)
    requireLabelsAbove(label, placed.size() - kept);
  for(std::size_t i = kept; i < placed.size(); ++i) {
    const CCIndex v = addPointVertex(out, indexAttr, placed[i]);
    if(labelVertices)
      indexAttr[v].label = ++label;
  }
  return true;
}

// ---- Point-cloud editing -----------------------------------------------------------------------

RemovePointsOutsideMesh::RemovePointsOutsideMesh(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Remove Points Outside Mesh");
  setDesc("Remove points (vertices) outside a given mesh.\n"
          "Using a heuristic by checking whether a point is above of below the nearest triangles\n"
          "Active mesh: point cloud\n"
          "Non-active mesh: surrounding mesh");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Min Dis To Mesh", "Min Dis To Mesh", "1.0");
}

RemovePointsOutsideMesh::~RemovePointsOutsideMesh() = default;

bool RemovePointsOutsideMesh::run()
{
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  const QString cloud = cellMakerCurrentCC(*this, mesh);
  // Without a surface every point would count as outside and be deleted.
  const QString surface = "Surface Mesh";
  if(!mesh.exists(surface) || mesh.ccStructure(surface).cellsOfDimension(0).empty())
    throw QString("%1::run No cell complex \"%2\" with vertices").arg(name(), surface);
  const double minDist = parmDouble("Min Dis To Mesh");
  const bool ok = run(mesh.ccStructure(surface), mesh.ccStructure(cloud), mesh.indexAttr(), minDist);
  showPointCloud(mesh, cloud);
  return ok;
}

// Goes through the cloud's vertices, asks pointUnderMesh about each position and deletes those for
// which it says no. The surface itself is not changed.
bool RemovePointsOutsideMesh::run(CCStructure& surface, CCStructure& cloud, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                  double minDist)
{
  const AttrMap<CCIndex, CCIndexData>& ia = indexAttr;
  // The vertices are gathered first and deleted in a second pass, because deleting while walking
  // the cloud's vertex list would change the list under the loop.
  std::vector<CCIndex> outside;
  for(CCIndex v : cloud.cellsOfDimension(0)) {
    // Both values are set anew for each vertex, so what one test leaves in them cannot affect the
    // next.
    double dist = minDist, signedDist = 0;
    if(!pointUnderMesh(surface, ia, ia[v].pos, dist, signedDist))
      outside.push_back(v);
  }
  std::cout << "to del " << outside.size() << std::endl;
  std::sort(outside.begin(), outside.end());
  for(CCIndex v : outside)
    if(!cloud.deleteCell(v))
      std::cout << "not deleted" << std::endl;
  return true;
}

LabelPointCloud::LabelPointCloud(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Label Point Cloud");
  setDesc("Label point cloud vertices");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Keep Labels", "Keep Labels", "Yes", booleanChoice());
}

LabelPointCloud::~LabelPointCloud() = default;

bool LabelPointCloud::run()
{
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  const QString cc = cellMakerCurrentCC(*this, mesh);
  const bool ok = run(mesh.ccStructure(cc), mesh.indexAttr(), stringToBool(parm("Keep Labels")));
  if(ok)
    raiseCounterPast(mesh, cc);
  showPointCloud(mesh, cc);
  return ok;
}

// Numbers vertices upwards from just above the largest label present. With labels 0, 3, 7, 0 and
// keepLabels set the result is 8, 3, 7, 9; without it all four are replaced and become 8, 9, 10,
// 11. Labels below 1, negative ones included, count as unset.
bool LabelPointCloud::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, bool keepLabels)
{
  const int largest = maxVertexLabel(cs, indexAttr);
  // Counts with the same condition as the loop that assigns, so the check covers exactly the
  // labels that will be used. The two conditions must be changed together.
  std::size_t unlabelled = 0;
  for(CCIndex v : cs.cellsOfDimension(0))
    unlabelled += !keepLabels || indexAttr[v].label < 1;
  requireLabelsAbove(largest, unlabelled);
  // Counted wide: the last vertex may take the largest label, and nothing is counted past it.
  std::int64_t next = std::int64_t(std::max(largest, 0)) + 1;
  for(CCIndex v : cs.cellsOfDimension(0)) {
    CCIndexData& r = indexAttr[v];
    if(!keepLabels || r.label < 1)
      r.label = int(next++);
  }
  return true;
}

PointCloudRadial2D::PointCloudRadial2D(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Point Cloud Radial 2D");
  setDesc("Creates a radially symmetric 2D point cloud for 2D voronoi mesh generation\n"
          "Note that a point is added in the center (origin)");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Nr of Points", "Nr of Points", "6 12 18");
  addParm("Shift Angle", "Shift Angle", "0 30 30");
  addParm("Distance", "Distance", "10 10 10");
}

PointCloudRadial2D::~PointCloudRadial2D() = default;

bool PointCloudRadial2D::run()
{
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  // Refused before the complex is made: the typed run reads the lists as they are.
  parmNumbers("Distance");
  parmNumbers("Shift Angle");
  for(const double count : parmNumbers("Nr of Points"))
    if(count != double(int(count)))
      throw QString("Parameter 'Nr of Points' must be a whole number, got '%1'").arg(parm("Nr of Points"));
  const QString cc = "Point Cloud Radial";
  CCStructure& out = mesh.ccStructure(cc);
  // Starts from an empty structure, so a second run replaces the earlier rings instead of adding
  // to them.
  out = CCStructure(2);
  const QString distances = parm("Distance");
  const QString shifts = parm("Shift Angle");
  const QString counts = parm("Nr of Points");
  if(!run(out, mesh.indexAttr(), counts, shifts, distances)) {
    // The old content is already gone by now, so the complex is removed rather than left empty.
    mesh.erase(cc);
    return false;
  }
  showPointCloud(mesh, cc);
  return true;
}

// Builds one ring for each entry of counts around a point at the origin. The defaults give 1 + 6 +
// 12 + 18 = 37 points.
bool PointCloudRadial2D::run(CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& counts,
                             const QString& shifts, const QString& distances)
{
  std::vector<int> n;
  for(const QString& part : counts.split(' ', Qt::SkipEmptyParts))
    n.push_back(part.toInt());
  const std::vector<double> shift = numberList(shifts);
  const std::vector<double> distance = numberList(distances);
  // Only lists that are too short are refused, since the loop indexes both by ring; surplus
  // entries are ignored. The check comes before the first vertex is added.
  if(shift.size() < n.size() || distance.size() < n.size())
    return setErrorMessage("Differently sized arrays!");
  addPointVertex(out, indexAttr, Point(0, 0, 0));
  // Both add up from ring to ring: shifts "0 30 30" turn the rings by 0, 30 and 60 degrees, and
  // distances "10 10 10" give radii 10, 20 and 30. A ring with count 0 adds no points but still
  // moves the later ones outwards.
  double angle = 0, radius = 0;
  for(std::size_t k = 0; k < n.size(); ++k) {
    angle += shift[k] * M_PI / 180;
    radius += distance[k];
    for(int i = 0; i < n[k]; ++i) {
      const double a = angle + 2 * M_PI * i / n[k];
      // Sine for x and cosine for y puts angle 0 on the positive y axis and lets the angle grow
      // clockwise towards positive x.
      addPointVertex(out, indexAttr, Point(radius * std::sin(a), radius * std::cos(a), 0));
    }
  }
  return true;
}

PointCloudAddToMesh::PointCloudAddToMesh(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Point Cloud Add");
  setDesc("Adds the specified Point Cloud to the active mesh");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Point Cloud Mesh", "Point Cloud Mesh", "CC");
}

PointCloudAddToMesh::~PointCloudAddToMesh() = default;

bool PointCloudAddToMesh::run()
{
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  const QString target = cellMakerCurrentCC(*this, mesh);
  const QString source = parm("Point Cloud Mesh");
  // The target's vertex list would grow while it is walked.
  if(source == target)
    throw QString("%1::run The point cloud \"%2\" is the current cell complex itself").arg(name(), source);
  const bool ok = run(mesh.ccStructure(target), mesh.ccStructure(source), mesh.indexAttr());
  showPointCloud(mesh, target);
  return ok;
}

// Takes over positions only: each point becomes a new vertex of the target, and the labels of the
// source are not copied. The source keeps its own vertices.
bool PointCloudAddToMesh::run(CCStructure& target, CCStructure& source, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  for(const Point& p : vertexPositions(source, indexAttr))
    addPointVertex(target, indexAttr, p);
  return true;
}

// ---- Stack Point Cloud -------------------------------------------------------------------------

StackPointCloud::StackPointCloud(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Stack Point Cloud");
  setDesc("Make a point cloud from a segmented stack");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("One Per Label", "Put only one point per label at the center", "Yes", booleanChoice());
}

StackPointCloud::~StackPointCloud() = default;

bool StackPointCloud::run()
{
  Stack* stack = currentStack();
  if(!stack)
    throw QString("%1::run() No current stack").arg(name());
  Store* store = stack->currentStore();
  if(!store)
    throw QString("%1::run() No current store").arg(name());
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("%1::run() No current mesh").arg(name());
  const bool ok = run(*store, mesh->ccStructure(PointCloud), mesh->indexAttr(), stringToBool(parm("One Per Label")));
  if(ok)
    raiseCounterPast(*mesh, PointCloud);
  showPointCloud(*mesh, PointCloud);
  return ok;
}

// Turns labelled voxels into vertices that carry the voxel value as label. With onePerLabel the
// scan only gathers sums and the vertices are made at the end; otherwise each non-zero voxel gets
// its own vertex during the scan.
bool StackPointCloud::run(Store& store, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, bool onePerLabel)
{
  const Stack* stack = store.stack();
  if(!stack)
    throw QString("%1::run() Store has no stack").arg(name());
  const Vector<3, unsigned> size = stack->size();
  // The first factor is widened so that the product is not computed in 32 bits: 2048 voxels along
  // each axis already make 2 to the power 33.
  const std::size_t voxels = std::size_t(size.x()) * size.y() * size.z();
  // The scan below reads the data by running index without further checks, so a store that is too
  // small has to be refused here.
  if(store.data().size() < voxels)
    throw QString("%1::run() The store holds fewer voxels than its stack").arg(name());
  const Point origin = stack->origin(), step = stack->step();
  const auto& data = store.data();
  std::map<int, Point> sums;
  std::map<int, int> counts;
  // Runs along with the three loops, x fastest, then y, then z. It must advance for skipped voxels
  // too, which is why it is stepped in the loop header and not in the body.
  std::size_t i = 0;
  for(unsigned z = 0; z < size.z(); ++z)
    for(unsigned y = 0; y < size.y(); ++y)
      for(unsigned x = 0; x < size.x(); ++x, ++i) {
        const int v = data[i];
        if(v == 0)
          continue;
        // The half step moves from the voxel's corner to its middle: with origin 0 and step 0.5,
        // the voxel at x = 3 lies at 1.75.
        const Point centre(origin.x() + (x + 0.5) * step.x(), origin.y() + (y + 0.5) * step.y(),
                           origin.z() + (z + 0.5) * step.z());
        if(onePerLabel) {
          // emplace inserts the zero vector only at a label's first voxel; later it returns the
          // existing entry, so the running sum is kept.
          auto s = sums.emplace(v, Point(0, 0, 0)).first;
          s->second += centre;
          ++counts[v];
        } else {
          indexAttr[addPointVertex(out, indexAttr, centre)].label = v;
        }
      }
  // The mean of the voxel centres, which for a bent or hollow region can lie outside it. The map
  // is ordered, so vertices are added by rising label. Without onePerLabel the map is empty and
  // nothing happens here.
  for(const auto& s : sums)
    indexAttr[addPointVertex(out, indexAttr, s.second / double(counts[s.first]))].label = s.first;
  return true;
}

VLT_REGISTER_PROCESS(LoadPointCloud);
VLT_REGISTER_PROCESS(SavePointCloud);
VLT_REGISTER_PROCESS(DartThrowOnMesh);
VLT_REGISTER_PROCESS(DartThrowUnderMesh);
VLT_REGISTER_PROCESS(RemovePointsOutsideMesh);
VLT_REGISTER_PROCESS(LabelPointCloud);
VLT_REGISTER_PROCESS(PointCloudRadial2D);
VLT_REGISTER_PROCESS(PointCloudAddToMesh);
VLT_REGISTER_PROCESS(StackPointCloud);

}
