/*
 * Turns per-label symmetric tensors into files, projections, averages and arrows, and computes new
 * ones from cell shape or from a signal on the vertices. Most processes come in two layers: a
 * parameterless run() resolves mesh, complex, labeling and names from the parameters and throws on
 * bad input, then a second run() works on plain maps and knows nothing of parameters. The output
 * map is normally the mesh's own attribute, passed by reference, so the worker fills it in place.
 * Display settings follow only after the worker has returned, because scale and heat bounds are
 * derived from the finished values.
 */
#include "MeshProcessCellAxis.hpp"

#include "algo/Axes.h"
#include "algo/Labels.h"
#include "algo/PCA.h"
#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "base/StringParsers.h"
#include "cc/CCEdit.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/CalcBounds.h"
#include "data/CCDrawParms.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"
#include "io/SaveFile.h"

#include <QFile>
#include <QIcon>
#include <QStringList>
#include <QTextStream>

#include <map>

namespace vlt {

using Point = Vector<3, double>;
using CellAxis = AttrMap<int, SymmetricTensor>;

namespace {

// Handed to setCellAxis by the processes whose three directions are all to be drawn. The signal
// gradient passes its own mask instead, since its first direction alone carries the result.
const Vector<3, bool> AllDirections(true, true, true);

// a x b / |a x b|, or false when the two are parallel.
bool unitCross(const Point& a, const Point& b, Point& out)
{
  // The length of the cross product is |a||b|sin(angle), so it vanishes for parallel input and
  // also when either vector is zero.
  const Point c = a ^ b;
  const double n = norm(c);
  // Written as !(n > 0) so that a NaN length fails as well; isfinite then catches an overflow to
  // infinity. On failure out keeps its old value, so callers must test the result before using it.
  if(!(n > 0) || !std::isfinite(n))
    return false;
  out = c / n;
  return true;
}

} // namespace

CellAxisProcess::~CellAxisProcess() = default;

// Resolves the parameters in dependency order: complex and labeling are both looked up in the
// mesh, so the mesh has to come first. The pointer in the result refers to a mesh owned elsewhere
// and is not to be deleted.
CellAxisProcess::Target CellAxisProcess::cellAxisTarget(bool requireLabeling)
{
  Target t;
  t.mesh = &axisMesh();
  t.cc = requireCC(*t.mesh, parm("CC Name"), ":run");
  t.labeling = SignalProcess::requireLabeling(*t.mesh, parm("Labeling"), ":run");
  // Averaging and line width ask for this check. The other users of the target accept an empty
  // labeling and pass it on as it is.
  if(requireLabeling && t.labeling.isEmpty())
    throw errorText("No current labeling", ":run");
  return t;
}

// The parameter argument is the key of a process parameter, not an axis name, because processes
// use different keys for it ("Cell Axis Name", "Axis Name", "Cell Axis Project"). The missing text
// lets a process with two axes say which one was not found.
QString CellAxisProcess::requireCellAxis(const Target& target, const QString& parameter, const QString& missing)
{
  const QString axis = getCellAxis(*target.mesh, target.cc, parm(parameter));
  if(axis.isEmpty())
    throw errorText(missing, ":run");
  return axis;
}

// ---- Save ------------------------------------------------------------------------------------

CellAxisSave::CellAxisSave(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Save");
  setDesc("Save Cell axis tensor as to a file.");
  setIcon(QIcon(":/images/CellAxisSave.png"));
  // The keys given here are the ones run() later hands to parm(), so a renamed key has to change
  // in both places. "CC Name" is read too but comes from the shared base, which is why it is not
  // added here.
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Name of cell axis", "");
  addParm("Output File", "Path to output file", "");
}

CellAxisSave::~CellAxisSave() = default;

bool CellAxisSave::initialize(QWidget* parent)
{
  return askCsvFile(parent, "Output File", "Choose spreadsheet file to save", false);
}

bool CellAxisSave::run()
{
  const Target t = cellAxisTarget();
  const QString axis = requireCellAxis(t, "Cell Axis Name");
  const QString file = parm("Output File");
  if(file.isEmpty())
    throw errorText("Invalid file name");
  return run(file, t.mesh->cellAxisAttr(t.cc, axis, t.labeling));
}

// Builds the whole text in memory before the file is touched, one line per map entry under a
// 13-name header. That header width is what the loader later uses to recognise this layout.
bool CellAxisSave::run(const QString& fileName, CellAxis& axis)
{
  // Six significant digits: 0.123456789 is written as 0.123457, so a save followed by a load does
  // not reproduce the doubles exactly.
  const auto number = [](double v) { return QString::number(v, 'g', 6); };
  QString text = "Label,eVec1x,eVec1y,eVec1z,eVec2x,eVec2y,eVec2z,eVec3x,eVec3y,eVec3z,eVal1,eVal2,eVal3\n";
  for(const auto& entry : axis) {
    const SymmetricTensor& t = entry.second;
    QStringList fields{QString::number(entry.first)};
    // Three directions and then the values, each with three components, give 12 numbers after the
    // label. This nesting must stay in step with the header names and with the column indices used
    // when loading.
    for(const Point& v : {t.ev1(), t.ev2(), t.ev3(), t.evals()})
      for(std::size_t i = 0; i < 3; ++i)
        fields << number(v[i]);
    text += fields.join(',') + '\n';
  }
  SaveFile file(fileName);
  // The calls are chained so that a failed step stops the later ones: commit is reached only after
  // a complete write. All three failures end in the same error.
  if(!file.open() || !file.write(text.toUtf8()) || !file.commit())
    throw errorText(QString("Cannot open file: %1").arg(fileName));
  return true;
}

// ---- Load ------------------------------------------------------------------------------------

CellAxisLoad::CellAxisLoad(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Load");
  setDesc("Load cell axis from a spreadsheet file.");
  setIcon(QIcon(":/images/CellAxisOpen.png"));
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Cell Axis Name, empty for current", "Cell Axis");
  addParm("File Name", "Path to input file. If empty, a browser will open.", "");
}

CellAxisLoad::~CellAxisLoad() = default;

bool CellAxisLoad::initialize(QWidget* parent)
{
  return askCsvFile(parent, "File Name", "Choose spreadsheet to load", true, "CSV files (*.csv);;All files (*.*)", true);
}

bool CellAxisLoad::run()
{
  const Target t = cellAxisTarget();
  const QString axis = requireCellAxis(t, "Cell Axis Name");
  const bool result = run(*t.mesh, parm("File Name"), t.cc, axis, t.labeling);
  // The draw scale is computed from the bounds of the freshly loaded values, so this has to follow
  // the load. A load that throws never gets here and leaves the display settings alone.
  if(result)
    setCellAxis(*t.mesh, t.cc, axis, t.labeling,
                axisScale(10.0, axisBounds(t.mesh->cellAxisAttr(t.cc, axis, t.labeling))), true, AllDirections);
  return result;
}

// Parses every line into a local map and copies it to the mesh at the very end. Any of the throws
// in between therefore happens before the stored axis is cleared.
bool CellAxisLoad::run(Mesh& mesh, const QString& fileName, const QString& ccName, const QString& axisName,
                       const QString& labeling)
{
  static const char* const Names[] = {"eVec1x", "eVec1y", "eVec1z", "eVec2x", "eVec2y",
                                      "eVec2z", "eVal1",  "eVal2",  "eVal3"};
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw errorText(QString("File '%1' cannot be opened for reading").arg(fileName));
  QTextStream in(&file);
  // Only the number of header fields matters; the names are not compared. The first line is
  // consumed in any case, so a file without a header loses its first record.
  const int n = in.readLine().split(',').size();
  if(n < 10)
    throw errorText(QString("File '%1' must have at least 10 fields, %2 found.").arg(fileName).arg(n));
  // Widths of 13 or more are read as the full layout, 10 to 12 as the short one. In the full
  // layout columns 7 to 9 hold the third direction, which is skipped because the tensor is built
  // from the first two; the values then start at column 10 instead of 7.
  const int columns = n >= 13 ? 13 : 10;
  // The value columns of each layout; the ten-column one stores its first two values plus one.
  const int valueColumn[3] = {columns == 13 ? 10 : 7, columns == 13 ? 11 : 8, columns == 13 ? 12 : 9};
  std::map<int, SymmetricTensor> rows;
  for(int line = 2; !in.atEnd(); ++line) {
    const QString text = in.readLine();
    if(text.trimmed().isEmpty())
      continue;
    const QStringList fields = text.split(',');
    if(fields.size() < columns)
      throw errorText(QString("Error on line %1: not enough fields (Expected at least: %2, Read: %3)")
                        .arg(line)
                        .arg(columns)
                        .arg(fields.size()));
    bool ok = false;
    const int label = fields[0].toInt(&ok, 10);
    if(!ok)
      throw errorText(QString("Error line %1: invalid label").arg(line));
    double v[9];
    // Maps the nine numbers needed to their columns, in the same order as Names, so that index k
    // picks both the field and the name used in the error.
    const int column[9] = {1, 2, 3, 4, 5, 6, valueColumn[0], valueColumn[1], valueColumn[2]};
    for(int k = 0; k < 9; ++k) {
      v[k] = double(fields[column[k]].toFloat(&ok));
      if(!ok)
        throw errorText(QString("Error line %1: invalid %2").arg(line).arg(Names[k]));
    }
    const Point e1(v[0], v[1], v[2]), e2(v[3], v[4], v[5]);
    const double l1 = norm(e1), l2 = norm(e2);
    // A zero direction cannot be normalised, and a NaN length fails the test as well. Such a line
    // means "no axis for this label": it also removes an entry that an earlier line with the same
    // label had made.
    if(!(l1 > 0) || !(l2 > 0)) {
      rows.erase(label);
      continue;
    }
    // The short layout undoes its offset here: stored values 1.25 and 0.9 become 0.25 and -0.1,
    // and the third value is set to 0, whatever column 9 holds. That column must still parse as a
    // number, since all nine are converted above.
    const Point values = columns == 13 ? Point(v[6], v[7], v[8]) : Point(v[6] - 1.0, v[7] - 1.0, 0.0);
    // Both directions are scaled to unit length, so rounding in the file does not matter. They are
    // not made orthogonal to each other. When a label occurs twice, the later line wins.
    rows[label] = SymmetricTensor(e1 / l1, e2 / l2, values);
  }
  // Fetched only now that the file has been read without error; from here on nothing is parsed any
  // more, and the old content is replaced as a whole.
  CellAxis& axis = mesh.cellAxisAttr(ccName, axisName, labeling);
  axis.clear();
  for(const auto& row : rows)
    axis[row.first] = row.second;
  setStatus(QString("Loaded directions for %1 cells").arg(axis.size()), true);
  return true;
}

// ---- Shape PCA -------------------------------------------------------------------------------

MeshShapePCA::MeshShapePCA(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Shape Analysis/PCA");
  setDesc("Compute the principle components of a labeled mesh");
  setIcon(QIcon(":/images/PDG.png"));
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Name of the cell axis", "Shape PCA");
  addParm("Line Width", "Axis Line Width", "2.0");
  addParm("Heat Name", "Name of the heat attribute", "");
  addParm("Display", "Display for heat map", "Ratio", QStringList{"Ratio", "Max", "Min", "P1xP2", "P1xP2xP3", "None"});
}

MeshShapePCA::~MeshShapePCA() = default;

bool MeshShapePCA::run()
{
  const Target t = cellAxisTarget();
  Mesh& mesh = *t.mesh;
  const QString cc = t.cc, labeling = t.labeling;
  const QString axisName = requireCellAxis(t, "Cell Axis Name");
  const QString display = parm("Display");
  if(display.isEmpty())
    throw errorText("Heat display type is empty", ":run");
  QString heatName = parm("Heat Name");
  // An empty name is filled from the display choice, so "Ratio" gives "PCA Ratio" and each choice
  // gets a heat map of its own. With "None" the name stays empty, because no heat is written.
  if(display != QLatin1String("None") && heatName.isEmpty())
    heatName = "PCA " + display;
  const double lineWidth = parmDouble("Line Width");
  if(!(lineWidth > 0))
    throw errorText("Line width must be > 0", ":run");
  CellAxis& axis = mesh.cellAxisAttr(cc, axisName, labeling);
  // Fills the mesh's own axis through the reference. The heat below is computed from that result,
  // so the order of the two cannot be swapped.
  const bool result = run(mesh.ccStructure(cc), mesh.indexAttr(), axis);
  if(result) {
    if(display != QLatin1String("None")) {
      AttrMap<int, double>& heat = mesh.heatAttr<double>(heatName, mesh.labeling());
      heatFromCellAxis(display, axis, heat);
      mesh.setHeatBounds(calcBounds(heat), heatName, mesh.labeling());
    }
    setCellAxis(mesh, cc, axisName, labeling, 1.0, true, AllDirections);
    mesh.cellAxisSetLineWidth(cc, axisName, labeling, lineWidth);
  }
  return result;
}

// Treats each cell as a set of faces weighted by area. A first pass collects faces, total area and
// weighted centre per label; a second forms the covariance around that centre and takes its
// principal directions. The centre must be complete before the second pass, hence the stored face
// lists.
bool MeshShapePCA::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, CellAxis& axis)
{
  // Brings the face measures and centres that every sum below reads up to date; stale values would
  // shift both the weights and the mean.
  updateFaceGeometry(cs, indexAttr);
  axis.clear();
  struct Cell {
    double area = 0;
    Point sum;
    std::vector<CCIndex> faces;
    Matrix<3, 3, double> moment;
  };
  std::map<int, Cell> cells;
  // Adds one face to a label's totals, creating the entry at first use. The position is weighted
  // by area, so dividing the sum by the area later gives the centre.
  const auto count = [&](int label, CCIndex f) {
    const CCIndexData& d = indexAttr[f];
    Cell& c = cells[label];
    c.faces.push_back(f);
    c.area += d.measure;
    c.sum += d.measure * d.pos;
  };
  // In a 3-D complex the label comes from the volume and its bounding faces are the mass, so a
  // wall shared by two labeled volumes counts once for each of them. In other complexes the faces
  // carry the label themselves. Labels of 0 or less are left out in both cases.
  if(cs.maxDimension() == 3) {
    updateVolumeGeometry(cs, indexAttr);
    for(CCIndex v : cs.cellsOfDimension(3)) {
      const int label = indexAttr[v].label;
      if(label > 0)
        for(CCIndex f : cs.bounds(v))
          count(label, f);
    }
  } else {
    for(CCIndex f : cs.cellsOfDimension(2))
      if(indexAttr[f].label > 0)
        count(indexAttr[f].label, f);
  }
  // Adds a times the outer product of d with itself, which is the contribution of a point mass a
  // at offset d from the mean.
  const auto addMass = [](Matrix<3, 3, double>& m, double a, const Point& d) {
    for(std::size_t i = 0; i < 3; ++i)
      for(std::size_t j = 0; j < 3; ++j)
        m(i, j) += a * d[i] * d[j];
  };
  for(auto& entry : cells) {
    Cell& cell = entry.second;
    // A zero or NaN area would make the mean undefined. The cell is reported and left without an
    // axis while the others carry on, unlike a failing PCA, which ends the whole run.
    if(!(cell.area > 0)) {
      std::cerr << qPrintable(errorText(QString("Warning, bad area:%1 found for label: %2").arg(cell.area).arg(entry.first)))
                << std::endl;
      continue;
    }
    const Point mean = cell.sum / cell.area;
    for(CCIndex f : cell.faces) {
      const std::vector<CCIndex> vs = cs.faceVertices(f);
      const CCIndexData& d = indexAttr[f];
      // A triangle counts as one point mass at its centre, so the spread inside the triangle
      // itself is not included.
      if(vs.size() == 3) {
        addMass(cell.moment, d.measure, d.pos - mean);
        continue;
      }
      // Fanned from the face's centre.
      const Point& c = d.pos;
      // Each edge v-w forms a triangle with the centre c, and the modulo closes the loop from the
      // last vertex to the first. A unit square gives four triangles of area 0.25 whose centroids
      // lie 1/3 from its centre. Along one side direction two of them contribute: 2 * 0.25 / 9 =
      // 0.056, which becomes an axis value of 2 * sqrt(0.056) = 0.47.
      for(std::size_t i = 0; i < vs.size(); ++i) {
        const Point& v = indexAttr[vs[i]].pos;
        const Point& w = indexAttr[vs[(i + 1) % vs.size()]].pos;
        addMass(cell.moment, 0.5 * norm((v - c) ^ (v - w)), (v + w + c) / 3.0 - mean);
      }
    }
    PCA pca;
    // Dividing by the area turns the summed moment into a variance, so the result depends on the
    // shape and size of the cell and not on how finely it is meshed into mass.
    if(!pca(cell.moment / cell.area))
      throw errorText(QString("Error performing PCA for label %1").arg(entry.first));
    // A variance a rounding error below zero is zero.
    const Point values(2.0 * std::sqrt(std::max(pca.ev[0], 0.0)), 2.0 * std::sqrt(std::max(pca.ev[1], 0.0)),
                       2.0 * std::sqrt(std::max(pca.ev[2], 0.0)));
    axis[entry.first] = SymmetricTensor(pca.p1, pca.p2, values);
  }
  return true;
}

// ---- Project Dirs ----------------------------------------------------------------------------

CellAxisProjectDirs::CellAxisProjectDirs(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Project Dirs");
  setDesc("Project the cell axis onto fixed directions");
  setIcon(QIcon(":/images/Project.png"));
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Name of cell axis, empty for current", "");
  addParm("First Direction", "Direction of first projection", "0.0 1.0 0.0");
  addParm("Second Direction", "Direction of second projection", "1.0 0.0 0.0");
  addParm("Use Frame", "Project on these directions using the mesh frame", "Yes", booleanChoice());
}

CellAxisProjectDirs::~CellAxisProjectDirs() = default;

bool CellAxisProjectDirs::run()
{
  const Target t = cellAxisTarget();
  Mesh& mesh = *t.mesh;
  const QString cc = t.cc, labeling = t.labeling;
  const QString axis = requireCellAxis(t, "Cell Axis Name");
  // Checked before the attribute is requested below, so that a mistyped name is reported instead
  // of being projected.
  if(!mesh.cellAxisExists(cc, axis, labeling))
    throw errorText(QString("No cell axis named: %1").arg(axis), ":run");
  Point first = vectorFrom<Point>(parmNumbers("First Direction")), second = vectorFrom<Point>(parmNumbers("Second Direction"));
  // The directions are entered in one frame and converted once here; the worker below takes them
  // as given and does not know about frames.
  if(stringToBool(parm("Use Frame"))) {
    first = inStackFrame(mesh, first);
    second = inStackFrame(mesh, second);
  }
  // The result goes to a derived name, so "Growth" yields "Growth-Projected" and the source axis
  // keeps its values.
  const QString outName = axis + "-Projected";
  CellAxis& out = mesh.cellAxisAttr(cc, outName, labeling);
  const bool result = run(mesh.cellAxisAttr(cc, axis, labeling), out, first, second);
  if(result)
    setCellAxis(mesh, cc, outName, QString(), 0.0, true, AllDirections);
  return result;
}

bool CellAxisProjectDirs::run(const CellAxis& axis, CellAxis& out, Point first, Point second)
{
  projectAxis(*this, axis, out, first, second);
  return true;
}

// ---- Project Axis ----------------------------------------------------------------------------

CellAxisProjectAxis::CellAxisProjectAxis(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Project Axis");
  setDesc("Project the cell axis onto another cell axis");
  setIcon(QIcon(":/images/Project.png"));
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Name of cell axis to project, empty for current", "");
  addParm("Cell Axis Project", "Name of cell axis to project on, empty for current", "");
  addParm("Cell Axis Out", "Name of cell axis to project on, empty for current", "");
  addParm("Use Frame", "Project on these directions using the mesh frame", "Yes", booleanChoice());
}

CellAxisProjectAxis::~CellAxisProjectAxis() = default;

bool CellAxisProjectAxis::run()
{
  const Target t = cellAxisTarget();
  Mesh& mesh = *t.mesh;
  const QString cc = t.cc, labeling = t.labeling;
  const QString axis = requireCellAxis(t, "Cell Axis Name", "No cell axis to project");
  const QString onto = requireCellAxis(t, "Cell Axis Project", "No cell axis to project on");
  // Without a name for the output, both sources appear in it: projecting "A" on "B" is stored as
  // "A on B".
  const QString outName = parm("Cell Axis Out").isEmpty() ? axis + " on " + onto : parm("Cell Axis Out");
  const bool result = run(mesh.cellAxisAttr(cc, axis, labeling), mesh.cellAxisAttr(cc, onto, labeling),
                          mesh.cellAxisAttr(cc, outName, labeling));
  if(result)
    setCellAxis(mesh, cc, outName, labeling, 2.0, true, AllDirections);
  return result;
}

// Combines the directions of one axis with the values of the other. A label needs an entry in both
// maps; one that has no partner in onto is passed over without an error.
bool CellAxisProjectAxis::run(const CellAxis& axis, const CellAxis& onto, CellAxis& out)
{
  for(const auto& entry : axis) {
    const auto it = onto.find(entry.first);
    if(it == onto.end())
      continue;
    // The third direction is rebuilt as the cross product of the first two. The values follow the
    // order of these directions and are not sorted by size, so the first may well be the smallest.
    const Point a1 = it->second.ev1(), a2 = it->second.ev2(), a3 = a1 ^ a2;
    out[entry.first] =
      SymmetricTensor(a1, a2, Point(tensorAlong(entry.second, a1), tensorAlong(entry.second, a2), tensorAlong(entry.second, a3)));
  }
  return true;
}

// ---- Average ---------------------------------------------------------------------------------

CellAxisAverage::CellAxisAverage(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Average");
  setDesc("Average the cell axis by labeled cell");
  setIcon(QIcon(":/images/CellAxisSave.png"));
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Axis Name", "Name of axis, empty for current", "");
}

CellAxisAverage::~CellAxisAverage() = default;

bool CellAxisAverage::run()
{
  const Target t = cellAxisTarget(true);
  Mesh& mesh = *t.mesh;
  const QString cc = t.cc, labeling = t.labeling;
  const QString axis = requireCellAxis(t, "Axis Name");
  const QString outName = axis + "-Averaged";
  const bool result = run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.labelMap(labeling), mesh.axisAttr(cc, axis),
                          mesh.cellAxisAttr(cc, outName, labeling));
  if(result)
    setCellAxis(mesh, cc, outName, labeling, 0.0, true, AllDirections);
  return result;
}

// Averages the first direction of the faces that share a label. Every face counts the same,
// whatever its area, in contrast to the signal gradient, which weights by area.
bool CellAxisAverage::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                          const AttrMap<int, int>* labelMap, const AttrMap<CCIndex, SymmetricTensor>& axis,
                          CellAxis& out)
{
  struct Sums {
    Point direction, normal;
    int faces = 0;
  };
  std::map<int, Sums> sums;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    // getLabel applies the label map to the face's own label, so faces are grouped by the chosen
    // labeling. An entry exists only once a face has been added, which keeps the division by the
    // face count below from dividing by zero.
    Sums& s = sums[getLabel(indexAttr[f].label, labelMap)];
    s.direction += axis[f].ev1();
    s.normal += indexAttr[f].nrml;
    ++s.faces;
  }
  for(const auto& entry : sums) {
    const Sums& s = entry.second;
    const Point mean = s.direction / double(s.faces);
    const double length = norm(mean);
    // Directions that cancel have no mean direction.
    Point e1, e2;
    if(!(length > 0) || !std::isfinite(length))
      continue;
    e1 = mean / length;
    // Crossing the mean direction with the mean normal gives a second direction perpendicular to
    // both. If the mean direction runs along the normal there is no such direction, and the label
    // is skipped.
    if(!unitCross(e1, s.normal / double(s.faces), e2))
      continue;
    out[entry.first] = SymmetricTensor(e1, e2, Point(1.0, 1.0, 0.0));
  }
  return true;
}

// ---- Line Width ------------------------------------------------------------------------------

CellAxisLineWidth::CellAxisLineWidth(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Cell Axis Line Width");
  setDesc("Set cell axis line width");
  setIcon(QIcon(":/images/CellAxisSave.png"));
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Cell axis name to set, empty for current", "");
  addParm("Line Width", "Width to draw cell axis lines", "2.0");
}

CellAxisLineWidth::~CellAxisLineWidth() = default;

bool CellAxisLineWidth::run()
{
  const Target t = cellAxisTarget(true);
  const QString axis = requireCellAxis(t, "Cell Axis Name");
  const double width = parmDouble("Line Width");
  // The negated comparison also turns away NaN. It stands before the mesh calls, so a refused
  // width changes nothing.
  if(!(width >= 1.0))
    throw errorText("Line width cannot be less than 1.0");
  t.mesh->updateDrawChoices();
  return t.mesh->cellAxisSetLineWidth(t.cc, axis, t.labeling, width);
}

// ---- Signal Gradient -------------------------------------------------------------------------

CellAxisFromSignalGradient::CellAxisFromSignalGradient(const Process& parent) : CellAxisProcess(parent)
{
  setName("Mesh/Cell Axis/Signal Gradient");
  setDesc("Create a cell axis from a signal gradient");
  setIcon(QIcon(":/images/SmoothColor.png"));
  setPrefix("4");
  addParm("Signal", "Name of the signal, empty for default (axis-type)", "");
  addParm("Labeling", "Labeling to use, empty for current", "");
  addParm("Cell Axis", "Name of the cell axis, empty for current", "Cell Signal Gradient");
}

CellAxisFromSignalGradient::~CellAxisFromSignalGradient() = default;

bool CellAxisFromSignalGradient::run()
{
  Mesh& mesh = axisMesh(false);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString signal = requireInputSignal(mesh, parm("Signal"));
  const QString labeling = requireLabeling(mesh, parm("Labeling"));
  const QString axisName = getCellAxis(mesh, cc, parm("Cell Axis"));
  if(axisName.isEmpty())
    throw errorText("No axis");
  // The labeling called "Labels" is the one stored on the faces themselves, so it needs no map; a
  // null pointer tells the worker to use the face labels directly.
  AttrMap<int, int>* labelMap = labeling == QLatin1String("Labels") ? nullptr : mesh.labelMap(labeling);
  const CCStructure& cs = mesh.ccStructure(cc);
  const bool result = run(cs, mesh.indexAttr(), cs.cellsOfDimension(2), readSignal(mesh, signal),
                          mesh.cellAxisAttr(cc, axisName, labeling), labelMap);
  // Only the first direction is shown: it holds the gradient, while the second is just its
  // perpendicular in the surface.
  if(result)
    setCellAxis(mesh, cc, axisName, labeling, 2.0, true, Vector<3, bool>(true, false, false));
  return result;
}

// Averages unit gradient directions weighted by triangle area, so the steepness of the signal has
// no influence. Areas 3 and 1 with gradients along x and y sum to (3, 1, 0), divided by 4 give
// (0.75, 0.25, 0), and normalised (0.95, 0.32, 0).
bool CellAxisFromSignalGradient::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                                     const std::vector<CCIndex>& faces, const AttrMap<CCIndex, double>& signal,
                                     CellAxis& out, AttrMap<int, int>* labelMap)
{
  out.clear();
  // Measures and normals are read for each face below and must match the current positions.
  updateGeometry(cs, indexAttr);
  struct Sums {
    Point gradient, normal;
    double area = 0;
    bool flat = false; // a triangle without gradient leaves its cell without a direction
  };
  std::map<int, Sums> sums;
  for(CCIndex f : faces) {
    const std::vector<CCIndex> vs = cs.faceVertices(f);
    // The gradient is computed from exactly three corners, so polygons with more are skipped and
    // add nothing to their cell.
    if(vs.size() != 3)
      continue;
    int label = indexAttr[f].label;
    if(labelMap)
      label = (*labelMap)[label];
    if(label <= 0)
      continue;
    const Point g = triangleGradient(indexAttr[vs[0]].pos, indexAttr[vs[1]].pos, indexAttr[vs[2]].pos, signal[vs[0]],
                                     signal[vs[1]], signal[vs[2]]);
    const double a = indexAttr[f].measure, length = norm(g);
    // The entry is made before the flatness test so that the flag is remembered: one triangle with
    // a constant signal is enough to leave the whole cell without an axis, however many others
    // have a gradient.
    Sums& s = sums[label];
    if(!(length > 0) || !std::isfinite(length)) {
      s.flat = true;
      continue;
    }
    s.gradient += a * (g / length);
    s.normal += a * indexAttr[f].nrml;
    s.area += a;
  }
  for(const auto& entry : sums) {
    const Sums& s = entry.second;
    if(s.flat || !(s.area > 0))
      continue;
    const Point mean = s.gradient / s.area;
    const double length = norm(mean), normalLength = norm(s.normal);
    Point e2;
    // Needs a mean direction that has not cancelled out, a usable normal, and the two not
    // parallel. Otherwise the label gets no entry, and since out was cleared at the start, no old
    // one remains either.
    if(!(length > 0) || !(normalLength > 0) || !unitCross(mean / length, s.normal / normalLength, e2))
      continue;
    out[entry.first] = SymmetricTensor(mean / length, e2, Point(1.0, 1.0, 1.0));
  }
  return true;
}

// ---- Arrows ----------------------------------------------------------------------------------

CellAxisArrows::CellAxisArrows(const Process& parent)
  : CellAxisProcess(parent, "Cell complex name for source cell axis, empty for current")
{
  setName("Mesh/Cell Axis/Arrows");
  setDesc("Create arrows from a cell axis. Note that many cell axes have no specific direction.\n"
          "The process is designed for those that do, like axes from gradients or coordinate systems.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Labeling", "Labeling to use, empty for current", "");
  addParm("Cell Axis", "Name of the cell axis, empty for current", "");
  addParm("CC Arrows", "Cell complex name for the arrows", "Arrows");
  addParm("Direction", "Which principal direction, 1-3", "1", QStringList{"1", "2", "3"});
  addParm("Thresh", "Threshold min max, drops arrows under min and clips to max", "0.0 0.0");
  addParm("Arrow Scale", "Arrow length scale", "5.0");
  addParm("Arrow Tip", "Arrow relative tip size", "0.3");
  addParm("Arrow Width", "Arrow relative tip width", "0.2");
  addParm("Line Width", "Arrow line width", "2.0");
  addParm("Offset", "Amount to offset the lines", "0.5");
  addParm("Fixed", "Use fixed length arroes", "No", booleanChoice());
  addParm("Reset", "Reset output mesh", "Yes", booleanChoice());
  addParm("Invert", "Invert direction", "No", booleanChoice());
  addParm("Color Map", "Name of color map", "Single Yellow",
          QStringList{"Single Green", "Single Red", "Single Cyan", "Single Yellow"});
}

CellAxisArrows::~CellAxisArrows() = default;

bool CellAxisArrows::run()
{
  Mesh& mesh = axisMesh(false);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString arrowsName = parm("CC Arrows");
  if(arrowsName.isEmpty())
    throw errorText("No arrow cell complex");
  // The arrows replace the content of their complex: never the source's.
  if(arrowsName == cc)
    throw errorText("Arrow cell complex must differ from the cell complex");
  const QString labeling = requireLabeling(mesh, parm("Labeling"));
  const QString axisName = getCellAxis(mesh, cc, parm("Cell Axis"));
  if(axisName.isEmpty())
    throw errorText("No axis");
  if(!mesh.cellAxisExists(cc, axisName, labeling))
    throw errorText(QString("No cell axis named: %1").arg(axisName));
  const int direction = parmInt("Direction");
  const Vector<2, double> thresh = vectorFrom<Vector<2, double>>(parmNumbers("Thresh"));
  const double scale = parmDouble("Arrow Scale"), tip = parmDouble("Arrow Tip"),
               width = parmDouble("Arrow Width"), lineWidth = parmDouble("Line Width"),
               offset = parmDouble("Offset");
  // Checked here too, so that a refused run does not empty the arrow complex first.
  if(!(scale > 0))
    throw errorText("Arrow scale must be > 0");
  if(direction < 1 || direction > 3)
    throw errorText(QString("Invalid direction: %1").arg(direction));
  CCStructure& arrows = mesh.ccStructure(arrowsName);
  // With Reset off, the new arrows are added to those already in the complex. All parameter checks
  // on scale and direction stand above this line for that reason.
  if(stringToBool(parm("Reset")))
    arrows.clear();
  const bool result = run(arrows, mesh.indexAttr(), mesh.cellAxisAttr(cc, axisName, labeling),
                          mesh.cellAxisCentersNormals(cc, labeling), direction, thresh, scale, tip, width, offset,
                          stringToBool(parm("Fixed")), stringToBool(parm("Invert")));
  CCDrawParms& draw = mesh.drawParms(arrowsName);
  if(lineWidth > 0)
    draw.drawParm(arrowsName, "Edges", "Edges", "Line Width", "1.0") = QString::number(lineWidth);
  draw.setGroupVisible("Edges", true);
  if(!parm("Color Map").isEmpty())
    setColors(draw.colorMap(arrowsName + "#Vertex"), parm("Color Map"), 0);
  mesh.updateDrawChoices();
  mesh.updateAll(arrowsName, true);
  return result;
}

bool CellAxisArrows::run(CCStructure& arrows, AttrMap<CCIndex, CCIndexData>& indexAttr, const CellAxis& axis,
                         const AttrMap<int, Matrix<2, 3, double>>& centersNormals, int direction,
                         const Vector<2, double>& thresh, double scale, double tip, double width, double offset,
                         bool fixed, bool invert)
{
  // Repeated from the parameter check because this overload can be called directly with any
  // numbers. The direction is likewise tested again in the switch below, for each label.
  if(!(scale > 0))
    throw errorText("Arrow scale must be > 0");
  tip = std::max(tip, 0.0);
  width = std::max(width, 0.0);
  for(const auto& entry : axis) {
    const SymmetricTensor& t = entry.second;
    Point d;
    double m = 0;
    switch(direction) {
    case 1: d = t.ev1(); m = t.evals()[0]; break;
    case 2: d = t.ev2(); m = t.evals()[1]; break;
    case 3: d = t.ev3(); m = t.evals()[2]; break;
    default: throw errorText(QString("Invalid direction: %1").arg(direction));
    }
    // Compares the magnitude, so negative values are filtered like positive ones. A limit of 0 or
    // less switches this test off, and the same holds for the upper limit.
    if(thresh[0] > 0 && std::fabs(m) < thresh[0])
      continue;
    if(thresh[1] > 0 && std::fabs(m) > thresh[1])
      m = m * thresh[1] / std::fabs(m);
    if(invert)
      d = -d;
    // A negative value gives a negative length, which swaps the two ends and makes the arrow point
    // against d. A fixed length ignores value and sign, though the lower threshold has already
    // dropped small ones.
    const double length = fixed ? scale : m * scale;
    const double dn = norm(d);
    if(!(dn > 0))
      continue;
    const Matrix<2, 3, double>& cn = centersNormals[entry.first];
    // Row 0 of the matrix is the centre of the label, row 1 its normal.
    const Point c(cn(0, 0), cn(0, 1), cn(0, 2)), n(cn(1, 0), cn(1, 1), cn(1, 2));
    const Point p0 = c - (length / 2) * d + offset * n, p1 = c + (length / 2) * d + offset * n;
    // The barbs start from a point set back from the head and spread sideways along u, which is
    // perpendicular to both arrow and normal. With a unit direction, length 10, tip 0.3 and width
    // 0.2, the shaft reaches 5 to each side of the centre and the barbs end 3 behind the head and
    // 2 to either side. The offset along the normal is added to all points alike, so the arrow is
    // shifted without changing shape.
    const Point base = c + (length / 2) * d - tip * length * d, u = (d / dn) ^ n;
    addLine(arrows, indexAttr, p0, p1);
    addLine(arrows, indexAttr, p1, base + width * length * u + offset * n);
    addLine(arrows, indexAttr, p1, base - width * length * u + offset * n);
  }
  return true;
}

// ---- Registration ----------------------------------------------------------------------------

VLT_REGISTER_PROCESS(CellAxisSave);
VLT_REGISTER_PROCESS(CellAxisLoad);
VLT_REGISTER_PROCESS(MeshShapePCA);
VLT_REGISTER_PROCESS(CellAxisProjectDirs);
VLT_REGISTER_PROCESS(CellAxisProjectAxis);
VLT_REGISTER_PROCESS(CellAxisAverage);
VLT_REGISTER_PROCESS(CellAxisLineWidth);
VLT_REGISTER_PROCESS(CellAxisFromSignalGradient);
VLT_REGISTER_PROCESS(CellAxisArrows);

} // namespace vlt
