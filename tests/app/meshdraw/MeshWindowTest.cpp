// The main window's own refresh renders a labelled mesh, and its viewer shows it: label colours,
// a signal through its colour map, and the colour bar of that map; a measure of 3D cells run from
// the window drawn on the volumes with its bar; a labelled PLY file imported through the window
// shows in its label colours; a frame drawn during a run keeps the colour bar of the last refresh;
// a field of one value up to rounding is drawn in one colour; a complex built anew under an old
// name shows no values of the cells it replaced.
#include "MeshWindowFixture.h"

#include <QFile>
#include <QTextStream>

#include "core/ProcessDefinition.h"
#include "core/Registration.h"
#include "data/ColorMapLookup.h"
#include "data/LabelColors.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ImgData.h"

#include <QThread>

#include <atomic>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

Colorb paletteColour(int label)
{
  const std::vector<Color<float>>& p = labelColors();
  const Color<float>& c = p[std::size_t(label) % p.size()];
  return Colorb((unsigned char)(int(c[0] * 255.f) & 0xFF), (unsigned char)(int(c[1] * 255.f) & 0xFF),
                (unsigned char)(int(c[2] * 255.f) & 0xFF), 255);
}

std::atomic<bool> writerStarted{false}, writerRelease{false};

}

namespace vlt {

// Writes the current stack's main store on the worker, then holds until released, as a long filter
// does between its writes.
class HeldStoreWriter : public Process {
public:
  HeldStoreWriter(const Process& parent) : Process(parent) { setName("Tools/Test/Held Store Writer"); }
  bool run() override
  {
    Store* store = currentStack()->getStore("Main", Stack::CreateStore);
    for(std::size_t i = 0; i < store->data().size(); ++i)
      store->data()[i] = ushort(100 * i);
    store->changed();
    writerStarted = true;
    while(!writerRelease)
      QThread::msleep(2);
    return true;
  }
};
VLT_REGISTER_PROCESS(HeldStoreWriter);

// Sets the range of the mesh's signal "Area" on the worker, then holds until released.
class HeldRangeWriter : public Process {
public:
  HeldRangeWriter(const Process& parent) : Process(parent) { setName("Tools/Test/Held Range Writer"); }
  bool run() override
  {
    currentMesh()->setSignalBounds(Vector<2, double>(0.0, 5.0), "Area");
    writerStarted = true;
    while(!writerRelease)
      QThread::msleep(2);
    return true;
  }
};
VLT_REGISTER_PROCESS(HeldRangeWriter);

}

namespace {

class MeshWindow : public MeshWindowFixture {
protected:
  QImage frame()
  {
    lookDown(*viewer);
    return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
  }
};

}

TEST_F(MeshWindow, RefreshDrawsTheMeshInLabelAndSignalColours)
{
  Mesh& mesh = *data->mesh;
  const Geometry g = strip(3, 20);
  const Cells c = buildComplex(mesh, g);
  AttrMap<CCIndex, double>& area = mesh.signalAttr<double>("Area");
  for(std::size_t k = 0; k < 3; ++k) {
    mesh.indexAttr()[c.faces[k]].label = int(k) + 1;
    area[c.faces[k]] = 0.5 * double(k);
  }
  mesh.setSignal("Area");
  ColorMap& ramp = mesh.signalColorMap("Area");
  makeRangeMap(ramp, 1);
  ramp.colors = {Colorb(0, 0, 255, 255), Colorb(255, 0, 0, 255)};
  ramp.channels[0].bounds = Vector<2, double>(0.0, 1.0);
  ramp.channels[0].name = "Area";
  mesh.updateAll("Mesh", true);
  data->surfaceShading = false;

  // The window's refresh runs the default render process for the changed complex.
  w->updateStateFromProcess(nullptr, false);
  CCDrawParms& dp = mesh.drawParms("Mesh");
  EXPECT_EQ(dp.changes(), 0u);
  ASSERT_EQ(mesh.ccAttr("Mesh", "RenderProcess"), QString());
  dp.setGroupVisible("Faces", true);
  ASSERT_EQ(dp.currentRenderChoice("Faces"), QString("Labels"));

  QImage img = frame();
  for(std::size_t k = 0; k < 3; ++k) {
    const QColor got = img.pixelColor(squarePixel(*viewer, g, k));
    EXPECT_TRUE(near(got, paletteColour(int(k) + 1))) << "square " << k << ": " << name(got);
  }

  // Coloured by the signal: the ends of the ramp on the outer squares, and the ramp as a colour
  // bar at the right of the view (blue at its foot, red at its head).
  ASSERT_TRUE(dp.setRenderChoice("Faces", "Area"));
  img = frame();
  EXPECT_TRUE(near(img.pixelColor(squarePixel(*viewer, g, 0)), ramp.colors[0])) << name(img.pixelColor(squarePixel(*viewer, g, 0)));
  EXPECT_TRUE(near(img.pixelColor(squarePixel(*viewer, g, 2)), ramp.colors[1])) << name(img.pixelColor(squarePixel(*viewer, g, 2)));
  const ColorBarBox bar = colorBarBox(*viewer);
  EXPECT_TRUE(near(img.pixelColor(bar.foot), ramp.colors[0], 12)) << name(img.pixelColor(bar.foot));
  EXPECT_TRUE(near(img.pixelColor(bar.head), ramp.colors[1], 12)) << name(img.pixelColor(bar.head));

  // Labels carry no colour bar.
  ASSERT_TRUE(dp.setRenderChoice("Faces", "Labels"));
  img = frame();
  EXPECT_TRUE(near(img.pixelColor(bar.foot), background)) << name(img.pixelColor(bar.foot));
}

// A measure of 3D cells run from the window on a complex whose faces show the labels (as Marching
// Cubes 3D leaves it) is drawn on the volumes through the heat map's range map, with its colour bar.
TEST_F(MeshWindow, AVolumeMeasureIsDrawnOnTheVolumesWithItsColourBar)
{
  Mesh& mesh = *data->mesh;
  // Two cubes of side 20, the second stretched to 40 along x: volumes 8000 and 16000.
  Geometry g = twoCubes(20);
  for(P3& p : g.pos)
    if(p[0] > 10)
      p[0] = 40;
  const Cells c = buildComplex(mesh, g);
  mesh.indexAttr()[c.volumes[0]].label = 1;
  mesh.indexAttr()[c.volumes[1]].label = 2;
  CCDrawParms& dp = mesh.drawParms("Mesh");
  dp.setGroupVisible("Faces", true);
  mesh.updateAll("Mesh", true);
  data->surfaceShading = false;
  w->updateStateFromProcess(nullptr, false);
  ASSERT_EQ(dp.currentRenderChoice("Faces"), QString("Labels"));

  ASSERT_TRUE(w->launchProcess("Mesh/Heat Map/Measures 3D/Geometry/Volume", {"", "", "", "Volume"},
                               Process::run_action, true));
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  EXPECT_EQ(mesh.heat(), "Volume");
  EXPECT_FALSE(dp.isGroupVisible("Faces"));
  EXPECT_TRUE(dp.isGroupVisible("Volumes"));
  EXPECT_EQ(dp.currentRenderChoice("Volumes"), QString("Volume"));
  const ColorMap& cm = mesh.heatColorMap("Volume", "Labels");
  ASSERT_EQ(cm.type, ColorMap::RANGE);
  ASSERT_FALSE(cm.channels.empty());
  EXPECT_NEAR(cm.channels[0].bounds[0], 8000.0, 1e-6);
  EXPECT_NEAR(cm.channels[0].bounds[1], 16000.0, 1e-6);

  // Seen from above: the tops of the cubes in the colours of the two ends of the map, and the map
  // as the colour bar.
  const QImage img = frame();
  const auto mapped = [&](double t) {
    const double v = cm.channels[0].bounds[0] + t * (cm.channels[0].bounds[1] - cm.channels[0].bounds[0]);
    return getColorImpl(cm, 0, 1, &v);
  };
  const QColor small = img.pixelColor(pixelOf(*viewer, -10, 3, 10)), large = img.pixelColor(pixelOf(*viewer, 20, 3, 10));
  EXPECT_TRUE(near(small, mapped(0), 12)) << name(small) << " " << name(mapped(0));
  EXPECT_TRUE(near(large, mapped(1), 12)) << name(large) << " " << name(mapped(1));
  const ColorBarBox bar = colorBarBox(*viewer);
  const QColor foot = img.pixelColor(bar.foot), head = img.pixelColor(bar.head);
  EXPECT_TRUE(near(foot, mapped(0.03), 12)) << name(foot) << " " << name(mapped(0.03));
  EXPECT_TRUE(near(head, mapped(0.97), 12)) << name(head) << " " << name(mapped(0.97));
}

TEST_F(MeshWindow, ALabelledPlyFileShowsInItsLabelColours)
{
  // Three squares of 20 um with the face labels 1, 2 and 3, as an ascii PLY file.
  const Geometry g = strip(3, 20);
  const int labels[3] = {3, 1, 2};
  const QString file = QDir::current().filePath("labelled.ply");
  {
    QFile f(file);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Text));
    QTextStream out(&f);
    out << "ply\nformat ascii 1.0\nelement vertex " << g.pos.size()
        << "\nproperty float x\nproperty float y\nproperty float z\nelement face " << g.faces.size()
        << "\nproperty list uchar int vertex_indices\nproperty int label\nend_header\n";
    for(const P3& p : g.pos)
      out << p[0] << " " << p[1] << " " << p[2] << "\n";
    for(std::size_t k = 0; k < g.faces.size(); ++k) {
      out << g.faces[k].size();
      for(unsigned v : g.faces[k])
        out << " " << v;
      out << " " << labels[k] << "\n";
    }
  }

  // Opened as the window opens a PLY file.
  ASSERT_TRUE(w->launchProcess("Mesh/System/Import", {"Stack1", file, "Imported Ply", "No", "No", "No"},
                               Process::run_action, false));
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  Mesh& mesh = *data->mesh;
  ASSERT_TRUE(mesh.exists("Imported Ply"));
  EXPECT_EQ(mesh.drawParms("Imported Ply").changes(), 0u);
  data->surfaceShading = false;

  // The refresh after a run recomputes the geometry of complexes whose cells or positions changed,
  // so the faces have centres to fan their triangles from.
  const CCStructure& cs = mesh.ccStructure("Imported Ply");
  const std::vector<CCIndex>& faceList = cs.cellsOfDimension(2);
  ASSERT_EQ(faceList.size(), 3u);
  ASSERT_GT(norm(mesh.indexAttr()[faceList[0]].pos), 0.0);
  ASSERT_GT(norm(mesh.indexAttr()[faceList[2]].pos), 0.0);

  const QImage img = frame();
  std::set<QRgb> seen;
  for(std::size_t k = 0; k < 3; ++k) {
    const QPoint p = squarePixel(*viewer, g, k);
    const QColor got = img.pixelColor(p);
    EXPECT_TRUE(near(got, paletteColour(labels[k]))) << "square " << k << ": " << name(got) << ", want "
                                                     << name(paletteColour(labels[k]));
    seen.insert(img.pixel(p));
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_TRUE(near(img.pixelColor(pixelOf(*viewer, 0, 30, 0)), background));
}

// A frame drawn while a run's worker runs free leaves the stores to it: their textures follow once
// the run has ended.
TEST_F(MeshWindow, AFrameDuringARunDoesNotReadTheStores)
{
  data->stack->setSize(Vector<3, unsigned>(8u, 8u, 4u));
  Store& store = *data->stack->getStore("Main", Stack::CreateStore);
  store.changed();
  viewer->grabFramebuffer();
  ASSERT_FALSE(store.wasChanged());

  writerStarted = false;
  writerRelease = false;
  ASSERT_TRUE(w->launchProcess("Tools/Test/Held Store Writer", {}, Process::run_action, true));
  while(!writerStarted)
    QThread::msleep(2);
  viewer->grabFramebuffer();
  EXPECT_TRUE(store.wasChanged());
  writerRelease = true;
  ASSERT_TRUE(waitIdle());
  viewer->grabFramebuffer();
  EXPECT_FALSE(store.wasChanged());
}

// The colour bar reads the mesh's maps only where the worker cannot write them: a frame drawn
// during a run keeps the bar of the last refresh, and the run's end brings its range.
TEST_F(MeshWindow, AFrameDuringARunKeepsTheColourBarOfTheLastRefresh)
{
  Mesh& mesh = *data->mesh;
  const Geometry g = strip(3, 20);
  const Cells c = buildComplex(mesh, g);
  AttrMap<CCIndex, double>& area = mesh.signalAttr<double>("Area");
  for(std::size_t k = 0; k < 3; ++k)
    area[c.faces[k]] = 0.5 * double(k);
  mesh.setSignal("Area");
  makeRangeMap(mesh.signalColorMap("Area"), 1);
  mesh.setSignalBounds(Vector<2, double>(0.0, 1.0), "Area");
  mesh.updateAll("Mesh", true);
  w->updateStateFromProcess(nullptr, false);
  CCDrawParms& dp = mesh.drawParms("Mesh");
  dp.setGroupVisible("Faces", true);
  ASSERT_TRUE(dp.setRenderChoice("Faces", "Area"));
  const auto barRange = [&] {
    frame();
    return std::make_pair(ImgData::colorBar.vmin, ImgData::colorBar.vmax);
  };
  ASSERT_EQ(barRange(), std::make_pair(0.0, 1.0));

  writerStarted = false;
  writerRelease = false;
  ASSERT_TRUE(w->launchProcess("Tools/Test/Held Range Writer", {}, Process::run_action, true));
  while(!writerStarted)
    QThread::msleep(2);
  EXPECT_EQ(barRange(), std::make_pair(0.0, 1.0));
  writerRelease = true;
  ASSERT_TRUE(waitIdle());
  EXPECT_EQ(barRange(), std::make_pair(0.0, 5.0));
}

// "Diffusion" between sources of one amount leaves that amount on every cell up to rounding: the
// faces and the colour bar show it in one colour. Values that differ by a hundred-thousandth of
// their size still spread over the map.
TEST_F(MeshWindow, AFieldOfOneValueUpToRoundingIsDrawnInOneColour)
{
  Mesh& mesh = *data->mesh;
  const Geometry g = strip(4, 20);
  const Cells c = buildComplex(mesh, g);
  mesh.updateAll("Mesh", true);
  data->surfaceShading = false;
  w->updateStateFromProcess(nullptr, false);
  CCDrawParms& dp = mesh.drawParms("Mesh");
  dp.setGroupVisible("Faces", true);
  const auto run = [&](const QString& process) {
    const ProcessDefinition* def = getProcessDefinition(process);
    ASSERT_NE(def, nullptr) << process.toStdString();
    ASSERT_TRUE(w->launchProcess(process, def->parms, Process::run_action, true)) << process.toStdString();
    ASSERT_TRUE(waitIdle()) << process.toStdString();
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  };
  // The two vertices at the left end as sources of 10, no sink.
  for(const CCIndex v : {c.vertices[0], c.vertices[1]})
    mesh.indexAttr()[v].selected = true;
  run("Mesh/Distance/Set SourceSink");
  mesh.clearSelectVertices("Mesh");
  run("Mesh/Distance/Diffusion/Diffusion");
  ASSERT_EQ(dp.currentRenderChoice("Faces"), QString("Diffusion"));
  const ColorMap& cm = mesh.signalColorMap("Diffusion");
  ASSERT_EQ(cm.type, ColorMap::RANGE);
  const Vector<2, double> range = cm.channels[0].bounds;
  EXPECT_NEAR(range[0], 10.0, 1e-9);
  EXPECT_NEAR(range[1], 10.0, 1e-9);

  const auto colours = [&] {
    const QImage img = frame();
    std::vector<QColor> got;
    for(std::size_t k = 0; k < 4; ++k)
      got.push_back(img.pixelColor(squarePixel(*viewer, g, k)));
    const ColorBarBox bar = colorBarBox(*viewer);
    got.push_back(img.pixelColor(bar.foot));
    got.push_back(img.pixelColor(bar.head));
    return got;
  };
  std::vector<QColor> got = colours();
  for(std::size_t k = 1; k < got.size(); ++k)
    EXPECT_TRUE(near(got[k], got[0])) << k << ": " << name(got[k]) << ", " << name(got[0]) << " over "
                                      << range[0] - 10 << " .. " << range[1] - 10;
  EXPECT_FALSE(near(got[0], background, 10));

  // 10 to 10.0003 along the strip.
  AttrMap<CCIndex, double>& values = mesh.signalAttr<double>("Diffusion");
  for(std::size_t k = 0; k < 4; ++k)
    values[c.faces[k]] = 10 + 1e-4 * double(k);
  mesh.setSignalBounds(Vector<2, double>(10, 10.0003), "Diffusion");
  mesh.updateSignal("Mesh");
  w->updateStateFromProcess(nullptr, false);
  got = colours();
  EXPECT_FALSE(near(got[0], got[3], 40)) << name(got[0]) << " " << name(got[3]);
  EXPECT_FALSE(near(got[4], got[5], 40)) << name(got[4]) << " " << name(got[5]);
}

// A process that builds a complex anew under the name of one that showed a signal: the new cells
// hold none of its values, so the group shows them as on a new complex, by their labels (the
// default colour on unlabelled cells), without a colour bar. A choice whose values the new cells
// hold stays.
TEST_F(MeshWindow, AComplexBuiltAnewShowsNoValuesOfTheCellsItReplaced)
{
  Mesh& mesh = *data->mesh;
  // A block of 32 x 32 x 16 um in a stack centred on the origin.
  Stack& stack = *data->stack;
  stack.setSize(Vector<3, unsigned>(12u, 12u, 8u));
  stack.setStep(P3(4, 4, 4));
  stack.setOrigin(P3(-24, -24, -16));
  Store& store = *stack.getStore("Main", Stack::CreateStore);
  for(unsigned z = 0; z < 8; ++z)
    for(unsigned y = 0; y < 12; ++y)
      for(unsigned x = 0; x < 12; ++x) {
        const bool inside = x >= 2 && x < 10 && y >= 2 && y < 10 && z >= 2 && z < 6;
        store.data()[(std::size_t(z) * 12 + y) * 12 + x] = inside ? 9000 : 0;
      }
  store.changed();
  data->surfaceShading = false;
  const auto run = [&](const QString& process, const QStringList& parms) {
    ASSERT_TRUE(w->launchProcess(process, parms, Process::run_action, true)) << process.toStdString();
    ASSERT_TRUE(waitIdle()) << process.toStdString();
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  };
  const QString mc = "Mesh/Creation/Marching Cubes Surface", extrude = "Mesh/Creation/Extrude Faces";
  const QStringList mcParms{"4.0", "5000"}, extrudeParms{"", "4.0"};
  run(mc, mcParms);
  const QColor defaultColour(128, 128, 128);
  const ColorBarBox bar = colorBarBox(*viewer);

  struct Case {
    const char* what;
    QString process;
    QStringList parms;
    QString cc, group, signal;
    bool kept;  // the new cells hold values of the signal
  };
  const Case cases[] = {
    {"a surface made again, showing a model's signal", mc, mcParms, "Surface", "Faces", "Morphogen", false},
    {"a surface made again, showing the signal it writes", mc, mcParms, "Surface", "Faces", "Signal", true},
    {"volumes extruded again", extrude, extrudeParms, "Surface Extruded", "Volumes", "Morphogen", false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    mesh.setCCName("Surface");  // the input of both processes
    if(!mesh.exists(c.cc))
      run(c.process, c.parms);
    // The surface under the volumes' tops stays out of the picture.
    mesh.drawParms("Surface").setGroupVisible("Faces", c.cc == "Surface");
    mesh.setCCName(c.cc);
    // The signal on every cell of the complex, through its range map on the group.
    AttrMap<CCIndex, double>& values = mesh.signalAttr<double>(c.signal);
    const CCStructure& cs = mesh.ccStructure(c.cc);
    for(int d = 0; d <= int(cs.maxDimension()); ++d)
      for(CCIndex cell : cs.cellsOfDimension(d))
        values[cell] = 0.5;
    mesh.setSignal(c.signal);
    mesh.setSignalBounds(Vector<2, double>(0, 1), c.signal);
    CCDrawParms& dp = mesh.drawParms(c.cc);
    dp.showChoice(c.group, c.signal);
    mesh.updateAll(c.cc, true);
    w->updateStateFromProcess(nullptr, false);
    ASSERT_EQ(dp.currentRenderChoice(c.group), c.signal);
    QImage img = frame();
    ASSERT_FALSE(near(img.pixelColor(bar.head), background, 10));
    ASSERT_EQ(ImgData::colorBar.label, c.signal);

    mesh.setCCName("Surface");
    run(c.process, c.parms);
    ASSERT_EQ(mesh.ccName(), c.cc);
    img = frame();
    const QColor centre = img.pixelColor(pixelOf(*viewer, 0, 0, 0)), head = img.pixelColor(bar.head);
    if(c.kept) {
      EXPECT_EQ(dp.currentRenderChoice(c.group), c.signal);
      EXPECT_EQ(ImgData::colorBar.label, c.signal);
      EXPECT_FALSE(near(head, background, 10)) << name(head);
      EXPECT_FALSE(near(centre, defaultColour, 10)) << name(centre);
    } else {
      EXPECT_EQ(dp.currentRenderChoice(c.group), QString("Labels"));
      EXPECT_TRUE(near(head, background)) << "no colour bar: " << name(head);
      EXPECT_TRUE(near(centre, defaultColour)) << name(centre);
    }
  }
}
