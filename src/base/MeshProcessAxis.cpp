#include "MeshProcessAxis.hpp"

#include "algo/Axes.h"
#include "algo/CellSets.h"
#include "algo/PCA.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/CalcBounds.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "base/Environment.h"
#include "io/SaveFile.h"

#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QIcon>
#include <QStringList>
#include <QTextStream>

#include <QGLViewer/manipulatedFrame.h>

namespace vlt {

using Point = Vector<3, double>;

AxisProcess::AxisProcess(const Process& parent, const QString& ccDescription) : SignalProcess(parent)
{
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", ccDescription, "");
}

AxisProcess::~AxisProcess() = default;

Mesh& AxisProcess::axisMesh(bool invalidStackText)
{
  return requireStackMesh(parm("Stack"), invalidStackText ? MissingStack::InvalidStack : MissingStack::NoStackMesh);
}

bool AxisProcess::askCsvFile(QWidget* parent, const QString& parameter, const QString& caption, bool open,
                             const QString& filter, bool relative)
{
  QString name = parm(parameter);
  if(name.isEmpty()) {
    if(!parent)
      return false;
    name = open ? QFileDialog::getOpenFileName(parent, caption, QDir::currentPath(), filter)
                : QFileDialog::getSaveFileName(parent, caption, QDir::currentPath(), filter);
    if(name.isEmpty())
      return false;
  }
  if(!name.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
    name += ".csv";
  setParm(parameter, relative ? stripCurrentDir(name) : name);
  return true;
}

Point AxisProcess::inStackFrame(Mesh& mesh, const Point& direction)
{
  Stack* stack = mesh.stack();
  if(!stack)
    return direction;
  const qglviewer::Vec v = stack->frame().transformOf(qglviewer::Vec(direction[0], direction[1], direction[2]));
  return Point(v.x, v.y, v.z);
}

namespace {

const Vector<3, bool> AllDirections(true, true, true);

} // namespace

// ---- Save Axis Attribute ---------------------------------------------------------------------

SaveAxisAttr::SaveAxisAttr(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Save Axis Attribute");
  setDesc("Save an axis attribute to a file");
  setIcon(QIcon(":/images/CellAxisSave.png"));
  addParm("Axis Name", "Name of axis attribute to save, empty for current", "");
  addParm("Output File", "Path to output file", "");
}

SaveAxisAttr::~SaveAxisAttr() = default;

bool SaveAxisAttr::initialize(QWidget* parent)
{
  return askCsvFile(parent, "Output File", "Choose spreadsheet file to save", false);
}

bool SaveAxisAttr::run()
{
  Mesh& mesh = axisMesh();
  const QString cc = requireCC(mesh, parm("CC Name"), ":run");
  const QString axis = parm("Axis Name");
  if(axis.isEmpty())
    throw errorText("No axis attribute name", ":run");
  const QString file = parm("Output File");
  if(file.isEmpty())
    throw errorText("No output file", ":run");
  if(!mesh.axisExists(cc, axis))
    throw errorText(QString("No axis named (%1) exists").arg(axis), ":run");
  return run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.axisAttr(cc, axis), file);
}

bool SaveAxisAttr::run(const CCStructure&, const AttrMap<CCIndex, CCIndexData>& indexAttr, const AxisAttr& axis,
                       const QString& fileName)
{
  // Checked before the file is touched, so a refused save keeps the old file.
  if(axis.empty())
    throw errorText("Axis is empty", ":");
  QString text;
  QTextStream out(&text);
  out << "CCIndex, Label, PosX, PosY, PosZ, eVec1X, eVec1Y, eVec1Z, eVec2X, eVec2Y, eVec2Z, eVal1, eVal2, eVal3\n";
  for(const auto& entry : axis) {
    const CCIndexData& d = indexAttr[entry.first];
    const SymmetricTensor& t = entry.second;
    out << quint64(entry.first.value) << ',' << d.label;
    for(const Point* v : {&d.pos, &t.ev1(), &t.ev2(), &t.evals()})
      for(std::size_t i = 0; i < 3; ++i)
        out << ',' << (*v)[i];
    out << '\n';
  }
  out.flush();
  SaveFile file(fileName);
  if(!file.open() || !file.write(text.toLocal8Bit()) || !file.commit())
    throw errorText("Unable to write to output file", ":");
  return true;
}

// ---- Load Axis Attribute ---------------------------------------------------------------------

LoadAxisAttr::LoadAxisAttr(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Load Axis Attribute");
  setDesc("Load an axis attribute from a file");
  setIcon(QIcon(":/images/CellAxisOpen.png"));
  addParm("Axis Name", "Name of axis attribute to save, empty for current", "Axis");
  addParm("Input File", "Path to input file", "");
}

LoadAxisAttr::~LoadAxisAttr() = default;

bool LoadAxisAttr::initialize(QWidget* parent)
{
  return askCsvFile(parent, "Input File", "Choose spreadsheet file to load", true);
}

bool LoadAxisAttr::run()
{
  Mesh& mesh = axisMesh();
  const QString cc = requireCC(mesh, parm("CC Name"), ":run");
  const QString axisName = parm("Axis Name");
  if(axisName.isEmpty())
    throw errorText("No axis attribute name", ":run");
  const QString file = parm("Input File");
  if(file.isEmpty())
    throw errorText("No input file", ":run");
  AxisAttr& axis = mesh.axisAttr(cc, axisName);
  const bool result = run(mesh.ccStructure(cc), mesh.indexAttr(), axis, file);
  if(result) {
    setAxis(mesh, cc, axisName, axisScale(1.0, axisBounds(axis)), true, AllDirections);
    mesh.updateAxis(cc);
    mesh.updateDrawChoices();
  }
  return result;
}

bool LoadAxisAttr::run(const CCStructure&, const AttrMap<CCIndex, CCIndexData>&, AxisAttr& axis,
                       const QString& fileName)
{
  static const char* const Fields[] = {"CCIndex", "Label",  "PosX",   "PosY",   "PosZ",  "eVec1X", "eVec1Y",
                                       "eVec1Z",  "eVec2X", "eVec2Y", "eVec2Z", "eVal1", "eVal2",  "eVal3"};
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw errorText(QString("File '%1' cannot be opened for reading").arg(fileName));
  QTextStream in(&file);
  std::vector<std::pair<CCIndex, SymmetricTensor>> rows;
  bool header = true;
  for(int line = 1; !in.atEnd(); ++line) {
    const QString text = in.readLine().trimmed();
    if(text.isEmpty())
      continue;
    const QStringList fields = text.split(',');
    if(fields.size() != 14)
      throw errorText(QString("File '%1', line %2: 14 fields expected, %3 found").arg(fileName).arg(line).arg(fields.size()));
    if(header) {
      header = false;
      continue;
    }
    bool ok = false;
    const quint64 index = fields[0].trimmed().toULongLong(&ok);
    if(!ok || !CCIndex(index).isCell())
      throw errorText(QString("File '%1', line %2: invalid %3").arg(fileName).arg(line).arg(Fields[0]));
    double v[14];
    for(int k = 1; k < 14; ++k) {
      v[k] = fields[k].trimmed().toDouble(&ok);
      if(!ok)
        throw errorText(QString("File '%1', line %2: invalid %3").arg(fileName).arg(line).arg(Fields[k]));
    }
    const Point ev1(v[5], v[6], v[7]), ev2(v[8], v[9], v[10]);
    if(normsq(ev1) == 0 || normsq(ev2) == 0)
      continue;
    rows.emplace_back(CCIndex(index), SymmetricTensor(ev1, ev2, Point(v[11], v[12], v[13])));
  }
  if(header)
    throw errorText(QString("File '%1' has no header").arg(fileName));
  axis.clear();
  for(const auto& row : rows)
    axis[row.first] = row.second;
  setStatus(QString("Loaded %1 axis entries").arg(axis.size()));
  return true;
}

// ---- Clear Axis Attribute --------------------------------------------------------------------

ClearAxisAttr::ClearAxisAttr(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Clear Axis Attribute");
  setDesc("Clear axis for selected cells");
  setIcon(QIcon(":/images/CellAxisOpen.png"));
  addParm("Axis Name", "Name of axis attribute to save, empty for current", "");
  addParm("Erase All", "Erase all, or just the selected cells", "All", booleanChoice());
}

ClearAxisAttr::~ClearAxisAttr() = default;

bool ClearAxisAttr::run()
{
  Mesh& mesh = axisMesh();
  const QString cc = requireCC(mesh, parm("CC Name"), ":run");
  const QString axis = getAxis(mesh, cc, parm("Axis Name"));
  if(axis.isEmpty())
    throw errorText("No axis attribute name", ":run");
  if(!mesh.axisExists(cc, axis))
    throw errorText(QString("No axis named (%1) exists").arg(axis), ":run");
  const bool eraseAll = stringToBool(parm("Erase All"));
  mesh.updateDrawChoices();
  return run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.axisAttr(cc, axis), eraseAll);
}

bool ClearAxisAttr::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AxisAttr& axis,
                        bool eraseAll)
{
  if(eraseAll) {
    axis.clear();
    return true;
  }
  for(unsigned d = 0; d <= cs.maxDimension(); ++d) {
    if(d == 1)
      continue;
    for(CCIndex c : cs.cellsOfDimension((unsigned short)d))
      if(indexAttr[c].selected)
        axis.erase(c);
  }
  return true;
}

// ---- Face PDGs -------------------------------------------------------------------------------

AxisFacePDGs::AxisFacePDGs(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Face PDGs");
  setDesc("Compute PDGs on faces matched by Cell Index");
  setIcon(QIcon(":/images/PDG.png"));
  addParm("Axis Name", "Name of axis", "Face PDGs");
  addParm("Other Stack", "Other Stack name, empty for current", "");
  addParm("Other CC Name", "Other Cell complex name, empty for current", "");
  addParm("Other Axis Name", "Other Name of axis", "Face PDGs");
}

AxisFacePDGs::~AxisFacePDGs() = default;

bool AxisFacePDGs::run()
{
  Mesh& mesh1 = axisMesh();
  const QString cc1 = mesh1.getCCName(parm("CC Name"), false);
  const QString axis1 = parm("Axis Name");
  Mesh* mesh2 = getMesh(parm("Other Stack"), OtherStack);
  if(!mesh2)
    throw errorText(QString("Invalid stack name or no current stack: %1").arg(parm("Other Stack")));
  const QString cc2 = mesh2->getCCName(parm("Other CC Name"), false);
  const QString axis2 = parm("Other Axis Name");
  AxisAttr& a1 = mesh1.axisAttr(cc1, axis1);
  AxisAttr& a2 = mesh2->axisAttr(cc2, axis2);
  a1.clear();
  a2.clear();
  const bool result = run(mesh1.ccStructure(cc1), mesh1.indexAttr(), a1, mesh2->ccStructure(cc2), mesh2->indexAttr(), a2);
  if(result) {
    setAxis(mesh1, cc1, axis1, axisScale(1.0, axisBounds(a1)), true, AllDirections);
    setAxis(*mesh2, cc2, axis2, axisScale(1.0, axisBounds(a2)), true, AllDirections);
  }
  return result;
}

bool AxisFacePDGs::run(const CCStructure& cs1, const AttrMap<CCIndex, CCIndexData>& indexAttr1, AxisAttr& axis1,
                       const CCStructure&, const AttrMap<CCIndex, CCIndexData>& indexAttr2, AxisAttr& axis2)
{
  for(CCIndex f : cs1.cellsOfDimension(2)) {
    std::vector<Point> points, otherPoints;
    for(CCIndex v : cs1.faceVertices(f)) {
      points.push_back(indexAttr1[v].pos);
      otherPoints.push_back(indexAttr2[v].pos);
    }
    SymmetricTensor& t2 = axis2[f];
    computePDGs(points, otherPoints, axis1[f], t2);
  }
  return true;
}

// ---- Axis Project ----------------------------------------------------------------------------

ProjectAxis::ProjectAxis(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Axis Project");
  setDesc("Project the axis onto another coordinate system");
  setIcon(QIcon(":/images/CellAxisSave.png"));
  addParm("Axis Name", "Name of axis, empty for current", "");
  addParm("First Direction", "Direction of first projection", "0.0 1.0 0.0");
  addParm("Second Direction", "Direction of second projection", "1.0 0.0 0.0");
  addParm("Use Frame", "Project on these directions using the mesh frame", "Yes", booleanChoice());
}

ProjectAxis::~ProjectAxis() = default;

bool ProjectAxis::run()
{
  Mesh& mesh = axisMesh();
  const QString cc = requireCC(mesh, parm("CC Name"), ":run");
  const QString axis = getAxis(mesh, cc, parm("Axis Name"));
  if(axis.isEmpty())
    throw errorText("No axis", ":run");
  if(!mesh.axisExists(cc, axis))
    throw errorText(QString("No axis named (%1) exists").arg(axis), ":run");
  Point first = vectorFrom<Point>(parmNumbers("First Direction")), second = vectorFrom<Point>(parmNumbers("Second Direction"));
  if(stringToBool(parm("Use Frame"))) {
    first = inStackFrame(mesh, first);
    second = inStackFrame(mesh, second);
  }
  const QString outName = axis + "-Projected";
  const bool result = run(mesh.axisAttr(cc, axis), mesh.axisAttr(cc, outName), first, second);
  if(result)
    setAxis(mesh, cc, outName, mesh.axisBounds(cc, axis, 0)[0], true, AllDirections);
  return result;
}

bool ProjectAxis::run(const AxisAttr& axis, AxisAttr& out, Point first, Point second)
{
  projectAxis(*this, axis, out, first, second);
  return true;
}

// ---- Axis Signal -----------------------------------------------------------------------------

AxisSignal::AxisSignal(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Axis Signal");
  setDesc("Averages the signal of each node, based on its immediate neighbors.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Signal", "Name of the signal, empty for default (axis-type)", "");
  addParm("Axis", "Name of the axis, empty for current", "");
  addParm("Type",
          "Type of signal to display\nPD1 - first principal direction\nPD2 - second principal direction\n"
          "Trace - trace\n",
          "Trace", QStringList{"PD1", "PD2", "Trace"});
}

AxisSignal::~AxisSignal() = default;

bool AxisSignal::run()
{
  Mesh& mesh = axisMesh(false);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString axis = getAxis(mesh, cc, parm("Axis"));
  if(axis.isEmpty())
    throw errorText("No axis");
  if(!mesh.axisExists(cc, axis))
    throw errorText(QString("No axis named (%1) exists").arg(axis));
  const QString type = parm("Type");
  if(type.isEmpty())
    throw errorText("Type selected");
  const QString signal = parm("Signal").isEmpty() ? axis + ' ' + type : parm("Signal");
  AttrMap<CCIndex, double>& values = mesh.signalAttr<double>(signal);
  const bool result = run(mesh.ccStructure(cc), mesh.indexAttr(), mesh.axisAttr(cc, axis), values, type);
  if(result) {
    mesh.updateProperties(cc);
    const QString previous = mesh.signal();
    mesh.setSignal(signal);
    mesh.setSignalBounds(calcBounds(values), signal);
    if(previous != signal) {
      CCDrawParms& draw = mesh.drawParms(cc);
      draw.setGroupVisible("Faces", true);
      draw.setRenderChoice("Faces", signal);
    }
  }
  return result;
}

bool AxisSignal::run(const CCStructure&, const AttrMap<CCIndex, CCIndexData>&, const AxisAttr& axis,
                     AttrMap<CCIndex, double>& signal, const QString& type)
{
  const QString t = type.toLower();
  for(const auto& entry : axis) {
    const Point& l = entry.second.evals();
    signal[entry.first] = t == QLatin1String("pd1") ? l[0] : t == QLatin1String("pd2") ? l[1] : l[0] + l[1];
  }
  return true;
}

// ---- Signal Gradient -------------------------------------------------------------------------

SignalGradient::SignalGradient(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Signal Gradient");
  setDesc("Create and axis based on the gradient of the current signal.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Signal", "Name of the signal, empty for default (axis-type)", "");
  addParm("Axis", "Name of the axis to create, empty to add gradient to signal name", "");
}

SignalGradient::~SignalGradient() = default;

bool SignalGradient::run()
{
  Mesh& mesh = axisMesh(false);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString signal = requireInputSignal(mesh, parm("Signal"), "No signal");
  QString axisName = getAxis(mesh, cc, parm("Axis"));
  if(axisName.isEmpty())
    axisName = signal + " Gradient";
  const CCStructure& cs = mesh.ccStructure(cc);
  AxisAttr& axis = mesh.axisAttr(cc, axisName);
  const bool result = run(cs, mesh.indexAttr(), activeFaces(cs, mesh.indexAttr()), readSignal(mesh, signal), axis);
  if(result) {
    mesh.updateAxis(cc);
    mesh.updateDrawChoices();
    setAxis(mesh, cc, axisName, axisScale(1.0, axisBounds(axis)), true, Vector<3, bool>(true, false, false));
  }
  return result;
}

bool SignalGradient::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                         const std::vector<CCIndex>& faces, const AttrMap<CCIndex, double>& signal, AxisAttr& axis)
{
  // Entries are made before the parallel loop, which then writes each face's own slot.
  std::vector<SymmetricTensor> result(faces.size());
  std::vector<char> made(faces.size(), 0);
  parallelCells(faces.size(), [&](std::size_t i) {
    const std::vector<CCIndex> vs = cs.faceVertices(faces[i]);
    if(vs.size() != 3)
      return;
    const Point g = triangleGradient(indexAttr[vs[0]].pos, indexAttr[vs[1]].pos, indexAttr[vs[2]].pos, signal[vs[0]],
                                     signal[vs[1]], signal[vs[2]]);
    const double length = norm(g);
    if(!(length > 0) || !std::isfinite(length))
      return;
    const Point e1 = g / length, side = e1 ^ indexAttr[faces[i]].nrml;
    const double sideLength = norm(side);
    if(!(sideLength > 0))
      return;
    result[i] = SymmetricTensor(e1, side / sideLength, Point(1.0, 1.0, 1.0));
    made[i] = 1;
  });
  for(std::size_t i = 0; i < faces.size(); ++i)
    if(made[i])
      axis[faces[i]] = result[i];
  return true;
}

// ---- Set Axis Line Width ---------------------------------------------------------------------

SetAxisLineWidth::SetAxisLineWidth(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Set Axis Line Width");
  setDesc("Set the width of the axis lines");
  setIcon(QIcon(":/images/CellAxisOpen.png"));
  addParm("Axis Name", "Name of axis attribute to save, empty for current", "");
  addParm("Width", "The width to draw the liness", "2.0");
}

SetAxisLineWidth::~SetAxisLineWidth() = default;

bool SetAxisLineWidth::run()
{
  Mesh& mesh = axisMesh();
  const QString cc = requireCC(mesh, parm("CC Name"), ":run");
  const QString axis = getAxis(mesh, cc, parm("Axis Name"));
  if(axis.isEmpty())
    throw errorText("No axis attribute name", ":run");
  if(!mesh.axisExists(cc, axis))
    throw errorText(QString("No axis named (%1) exists").arg(axis), ":run");
  const double width = parmDouble("Width");
  if(!(width > 0))
    throw errorText("Width must be > 0", ":run");
  mesh.updateAxis();
  mesh.updateDrawChoices();
  return mesh.axisSetLineWidth(cc, axis, width);
}

// ---- Volume Axis From Faces ------------------------------------------------------------------

VolumeAxisFromFaces::VolumeAxisFromFaces(const Process& parent) : AxisProcess(parent)
{
  setName("Mesh/Axis/Volume Axis From Faces");
  setDesc("Average an axis from (active) faces to volumes");
  addParm("Axis Name", "Name of the axis to average, empty for current", "");
}

VolumeAxisFromFaces::~VolumeAxisFromFaces() = default;

bool VolumeAxisFromFaces::run()
{
  Mesh& mesh = axisMesh(false);
  const QString cc = requireCC(mesh, parm("CC Name"));
  const QString axis = getAxis(mesh, cc, parm("Axis Name"));
  if(axis.isEmpty())
    throw errorText("No axis");
  if(!mesh.axisExists(cc, axis))
    throw errorText(QString("No axis named (%1) exists").arg(axis));
  const CCStructure& cs = mesh.ccStructure(cc);
  const bool onlySelected = !selectedCells(cs, mesh.indexAttr(), 2).empty();
  const QString outName = axis + "-Avg";
  AxisAttr& out = mesh.axisAttr(cc, outName);
  const bool result = run(cs, mesh.indexAttr(), mesh.axisAttr(cc, axis), out, onlySelected);
  if(result) {
    mesh.updateAxis(cc);
    mesh.updateDrawChoices();
    setAxis(mesh, cc, outName, axisScale(10.0, axisBounds(out)), true, AllDirections);
  }
  return result;
}

bool VolumeAxisFromFaces::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                              const AxisAttr& faceAxis, AxisAttr& volumeAxis, bool onlySelected)
{
  if(cs.maxDimension() < 3)
    return true;
  for(CCIndex volume : cs.cellsOfDimension(3)) {
    Matrix<3, 3, double> sum;
    double weight = 0;
    for(CCIndex f : cs.bounds(volume)) {
      const CCIndexData& d = indexAttr[f];
      if(onlySelected && !d.selected)
        continue;
      sum += d.measure * faceAxis[f].toMatrix();
      weight += d.measure;
    }
    if(!(weight > 0))
      continue;
    PCA pca;
    if(!pca(sum / weight))
      continue;
    volumeAxis[volume] = SymmetricTensor(pca.p1, pca.p2, pca.ev);
  }
  return true;
}

// ---- Registration ----------------------------------------------------------------------------

VLT_REGISTER_PROCESS(SaveAxisAttr);
VLT_REGISTER_PROCESS(LoadAxisAttr);
VLT_REGISTER_PROCESS(ClearAxisAttr);
VLT_REGISTER_PROCESS(AxisFacePDGs);
VLT_REGISTER_PROCESS(ProjectAxis);
VLT_REGISTER_PROCESS(AxisSignal);
VLT_REGISTER_PROCESS(SignalGradient);
VLT_REGISTER_PROCESS(SetAxisLineWidth);
VLT_REGISTER_PROCESS(VolumeAxisFromFaces);

} // namespace vlt
