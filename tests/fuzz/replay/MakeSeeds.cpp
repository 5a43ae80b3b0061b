// Writes the seed corpora of the fuzz targets, one folder per target, from the tests' fixtures and
// the writers the tests check:  build/tests/bin/fuzz_seeds tests/fuzz/corpus
// A seed leaves out the head its target's entry puts before every input.

#include "FuzzTargets.h"

#include "MeshTestUtil.h"
#include "OldMeshWriter.h"
#include "StackTestUtil.h"

#include "LabelEditorDlg.h"
#include "TaskEditDlg.h"

#include "MeshProcessSystemExport.hpp"
#include "StackProcessSystem.hpp"

#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>
#include <QtEndian>

#include <cmath>
#include <cstring>
#include <iostream>
#include <limits>

using namespace vlt;
using namespace oldmesh;

namespace {

// Seeds reach the corpus through put(), which takes the bytes of a whole file, strips the head
// that inputHead() gives for the target and writes the rest into the target's folder. The four
// functions after the class make those bytes from meshes and stacks filled in memory, exports into
// a temporary folder, fixtures, and text or binary laid out by hand. main() makes the application
// object first, then passes one Seeds object to all four and one SetupProcess to the two that run
// processes.
class Seeds {
public:
  explicit Seeds(const QString& root) : _root(root) {}

  // Expects the complete file, head included, and ends the program with status 1 where the head
  // differs, so that bytes of one version cannot land in another's folder. A mesh_2_2 seed loses
  // the nine bytes "VLTM 2.2 ", which feedMesh() puts back. With an empty head the bytes are
  // written whole. A seed of the same name is replaced.
  void put(const std::string& target, const QString& name, const QByteArray& bytes)
  {
    const QByteArray head = QByteArray::fromStdString(fuzz::inputHead(target));
    if(!bytes.startsWith(head)) {
      std::cerr << "seed " << name.toStdString() << " of " << target << " lacks its head" << std::endl;
      std::exit(1);
    }
    const QString folder = _root.filePath(QString::fromStdString(target));
    QDir().mkpath(folder);
    QFile f(QDir(folder).filePath(name));
    // A short write fails too: the count written must equal the length without the head.
    if(!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes.mid(head.size())) != bytes.size() - head.size()) {
      std::cerr << "cannot write " << f.fileName().toStdString() << std::endl;
      std::exit(1);
    }
  }
  void putFile(const std::string& target, const QString& path)
  {
    put(target, QFileInfo(path).fileName(), contents(path));
  }

  // A file that cannot be opened gives an empty array, just as an empty file does; put() stops on
  // it only where the target has a head.
  static QByteArray contents(const QString& path)
  {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

private:
  QDir _root;
};

void meshSeeds(Seeds& s)
{
  Mesh filled("Stack1");
  meshtest::fillMesh(filled);
  const QByteArray current = meshtest::saved(filled);
  s.put("mesh_2_2", "filled.vltm", current);
  Mesh empty("Stack1");
  s.put("mesh_2_2", "empty.vltm", meshtest::saved(empty));
  // With the record of what the render groups showed.
  for(const char* group : {"Faces", "Vertices"}) {
    filled.drawParms("Surface").renderChoice(group, "Curvature");
    filled.drawParms("Surface").setRenderChoice(group, "Curvature");
  }
  s.put("mesh_2_2", "shown.vltm", meshtest::saved(filled));

  s.put("mesh_0_1", "fan.vltm", zrtm0(fan(), 8));
  for(int minor = 0; minor <= 3; ++minor)
    s.put("mesh_1_" + std::to_string(minor), "fan.vltm", zrtm1(minor, fan(), minor == 3 ? 12 : 8, true, false, 0, 1, "um"));
  s.put("mesh_2_0", "fan.vltm", vltm2(0, fan(), {}, {}));
  s.put("mesh_2_0", "tetras.vltm", vltm2(0, fiveCorners(), twoTetraCells(), {{"Unread", intIntPayload({{3, 4}})}}));
  // The eight bytes before the chunk's body hold its length. They are copied out with memcpy
  // because the offset need not be aligned for a 64-bit read. The 2.1 seed thus carries its
  // complexes as the current writer stores them.
  const int cc = meshtest::chunkBody(current, "CCST");
  quint64 length = 0;
  std::memcpy(&length, current.constData() + cc - 8, 8);
  s.put("mesh_2_1", "complexes.vltm", vltm2(1, fan(), {}, {}, current.mid(cc, int(length))));

  const std::vector<std::string> payloads = fuzz::attributeSeeds();
  // attributeSeeds() has already put the type byte in front, and its value is k, so kind-07.bin is
  // decoded by entry 7 of attributeKinds.
  for(std::size_t k = 0; k < payloads.size(); ++k)
    s.put("attributes", QString("kind-%1.bin").arg(k, 2, 10, QChar('0')), QByteArray::fromStdString(payloads[k]));
  QByteArray index;
  // The zero byte picks entry 0 of attributeKinds, CCIndex to CCIndexData, and leaves the top bit
  // clear for the serial decode. Reordering that table would send this payload to another type.
  if(filled.attributes.savePayload("CCIndexData", index))
    s.put("attributes", "filled-index.bin", QByteArray(1, '\0') + index);
}

void plyObjSeeds(Seeds& s, SetupProcess& setup, const QDir& work)
{
  MeshExport exporter(setup);
  setup.getStack("Seeds", Process::CreateStack);
  Mesh& mesh = *setup.getMesh("Seeds", Process::CurrentStack);
  meshtest::fillMesh(mesh);
  mesh.signalAttr<double>("Signal");
  mesh.setSignal("Curvature");
  // Two complexes in two formats make four files, and each goes to both the bare parser and the
  // import.
  for(const char* complex : {"Surface", "Volumes"})
    for(bool binary : {false, true}) {
      const QString path = work.filePath(QString("%1-%2.ply").arg(complex, binary ? "binary" : "ascii"));
      exporter.savePLY(mesh, mesh.ccStructure(complex), path, false, binary);
      s.putFile("ply", path);
      s.putFile("ply_import", path);
    }
  // Unlike savePLY(), saveOBJ() is given no complex, so the current one is set beforehand.
  mesh.setCCName("Surface");
  const QString obj = work.filePath("surface.obj");
  exporter.saveOBJ(mesh, obj, false);
  s.putFile("obj", obj);
  s.put("obj", "extended.obj",
        "v 0 0 0\nlabel 3\nvv 0.5\nv 1 0 0\nlabel 4\nvv 1\nv 0 1 0\nlabel 5\nvv 2\nf 1 2 3\nvv_desc um\nvv_range 0 2\n"
        "heat 3 1.5\nheat_desc um2\n");
  // In the first row 1 is the label, 2.5 the area and 3 the count; the next 3 is the length of
  // centre, holding 0 1 2, and the 9 opens the nine values of shape.
  s.put("cellgraph", "cells.ply",
        "ply\nformat ascii 1.0\nelement vertex 2\nproperty int label\nproperty float area\nproperty int count\n"
        "property list uchar float centre\nproperty list uchar float shape\nend_header\n"
        "1 2.5 3 3 0 1 2 9 1 0 0 0 1 0 0 0 1\n2 1.5 4 3 1 1 1 9 2 0 0 0 2 0 0 0 2\n");
}

void stackSeeds(Seeds& s, SetupProcess& setup, const QDir& work)
{
  Stack stack("Seeds");
  stack.setSize(Vector<3, unsigned>(4u, 3u, 2u));
  stack.setStep(Vector<3, double>(0.5, 0.25, 2.0));
  stack.setOrigin(Vector<3, double>(-1.0, 0.5, 0.25));
  Store& store = *stack.getStore(Stack::MainStore, Stack::CreateStore);
  // The 24 voxels all differ: the last is 23 * 2731 = 62813, still within ushort. A 25th would
  // wrap, as 24 * 2731 = 65544.
  for(std::size_t i = 0; i < store.data().size(); ++i)
    store.data()[i] = ushort(i * 2731);
  StackSave save(setup);
  // Both .vlts files go to stack_1_3, so put() ends the program if StackSave writes any header but
  // "VLTS 1.3 ".
  for(const char* name : {"packed.vlts", "raw.vlts", "stack.inr", "stack.tif"}) {
    const QString path = work.filePath(name);
    save.run(stack, store, path, QString(name) == "packed.vlts" ? 5 : 0);
    const std::string target = path.endsWith(".inr") ? "inr" : path.endsWith(".tif") ? "tiff" : "stack_1_3";
    s.put(target, name, Seeds::contents(path));
  }

  // The older versions, laid out by hand as the stack file tests do.
  const QByteArray voxels(reinterpret_cast<const char*>(store.data().data()), int(store.data().size() * 2));
  const Vector<3, unsigned> size(4u, 3u, 2u);
  const Vector<3, float> step(0.5f, 0.25f, 2.0f);
  // The part that the 1.x versions share. Version 1.0 has it right after the header, 1.1 puts one
  // byte before it, and 1.2 one byte and three floats.
  auto body = [&](bool compressed) { return test::stackFileBody(size, step, voxels, compressed); };
  test::Bytes v0;
  v0.le<quint32>(32).le<quint32>(4).le<quint32>(3).le<quint32>(2).f32(0.5f).f32(0.25f).f32(2.0f);
  v0.le<quint32>(quint32(voxels.size())).raw(voxels);
  // Version 0 has no header text: the whole block is compressed, and the target's empty head
  // leaves it as it is.
  s.put("stack_0", "block.vlts", qCompress(v0.b));
  s.put("stack_1_0", "packed.vlts", "VLTS 1.0 " + body(true));
  s.put("stack_1_0", "raw.vlts", "VLTS 1.0 " + body(false));
  s.put("stack_1_1", "labels.vlts", "VLTS 1.1 " + test::Bytes().le<quint8>(1).raw(body(true)).b);
  s.put("stack_1_2", "origin.vlts", "VLTS 1.2 " + test::Bytes().le<quint8>(0).f32(-7.0f).f32(2.5f).f32(0.75f).raw(body(false)).b);

  // Floating voxels, one of them outside what a store holds.
  QByteArray header = "#INRIMAGE-4#{\nXDIM=2\nYDIM=2\nZDIM=1\nVDIM=1\nVX=0.5\nVY=0.5\nVZ=1\nTYPE=float\nPIXSIZE=32 bits\n"
                      "CPU=decm\n";
  // Newlines pad the text to 252 bytes and the four closing bytes bring the header to 256, so the
  // text must not grow past 252.
  header += QByteArray(252 - header.size(), '\n') + "##}\n";
  test::Bytes floats;
  // Four values for the 2 x 2 x 1 image: 70000 lies above the ushort range and -2 below it, while
  // 65535 is its upper end.
  floats.raw(header).f32(1.5f).f32(70000.0f).f32(-2.0f).f32(65535.0f);
  s.put("inr", "float.inr", floats.b);
}

void textSeeds(Seeds& s, const QDir& work)
{
  // The fixture paths are fixed at build time, so the source tree must still be in place when the
  // program runs.
  s.putFile("series_profile", VLT_SOURCE_DIR "/tests/fixtures/stacks/series-profile.txt");
  s.putFile("view", VLT_SOURCE_DIR "/tests/fixtures/viewfile/golden.vltv");
  s.putFile("view", VLT_SOURCE_DIR "/tests/fixtures/parms/view.vltv");
  s.putFile("tasks", VLT_SOURCE_DIR "/tests/fixtures/viewfile/golden.vltv");

  ProcessDefinition open;
  open.name = "Mesh/System/Open";
  open.parmNames = QStringList{"Stack", "File Name", "Transform", "Add"};
  open.parms = QStringList{"Stack1", "cells.vltm", "No", "No"};
  // The copy keeps the parameter names and values, which pair up by position; only the process
  // name differs.
  ProcessDefinition save = open;
  save.name = "Mesh/System/Save";
  TaskEditDlg::TaskMap tasks;
  tasks["Open and save"] = {open, save};
  QString text;
  QTextStream out(&text);
  TaskEditDlg::writeTasks(out, tasks);
  out.flush();
  s.put("tasks", "two.task", text.toUtf8());

  std::vector<Color<float>> palette = {Color<float>(1, 0, 0, 1), Color<float>(0.1f, 0.4f, 0.6f, 1)};
  LabelEditorDlg editor(&palette);
  const QString labels = work.filePath("two.vlt.labels");
  editor.exportLabels(labels);
  s.putFile("palette", labels);
}

} // namespace

int main(int argc, char** argv)
{
  // Must come before the application object, which chooses its platform when it is constructed.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  // Checked after QApplication is made, since that removes the arguments Qt itself understands
  // from argc.
  if(argc != 2) {
    std::cerr << "usage: fuzz_seeds <corpus folder>" << std::endl;
    return 2;
  }
  Seeds seeds(QString::fromLocal8Bit(argv[1]));
  // Holds the exported files until put() has copied them, and is deleted when main() returns.
  QTemporaryDir work;
  const QDir folder(work.path());
  SetupProcess setup;
  meshSeeds(seeds);
  plyObjSeeds(seeds, setup, folder);
  stackSeeds(seeds, setup, folder);
  textSeeds(seeds, folder);
  return 0;
}
