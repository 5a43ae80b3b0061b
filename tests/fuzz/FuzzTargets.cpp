#include "FuzzTargets.h"

#include "ComplexWalk.h"

#include "LabelEditorDlg.h"
#include "MessageBoxes.h"
#include "TaskEditDlg.h"
#include "Vexolith.h"

#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemCellGraph.hpp"
#include "MeshProcessSystemImport.hpp"
#include "StackProcessSystem.hpp"

#include "base/Parms.h"
#include "base/UserCancel.h"
#include "cc/CCStructure.h"
#include "core/ProcessDefinition.h"
#include "core/SetupProcess.h"
#include "data/Attributes.h"
#include "io/AttrPayload.h"
#include "data/ColorMap.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/Image3D.h"
#include "io/ImageFile.h"
#include "io/PlyFile.h"
#include "io/SelectPixPayload.h"

#include <QGLViewer/qglviewer.h>

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>

namespace vlt::fuzz {

namespace {

// Message boxes that answer at once: a reader must never wait on a person.
class SilentBoxes : public MessageBoxes {
public:
  QMessageBox::StandardButton question(QWidget*, const QString&, const QString&, QMessageBox::StandardButtons,
                                       QMessageBox::StandardButton) override
  {
    return QMessageBox::No;
  }
  void information(QWidget*, const QString&, const QString&) override {}
  void warning(QWidget*, const QString&, const QString&) override {}
  void critical(QWidget*, const QString&, const QString&) override {}
  int exec(QDialog&) override { return 0; }
};

// What the entries share: a folder for the inputs, the process record with one stack, and the
// processes whose readers are fed. The window and the label editor are made on first use only.
struct Context {
  QTemporaryDir folder;
  QTemporaryDir settings;
  SetupProcess setup;
  MeshOpen meshOpen{setup};
  MeshImport meshImport{setup};
  StackOpen stackOpen{setup};
  StackImportSeries series{setup};
  SilentBoxes boxes;
  std::unique_ptr<Vexolith> window;
  std::vector<Color<float>> palette;
  std::unique_ptr<LabelEditorDlg> labels;

  Context()
  {
    setup.getStack("Fuzz", Process::CreateStack);
    MessageBoxes::install(&boxes);
  }
  ~Context() { MessageBoxes::install(nullptr); }

  Mesh& mesh() { return *setup.getMesh("Fuzz", Process::CurrentStack); }
  Stack& stack() { return *setup.getStack("Fuzz", Process::CurrentStack); }

  Vexolith& viewer()
  {
    if(!window) {
      // No process folder and no user settings: the window alone.
      QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settings.path());
      qputenv("VEXOLITH_PROCESS_PATH", folder.path().toLocal8Bit());
      window = std::make_unique<Vexolith>(QCoreApplication::applicationDirPath(), QStringList());
      // Nor does the viewer keep a state file.
      for(QGLViewer* viewer : window->findChildren<QGLViewer*>())
        viewer->setStateFileName(QString());
    }
    return *window;
  }
  LabelEditorDlg& labelEditor()
  {
    if(!labels)
      labels = std::make_unique<LabelEditorDlg>(&palette);
    return *labels;
  }
};

// Made on first use. Its widgets go with the application object where that object ends first (a
// test's main). Where the process exits with the object still there (the fuzzer's static one),
// Qt's own statics may already be gone when it ends, so only the input folders are removed and
// the rest is left to the exit.
Context* shared = nullptr;
bool exiting = false;

void dropContext()
{
  if(!exiting) {
    delete shared;
    shared = nullptr;
  }
}

void leaveContext()
{
  exiting = true;
  if(shared) {
    shared->folder.remove();
    shared->settings.remove();
  }
}

Context& context()
{
  if(!shared) {
    shared = new Context;
    qAddPostRoutine(dropContext);
    std::atexit(leaveContext);
  }
  return *shared;
}

// The input as a file of that name in the shared folder, after the target's head.
QString inputFile(const char* name, const std::string& head, const std::uint8_t* data, std::size_t size)
{
  const QString path = QDir(context().folder.path()).filePath(name);
  QFile f(path);
  if(!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
    throw std::runtime_error("cannot write the input file");
  f.write(head.data(), qint64(head.size()));
  f.write(reinterpret_cast<const char*>(data), qint64(size));
  return path;
}

QByteArray bytesOf(const std::uint8_t* data, std::size_t size)
{
  return QByteArray(reinterpret_cast<const char*>(data), int(size));
}

// Runs a reader; its refusals end the input normally. The use of what it read comes after, outside.
template <typename Read> bool read(Read&& reader)
{
  try {
    return reader();
  } catch(const QString&) {
  } catch(const UserCancelException&) {
  } catch(const std::exception&) {
  }
  return false;
}

// A mesh that was read: every complex walked, its positions decoded, and the whole written back.
void useMesh(Mesh& mesh)
{
  for(const auto& entry : mesh.ccStructures())
    test::walkEveryCell(*entry.second);
  mesh.indexAttr();
  QBuffer out;
  out.open(QIODevice::WriteOnly);
  mesh.write(out, false);
}

// A store that was read holds exactly the stack's voxels, and every one of them can be read.
void useStore(const Stack& stack, const Store& store)
{
  const Vector<3, unsigned> size = stack.size();
  if(store.data().size() != std::size_t(size[0]) * size[1] * size[2])
    throw std::logic_error("the store does not hold the stack's voxels");
  ushort highest = 0;
  for(ushort v : store.data())
    highest = std::max(highest, v);
  volatile ushort kept = highest;
  (void)kept;
}

// ---- meshes --------------------------------------------------------------------------------

const std::map<std::string, std::string> meshHeads = {
  {"mesh_0_1", "ZRT MESH"},   {"mesh_1_0", "VLTM 1.0 "}, {"mesh_1_1", "VLTM 1.1 "}, {"mesh_1_2", "VLTM 1.2 "},
  {"mesh_1_3", "VLTM 1.3 "}, {"mesh_2_0", "VLTM 2.0 "}, {"mesh_2_1", "VLTM 2.1 "}, {"mesh_2_2", "VLTM 2.2 "},
};

// One version's reader, the input put behind that version's header.
void feedMesh(const std::string& target, const std::uint8_t* data, std::size_t size)
{
  Context& c = context();
  const QString file = inputFile("in.vltm", meshHeads.at(target), data, size);
  Mesh& mesh = c.mesh();
  mesh.reset();
  if(read([&] { return c.meshOpen.run(mesh, file, false, false); }))
    useMesh(mesh);
}

// ---- PLY, OBJ and cell graphs --------------------------------------------------------------

// The parser alone, with the properties asked for in types of their own, then every value read.
void feedPly(const std::uint8_t* data, std::size_t size)
{
  const QString file = inputFile("in.ply", {}, data, size);
  PlyFile ply;
  if(!ply.parseHeader(file))
    return;
  const PlyFile::TYPE asked[] = {PlyFile::FLOAT, PlyFile::INT, PlyFile::UCHAR, PlyFile::DOUBLE};
  std::size_t k = 0;
  for(std::size_t e = 0; e < ply.elementCount(); ++e)
    for(std::size_t p = 0; p < ply.element(e)->propertyCount(); ++p)
      ply.element(e)->property(p)->setMemType(asked[k++ % 4]);
  if(!ply.parseContent())
    return;
  volatile double sum = 0;
  for(std::size_t e = 0; e < ply.elementCount(); ++e)
    for(std::size_t p = 0; p < ply.element(e)->propertyCount(); ++p) {
      const PlyFile::Property& prop = *ply.element(e)->property(p);
      for(std::size_t i = 0; i < prop.size(); ++i) {
        auto add = [&](auto typed) {
          using T = decltype(typed);
          if(prop.isList())
            for(T v : prop.list<T>(i))
              sum = sum + double(v);
          else if(const T* v = prop.values<T>())
            sum = sum + double(v[i]);
        };
        switch(prop.memType()) {
        case PlyFile::FLOAT: add(float()); break;
        case PlyFile::INT: add(std::int32_t()); break;
        case PlyFile::UCHAR: add(std::uint8_t()); break;
        default: add(double()); break;
        }
      }
    }
}

// The import in both of its modes, each into a fresh complex.
void feedPlyImport(const std::uint8_t* data, std::size_t size)
{
  Context& c = context();
  const QString file = inputFile("in.ply", {}, data, size);
  Mesh& mesh = c.mesh();
  for(bool tetra : {false, true}) {
    mesh.reset();
    if(read([&] { return c.meshImport.loadMeshPly(mesh, "Imported", file, false, false, tetra); }))
      useMesh(mesh);
  }
}

void feedObj(const std::uint8_t* data, std::size_t size)
{
  Context& c = context();
  const QString file = inputFile("in.obj", {}, data, size);
  Mesh& mesh = c.mesh();
  mesh.reset();
  if(read([&] { return c.meshImport.loadMeshOBJ(mesh, file, false); }))
    useMesh(mesh);
}

void feedCellGraph(const std::uint8_t* data, std::size_t size)
{
  Context& c = context();
  const QString file = inputFile("in.ply", {}, data, size);
  Mesh& mesh = c.mesh();
  mesh.reset();
  if(read([&] { return loadCellGraphPLYGeneral(mesh, file); })) {
    QBuffer out;
    out.open(QIODevice::WriteOnly);
    mesh.write(out, false);
  }
}

// ---- attribute payloads --------------------------------------------------------------------

template <typename K, typename V> void decode(const QByteArray& payload, bool parallel)
{
  Attributes::Attribute<K, V> attribute("Fuzz");
  if(!attribute.read(payload, parallel, "Fuzz"))
    return;
  // What was decoded can be written and decoded again; entries equal to the default are not
  // written.
  QByteArray again;
  if(attribute.write(again)) {
    std::size_t kept = 0;
    for(const auto& entry : attribute.attrMap())
      kept += payloadEqual(entry.second, attribute.attrMap().defaultVal()) ? 0 : 1;
    Attributes::Attribute<K, V> back("Fuzz");
    if(!back.read(again, false, "Fuzz") || back.size() != kept)
      throw std::logic_error("a decoded attribute does not read back");
  }
}

template <typename K> K sampleKey(int i);
template <> CCIndex sampleKey<CCIndex>(int i) { return CCIndex(std::size_t(16 + i)); }
template <> int sampleKey<int>(int i) { return i; }
template <> QString sampleKey<QString>(int i) { return QString::number(i); }

template <typename K, typename V> QByteArray sample()
{
  Attributes::Attribute<K, V> attribute("Seed");
  attribute.attrMap()[sampleKey<K>(1)] = V();
  attribute.attrMap()[sampleKey<K>(2)] = V();
  QByteArray bytes;
  attribute.write(bytes);
  return bytes;
}

struct AttributeKind {
  void (*decode)(const QByteArray&, bool);
  QByteArray (*sample)();
};
template <typename K, typename V> constexpr AttributeKind kind() { return {decode<K, V>, sample<K, V>}; }

// Every key and value type a mesh file stores.
const AttributeKind attributeKinds[] = {
  kind<CCIndex, CCIndexData>(),       kind<CCIndex, Color<unsigned char>>(), kind<CCIndex, SymmetricTensor>(),
  kind<CCIndex, Vector<2, double>>(), kind<CCIndex, Vector<3, double>>(),    kind<CCIndex, double>(),
  kind<CCIndex, int>(),               kind<QString, ColorMap>(),             kind<QString, QByteArray>(),
  kind<QString, SelectPixColors>(),   kind<QString, Vector<2, int>>(),       kind<QString, bool>(),
  kind<int, Color<unsigned char>>(),  kind<int, Matrix<2, 3, double>>(),     kind<int, QString>(),
  kind<int, SymmetricTensor>(),       kind<int, Vector<2, double>>(),        kind<int, Vector<3, double>>(),
  kind<int, double>(),                kind<int, int>(),
};
constexpr std::size_t kindCount = sizeof(attributeKinds) / sizeof(attributeKinds[0]);

// The first byte picks the key and value types (and, in its top bit, the parallel decode).
void feedAttribute(const std::uint8_t* data, std::size_t size)
{
  if(size == 0)
    return;
  attributeKinds[(data[0] & 0x7f) % kindCount].decode(bytesOf(data + 1, size - 1), (data[0] & 0x80) != 0);
}

// ---- stacks --------------------------------------------------------------------------------

const std::map<std::string, std::string> stackHeads = {
  {"stack_0", ""}, {"stack_1_0", "VLTS 1.0 "}, {"stack_1_1", "VLTS 1.1 "}, {"stack_1_2", "VLTS 1.2 "},
  {"stack_1_3", "VLTS 1.3 "}, {"inr", ""}, {"tiff", ""},
};

void openStack(const char* fileName, const std::string& target, const std::uint8_t* data, std::size_t size)
{
  Context& c = context();
  const QString file = inputFile(fileName, stackHeads.at(target), data, size);
  Stack& stack = c.stack();
  Store& store = *stack.getStore("Main", Stack::CreateStore);
  if(read([&] { return c.stackOpen.run(stack, store, file); }))
    useStore(stack, store);
}

void feedInr(const std::uint8_t* data, std::size_t size) { openStack("in.inr", "inr", data, size); }

// A TIFF as a stack, and its first page as one slice of a series.
void feedTiff(const std::uint8_t* data, std::size_t size)
{
  openStack("in.tif", "tiff", data, size);
  HostVector<ushort> voxels;
  Image3D slice(voxels, Vector<3, unsigned>(0u, 0u, 0u), Vector<3, float>(1.0f, 1.0f, 1.0f), false);
  loadImage(QDir(context().folder.path()).filePath("in.tif"), slice, false);
}

// ---- text files ----------------------------------------------------------------------------

void feedSeriesProfile(const std::uint8_t* data, std::size_t size)
{
  const QString file = inputFile("profile.txt", {}, data, size);
  Vector<3, unsigned> imageSize;
  Vector<3, double> step;
  double brightness = 0;
  QStringList files;
  read([&] { return context().series.loadProfile(file, imageSize, step, brightness, files); });
}

void feedView(const std::uint8_t* data, std::size_t size)
{
  const QString file = inputFile("view.vltv", {}, data, size);
  Vexolith& w = context().viewer();
  // The stacks the file adds go again afterwards, so that inputs do not pile up.
  QStringList added;
  const Parms parms = Parms::fromText(QString::fromUtf8(bytesOf(data, size)), 0);
  for(const QString& section : parms.sections("Stack")) {
    const QStringList parts = section.split(':');
    const QString name = parts.size() == 2 ? parms.decoded(parts[1]) : section;
    if(!w.getImgData(name))
      added << name;
  }
  w.setProjectFile(file);
  w.readParms();
  for(const QString& name : added)
    w.deleteImgData(name);
}

void feedTasks(const std::uint8_t* data, std::size_t size)
{
  const QString file = inputFile("in.task", {}, data, size);
  QMap<QString, ProcessDefinition> definitions = processes;
  TaskEditDlg::TaskMap tasks;
  TaskEditDlg::readTasks(file, definitions, tasks);
}

void feedPalette(const std::uint8_t* data, std::size_t size)
{
  const QString file = inputFile("in.vlt.labels", {}, data, size);
  context().labelEditor().importLabels(file);
}

} // namespace

const std::vector<Target>& targets()
{
  static const std::vector<Target> all = [] {
    std::vector<Target> t = {
      {"attributes", feedAttribute}, {"cellgraph", feedCellGraph},           {"inr", feedInr},
      {"obj", feedObj},              {"palette", feedPalette},               {"ply", feedPly},
      {"ply_import", feedPlyImport}, {"series_profile", feedSeriesProfile}, {"tasks", feedTasks},
      {"tiff", feedTiff},            {"view", feedView},
    };
    for(const auto& head : meshHeads)
      t.push_back({head.first, [name = head.first](const std::uint8_t* d, std::size_t n) { feedMesh(name, d, n); }});
    for(const auto& head : stackHeads)
      if(head.first.rfind("stack_", 0) == 0)
        t.push_back({head.first, [name = head.first](const std::uint8_t* d, std::size_t n) {
                       openStack("in.vlts", name, d, n);
                     }});
    std::sort(t.begin(), t.end(), [](const Target& a, const Target& b) { return a.name < b.name; });
    return t;
  }();
  return all;
}

const Target* findTarget(const std::string& name)
{
  for(const Target& t : targets())
    if(t.name == name)
      return &t;
  return nullptr;
}

std::vector<std::string> attributeSeeds()
{
  std::vector<std::string> seeds;
  for(std::size_t k = 0; k < kindCount; ++k)
    seeds.push_back(char(k) + attributeKinds[k].sample().toStdString());
  return seeds;
}

std::string inputHead(const std::string& target)
{
  if(const auto m = meshHeads.find(target); m != meshHeads.end())
    return m->second;
  if(const auto s = stackHeads.find(target); s != stackHeads.end())
    return s->second;
  return {};
}

}
