/*
 * Opens and saves meshes in the program's own file format and runs the dialogs for both. Opening
 * chooses a reader from the magic bytes and version; current files go to Mesh::read, while older
 * ones are decoded here into a temporary mesh whose content then replaces the target's. The older
 * readers share one path: vertices, neighbour rings, triangles or volume faces, and from these a
 * cell complex. What ties them together is the device position, as each reader goes on where the
 * last one stopped, so the order of the reads is the file layout. Damage in older files is thrown
 * as a QString; other failures return false with an error message.
 */
#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemManage.hpp"
#include "MeshProcessSystemCellGraph.hpp"
#include "MeshProcessSystemExport.hpp"
#include "MeshProcessSystemImport.hpp"

#include "ui_OpenMeshDialog.h"
#include "ui_SaveMeshDialog.h"

#include "algo/FaceAttr.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/QStringStream.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "cc/CCBuild.h"
#include "cc/CCCheck.h"
#include "cc/CCStructure.h"
#include "core/OutputStack.h"
#include "core/Registration.h"
#include "data/CalcBounds.h"
#include "data/ColorMapLookup.h"
#include "data/ComplexRecord.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/SaveFile.h"

#include <QByteArray>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QIODevice>
#include <QImage>
#include <QString>

#include <QGLViewer/manipulatedFrame.h>

#include <algorithm>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <unordered_set>

namespace vlt {

// ---- shared helpers -----------------------------------------------------------------------

QList<int> extractVersion(QIODevice& device)
{
  // Reads one byte at a time up to the space, so that the device is left on the first byte after
  // it, where the next reader goes on. "2.1 " gives the list 2, 1. An empty part, as in "2. ", is
  // not an integer and throws.
  QByteArray text;
  text.reserve(10);
  char c = 0;
  while(true) {
    if(device.read(&c, 1) != 1)
      throw QString("extractVersion:Could not read enough data from file (read = %1, expected = %2)")
        .arg(text.size())
        .arg(text.size() + 1);
    if(c == ' ')
      break;
    text.append(c);
  }
  QList<int> version;
  for(const QByteArray& part : text.split('.')) {
    bool ok = false;
    const int n = part.toInt(&ok, 10);
    if(!ok)
      throw QString("extractVersion:Version number must contain only integers (read = '%1')")
        .arg(QString::fromLatin1(part));
    version << n;
  }
  return version;
}

// Converts a position from an old file. Unless it was stored scaled, each axis is divided by the
// stack's scale and multiplied by its scaleFactor: 6 with scale 2 and factor 1 gives 3. The change
// into the stack's frame comes second, since it works on the scaled position.
Vector<3, double> realPos(const Vector<3, double>& pos, bool scaled, bool transform, const Stack& stack)
{
  Vector<3, double> p = pos;
  if(!scaled)
    for(int k = 0; k < 3; ++k)
      p[k] = p[k] / stack.scale()[k] * stack.scaleFactor;
  if(!transform)
    return p;
  const qglviewer::Vec v = stack.frame().coordinatesOf(qglviewer::Vec(p[0], p[1], p[2]));
  return Vector<3, double>(v.x, v.y, v.z);
}

// Gives a triangle a signed number counted from 1. The first sighting creates the face and returns
// it positive; a later one returns it negative, for the volume on the other side. With no faces
// yet, (2, 5, 7) returns 1, and (2, 7, 5) from the next cell returns -1. Counting from 1 matters
// because 0 could carry no sign.
int getFace(AttrMap<Vector<3, unsigned>, int>& table, unsigned e, unsigned a, unsigned b, std::vector<CCIndex>& faces,
            std::vector<std::vector<unsigned>>& faceVertices)
{
  // Sorting a and b makes both windings share a key. The vertex e is not sorted in, so callers
  // must pass the smallest vertex there, as readCellMesh does.
  const Vector<3, unsigned> key(e, std::min(a, b), std::max(a, b));
  const auto it = table.find(key);
  if(it != table.end())
    return -it->second;
  // Taken before the push, so face k ends up at faces[k - 1], with its vertices at the same place
  // in faceVertices.
  const int k = int(faces.size()) + 1;
  table[key] = k;
  faces.push_back(CCIndexFactory.getIndex());
  faceVertices.push_back({e, a, b});
  return k;
}

namespace {

// The most bytes one QByteArray holds: its header and the closing zero share the int range.
constexpr qint64 largestByteArray = qint64(std::numeric_limits<int>::max()) - qint64(sizeof(QArrayData)) - 1;

// Little-endian fields from a device; a short read throws the given text, so no value that was
// not read is ever used.
template <typename T> T readLE(QIODevice& device, const QString& error)
{
  // The bytes are copied as they stand, which yields the file's little-endian value on a
  // little-endian host.
  T v;
  if(device.read(reinterpret_cast<char*>(&v), qint64(sizeof(T))) != qint64(sizeof(T)))
    throw error;
  return v;
}

void skipBytes(QIODevice& device, qint64 n, const QString& error)
{
  // A zero or negative count skips nothing, so callers can pass a computed remainder without
  // testing it.
  if(n <= 0)
    return;
  if(device.bytesAvailable() < n || device.skip(n) != n)
    throw error;
}

bool atEnd(QIODevice& device) { return device.bytesAvailable() <= 0; }

// Throws error when n items of itemSize bytes cannot be in what is left of the device.
void needBytes(QIODevice& device, quint64 n, quint64 itemSize, const QString& error)
{
  // Divides instead of multiplying, since n * itemSize could wrap round for a huge count. With 100
  // bytes left and items of 46, n may be at most 2. Callers ask this before they size a vector, so
  // a damaged count throws instead of causing a huge allocation.
  const qint64 left = std::max<qint64>(device.bytesAvailable(), 0);
  if(itemSize > 0 && n > quint64(left) / itemSize)
    throw error;
}

void checkCancel()
{
  // Called once per record in the reading loops, so that a long load can be stopped between two
  // records.
  if(!progressAdvance(0, 1000))
    userCancel();
}

// Builds the triangle mesh of the older formats into cs.
void buildTriangles(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                    const std::vector<std::vector<unsigned>>& faceVertices)
{
  if(!ccFromTriangles(cs, vertices, faces, faceVertices))
    throw QString("MeshOpen: Error, the triangles of the file do not form a mesh");
}

// The complex built from the cell lists of older files goes by this name. MeshOpen::run() also
// tests for it to tell whether such a conversion took place.
const QString MeshZRTM = QStringLiteral("MeshZRTM");

// A file names what the faces of its complexes showed when it was saved. The current complex of
// one that names nothing (an older file, or one saved where nothing was drawn) shows the current
// signal, else the current heat map, on its faces, and its faces when it never was drawn.
void showSavedValues(Mesh& mesh)
{
  const QString cc = mesh.ccName();
  if(!mesh.exists(cc))
    return;
  CCDrawParms& dp = mesh.drawParms(cc);
  if(dp.groupList().isEmpty())
    dp.setGroupVisible("Faces", true);
  // A choice that came with the file wins; the fallbacks below are only for complexes that have
  // none.
  if(!dp.currentRenderChoice("Faces").isEmpty())
    return;
  QString choice;
  if(mesh.signalExists(mesh.signal()))
    choice = signalFaceChoice(mesh, cc, mesh.signal());
  else if(mesh.heatExists())
    choice = mesh.heat();
  if(choice.isEmpty())
    return;
  dp.renderChoice("Faces", choice);
  dp.setRenderChoice("Faces", choice);
}

} // namespace

// ---- MeshOpen -------------------------------------------------------------------------------

MeshOpen::MeshOpen(const Process& parent) : Process(parent)
{
  // The parameter names are the keys that initialize() and run() look up, so a renamed parameter
  // must be renamed there too.
  setName("Mesh/System/Open");
  setDesc("Open a mesh");
  setIcon(QIcon(":/images/open.png"));
  addParm("Stack", "The stack name of the mesh to load", "");
  addParm("File Name", "File name of mesh to load", "");
  addParm("Transform", "Transform the mesh on load", "No", booleanChoice());
  addParm("Add", "Reset mesh before load (add to existing)", "No", booleanChoice());
}

MeshOpen::~MeshOpen() = default;

MeshLoad::~MeshLoad() = default;

namespace {
QString meshStackName(const Process& p, const QString& given)
{
  // The given name comes first, then the current stack, then the next unused one. Both
  // initialize() and run() resolve the name here, so the dialog and a run without one aim at the
  // same stack.
  QString name = given;
  if(name.isEmpty())
    name = p.currentStackName();
  if(name.isEmpty())
    name = p.nextStackName();
  return name;
}
}

bool MeshOpen::initialize(QWidget* parent)
{
  const QString stackName = meshStackName(*this, parm("Stack"));
  Mesh* mesh = getMesh(stackName, CurrentStack);
  _fileName = parm("File Name");
  if(_fileName.isEmpty() && mesh)
    _fileName = mesh->file();
  setParm("File Name", _fileName);
  // Without a parent widget no dialog is shown; the file name has been settled by now and the
  // other parameters stay as given.
  if(!parent)
    return true;

  QDialog dialog(parent);
  Ui::OpenMeshDialog form;
  form.setupUi(&dialog);
  // The dialog and its form live on this function's stack. The members point at them only while
  // exec() runs, so that the slots can reach them, and are cleared before returning because they
  // would dangle afterwards.
  _dialog = &dialog;
  _form = &form;
  connect(form.SelectMeshFile, SIGNAL(clicked()), this, SLOT(selectMeshFile()));
  form.Transform->setChecked(stringToBool(parm("Transform")));
  form.Add->setChecked(stringToBool(parm("Add")));
  form.StackName->setText(stackName);
  // Must follow the assignment of _form, as setMeshFile() does nothing without a form.
  setMeshFile(_fileName);
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // A cancelled dialog leaves the stack, transform and add parameters untouched.
  if(accepted) {
    setParm("File Name", form.MeshFile->text());
    setParm("Stack", form.StackName->text());
    setParm("Transform", form.Transform->isChecked() ? "yes" : "no");
    setParm("Add", form.Add->isChecked() ? "yes" : "no");
  }
  _form = nullptr;
  _dialog = nullptr;
  return accepted;
}

void MeshOpen::selectMeshFile()
{
  if(!_form)
    return;
  _fileName = _form->MeshFile->text();
  _fileName = QFileDialog::getOpenFileName(_dialog, "Select mesh file", _fileName,
                                           "Mesh files (*.vltm);;Zarentis Mesh files (*.zrtm);;All files (*.*)");
  // The file dialog returns an empty name when it is cancelled, and the text already in the form
  // then stays.
  if(!_fileName.isEmpty())
    setMeshFile(_fileName);
}

void MeshOpen::setMeshFile(const QString& fileName)
{
  if(_form)
    _form->MeshFile->setText(fileName);
}

bool MeshOpen::run()
{
  const QString stackName = meshStackName(*this, parm("Stack"));
  // A stack made for the mesh stays only when the mesh is read.
  OutputStack target(*this, stackName, 0);
  Mesh* mesh = target.mesh();
  if(!mesh)
    throw QString("%1::run Unable to get/create mesh: %2").arg(name(), stackName);
  // A refused file left the mesh as it was, unsaved or not: nothing to redraw.
  if(!run(*mesh, parm("File Name"), stringToBool(parm("Transform")), stringToBool(parm("Add"))))
    return false;
  // Reached only after a successful read; a throw or a false above leaves the function without it.
  target.keep();
  setCurrentStack(mesh->name(), QString());
  return true;
}

bool MeshOpen::run(Mesh& mesh, QString fileName, bool transform, bool)
{
  // Works in three phases: choose the reader, read the content, then set up the display and state.
  // A file that cannot be opened or has foreign magic bytes returns false with a message, while a
  // bad version throws. With the older formats the target keeps its content until the temporary
  // mesh has been read and checked.
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    return setErrorMessage(QString("loadMesh::Error:Cannot open input file: %1").arg(fileName));
  Stack* stack = getStack(mesh.name(), CurrentStack);

  // Which reader: decided, and the version checked, before the mesh is touched.
  enum Reader { Old0, Old10, Old11, Old12, Old13, Vltm2x, Current } reader = Current;
  int major = 0, minor = 0;
  // The oldest format has eight magic bytes and no version number. When they match, the file stays
  // at byte 8, where loadZRTM_0() goes on; otherwise it is rewound and five bytes are read
  // instead.
  const QByteArray head = file.read(8);
  if(head == "ZRT MESH") {
    reader = Old0;
    setStatus("Found mesh version 0.1");
  } else {
    file.seek(0);
    const QByteArray magic = file.read(5);
    // Five bytes are needed, but only the first four are compared; the version text starts after
    // the fifth.
    if(magic.size() < 5 || (!magic.startsWith("VLTM") && !magic.startsWith("ZRTM")))
      return setErrorMessage(QString("The file '%1' is not a vlt mesh file").arg(fileName));
    // Leaves the file just past the space after the version. The 1.x readers go on from there,
    // while the two 2.x paths rewind and read the head again.
    const QList<int> version = extractVersion(file);
    if(version.size() != 2) {
      QStringList numbers;
      for(int v : version)
        numbers << QString::number(v);
      throw QString("MeshOpen::Error:Invalid file version format (%1), expected: MAJOR.MINOR").arg(numbers.join("."));
    }
    major = version[0];
    minor = version[1];
    setStatus(QString("Found mesh version %1.%2").arg(major).arg(minor));
    // The 1.x readers are picked by exact minor number, whereas 2.2 and every later 2.x go to the
    // core reader. Versions such as 1.4 or 3.0 have no reader and throw.
    if(major == 1 && minor == 0)
      reader = Old10;
    else if(major == 1 && minor == 1)
      reader = Old11;
    else if(major == 1 && minor == 2)
      reader = Old12;
    else if(major == 1 && minor == 3)
      reader = Old13;
    else if(major == 2 && (minor == 0 || minor == 1))
      reader = Vltm2x;
    else if(major == 2 && minor >= 2)
      reader = Current;
    else
      throw QString("MeshOpen::Error:Unknown file version %1.%2, please upgrade to a newer version of Vexolith")
        .arg(major)
        .arg(minor);
  }

  // Filled by the 1.x readers from a byte in their header; for the other formats it stays false.
  bool scale = false;
  if(reader == Current) {
    // The core reader replaces the mesh only when the whole file is sound.
    file.seek(0);
    if(!mesh.read(file, transform))
      return setErrorMessage(mesh.lastError());
  } else {
    // The older readers fill a mesh of their own, which replaces this one when they succeed.
    Mesh read(mesh.name());
    // The temporary mesh bears the target's name because the readers look up the stack by that
    // name. The stack itself is handed over too.
    read.setStack(mesh.stack() ? mesh.stack() : stack);
    switch(reader) {
    // Version 0.1 has no scale flag in its head, so its positions are treated as unscaled and go
    // through the scaling in realPos().
    case Old0: loadZRTM_0(file, read, false, transform, true); break;
    // The 1.x readers take scale and transform by reference and overwrite both from the file, so
    // the file's transform flag replaces the one the caller asked for.
    case Old10: loadZRTM_1_0(file, read, scale, transform, true); break;
    case Old11: loadZRTM_1_1(file, read, scale, transform, true); break;
    case Old12: loadZRTM_1_2(file, read, scale, transform, true); break;
    case Old13: loadZRTM_1_3(file, read, scale, transform); break;
    default:
      // This reader parses the magic bytes and version itself, so it has to start at byte 0.
      file.seek(0);
      loadVLTM_2_x(file, read, transform);
      break;
    }
    // The complexes of a 2.1 file were checked as they were read; the one made from the cell
    // lists of the older formats is checked here.
    if(read.exists(MeshZRTM)) {
      const QString fault = complexFault(read.ccStructure(MeshZRTM));
      if(!fault.isEmpty())
        throw QString("MeshOpen: Error, complex %1 is damaged: %2").arg(MeshZRTM, fault);
    }
    // Compares the pointer, not just the name: a mesh that is not the one listed under its name is
    // reset directly, as resetMesh() works by name and would reach the listed one.
    if(meshes().value(mesh.name(), nullptr) == &mesh)
      resetMesh(mesh.name());
    else
      mesh.reset();
    // The handover comes after all checks of the older formats, so a throw from a reader leaves
    // the target as it was.
    mesh.takeContent(read);
  }

  file.close();
  actingFile(fileName, false);
  mesh.setFile(fileName);

  // Meshes converted from the neighbourhood formats get their face signals and display set up;
  // a file that brought complexes of its own gets no empty "MeshZRTM" beside them.
  if((Attributes::majorVersion <= 1 || Attributes::minorVersion <= 0) && mesh.exists(MeshZRTM)) {
    CCStructure& cs = mesh.ccStructure(MeshZRTM);
    AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
    faceAttrFromVertices(cs, signal, cs.cellsOfDimension(2));
    const Vector<2, double> bounds = mesh.signalBounds("Signal");
    // Bounds that differ are kept. Equal ones span no range to colour over, so they are computed
    // from the signal values, which by now include those of the faces.
    if(bounds[0] == bounds[1])
      mesh.setSignalBounds(calcBounds(signal), "Signal");
    mesh.updateAll(true);
    mesh.drawParms(MeshZRTM).setGroupVisible("Faces", true);
    ColorMap& map = mesh.signalColorMap("Signal");
    makeRangeMap(map, 1);
    setColors(map, "Greyscale", 0);
  }

  showSavedValues(mesh);
  // A mesh with a non-empty stack counts as scaled whatever the file said; the flag from the file
  // matters only without one.
  mesh.scaled = (stack && !stack->empty()) ? true : scale;
  mesh.transformed = transform;
  // Every complex read is drawn anew, whoever reads the file (Mesh > Open, a view): its geometry,
  // draw choices and render groups are made again from the cells. Drawn anew, the mesh still holds
  // just what its file holds.
  mesh.updateAll(true);
  mesh.updateDrawChoices();
  mesh.markSaved();
  setStatus(QString("Loaded mesh, file: %1").arg(mesh.file()));
  return true;
}

// ---- versions 0.1 and 1.x -----------------------------------------------------------------

bool MeshOpen::loadZRTM_0(QIODevice& device, Mesh& mesh, bool scale, bool transform, bool extended)
{
  // Common core of versions 0.1 and 1.x; the device must stand just after the version's own
  // header. It reads four counts, a block to skip, the vertex records and one neighbour list per
  // vertex, then builds the triangles. The vertices come first because the lists refer to them by
  // index and the faces take their labels.
  Stack* stack = getStack(mesh.name(), CurrentStack);
  const QString shortHeader = "Premature end of file reading the mesh header";
  const quint32 skipBlock = readLE<quint32>(device, shortHeader);
  const quint32 count = readLE<quint32>(device, shortHeader);
  const quint32 trailer = readLE<quint32>(device, shortHeader);
  const quint32 nhbdGap = readLE<quint32>(device, shortHeader);

  // The trailer's fields, each present when the bytes left allow it.
  qint64 left = trailer;
  // Each field in turn claims its bytes from what is left, and the rest is skipped for every
  // vertex. With 14 trailer bytes and extended set, label, signal and extra take 12, the skipped
  // byte and the selection 2, leaving 0. Without extended the extra field is not claimed and 4
  // bytes remain to skip.
  const bool hasLabel = left >= 4;
  left -= hasLabel ? 4 : 0;
  const bool hasSignal = left >= 4;
  left -= hasSignal ? 4 : 0;
  const bool hasExtra = extended && left >= 4;
  left -= hasExtra ? 4 : 0;
  const bool hasSkipByte = left >= 1;
  left -= hasSkipByte ? 1 : 0;
  const bool hasSelected = left >= 1;
  left -= hasSelected ? 1 : 0;

  skipBytes(device, skipBlock, shortHeader);
  progressStart(QString("Reading Mesh %1").arg(mesh.name()), 0, true);

  const QString shortVertices = "Premature end of file reading vertices";
  const QString shortNhbds = "Premature end of file reading neighborhoods";
  // A record is 4 skipped bytes, 12 of position and the trailer, hence 16 plus the trailer.
  needBytes(device, count, 16 + quint64(trailer), shortVertices);
  std::vector<CCIndex> vertices(count);
  AttrMap<CCIndex, CCIndexData>& indexAttr = mesh.indexAttr();
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
  for(quint32 i = 0; i < count; ++i) {
    if(atEnd(device))
      throw shortVertices;
    const CCIndex v = CCIndexFactory.getIndex();
    vertices[i] = v;
    skipBytes(device, 4, shortVertices);
    Vector<3, double> p;
    for(int k = 0; k < 3; ++k)
      p[k] = readLE<float>(device, shortVertices);
    CCIndexData& data = indexAttr[v];
    // Without a stack there is no scale and no frame to convert with, so the position is taken as
    // stored.
    data.pos = stack ? realPos(p, scale, transform, *stack) : p;
    if(hasLabel)
      data.label = readLE<qint32>(device, shortVertices);
    // A record without a signal gets 0.5, the middle of the range when loadZRTM_1_1() stretches
    // the values afterwards.
    signal[v] = hasSignal ? double(readLE<float>(device, shortVertices)) : 0.5;
    if(hasExtra)
      skipBytes(device, 4, shortVertices);
    if(hasSkipByte)
      skipBytes(device, 1, shortVertices);
    if(hasSelected)
      data.selected = readLE<quint8>(device, shortVertices) != 0;
    skipBytes(device, left, shortVertices);
    mesh.raiseLabelCounter(data.label);
    checkCancel();
  }

  std::vector<std::vector<unsigned>> nhbds(count);
  // List i belongs to vertices[i] by its place in the file; the four bytes in front are skipped
  // without a check. After the count m come nhbdGap bytes to skip, then m vertex indices of four
  // bytes each.
  for(quint32 i = 0; i < count; ++i) {
    if(atEnd(device))
      throw shortNhbds;
    skipBytes(device, 4, shortNhbds);
    const quint32 m = readLE<quint32>(device, shortNhbds);
    skipBytes(device, nhbdGap, shortNhbds);
    needBytes(device, m, 4, shortNhbds);
    nhbds[i].resize(m);
    for(quint32 j = 0; j < m; ++j)
      nhbds[i][j] = readLE<quint32>(device, shortNhbds);
    checkCancel();
  }

  progressStart("Converting to cell complex", 0, true);
  std::vector<CCIndex> faces;
  std::vector<std::vector<unsigned>> faceVertices;
  // Needs the vertex labels already stored in indexAttr, from which it labels the faces.
  makeTriangles(vertices, nhbds, faces, faceVertices, indexAttr);

  CCStructure& cs = mesh.ccStructure(MeshZRTM);
  // The reference points into the mesh, so this replaces the mesh's complex with an empty triangle
  // mesh for buildTriangles() to fill.
  cs = CCStructure(TriMeshStructure());
  buildTriangles(cs, vertices, faces, faceVertices);
  faceAttrFromVertices(mesh, cs, faces);
  mesh.updateAll(true);
  mesh.drawParms(MeshZRTM).setGroupVisible("Faces", true);
  return true;
}

bool MeshOpen::loadZRTM_1_0(QIODevice& device, Mesh& mesh, bool& scale, bool& transform, bool)
{
  const QString shortHeader = "Premature end of file reading the mesh header";
  // Both flags lie in the file in this order, directly in front of the layout that loadZRTM_0()
  // reads, and they replace the caller's values.
  scale = readLE<quint8>(device, shortHeader) != 0;
  transform = readLE<quint8>(device, shortHeader) != 0;
  return loadZRTM_0(device, mesh, scale, transform, true);
}

bool MeshOpen::loadZRTM_1_1(QIODevice& device, Mesh& mesh, bool& scale, bool& transform, bool extended)
{
  const QString shortHeader = "Premature end of file reading the mesh header";
  scale = readLE<quint8>(device, shortHeader) != 0;
  transform = readLE<quint8>(device, shortHeader) != 0;
  float min = readLE<float>(device, shortHeader);
  float max = readLE<float>(device, shortHeader);
  // Equal limits describe no range, and stretching by them would turn every signal into one value,
  // so 0 to 65535 is used instead.
  if(min == max) {
    min = 0.0f;
    max = 65535.0f;
  }
  mesh.setSignalBounds(Vector<2, double>(min, max), "Signal");
  const quint32 unitLength = readLE<quint32>(device, shortHeader);
  needBytes(device, unitLength, 1, shortHeader);
  QByteArray unit = device.read(unitLength);
  if(quint32(unit.size()) != unitLength)
    throw shortHeader;
  // The unit may be padded or closed with a zero byte; the text ends at the first one.
  const int zero = unit.indexOf('\0');
  if(zero >= 0)
    unit.truncate(zero);
  // A mesh without a current signal keeps the unit with the signal these files hold.
  mesh.setSignalUnit(QString::fromUtf8(unit), mesh.signal().isEmpty() ? QString("Signal") : mesh.signal());

  const bool ok = loadZRTM_0(device, mesh, scale, transform, extended);
  if(extended && ok) {
    // In these files the signal is a fraction of the range: 0.25 with limits 0 and 65535 becomes
    // 16383.75. Only vertex values are stretched here; where run() sets up the face signal, it
    // works from these stretched values, so this has to come first.
    const float range = max - min;
    AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>("Signal");
    for(CCIndex v : mesh.ccStructure(MeshZRTM).cellsOfDimension(0))
      signal[v] = double(range) * signal[v] + double(min);
  }
  return ok;
}

bool MeshOpen::loadZRTM_1_2(QIODevice& device, Mesh& mesh, bool& scale, bool& transform, bool extended)
{
  // This header is the 1.1 header with one byte in front.
  skipBytes(device, 1, "Premature end of file reading the mesh header");
  return loadZRTM_1_1(device, mesh, scale, transform, extended);
}

bool MeshOpen::loadZRTM_1_3(QIODevice& device, Mesh& mesh, bool& scale, bool& transform)
{
  // Same header as 1.2, but extended is false: the vertex records have no extra field and the
  // signal values are kept as stored instead of being stretched.
  return loadZRTM_1_2(device, mesh, scale, transform, false);
}

bool MeshOpen::makeTriangles(const std::vector<CCIndex>& vertices, const std::vector<std::vector<unsigned>>& nhbds,
                             std::vector<CCIndex>& faces, std::vector<std::vector<unsigned>>& faceVertices,
                             AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  // Builds triangles from neighbour rings, pairing each vertex v with two consecutive neighbours a
  // and b. A triangle is taken only at its highest vertex, so that its other corners do not add it
  // again. Vertex 5 with ring 1, 3, 8 yields (5, 1, 3) when 1 and 3 are joined; the pairs with 8
  // are passed over, as 8 is above 5.
  const std::size_t n = std::min(vertices.size(), nhbds.size());
  // Puts the smaller index in the high 32 bits, so that (7, 2) and (2, 7) give one key. The
  // widening must come before the shift, which would otherwise exceed the width of an unsigned.
  auto key = [](unsigned a, unsigned b) { return (quint64(std::min(a, b)) << 32) | std::max(a, b); };
  std::unordered_set<quint64> edges;
  for(std::size_t u = 0; u < n; ++u)
    for(unsigned w : nhbds[u]) {
      // The whole table is checked before any triangle is built, because labelOf() below indexes
      // vertices without a test of its own.
      if(w >= vertices.size())
        throw QString("MeshOpen: Error, vertex %1 has neighbour %2, past the %3 vertices").arg(u).arg(w).arg(vertices.size());
      edges.insert(key(unsigned(u), w));
    }

  const auto labelOf = [&](unsigned v) { return static_cast<const AttrMap<CCIndex, CCIndexData>&>(indexAttr)[vertices[v]].label; };
  for(std::size_t vi = 0; vi < n; ++vi) {
    const unsigned v = unsigned(vi);
    const std::vector<unsigned>& h = nhbds[vi];
    const std::size_t m = h.size();
    for(std::size_t t = 0; t < m; ++t) {
      // The ring is cyclic, so the last neighbour is paired with the first.
      const unsigned a = h[t], b = h[(t + 1) % m];
      // The edge test is what keeps open rings right: at the border of a surface two consecutive
      // neighbours need not be joined, and no triangle spans that gap. A ring with a single
      // neighbour pairs it with itself and is dropped by a != b.
      if(a < v && b < v && a != b && edges.count(key(a, b))) {
        faceVertices.push_back({v, a, b});
        const CCIndex f = CCIndexFactory.getIndex();
        faces.push_back(f);
        CCIndexData& data = indexAttr[f];
        // The first positive label among v, a and b wins. Labels 0, 3 and 4 give the face 3; with
        // none positive the face keeps its default label.
        if(labelOf(v) > 0)
          data.label = labelOf(v);
        else if(labelOf(a) > 0)
          data.label = labelOf(a);
        else if(labelOf(b) > 0)
          data.label = labelOf(b);
      }
    }
  }
  return true;
}

// ---- versions 2.0 and 2.1 -----------------------------------------------------------------

bool MeshOpen::readNhbds(QIODevice& device, std::vector<std::vector<unsigned>>& nhbds)
{
  // Reads a block of neighbour lists as the 2.x files store it, both for the whole mesh and inside
  // each cell record. Each neighbour takes eight bytes, an index and four skipped ones, unlike the
  // four bytes in loadZRTM_0().
  const qint32 count = readLE<qint32>(device, "Premature end of file reading neighborhoods at position 0");
  if(count < 0)
    throw QString("Unknown exception loading mesh");
  // Every entry takes at least its id and count.
  needBytes(device, quint64(count), 8, QString("Premature end of file reading neighborhoods at position 0"));
  nhbds.assign(std::size_t(count), std::vector<unsigned>());
  for(qint32 i = 0; i < count; ++i) {
    const QString error = QString("Premature end of file reading neighborhoods at position %1").arg(i);
    if(atEnd(device))
      throw error;
    skipBytes(device, 4, error);
    const qint32 m = readLE<qint32>(device, error);
    if(m < 0)
      throw QString("Unknown exception loading mesh");
    needBytes(device, quint64(m), 8, error);
    nhbds[i].resize(std::size_t(m));
    for(qint32 j = 0; j < m; ++j) {
      nhbds[i][j] = readLE<quint32>(device, error);
      skipBytes(device, 4, error);
    }
    if(!progressAdvance(0, 1000))
      throw QString("Mesh load canceled");
  }
  return true;
}

bool MeshOpen::readVertices(QIODevice& device, Mesh& mesh, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            AttrMap<CCIndex, double>& signalAttr, std::vector<CCIndex>& vertices, bool transform)
{
  Stack* stack = getStack(mesh.name(), CurrentStack);
  progressStart(QString("Loading Mesh %1 Vertices").arg(mesh.name()), 0, true);
  const QString error = "Premature end of file reading vertices";
  const quint32 count = readLE<quint32>(device, error);
  needBytes(device, count, 46, error);
  // New vertices are appended after those already in the vector, and the numbering checked against
  // the file includes the earlier ones.
  const std::size_t first = vertices.size();
  vertices.resize(first + count);
  for(std::size_t p = first; p < vertices.size(); ++p) {
    char record[46];
    if(device.read(record, 46) != 46)
      throw error;
    double pos[3];
    float sig;
    qint32 label, saveId;
    // Each record is read in one piece and the fields are copied out by offset: position at 0,
    // signal at 28, label at 32, saved index at 40 and the selection in the last byte. memcpy is
    // used because a char array need not be aligned for these types; the bytes in between are
    // ignored.
    std::memcpy(pos, record, 24);
    std::memcpy(&sig, record + 28, 4);
    std::memcpy(&label, record + 32, 4);
    std::memcpy(&saveId, record + 40, 4);
    const CCIndex v = CCIndexFactory.getIndex();
    vertices[p] = v;
    CCIndexData& data = indexAttr[v];
    data.pos = Vector<3, double>(pos[0], pos[1], pos[2]);
    if(transform && stack) {
      const qglviewer::Vec w = stack->frame().coordinatesOf(qglviewer::Vec(pos[0], pos[1], pos[2]));
      data.pos = Vector<3, double>(w.x, w.y, w.z);
    }
    data.label = label;
    data.selected = record[45] != 0;
    signalAttr[v] = double(sig);
    mesh.raiseLabelCounter(label);
    // A mismatch is only reported. The neighbour lists refer to vertices by their place in the
    // file, and that is what the vector keeps.
    if(qint64(saveId) != qint64(p))
      std::cerr << "SaveId " << saveId << " doesn't match index " << p << std::endl;
    if(!progressAdvance(0, 1000))
      throw QString("Mesh load canceled");
  }
  return true;
}

bool MeshOpen::readCellMesh(QIODevice& device, Mesh& mesh, std::vector<CCIndex>& vertices, std::vector<CCIndex>& faces,
                            std::vector<std::vector<unsigned>>& faceVertices, std::vector<CCIndex>& volumes,
                            std::vector<std::vector<int>>& volumeFaces, AttrMap<CCIndex, CCIndexData>& indexAttr,
                            AttrMap<CCIndex, double>& signalAttr, bool transform)
{
  // Reads four blocks in file order: vertices, their neighbour rings, the cells, and the cells'
  // own neighbours. Without cells the triangles come from the vertex rings; with cells they come
  // from the rings inside each cell, collected as signed face references. The result tells whether
  // there are vertices to build a complex from.
  Stack* stack = getStack(mesh.name(), CurrentStack);
  readVertices(device, mesh, indexAttr, signalAttr, vertices, transform);
  std::vector<std::vector<unsigned>> nhbds;
  readNhbds(device, nhbds);
  // Rings and vertices are matched by position, so unequal counts would attach rings to the wrong
  // vertices.
  if(nhbds.size() != vertices.size())
    throw QString("Neighbor list size %1 does not match vertice list size %2").arg(nhbds.size()).arg(vertices.size());

  const QString shortCells = "Premature end of file reading cells";
  skipBytes(device, 12, shortCells);
  const qint32 cells = readLE<qint32>(device, shortCells);
  if(cells <= 0)
    makeTriangles(vertices, nhbds, faces, faceVertices, indexAttr);
  if(cells < 0)
    throw QString("Unknown exception loading mesh");
  // A cell record takes at least 68 bytes.
  needBytes(device, quint64(cells), 68, shortCells);
  // volumes and volumeFaces run in parallel: entry i of both belongs to cell i of the file.
  volumes.assign(std::size_t(cells), CCIndex());
  volumeFaces.assign(std::size_t(cells), std::vector<int>());
  // Shared by all cells, so that two cells touching along a triangle refer to one face with
  // opposite signs. A table made anew for each cell would duplicate every inner face.
  AttrMap<Vector<3, unsigned>, int> table;

  // The fixed part of a record is 56 bytes up to and including the saved index, then 8 for the
  // vertex count and 4 for the count of the nested neighbour block, which makes the 68 asked for
  // above.
  for(qint32 i = 0; i < cells; ++i) {
    if(atEnd(device))
      throw shortCells;
    const CCIndex c = CCIndexFactory.getIndex();
    volumes[i] = c;
    double pos[3];
    for(double& x : pos)
      x = readLE<double>(device, shortCells);
    CCIndexData& data = indexAttr[c];
    data.pos = Vector<3, double>(pos[0], pos[1], pos[2]);
    if(transform && stack) {
      const qglviewer::Vec w = stack->frame().coordinatesOf(qglviewer::Vec(pos[0], pos[1], pos[2]));
      data.pos = Vector<3, double>(w.x, w.y, w.z);
    }
    skipBytes(device, 8, shortCells);
    data.measure = readLE<double>(device, shortCells);
    skipBytes(device, 4, shortCells);
    data.label = readLE<qint32>(device, shortCells);
    mesh.raiseLabelCounter(data.label);
    skipBytes(device, 4, shortCells);
    const qint32 saveId = readLE<qint32>(device, shortCells);
    if(saveId != i)
      std::cerr << "SaveId does not match lCnt" << std::endl;

    const quint64 k = readLE<quint64>(device, shortCells);
    needBytes(device, k, 4, shortCells);
    std::vector<unsigned> cellVertices(static_cast<std::size_t>(k));
    // These are indices into the mesh's vertices, not local to the cell. Entry j names the vertex
    // that ring j of the following block surrounds.
    for(unsigned& v : cellVertices) {
      v = readLE<quint32>(device, shortCells);
      if(v >= vertices.size())
        throw QString("MeshOpen: Error, cell %1 names vertex %2, past the %3 vertices").arg(i).arg(v).arg(vertices.size());
    }
    std::vector<std::vector<unsigned>> cellNhbds;
    readNhbds(device, cellNhbds);
    // Entries past the block's count do not exist.
    const std::size_t n = std::min(cellVertices.size(), cellNhbds.size());
    for(std::size_t j = 0; j < n; ++j) {
      const unsigned e = cellVertices[j];
      const std::vector<unsigned>& h = cellNhbds[j];
      const std::size_t m = h.size();
      for(std::size_t t = 0; t < m; ++t) {
        const unsigned a = h[t], b = h[(t + 1) % m];
        if(a >= vertices.size() || b >= vertices.size())
          throw QString("MeshOpen: Error, cell %1 names vertex %2, past the %3 vertices")
            .arg(i)
            .arg(std::max(a, b))
            .arg(vertices.size());
        // Within a cell a triangle is taken only at its smallest vertex, which is also what the
        // key in getFace() expects. Triangle 2, 5, 7 is added from the ring of 2 and passed over
        // in those of 5 and 7. No edge test is made, unlike in makeTriangles(): the ring around a
        // cell's vertex is taken as closed.
        if(e < std::min(a, b) && a != b)
          volumeFaces[i].push_back(getFace(table, e, a, b, faces, faceVertices));
      }
    }
    if(!progressAdvance(0, 1000))
      userCancel();
  }

  const QString shortCellNhbds = "Premature end of file reading cell neighborhoods";
  // Nothing from this block is kept. It is walked through because its length is known only from
  // the counts inside it and the next section begins right after it.
  for(qint32 i = 0; i < cells; ++i) {
    if(atEnd(device))
      throw shortCellNhbds;
    skipBytes(device, 4, shortCellNhbds);
    const qint32 q = readLE<qint32>(device, shortCellNhbds);
    // Each entry takes 24 bytes. The product is formed in 64 bits, as 100 million entries already
    // exceed the range of an int.
    if(q > 0)
      skipBytes(device, qint64(q) * 24, shortCellNhbds);
    if(!progressAdvance(0, 1000))
      userCancel();
  }
  return !vertices.empty();
}

bool MeshOpen::loadVLTM_2_x(QIODevice& device, Mesh& mesh, bool& transform)
{
  // Reads header, cell mesh, complexes and attributes in file order, then assembles the mesh. The
  // vertex and cell data first go into local maps and are copied into the mesh only when the file
  // brought no complexes of its own. Any exception resets the mesh passed in before it goes on to
  // the caller.
  const QByteArray magic = device.read(5);
  if(magic.size() < 5 || (!magic.startsWith("VLTM") && !magic.startsWith("ZRTM")))
    throw QString("MeshOpen: Error, bad header");
  const QList<int> version = extractVersion(device);
  const int major = version.value(0), minor = version.value(1);
  if(major < 2)
    throw QString("MeshOpen: Error, bad major version number: %1").arg(major);
  progressStart(QString("Reading Mesh %1").arg(mesh.name()), 0, true);
  std::cerr << "Loading Mesh " << mesh.name() << ", version " << major << "." << minor << std::endl;

  try {
    const quint32 headerLength = readLE<quint32>(device, "Premature end of file reading the mesh header");
    skipBytes(device, headerLength, "Premature end of file reading the mesh header");

    std::vector<CCIndex> vertices, faces, volumes;
    std::vector<std::vector<unsigned>> faceVertices;
    std::vector<std::vector<int>> volumeFaces;
    AttrMap<CCIndex, CCIndexData> indexAttr;
    AttrMap<CCIndex, double> signalAttr;
    const bool hasVertices = readCellMesh(device, mesh, vertices, faces, faceVertices, volumes, volumeFaces,
                                          indexAttr, signalAttr, transform);
    // Version 2.0 has no section of complexes, so its complex is built further down from the cell
    // lists.
    const bool complexesRead = (minor > 0 || major != 2) ? mesh.readCCStructures(device) : false;

    progressSetMsg("Reading Attributes");
    mesh.attributes.clear();
    const QString shortAttrs = "Premature end of file reading attributes";
    const quint64 n = readLE<quint64>(device, shortAttrs);
    needBytes(device, n, 8, shortAttrs);
    // One offset more than there are attributes: record i runs from offsets[i] to offsets[i + 1],
    // and the extra one closes the last record.
    std::vector<quint64> offsets(std::size_t(n) + 1);
    for(quint64& o : offsets)
      o = readLE<quint64>(device, shortAttrs);
    if(n != 0)
      std::cerr << "Read attributes:";
    const quint64 size = quint64(device.size());
    for(quint64 i = 0; i < n; ++i) {
      const quint64 start = offsets[i], end = offsets[i + 1];
      if(start > size || end > size + 1) {
        std::cerr << std::endl << "Error, attribute location (" << start << ") after end of file (" << size << "), skipping";
        continue;
      }
      // Every record is reached by its own seek, so one that was skipped or read short does not
      // shift the ones after it.
      device.seek(qint64(start));
      QString name;
      quint32 nameLength = 0;
      const bool gotLength = device.read(reinterpret_cast<char*>(&nameLength), 4) == 4;
      // The name cannot reach past the record.
      const quint64 nameRoom = end > start + 4 ? end - start - 4 : 0;
      // A name that fails any of these tests stays empty, and the record is skipped. A record from
      // 100 to 120 has room for a name of 16 bytes; with a name of 6 the payload starts at 110 and
      // is 10 bytes long.
      if(gotLength && nameLength <= nameRoom && qint64(nameLength) <= largestByteArray) {
        QByteArray bytes = device.read(nameLength);
        if(quint32(bytes.size()) == nameLength) {
          const int zero = bytes.indexOf('\0');
          if(zero >= 0)
            bytes.truncate(zero);
          name = QString::fromUtf8(bytes);
        }
      }
      if(name.isEmpty()) {
        std::cerr << std::endl << "Error, attribute name empty position " << start << ", skipping";
        continue;
      }
      auto object = mesh.attributes.attrObjects.find(name);
      // An object already held under this name is dropped, so that it does not stand beside the
      // new bytes stored below.
      if(object != mesh.attributes.attrObjects.end())
        object->second.reset();
      const qint64 payloadStart = device.pos();
      // Offsets out of order give a negative length: an empty payload, with the warning.
      const qint64 recordLength = qint64(end) - payloadStart;
      const qint64 length = std::max<qint64>(recordLength, 0);
      // QByteArray counts in int, so the size has to be tested before the narrowing cast below.
      if(length > largestByteArray)
        throw QString("MeshOpen: Error, attribute %1 is too large (%2 bytes)").arg(name).arg(length);
      // Filled with zeros first, so after a short read the tail is zero and not indeterminate. The
      // attribute is still stored, with a warning.
      QByteArray payload(int(length), '\0');
      // read() returns -1 on an error, which counts as nothing read.
      const qint64 came = length > 0 ? std::max<qint64>(device.read(payload.data(), length), 0) : 0;
      mesh.attributes.attrObjects[name];
      mesh.attributes.attrBytes[name] = payload;
      mesh.attributes.saveRequired[name] = true;
      if(came == recordLength)
        std::cerr << " " << name << ":" << length;
      else
        std::cerr << std::endl
                  << "Warning, chars read (" << came << ") doesn't match file size (" << recordLength
                  << ") for attribute: " << name;
    }
    if(n != 0)
      std::cerr << "." << std::endl;
    // Leaves the device at the end of the attribute section, even when records were skipped. The
    // limit keeps the cast to a signed offset from turning negative.
    device.seek(qint64(std::min<quint64>(offsets[std::size_t(n)], quint64(std::numeric_limits<qint64>::max()))));

    // Older files keep the parents of cells as an attribute of their own. A non-empty one moves
    // into the "Parents" labeling, replacing what is there, default value included. The reference
    // must not be used after the erase, which comes last for that reason.
    AttrMap<int, int>& parents = mesh.attributes.attrMap<int, int>("Cell Parent", true);
    if(!parents.empty()) {
      AttrMap<int, int>& labeling = *mesh.labelMap("Parents");
      labeling.clear();
      for(const auto& entry : parents)
        labeling[entry.first] = entry.second;
      labeling.defaultVal() = parents.defaultVal();
      mesh.attributes.erase("Cell Parent");
    }

    // Complexes read from the file take precedence. Otherwise the local maps are copied over,
    // their default values separately, as the loops visit only stored entries.
    if(!complexesRead && hasVertices) {
      AttrMap<CCIndex, CCIndexData>& meshIndex = mesh.indexAttr();
      meshIndex.clear();
      for(const auto& entry : indexAttr)
        meshIndex[entry.first] = entry.second;
      meshIndex.defaultVal() = indexAttr.defaultVal();
      AttrMap<CCIndex, double>& meshSignal = mesh.signalAttr<double>("Signal");
      meshSignal.clear();
      for(const auto& entry : signalAttr)
        meshSignal[entry.first] = entry.second;
      meshSignal.defaultVal() = signalAttr.defaultVal();

      CCStructure& cs = mesh.ccStructure(MeshZRTM);
      // Without volumes the result is a triangle mesh, else a three-dimensional complex joined
      // through the signed face references.
      if(volumes.empty()) {
        cs = CCStructure(TriMeshStructure());
        buildTriangles(cs, vertices, faces, faceVertices);
      } else {
        // References count from 1 and their sign gives the side, so 0 can name no face. getFace()
        // does not return it.
        for(const std::vector<int>& refs : volumeFaces)
          if(std::find(refs.begin(), refs.end(), 0) != refs.end())
            throw QString("MeshOpen::loadVLTM_2_x Bad face index (0) in volume");
        cs = CCStructure(3);
        if(!ccFromFacesAndVolumes(cs, vertices, faces, faceVertices, volumes, volumeFaces))
          throw QString("MeshOpen: Error, the cells of the file do not form a complex");
      }
      std::cerr << "Read cell complex: vertices " << cs.cellCount(0) << ", edges " << cs.cellCount(1) << ", faces "
                << cs.cellCount(2) << ", volumes " << (cs.maxDimension() >= 3 ? cs.cellCount(3) : 0u) << std::endl;
      mesh.updateAll(true);
      mesh.drawParms(MeshZRTM).setGroupVisible("Faces", true);
    }
    mesh.updateAll(true);

    if(mesh.hasImgTex()) {
      // The flag alone is not enough: the picture itself lies in this attribute as an encoded
      // image, and when that is empty the flag is cleared.
      const QByteArray bytes = mesh.attributes.attrMap<QString, QByteArray>("MeshQByteArray", true)["ImageTex"];
      if(bytes.isEmpty())
        mesh.clearImgTex();
      else {
        QImage image;
        image.loadFromData(bytes);
        std::cerr << "Loaded image texture size " << image.width() << " x " << image.height() << "." << std::endl;
        // An image that could not be decoded has size 0 by 0 and is treated like none. The product
        // is taken in 64 bits so that large sides cannot overflow it.
        if(qint64(image.width()) * image.height() < 1)
          mesh.clearImgTex();
        else {
          mesh.hasImgTex() = true;
          mesh.ownImgTex = true;
          mesh.imgTex = image;
        }
      }
    }
  } catch(const QString&) {
    // For a call from MeshOpen::run() this is the temporary mesh, so the reset does not touch the
    // one on screen. The bare throw passes the original message on.
    mesh.reset();
    throw;
  } catch(const UserCancelException&) {
    mesh.reset();
    throw UserCancelException();
  } catch(...) {
    mesh.reset();
    // Other exceptions, such as std::bad_alloc, leave as a QString like the reader's own errors.
    throw QString("Unknown exception loading mesh");
  }
  return true;
}

// ---- MeshSave -------------------------------------------------------------------------------

MeshSave::MeshSave(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Save");
  setDesc("Save a mesh into a known mesh format");
  setIcon(QIcon(":/images/save.png"));
  addParm("Stack", "The stack name of the mesh to load", "");
  addParm("File Name", "File name to save the mesh", "");
  addParm("Transform", "Transform the mesh points", "No", booleanChoice());
}

MeshSave::~MeshSave() = default;

namespace {
Mesh* saveTarget(Process& p, const char* where)
{
  // A stack given by name takes precedence over the current mesh. If it has no mesh this throws
  // instead of falling back to the current one, which could write the wrong mesh to the file.
  Mesh* mesh = p.currentMesh();
  if(!p.parm("Stack").isEmpty())
    mesh = p.getMesh(p.parm("Stack"), Process::CurrentStack);
  if(!mesh)
    throw QString("%1::%2 Invalid mesh: %3").arg(p.name(), QString::fromLatin1(where), p.parm("Stack"));
  return mesh;
}
}

QString proposedMeshFile(const Mesh& mesh, const Stack* stack, const QString& viewFile)
{
  // Tries the mesh's own file, then a name beside the main store's file, then the mesh's name in
  // the folder of the view file or, without one, the current folder. Only the last suffix of the
  // store's file is replaced: leaf.v2.tif proposes leaf.v2.vltm.
  if(!mesh.file().isEmpty())
    return mesh.file();
  const Store* store = stack ? stack->stores().value(Stack::MainStore, nullptr) : nullptr;
  if(store && !store->file().isEmpty()) {
    const QFileInfo data(absoluteFilePath(store->file()));
    return data.dir().filePath(data.completeBaseName() + ".vltm");
  }
  const QDir folder = viewFile.isEmpty() ? QDir(currentPath()) : QFileInfo(viewFile).absoluteDir();
  return folder.filePath(mesh.name() + ".vltm");
}

bool MeshSave::initialize(QWidget* parent)
{
  Mesh* mesh = saveTarget(*this, "initialize");
  // A given name is used as it is; otherwise the mesh's own file is taken, with the suffix of a
  // foreign format replaced. Without a dialog an empty result stays empty.
  QString file = parm("File Name");
  if(file.isEmpty())
    file = stripCurrentDir(ownMeshFile(mesh->file()));
  setParm("File Name", file);
  if(!parent)
    return true;
  // A mesh that has no file yet is offered one; only a user's choice writes it.
  if(file.isEmpty())
    file = stripCurrentDir(proposedMeshFile(*mesh, stacks().value(mesh->name(), mesh->stack()), this->file()));

  QDialog dialog(parent);
  Ui::SaveMeshDialog form;
  form.setupUi(&dialog);
  // As in MeshOpen, the members point at local objects while the dialog runs and are cleared
  // before returning.
  _dialog = &dialog;
  _form = &form;
  connect(form.SelectMeshFile, SIGNAL(clicked()), this, SLOT(selectMeshFile()));
  setMeshFile(file);
  form.Transform->setChecked(stringToBool(parm("Transform")));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  if(accepted) {
    // The text can be edited by hand after setMeshFile() has shaped it, so the suffix is enforced
    // once more on accepting.
    setParm("File Name", properFile(form.MeshFile->text()));
    setParm("Transform", form.Transform->isChecked() ? "yes" : "no");
  }
  _dialog = nullptr;
  _form = nullptr;
  return accepted;
}

bool MeshSave::run()
{
  Mesh* mesh = saveTarget(*this, "initialize");
  return run(*mesh, parm("File Name"), stringToBool(parm("Transform")));
}

bool MeshSave::run(Mesh& mesh, const QString& fileName, bool transform)
{
  actingFile(fileName, false);
  SaveFile file(fileName);
  // A file that cannot be opened throws, while a failed write or commit returns false with the
  // reason in the error message.
  if(!file.open())
    throw QString("%1::run  Cannot open output file: %2").arg(name(), fileName);
  if(!mesh.write(file.device(), transform)) {
    // Gives up the output instead of committing it, as the mesh was not written completely.
    file.cancel();
    return setErrorMessage(QString("%1::run Mesh not saved to %2: %3").arg(name(), fileName, mesh.lastError()));
  }
  if(!file.commit())
    return setErrorMessage(QString("%1::run Mesh not saved to %2: %3").arg(name(), fileName, file.errorString()));
  // The mesh takes the new name and the saved mark only after the commit succeeded, so a failed
  // save leaves it with its old file and still counted as unsaved if it was.
  mesh.setFile(stripCurrentDir(fileName));
  mesh.markSaved();
  setStatus(QString("Saved mesh, file: %1").arg(mesh.file()));
  return true;
}

void MeshSave::selectMeshFile()
{
  if(!_form)
    return;
  const QString file = QFileDialog::getSaveFileName(_dialog, "Save mesh as ...", _form->MeshFile->text(),
                                                    "Mesh files (*.vltm)");
  if(!file.isEmpty())
    setMeshFile(file);
}

void MeshSave::setMeshFile(const QString& fileName)
{
  if(!_form)
    return;
  // An old .zrtm name is shown with .vltm in its place, and a name with any other ending gets
  // .vltm appended: leaf.ply is shown as leaf.ply.vltm. Names that already end in .vltm stay as
  // they are.
  QString shown = fileName;
  if(shown.endsWith(".zrtm", Qt::CaseInsensitive))
    shown = shown.left(shown.size() - 5) + ".vltm";
  else if(!shown.endsWith(".vltm", Qt::CaseInsensitive))
    shown += ".vltm";
  _form->MeshFile->setText(shown);
}

QString MeshSave::ownMeshFile(const QString& fileName)
{
  // Keeps the program's own two suffixes and names without one; a mesh that came from another
  // format gets a new suffix, so that leaf.ply is saved as leaf.vltm and not over the imported
  // file. An empty name stays empty, which initialize() relies on to offer a proposal.
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  if(suffix.isEmpty() || suffix == "vltm" || suffix == "zrtm")
    return fileName;
  return properFile(fileName);
}

QString MeshSave::properFile(QString fileName)
{
  // Replaces only the last suffix and its dot: a.b.ply becomes a.b.vltm, and a name without a
  // suffix just gains one.
  const QString suffix = QFileInfo(fileName).suffix();
  if(!suffix.isEmpty())
    fileName.chop(suffix.size() + 1);
  return fileName + ".vltm";
}

VLT_REGISTER_PROCESS(MeshImport);
VLT_REGISTER_PROCESS(MeshOpen);
// MeshLoad is built directly by the load-all tool and is not registered: under the same menu path
// as MeshOpen, its factory would only replace that one and be reported as a dropped process.
VLT_REGISTER_PROCESS(ResetMesh);
VLT_REGISTER_PROCESS(DeleteSelection);
VLT_REGISTER_PROCESS(CCDelete);
VLT_REGISTER_PROCESS(CCRename);
VLT_REGISTER_PROCESS(MeshSaveExtendedPly);
VLT_REGISTER_PROCESS(MeshExport);
VLT_REGISTER_PROCESS(MeshSave);
VLT_REGISTER_PROCESS(SavePlyFile);
VLT_REGISTER_PROCESS(LoadPlyFileCellGraph);

}
