/*
 * Exports the current cell complex of a mesh to a file whose format is chosen by a type name. The
 * dialog keeps that type and the file name's suffix in step, and stores both as parameters; run
 * reads them, settles the final type and passes it to the matching save function. PLY and OBJ have
 * writers, which format records through a memory buffer into a SaveFile and commit it only after
 * the last flush succeeded. The remaining types end in an error message. Positions pass through
 * savedPos, so the transform choice acts alike in both writers.
 */
#include "MeshProcessSystemExport.hpp"

#include "ui_ExportMeshDialog.h"

#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "io/SaveFile.h"

#include <QDialog>
#include <QFileDialog>
#include <QFileInfo>
#include <QtEndian>

#include <QGLViewer/manipulatedFrame.h>

#include <charconv>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace vlt {

namespace {

// Positions in this list are used as indices of the dialog's type box in setMeshFile, so both must
// have the same order. A new type also needs a suffix in properFile and a branch in the run that
// dispatches on the type.
const QStringList exportTypes = {"PLY Binary", "PLY Ascii", "VTK Mesh Binary", "VTK Mesh Ascii", "Text",
                                 "Cells",      "MeshEdit",  "STL",             "OBJ"};
const QString defaultExportType = "Text";

// The type a file name suffix names, or an empty text for another suffix.
QString exportTypeOfSuffix(const QString& suffix)
{
  // The comparison is case-sensitive, so callers that want "PLY" accepted must lower the case
  // first. Where two types share a suffix, only one can be named: "ply" gives the binary form and
  // "txt" gives "Text", not "Cells".
  const std::pair<const char*, const char*> bySuffix[] = {{"ply", "PLY Binary"}, {"vtu", "VTK Mesh Binary"},
                                                          {"txt", "Text"},       {"mesh", "MeshEdit"},
                                                          {"stl", "STL"},        {"obj", "OBJ"}};
  for(const auto& s : bySuffix)
    if(suffix == s.first)
      return s.second;
  return QString();
}

// Records are gathered in memory and handed to the device in large pieces.
class Writer {
public:
  // The reserve leaves room beyond one chunk because the buffer is checked after an append and may
  // by then have passed the limit a little.
  explicit Writer(QIODevice& device) : _device(device) { _buf.reserve(Chunk + 256); }
  // Destruction does not write out what is still buffered. A user must call flush after the last
  // record, or the tail of the file is lost.
  ~Writer() = default;

  void text(const char* s) { _buf.append(s); spill(); }
  void text(const std::string& s) { _buf.append(s); spill(); }
  // The text stream's default for numbers: the shorter of fixed and scientific, 6 digits.
  void number(double v)
  {
    char b[64];
    // Six significant digits, independent of the locale: 0.25 gives "0.25" and 1234567 gives
    // "1.23457e+06". No terminator is written, so the length comes from r.ptr.
    const auto r = std::to_chars(b, b + sizeof(b), v, std::chars_format::general, 6);
    _buf.append(b, std::size_t(r.ptr - b));
  }
  void number(long long v)
  {
    char b[32];
    const auto r = std::to_chars(b, b + sizeof(b), v);
    _buf.append(b, std::size_t(r.ptr - b));
  }
  // Neither this nor the number functions check the buffer size; the check comes with the end of
  // the line.
  void blank() { _buf.push_back(' '); }
  void endLine()
  {
    _buf.push_back('\n');
    spill();
  }
  template <typename T> void binary(T v)
  {
    // The PLY header declares every binary field as a 4-byte float or int, so passing a double or
    // a 64-bit count here must not compile.
    static_assert(sizeof(T) == 4, "32-bit fields");
    const T le = qToLittleEndian(v);
    char b[4];
    std::memcpy(b, &le, 4);
    _buf.append(b, 4);
    spill();
  }
  // False when the device refused bytes.
  bool flush()
  {
    // A failed write sets _ok to false for good, and the buffer is emptied either way. That is why
    // spill can ignore the result: the final flush still reports a failure from any earlier piece.
    if(!_buf.empty() && _device.write(_buf.data(), qint64(_buf.size())) != qint64(_buf.size()))
      _ok = false;
    _buf.clear();
    return _ok;
  }

private:
  static constexpr std::size_t Chunk = 1 << 20;
  void spill()
  {
    if(_buf.size() >= Chunk)
      flush();
  }
  QIODevice& _device;
  std::string _buf;
  bool _ok = true;
};

// Called once per record in savePLY, so that a long export notices a cancel between two records.
void poll()
{
  if(!progressAdvance(0, 1000))
    userCancel();
}

} // namespace

MeshExport::MeshExport(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Export");
  setDesc("Export a mesh into a known mesh format");
  setIcon(QIcon(":/images/save.png"));
  addParm("Stack", "The stack name of the mesh to save, empty for current", "");
  addParm("File Name", "File name to save", "");
  addParm("File Type", "The format of file to save", defaultExportType, exportTypes);
  addParm("Transform", "Transform the mesh coordinates", "No", booleanChoice());
}

MeshExport::~MeshExport() = default;

Vector<3, double> MeshExport::savedPos(const Vector<3, double>& pos, bool transform, const Stack& stack)
{
  // Without transform the stored coordinates go out unchanged. Otherwise the point is taken from
  // the active frame's coordinates to world coordinates, translation included: with a frame merely
  // shifted by (10, 0, 0), the point (1, 2, 3) becomes (11, 2, 3).
  if(!transform)
    return pos;
  const qglviewer::Vec v = stack.activeFrame().inverseCoordinatesOf(qglviewer::Vec(pos[0], pos[1], pos[2]));
  return Vector<3, double>(v.x, v.y, v.z);
}

namespace {
// Shared by initialize and run so that both pick the mesh by the same rule: the one named by the
// Stack parameter, or the current mesh when that is empty. It throws instead of returning null, so
// callers need no check.
Mesh* exportTarget(MeshExport& p, const char* where)
{
  Mesh* mesh = p.currentMesh();
  if(!p.parm("Stack").isEmpty())
    mesh = p.getMesh(p.parm("Stack"), Process::CurrentStack);
  if(!mesh)
    throw QString("%1::%2 Invalid mesh: %3").arg(p.name(), where, p.parm("Stack"));
  return mesh;
}
}

bool MeshExport::initialize(QWidget* parent)
{
  // Looked up before the window check, so an invalid stack name is reported in a headless run too.
  Mesh* mesh = exportTarget(*this, "initialize");
  // Without a window (the headless host) the parameters are taken as they are.
  if(!parent)
    return true;
  QDialog dialog(parent);
  Ui::ExportMeshDialog form;
  form.setupUi(&dialog);
  // Both members point at local objects and are valid only while this dialog is open. They are set
  // back to null below, and the slots test _form before using it.
  _dialog = &dialog;
  _form = &form;
  connect(form.SelectMeshFile, SIGNAL(clicked()), this, SLOT(selectMeshFile()));
  connect(form.MeshType, SIGNAL(currentIndexChanged(const QString&)), this, SLOT(selectMeshType(const QString&)));
  // The mesh's own file is preferred over the parameter. A suffix that is not an export format is
  // replaced: "leaf.vltm" is proposed as "leaf.ply".
  setMeshFile(mesh->file().isEmpty() ? parm("File Name") : mesh->file());
  form.Transform->setChecked(stringToBool(parm("Transform")));
  const bool accepted = dialog.exec() == QDialog::Accepted;
  // After a cancel the parameters keep their former values.
  if(accepted) {
    setParm("File Name", form.MeshFile->text());
    setParm("File Type", form.MeshType->currentText());
    setParm("Transform", form.Transform->isChecked() ? "Yes" : "No");
  }
  _dialog = nullptr;
  _form = nullptr;
  return accepted;
}

void MeshExport::selectMeshFile()
{
  if(!_form)
    return;
  const QString text = _form->MeshFile->text();
  const QStringList filters = {"Stanford Polygon file (*.ply)", "VTK Mesh File (*.vtu)",
                               "Text or cell files (*.txt)",    "MeshEdit files (*.mesh)",
                               "STL CAD files (*.stl)",         "Wavefront Object files (*.obj)",
                               "All Mesh Files (*.ply *.vtu *.txt *.mesh *.stl *.obj)"};
  // Parallel to the filters above: entry i is the suffix of filter i. The filters have one entry
  // more, the catch-all, which is preselected for any other suffix.
  const QStringList suffixes = {"ply", "vtu", "txt", "mesh", "stl", "obj"};
  const int at = suffixes.indexOf(QFileInfo(text).suffix());
  QString selected = filters[at < 0 ? filters.size() - 1 : at];
  const QString chosen =
    QFileDialog::getSaveFileName(_dialog, "Select mesh file", text, filters.join(";;"), &selected);
  if(!chosen.isEmpty())
    setMeshFile(chosen);
}

void MeshExport::selectMeshType(const QString& type)
{
  if(!_form || _form->MeshFile->text().isEmpty())
    return;
  // Choosing another type changes only the suffix of the name in the dialog, so "a.stl" turns into
  // "a.obj" for OBJ.
  _form->MeshFile->setText(properFile(_form->MeshFile->text(), type));
}

QString MeshExport::properFile(QString fileName, const QString& type) const
{
  const QString suffix = QFileInfo(fileName).suffix();
  // The extra 1 removes the dot. Only the last suffix goes: "cell.v2.stl" with type "OBJ" becomes
  // "cell.v2.obj".
  if(!suffix.isEmpty())
    fileName.chop(suffix.size() + 1);
  if(type == "Text" || type == "Cells")
    return fileName + ".txt";
  if(type == "MeshEdit")
    return fileName + ".mesh";
  if(type == "STL")
    return fileName + ".stl";
  if(type.startsWith("VTK Mesh"))
    return fileName + ".vtu";
  if(type == "OBJ")
    return fileName + ".obj";
  if(type.startsWith("PLY"))
    return fileName + ".ply";
  // A type not known here gives the name without its suffix.
  return fileName;
}

void MeshExport::setMeshFile(const QString& fileName)
{
  if(!_form)
    return;
  const int index = exportTypes.indexOf(exportTypeOfSuffix(QFileInfo(fileName).suffix()));
  // The type is set before the text because changing the index triggers selectMeshType, which
  // rewrites the name still in the field. Setting the text last makes the requested name win. An
  // unknown suffix falls back to index 0, the same "PLY Binary" that properFile is given in the
  // next line.
  _form->MeshType->setCurrentIndex(index < 0 ? 0 : index);
  _form->MeshFile->setText(index < 0 ? properFile(fileName, "PLY Binary") : fileName);
}

bool MeshExport::run()
{
  Mesh* mesh = exportTarget(*this, "run");
  QString type = parm("File Type");
  // The default type has no writer: left at it, the type is the one the file name's suffix names
  // (in any case, as the import reads it).
  const QString named = exportTypeOfSuffix(QFileInfo(parm("File Name")).suffix().toLower());
  // With "Text" and "out.OBJ" the type becomes "OBJ". A type chosen explicitly, such as "PLY
  // Ascii" for "out.ply", is not overridden.
  if(type == defaultExportType && !named.isEmpty())
    type = named;
  if(!exportTypes.contains(type))
    return setErrorMessage("Error, type must be one of 'PLY Binary', 'PLY Ascii', 'VTK Mesh Binary', 'VTK Mesh "
                           "Ascii', 'Text', 'Cells', 'MeshEdit', 'STL', 'OBJ'.");
  return run(*mesh, parm("File Name"), type, stringToBool(parm("Transform")));
}

bool MeshExport::run(Mesh& mesh, const QString& fileName, const QString& type, bool transform)
{
  if(fileName.isEmpty())
    throw QString("%1 Filename is empty").arg(name());
  if(mesh.ccName().isEmpty())
    throw QString("%1 No current cell complex").arg(name());
  const CCStructure& cs = mesh.ccStructure(mesh.ccName());
  actingFile(fileName, false);
  progressStart(QString("Saving Mesh %1").arg(mesh.name()), 0, false);
  // Stays false when the type matches none of the branches, so a direct caller with an unknown
  // type gets a plain false.
  bool ok = false;
  if(type == "PLY Binary")
    ok = savePLY(mesh, cs, fileName, transform, true);
  else if(type == "PLY Ascii")
    ok = savePLY(mesh, cs, fileName, transform, false);
  else if(type == "VTK Mesh Binary")
    ok = saveVTU(mesh, fileName, transform, true);
  else if(type == "VTK Mesh Ascii")
    ok = saveVTU(mesh, fileName, transform, false);
  else if(type == "Text")
    ok = saveText(mesh, fileName, transform);
  else if(type == "Cells")
    ok = saveCells(mesh, fileName, transform);
  else if(type == "MeshEdit")
    ok = saveMeshEdit(mesh, fileName, transform);
  else if(type == "STL")
    ok = saveMeshSTL(mesh, fileName, transform);
  else if(type == "OBJ")
    ok = saveOBJ(mesh, fileName, transform);
  // Recorded only after a successful save, so a failed export leaves the mesh's flag as it was.
  if(ok)
    mesh.transformed = transform;
  return ok;
}

bool MeshExport::savePLY(Mesh& mesh, const CCStructure& cs, const QString& fileName, bool transform, bool binary)
{
  const Stack* stack = getStack(mesh.name(), CurrentStack);
  if(!stack)
    throw QString("%1::savePLY Unable to get stack for mesh: %2").arg(name(), mesh.name());
  SaveFile file(fileName);
  if(!file.open())
    throw QString("%1::savePLY Cannot open output file: %2").arg(name(), fileName);

  const QString signalName = mesh.signal();
  // Only a signal of type "Double" is exported. For any other, the signal property is missing from
  // the header and from the records alike.
  const bool withSignal = mesh.signalExists(signalName) && mesh.signalType(signalName) == "Double";
  const AttrMap<CCIndex, double> signal = withSignal ? mesh.signalAttr<double>(signalName) : AttrMap<CCIndex, double>();
  const AttrMap<CCIndex, CCIndexData>& index = mesh.indexAttr();
  const bool volumes = cs.maxDimension() > 2;
  const std::vector<CCIndex>& V = cs.cellsOfDimension(0);
  const std::vector<CCIndex>& F = cs.cellsOfDimension(2);
  // An empty list to refer to when the complex has no volumes: the edge and volume loops then
  // write nothing, in agreement with a header that does not declare those elements.
  static const std::vector<CCIndex> none;
  const std::vector<CCIndex>& E = volumes ? cs.cellsOfDimension(1) : none;
  const std::vector<CCIndex>& W = volumes ? cs.cellsOfDimension(3) : none;

  Writer out(file.device());
  // The header fixes the layout of everything that follows. Element order, property order and the
  // withSignal and volumes conditions must match the loops below, since a binary reader has
  // nothing else to find its place by.
  out.text("ply\n");
  out.text(binary ? "format binary_little_endian 1.0\n" : "format ascii 1.0\n");
  out.text("comment Exported from Vexolith 2.0 3-93\n");
  out.text("element vertex " + std::to_string(V.size()) + "\n");
  out.text("property float x\nproperty float y\nproperty float z\nproperty int label\n");
  if(withSignal)
    out.text("property float signal\n");
  out.text("element face " + std::to_string(F.size()) + "\n");
  out.text("property list uint int vertex_index\nproperty int label\n");
  if(withSignal)
    out.text("property float signal\n");
  if(volumes) {
    out.text("element edge " + std::to_string(E.size()) + "\n");
    out.text("property int source\nproperty int target\n");
    out.text("element volume " + std::to_string(W.size()) + "\n");
    out.text("property list uint int face_index\nproperty int label\n");
    if(withSignal)
      out.text("property float signal\n");
  }
  out.text("end_header\n");

  // Positions in the vertex and face lists.
  auto number = [&cs](CCIndex c) { return std::int32_t(cs.cellDimensionIndex(c).second); };
  // The leading blank is unconditional because a signal value comes last in its record and never
  // starts a line.
  auto value = [&](CCIndex c) {
    if(binary)
      out.binary(float(signal[c]));
    else {
      out.blank();
      out.number(signal[c]);
    }
  };
  // The flag first only matters in the text form, where it suppresses the blank at the start of a
  // line. Binary records have no separators.
  auto integer = [&](std::int32_t v, bool first) {
    if(binary)
      out.binary(v);
    else {
      if(!first)
        out.blank();
      out.number((long long)v);
    }
  };

  for(CCIndex v : V) {
    poll();
    const CCIndexData& d = index[v];
    const Vector<3, double> p = savedPos(d.pos, transform, *stack);
    for(int k = 0; k < 3; ++k) {
      // Narrowed to float in both forms, so the text file does not claim more precision than its
      // declared property type.
      const float c = float(p[k]);
      if(binary)
        out.binary(c);
      else {
        if(k > 0)
          out.blank();
        out.number(double(c));
      }
    }
    integer(d.label, false);
    if(withSignal)
      value(v);
    if(!binary)
      out.endLine();
  }
  for(CCIndex f : F) {
    poll();
    const std::vector<CCIndex> corners = cs.faceVertices(f);
    // The list length comes before its entries. It is declared uint but written as a signed 32-bit
    // value, which has the same bytes for any count that is not negative.
    integer(std::int32_t(corners.size()), true);
    for(CCIndex v : corners)
      integer(number(v), false);
    integer(index[f].label, false);
    if(withSignal)
      value(f);
    if(!binary)
      out.endLine();
  }
  for(CCIndex e : E) {
    poll();
    const auto ends = cs.edgeBounds(e);
    integer(number(ends.first), true);
    integer(number(ends.second), false);
    if(!binary)
      out.endLine();
  }
  for(CCIndex w : W) {
    poll();
    const auto walls = cs.bounds(w);
    integer(std::int32_t(walls.size()), true);
    for(CCIndex f : walls) {
      const std::int32_t k = number(f);
      // The sign carries the face's orientation relative to the volume, and counting from 1 keeps
      // face 0 distinguishable. For k = 4 a positive orientation gives 5 and the other gives ~4 =
      // -5.
      integer(cs.ro(f, w) == ccf::POS ? k + 1 : ~k, false);
    }
    integer(index[w].label, false);
    if(withSignal)
      value(w);
    if(!binary)
      out.endLine();
  }
  // The flush must come first, as the last records are still in the buffer. If it fails, commit is
  // not reached.
  if(!out.flush() || !file.commit())
    throw QString("%1::savePLY Cannot write output file: %2 (%3)").arg(name(), fileName, file.errorString());
  setStatus(QString("Saved mesh to file: %1 ").arg(fileName));
  return true;
}

bool MeshExport::saveOBJ(Mesh& mesh, const QString& fileName, bool transform)
{
  SaveFile file(fileName);
  // Failures to open or write are returned as an error message here, while a missing stack or cell
  // complex throws.
  if(!file.open())
    return setErrorMessage(QString("MeshExport::Error:Cannot open output file: %1").arg(fileName));
  const Stack* stack = getStack(mesh.name(), CurrentStack);
  if(!stack)
    throw QString("%1::saveOBJ Unable to get stack").arg(name());
  if(mesh.ccName().isEmpty())
    throw QString("%1::saveOBJ No current cell complex").arg(name());
  const CCStructure& cs = mesh.ccStructure(mesh.ccName());
  const AttrMap<CCIndex, CCIndexData>& index = mesh.indexAttr();

  Writer out(file.device());
  out.text("# Polygon mesh created by Vexolith\n");
  out.text("# Length unit: \u00b5m\n\n");
  out.text("# Vertices\n");
  const std::vector<CCIndex>& V = cs.cellsOfDimension(0);
  // Vertices are written in list order, because the face lines below refer to them by that
  // position.
  for(CCIndex v : V) {
    const CCIndexData& d = index[v];
    const Vector<3, double> p = savedPos(d.pos, transform, *stack);
    out.text("v");
    for(int k = 0; k < 3; ++k) {
      out.blank();
      out.number(p[k]);
    }
    out.endLine();
    // A normal turns with the frame but does not move with it.
    Vector<3, double> n = d.nrml;
    if(transform) {
      const qglviewer::Vec t = stack->activeFrame().inverseTransformOf(qglviewer::Vec(n[0], n[1], n[2]));
      n = Vector<3, double>(t.x, t.y, t.z);
    }
    const double len = n.norm();
    // A normal of length zero is written as it is, which avoids a division by zero.
    if(len > 0)
      n /= len;
    out.text("vn");
    for(int k = 0; k < 3; ++k) {
      out.blank();
      out.number(n[k]);
    }
    out.endLine();
  }
  out.text("\n# Faces\n");
  for(CCIndex f : cs.cellsOfDimension(2)) {
    out.text("f");
    for(CCIndex v : cs.faceVertices(f)) {
      out.blank();
      // OBJ counts vertices from 1, so the vertex at position 0 is written as 1.
      out.number((long long)cs.cellDimensionIndex(v).second + 1);
    }
    out.endLine();
  }
  if(!out.flush() || !file.commit())
    return setErrorMessage(QString("MeshExport::Error:Cannot write output file: %1").arg(fileName));
  return true;
}

namespace {
// Common end of the save functions that have no writer. It is reached without opening the file, so
// an existing file of that name is not touched.
bool notAvailable(MeshExport& p, const char* type)
{
  return p.setErrorMessage(QString("%1: writing %2 files is not available").arg(p.name(), type));
}
}

bool MeshExport::saveVTU(Mesh&, const QString&, bool, bool) { return notAvailable(*this, "VTK Mesh"); }
bool MeshExport::saveText(Mesh&, const QString&, bool) { return notAvailable(*this, "Text"); }
bool MeshExport::saveCells(Mesh&, const QString&, bool) { return notAvailable(*this, "Cells"); }
bool MeshExport::saveMeshEdit(Mesh&, const QString&, bool) { return notAvailable(*this, "MeshEdit"); }
bool MeshExport::saveMeshSTL(Mesh&, const QString&, bool) { return notAvailable(*this, "STL"); }

}
