// The stack tools without a display, on the window's current stack through Alt-held events to a
// viewer of their own: the rectangle and lasso voxel edits against numpy, the value they write,
// the label tools, and the label found along a ray against numpy's sampling of it.
#include "../window/WindowTestSupport.h"
#include "PythonOracle.h"

#include "VexolithViewer.h"
#include "VoxelTools.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Clip.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ImgData.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedCameraFrame.h>
#include <QGLViewer/manipulatedFrame.h>

#include <functional>
#include <random>

using namespace vlt;
using V3 = Vector<3, double>;
using Box = BoundingBox<3, int>;

namespace {

// The count is the caller's to get right: `v` must point at n or more values.
QJsonArray json(const double* v, int n)
{
  QJsonArray a;
  for(int i = 0; i < n; ++i)
    a.append(v[i]);
  return a;
}
QJsonArray json(const V3& v) { return json(v.data(), 3); }
// The sixteen values come in OpenGL's column-major order, with the translation in entries 12 to
// 14, and include the frame's parents. The reference scripts have to read them that way round.
QJsonArray worldMatrix(const qglviewer::Frame& f)
{
  double m[16];
  f.getWorldMatrix(m);
  return json(m, 16);
}
// Clips that are switched off are left out, so the scripts need no flag for them. The normal is
// passed as stored, in the clip's own frame, which is why the frame goes with it.
QJsonArray clipsOf(std::initializer_list<const Clip*> clips)
{
  QJsonArray a;
  for(const Clip* c : clips)
    if(c->enabled)
      a.append(QJsonObject{{"frame", worldMatrix(c->frame)},
                           {"normal", QJsonArray{c->normal[0], c->normal[1], c->normal[2]}},
                           {"width", double(c->width)}});
  return a;
}

// Runs a reference script of this folder with the case on its standard input and a file of the
// temporary folder as its argument.
test::OracleResult reference(const char* script, const QJsonObject& c, const QString& file)
{
  return test::runPython(QString("tests/app/tools/") + script, {file}, QJsonDocument(c).toJson(QJsonDocument::Compact));
}

// Drives the tools from synthesised mouse events, with a camera whose matrices are computed on the
// processor. The window supplies the stack; the viewer and its three clips belong to the fixture,
// so a test can set them directly.
class VoxelTools : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    w = makeWindow();
    data = w->addImgData("Stack1");
    processData().currentStackName = "Stack1";
    stack = data->stack;
    viewer.mainWindow = w.get();
    viewer.clip1 = &clip1;
    viewer.clip2 = &clip2;
    viewer.clip3 = &clip3;
    viewer.resize(320, 240);
    // As the viewer's GL set-up leaves it.
    cam().setType(qglviewer::Camera::ORTHOGRAPHIC);
    // Must agree with the viewer's size above: event positions are widget pixels, and the camera
    // maps them with these two numbers.
    cam().setScreenWidthAndHeight(320, 240);
    cam().setSceneRadius(80);
    lookDown();
    Information::init([this](const QString& text, bool) { statuses << text; });
    // FillVoxels and SeedVoxels are static and outlive the test, so their values are kept here and
    // put back in TearDown.
    fill = ImgData::FillVoxels;
    seeds = ImgData::SeedVoxels;
  }
  void TearDown() override
  {
    ImgData::FillVoxels = fill;
    ImgData::SeedVoxels = seeds;
    // The status callback captures this fixture and must be gone before the fixture is.
    Information::init(nullptr);
    w.reset();
    WindowTest::TearDown();
  }

  ProcessData& processData() { return *VexolithTestAccess::setup(*w)->processData(); }
  qglviewer::Camera& cam() { return *viewer.QGLViewer::camera(); }
  void lookDown()
  {
    cam().setPosition(qglviewer::Vec(0, 0, 150));
    cam().setUpVector(qglviewer::Vec(0, 1, 0));
    cam().lookAt(qglviewer::Vec(0, 0, 0));
  }
  // Nothing is drawn here, so nothing else brings the camera's matrices up to date; the projection
  // would use stale ones without the two compute calls. The result is rounded because it is used
  // as a mouse position in whole pixels.
  QPoint pixelOf(double x, double y, double z)
  {
    cam().computeProjectionMatrix();
    cam().computeModelViewMatrix();
    const qglviewer::Vec s = cam().projectedCoordinatesOf(qglviewer::Vec(x, y, z));
    return QPoint(int(std::lround(s.x)), int(std::lround(s.y)));
  }

  // The current store ("Main") over a grid of the size, step and origin, every voxel `value`.
  Store& grid(const Vector<3, unsigned>& size, const V3& step, const V3& origin, ushort value, bool labels)
  {
    stack->setSize(size);
    stack->setStep(step);
    stack->setOrigin(origin);
    Store& s = *stack->currentStore();
    // Filled after the stack has its new size, so that the value covers the store in its new
    // extent.
    std::fill(s.data().begin(), s.data().end(), value);
    s.setLabels(labels);
    s.show();
    // Comes last, so that wasChanged() and changedRegion() later tell of the tool's edit and not
    // of this preparation.
    s.clearChanged();
    return s;
  }

  // Alt is added here to whatever modifiers are passed, since the tools do not get the event
  // without it.
  void send(QEvent::Type type, const QPoint& p, Qt::MouseButton b, Qt::MouseButtons held, Qt::KeyboardModifiers m)
  {
    QMouseEvent e(type, QPointF(p), b, held, Qt::AltModifier | m);
    QCoreApplication::sendEvent(&viewer, &e);
  }
  // A path of one point sends a press and a release with no move between them, which is how the
  // tests make a plain click.
  void drag(VexolithViewer::GuiAction tool, const std::vector<QPoint>& path, Qt::KeyboardModifiers m = Qt::NoModifier,
            Qt::MouseButton b = Qt::LeftButton)
  {
    viewer.guiAction = tool;
    send(QEvent::MouseButtonPress, path.front(), b, b, m);
    for(std::size_t i = 1; i < path.size(); ++i)
      send(QEvent::MouseMove, path[i], Qt::NoButton, b, m);
    send(QEvent::MouseButtonRelease, path.back(), b, Qt::NoButton, m);
  }

  std::unique_ptr<Vexolith> w;
  VexolithViewer viewer;
  Clip clip1{0}, clip2{1}, clip3{2};
  ImgData* data = nullptr;
  Stack* stack = nullptr;
  QStringList statuses;
  bool fill = false, seeds = false;
};

}

TEST_F(VoxelTools, RectangleAndLassoEditWhatNumpyFindsBehindTheShape)
{
  // Unequal steps, a scale, a turned frame and a slanted camera are combined so that a swapped
  // axis or a transform left out changes the result. The box runs from -38 to 38.8 in x (64 * 1.2
  // = 76.8), so the stack lies roughly around the origin.
  Store& s = grid(Vector<3, unsigned>(64, 64, 64), V3(1.2, 0.9, 1.5), V3(-38, -29, -48), 1, false);
  stack->setScale(V3(1.1, 1.0, 0.9));
  stack->frame().setPosition(3, -2, 1);
  stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 2, 3), 0.5));
  cam().setPosition(qglviewer::Vec(40, -60, 150));
  cam().lookAt(qglviewer::Vec(0, 0, 0));
  clip1.enabled = true;
  clip1.width = 50.f;
  clip1.normal = {{1.f, 0.3f, 0.f}};
  clip1.frame.setPosition(5, 0, 0);
  clip2.enabled = true;
  clip2.width = 70.f;
  clip2.normal = {{0.f, 1.f, 1.f}};
  clip2.frame.setPosition(0, 3, -2);
  clip2.frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.8));
  // With filling on, an intensity stack gets 36863 in the edited voxels, the value counted below.
  ImgData::FillVoxels = true;

  // The combined matrix is built from the camera's stored ones, so these have to be computed after
  // the last change to the camera.
  cam().computeProjectionMatrix();
  cam().computeModelViewMatrix();
  double mvp[16];
  cam().getModelViewProjectionMatrix(mvp);
  const QJsonObject base{{"size", QJsonArray{64, 64, 64}},
                         {"step", json(stack->step())},
                         {"origin", json(stack->origin())},
                         {"scale", json(stack->scale())},
                         {"model", worldMatrix(stack->frame())},
                         {"mvp", json(mvp, 16)},
                         {"width", 320},
                         {"height", 240},
                         {"clips", clipsOf({&clip1, &clip2, &clip3})}};
  // Opposite corners of the rectangle; `rect` spells out its four corners in order around it.
  const QPoint a(90, 60), b(230, 170);
  const std::vector<QPoint> path{{100, 50}, {250, 90}, {200, 200}, {120, 170}, {160, 120}, {70, 110}};
  QJsonArray rect{QJsonArray{90, 60}, QJsonArray{90, 170}, QJsonArray{230, 170}, QJsonArray{230, 60}};
  QJsonArray lassoPoints{QJsonArray{path[0].x(), path[0].y()}};  // the press opens the lasso twice
  for(const QPoint& p : path)
    lassoPoints.append(QJsonArray{p.x(), p.y()});

  // The rectangle drawn from b to a has the same polygon as the one from a to b, so the direction
  // of the drag must make no difference.
  const struct {
    const char* name;
    VexolithViewer::GuiAction tool;
    std::vector<QPoint> path;
    QJsonArray polygon;
  } shapes[] = {{"rectangle", VexolithViewer::RectVoxelEdit, {a, b}, rect},
                {"rectangle drawn backwards", VexolithViewer::RectVoxelEdit, {b, a}, rect},
                {"lasso", VexolithViewer::LassoVoxelEdit, path, lassoPoints}};
  const std::size_t n = s.size();
  QJsonArray cases;
  std::vector<std::vector<ushort>> results;
  std::vector<Box> regions;
  std::vector<std::string> names;
  for(const auto& shape : shapes)
    for(const bool control : {false, true}) {
      names.push_back(std::string(shape.name) + (control ? ", Control" : ""));
      // Starts from 1, which is neither the cleared value 0 nor the fill value 36863, so a voxel
      // written by mistake can be told from an untouched one.
      std::fill(s.data().begin(), s.data().end(), 1);
      s.clearChanged();
      // Reset for each drag, as otherwise the first edit would satisfy the check for the later
      // ones.
      VexolithTestAccess::modified(*w) = false;
      drag(shape.tool, shape.path, control ? Qt::ControlModifier : Qt::NoModifier);
      // A copy is taken because the next drag starts by overwriting the same store.
      results.emplace_back(s.data().begin(), s.data().end());
      regions.push_back(s.changedRegion());
      cases.append(QJsonObject{{"polygon", shape.polygon}, {"control", control}});
      EXPECT_TRUE(VexolithTestAccess::modified(*w)) << names.back() << ": closing must ask";
      EXPECT_EQ(viewer.selectRect.topLeft(), viewer.selectRect.bottomRight()) << "the shape is idle again";
    }
  // The six cases go to the script together; the masks come back one after another in the order of
  // `names`, `results` and `regions`.
  QJsonObject c = base;
  c["shapes"] = cases;
  QTemporaryDir dir;
  const QString maskFile = dir.filePath("masks.u8");
  const test::OracleResult r = reference("voxel_edit.py", c, maskFile);
  VLT_PYTHON_OR_SKIP(r);
  QFile f(maskFile);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  const QByteArray masks = f.readAll();
  // One byte per voxel: 64 * 64 * 64 = 262144 for a mask, 1572864 for six. The size must be right
  // before the loop indexes into the bytes.
  ASSERT_EQ(std::size_t(masks.size()), n * results.size());
  for(std::size_t k = 0; k < results.size(); ++k) {
    std::size_t taken = 0, wrong = 0;
    Box want;
    for(std::size_t i = 0; i < n; ++i) {
      const bool m = masks[int(k * n + i)] != 0;
      // Counts disagreement both ways: a voxel in the mask without the fill value, and a filled
      // voxel outside the mask.
      wrong += m != (results[k][i] == 36863);
      if(m) {
        ++taken;
        // x runs fastest, then y, then z. Index 4225 gives x = 4225 % 64 = 1, y = 66 % 64 = 2 and
        // z = 4225 / 4096 = 1.
        const int x = int(i % 64), y = int(i / 64 % 64), z = int(i / 4096);
        // The upper corner is one past the voxel. The store's changed region must equal this
        // tightest box around the mask, neither short of it nor larger.
        want |= Box(Vector<3, int>(x, y, z), Vector<3, int>(x + 1, y + 1, z + 1));
      }
    }
    EXPECT_EQ(wrong, 0u) << names[k];
    // With the next check, rules out agreement by accident: an empty mask or a full one would
    // match a tool that did nothing or took everything.
    EXPECT_GT(taken, 2000u) << names[k];
    EXPECT_LT(taken, n - 2000) << names[k] << ": the slabs keep a part of the stack";
    EXPECT_EQ(regions[k], want) << names[k];
  }

  // One thread or many edit alike.
  std::vector<ushort> byThreads[2];
  // The thread count is a global shared with other code, so it is kept here and restored after the
  // two runs.
  const int threads = vltOmpNumThreads;
  for(int k = 0; k < 2; ++k) {
    vltOmpNumThreads = k == 0 ? 1 : 8;
    std::fill(s.data().begin(), s.data().end(), 1);
    drag(VexolithViewer::LassoVoxelEdit, path);
    byThreads[k].assign(s.data().begin(), s.data().end());
  }
  vltOmpNumThreads = threads;
  EXPECT_EQ(byThreads[0], byThreads[1]);

  // A click without a drag holds no area: nothing, or with Control everything the slabs keep.
  std::fill(s.data().begin(), s.data().end(), 1);
  s.clearChanged();
  drag(VexolithViewer::RectVoxelEdit, {a});
  EXPECT_EQ(std::count(s.data().begin(), s.data().end(), 36863), 0);
  // A click that edits nothing must also leave the store unmarked, not just its voxels as they
  // were.
  EXPECT_FALSE(s.wasChanged());
  // With the slabs off, Control takes what lies outside an empty shape, and that is the whole
  // stack: n = 262144 voxels.
  clip1.enabled = clip2.enabled = false;
  drag(VexolithViewer::LassoVoxelEdit, {a}, Qt::ControlModifier);
  EXPECT_EQ(std::size_t(std::count(s.data().begin(), s.data().end(), 36863)), n);
}

TEST_F(VoxelTools, RectangleWritesClearFillLabelOrANewSeed)
{
  Store& s = grid(Vector<3, unsigned>(8, 8, 8), V3(1, 1, 1), V3(-4, -4, -4), 9, true);
  // Nearly the whole 320 x 240 view, far wider than the 8-unit cube seen in it, so each of the 512
  // voxels falls inside the rectangle.
  const QPoint all0(2, 2), all1(317, 237);
  // Without filling the value is 0, and on intensities 36863; neither moves the counter. On labels
  // the current label is written, cut to 16 bits: 70000 - 65536 = 4464. With seeds on, the
  // advanced counter is written instead, 41 giving 42. After 65535 the counter continues at 1,
  // since 0 stands for no label. The counter and the status advance in both of these label cases.
  const struct {
    bool fill, labels, seeds;
    int label, counter;
    ushort value;
    int counterAfter;
    QStringList status;
  } rows[] = {
    {false, true, true, 5, 10, 0, 10, {}},
    {false, false, false, 5, 10, 0, 10, {}},
    {true, false, true, 5, 10, 36863, 10, {}},
    {true, true, false, 70000, 10, 4464, 11, {"Adding seed 11"}},
    {true, true, true, 3, 41, 42, 42, {"Adding seed 42"}},
    {true, true, true, 3, 65535, 1, 1, {"Adding seed 1"}},
  };
  for(const auto& r : rows) {
    const std::string name = "fill " + std::to_string(r.fill) + ", labels " + std::to_string(r.labels) + ", seeds "
                             + std::to_string(r.seeds) + ", label " + std::to_string(r.label);
    // 9 is not an expected value in the table, so a count of s.size() shows that each voxel was
    // really written.
    std::fill(s.data().begin(), s.data().end(), 9);
    s.setLabels(r.labels);
    ImgData::FillVoxels = r.fill;
    ImgData::SeedVoxels = r.seeds;
    viewer.currentLabel = r.label;
    stack->seedCounter = r.counter;
    statuses.clear();
    drag(VexolithViewer::RectVoxelEdit, {all0, all1});
    EXPECT_EQ(std::size_t(std::count(s.data().begin(), s.data().end(), r.value)), s.size()) << name;
    EXPECT_EQ(stack->seedCounter, r.counterAfter) << name;
    EXPECT_EQ(statuses, r.status) << name;
  }
}

TEST_F(VoxelTools, LabelToolsPickFillAndClearTheLabelUnderThePointer)
{
  // Label 5 left of x = 0, label 7 right of it, seen from above.
  Store& s = grid(Vector<3, unsigned>(8, 8, 8), V3(1, 1, 1), V3(-4, -4, -4), 0, true);
  // Undoes what the previous row did, including its `prepare`: the voxels, the label flag, the
  // store's visibility and the current stack's name. i % 8 is the voxel's x, so each label fills 4
  // * 8 * 8 = 256 voxels.
  const auto reset = [&] {
    for(std::size_t i = 0; i < s.size(); ++i)
      s.data()[i] = i % 8 < 4 ? 5 : 7;
    s.setLabels(true);
    s.show();
    processData().currentStackName = "Stack1";
    lookDown();
  };
  const auto count = [&](ushort v) { return std::count(s.data().begin(), s.data().end(), v); };
  // Worked out once for the whole table. They stay right because reset() returns the camera to the
  // same view for each row.
  const QPoint five = pixelOf(-2, 1, 0), seven = pixelOf(2, -1, 0), outside = pixelOf(30, 0, 0);
  using A = VexolithViewer;
  // The counts follow from 256 voxels per label: filling 5 with 7 gives 0 and 512. A drag from
  // five to seven with label 9 changes the first label alone and leaves 256 sevens. With Shift the
  // move edits as well, so both labels are gone, and the two statuses show that the release adds
  // none.
  const struct {
    const char* name;
    A::GuiAction tool;
    int current;
    std::vector<QPoint> path;
    Qt::MouseButton button;
    Qt::KeyboardModifiers mods;
    // Runs after reset() and breaks one condition the tool relies on. It is empty for rows that
    // need no such change, hence the test before the call.
    std::function<void()> prepare;
    int currentAfter;
    long fives, sevens;
    QStringList status;
  } rows[] = {
    {"pick", A::PickVolumeLabel, 3, {five}, Qt::LeftButton, {}, {}, 5, 256, 256, {"Picked label 5."}},
    {"pick beside the stack", A::PickVolumeLabel, 3, {outside}, Qt::LeftButton, {}, {}, 3, 256, 256, {}},
    {"clear", A::DeleteVolumeLabel, 3, {seven}, Qt::LeftButton, {}, {}, 3, 256, 0, {"Cleared label 7."}},
    {"fill", A::FillVolumeLabel, 7, {five}, Qt::LeftButton, {}, {}, 7, 0, 512, {"Filled label 5 with 7."}},
    {"fill a label with itself", A::FillVolumeLabel, 5, {five}, Qt::LeftButton, {}, {}, 5, 256, 256, {}},
    {"pick-fill, left picks", A::PickFillVolumeLabel, 3, {seven}, Qt::LeftButton, {}, {}, 7, 256, 256,
     {"Picked label for 7 for pick-fill."}},
    {"pick-fill, right fills", A::PickFillVolumeLabel, 5, {seven}, Qt::RightButton, {}, {}, 5, 512, 0,
     {"Filled label 7 with 5."}},
    {"a drag acts once", A::FillVolumeLabel, 9, {five, seven}, Qt::LeftButton, {}, {}, 9, 0, 256,
     {"Filled label 5 with 9."}},
    {"a Shift-drag acts at every move", A::FillVolumeLabel, 9, {five, seven}, Qt::LeftButton, Qt::ShiftModifier, {},
     9, 0, 0, {"Filled label 5 with 9.", "Filled label 7 with 9."}},
    {"a hidden store", A::PickVolumeLabel, 3, {five}, Qt::LeftButton, {}, [&] { s.hide(); }, 3, 256, 256,
     {"Label operations require a labeled stack."}},
    {"a store of intensities", A::FillVolumeLabel, 3, {five}, Qt::LeftButton, {}, [&] { s.setLabels(false); }, 3,
     256, 256, {"Label operations require a labeled stack."}},
    {"no stack", A::DeleteVolumeLabel, 3, {five}, Qt::LeftButton, {},
     [&] { processData().currentStackName = "Nowhere"; }, 3, 256, 256, {"Error finding stack."}},
  };
  for(const auto& r : rows) {
    reset();
    if(r.prepare)
      r.prepare();
    viewer.currentLabel = r.current;
    statuses.clear();
    drag(r.tool, r.path, r.mods, r.button);
    EXPECT_EQ(viewer.currentLabel, r.currentAfter) << r.name;
    EXPECT_EQ(count(5), r.fives) << r.name;
    EXPECT_EQ(count(7), r.sevens) << r.name;
    EXPECT_EQ(statuses, r.status) << r.name;
  }
}

TEST_F(VoxelTools, FindLabelAgreesWithNumpySamplingOfTheRay)
{
  // The fixed seed makes voxels, frames and rays the same on each run, so a failing ray number can
  // be found again.
  std::mt19937 rng(2024);
  std::uniform_real_distribution<double> u(-1, 1);
  std::uniform_int_distribution<int> pick(0, 99);
  // Three different sizes, and three different steps below, so that mixed-up axes cannot cancel
  // out.
  const Vector<3, unsigned> size(9, 7, 8);
  Store& s = grid(size, V3(1.5, 0.7, 2.0), V3(-5, 3, -7), 0, true);
  for(ushort& v : s.data()) {
    // 88 of 100 draws leave the voxel empty, so many rays pass some empty voxels first. Draws 88
    // to 96 give labels 1 to 5, for example 90 gives 1 + 90 % 5 = 1. The last three give 40097 to
    // 40099, which would turn negative if read as signed 16-bit numbers.
    const int r = pick(rng);
    v = r < 88 ? 0 : (r < 97 ? ushort(1 + r % 5) : ushort(40000 + r));
  }
  QTemporaryDir dir;
  const QString voxelFile = dir.filePath("voxels.u16");
  QFile raw(voxelFile);
  ASSERT_TRUE(raw.open(QIODevice::WriteOnly));
  raw.write(reinterpret_cast<const char*>(s.data().data()), qint64(s.size() * sizeof(ushort)));
  // Closed before the script opens the file, as buffered data might otherwise not be there yet.
  raw.close();
  // Origin plus half of size times step: -5 + 9 * 1.5 / 2 = 1.75 in x, 3 + 7 * 0.7 / 2 = 5.45 in
  // y, -7 + 8 * 2 / 2 = 1 in z.
  const V3 centre(1.75, 5.45, 1);  // of the box in local coordinates

  const struct {
    const char* name;
    bool clip, trans;
  } setups[] = {{"turned frame", false, false}, {"a clip slab", true, false}, {"the transform frame", false, true}};
  for(const auto& setup : setups) {
    stack->frame().setPosition(u(rng) * 10, u(rng) * 10, u(rng) * 10);
    stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(u(rng), u(rng), u(rng)), 3 * u(rng)));
    stack->transFrame().setPosition(u(rng) * 10, 0, 0);
    stack->transFrame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 1, 0), 1.3));
    stack->setShowTrans(setup.trans);
    // Taken after setShowTrans(), which decides whether this is the stack's frame or its transform
    // frame. The clip and the rays are placed through it, so they follow whichever one is in use.
    const qglviewer::Frame& f = stack->activeFrame();
    clip1.enabled = setup.clip;
    clip1.width = 5.f;
    clip1.normal = {{float(u(rng)), float(u(rng)), 1.f}};
    // Puts the slab's frame at the middle of the stack in world coordinates, so that it cuts
    // through the voxels. The fixed 1 in the normal's z keeps its length from being zero.
    clip1.frame.setPosition(f.inverseCoordinatesOf(qglviewer::Vec(centre[0], centre[1], centre[2])));

    // Rays from around the stack towards points near its middle, and some from inside it.
    QJsonArray rays;
    std::vector<int> got;
    for(int i = 0; i < 300; ++i) {
      const V3 target = centre + V3(6 * u(rng), 3 * u(rng), 8 * u(rng));
      V3 dir(u(rng), u(rng), u(rng));
      dir = dir / dir.norm();
      // Each tenth ray starts within one unit per axis of the centre. The others step back 40
      // units from their target; the box's half diagonal is below 11, so they start well outside
      // it.
      const V3 from = i % 10 == 0 ? centre + V3(u(rng), u(rng), u(rng)) : target - 40.0 * dir;
      const qglviewer::Vec o = f.inverseCoordinatesOf(qglviewer::Vec(from[0], from[1], from[2]));
      // A direction is turned by the frame but not shifted, so it goes through inverseTransformOf,
      // while the ray's origin needs inverseCoordinatesOf.
      const qglviewer::Vec d = f.inverseTransformOf(qglviewer::Vec(dir[0], dir[1], dir[2]));
      rays.append(QJsonArray{o.x, o.y, o.z, d.x, d.y, d.z});
      got.push_back(viewer.findLabel(&s, V3(o.x, o.y, o.z), V3(d.x, d.y, d.z)));
    }
    const QJsonObject c{{"size", QJsonArray{9, 7, 8}},
                        {"step", json(stack->step())},
                        {"origin", json(stack->origin())},
                        {"frame", worldMatrix(f)},
                        {"clips", clipsOf({&clip1})},
                        {"rays", rays}};
    const test::OracleResult r = reference("label_rays.py", c, voxelFile);
    VLT_PYTHON_OR_SKIP(r);
    const QStringList want = QString::fromUtf8(r.out).trimmed().split(' ');
    // The script answers with one label per ray, separated by spaces. The count is asserted
    // because the loop below indexes both lists together.
    ASSERT_EQ(want.size(), int(got.size())) << r.out.toStdString();
    int labelled = 0;
    for(std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_EQ(got[i], want[int(i)].toInt()) << setup.name << ", ray " << i;
      labelled += got[i] != 0;
    }
    // Of 300 rays more than 60 must hit a label and at least 11 must find none, so each set-up
    // tests both outcomes.
    EXPECT_GT(labelled, 60) << setup.name;
    EXPECT_LT(labelled, 290) << setup.name;
  }
}

TEST_F(VoxelTools, FindLabelTakesEachVoxelWhereItIsDrawn)
{
  // Voxel x = 2 covers local x in [8, 12): its lower half lies beside voxel 1.
  Store& s = grid(Vector<3, unsigned>(4, 2, 3), V3(4, 2, 3), V3(0, -2, -4), 0, true);
  stack->frame().setPosition(10, 20, 30);
  stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.6));
  for(unsigned z = 0; z < 3; ++z)
    for(unsigned y = 0; y < 2; ++y) {
      // The two middle columns are labelled in each row and slice, and the outer ones stay 0. For
      // z = 1, y = 1 the index is (1 * 2 + 1) * 4 + 1 = 13.
      s.data()[(z * 2 + y) * 4 + 1] = 11;
      s.data()[(z * 2 + y) * 4 + 2] = 22;
    }
  // Sends a ray straight down the stack's own z at the given local x, through y = -1, the middle
  // of the first row. It starts at z = 50, above the box, and is then carried into the world by
  // the frame.
  const auto down = [&](double x) {
    const qglviewer::Frame& f = stack->frame();
    const qglviewer::Vec o = f.inverseCoordinatesOf(qglviewer::Vec(x, -1, 50));
    const qglviewer::Vec d = f.inverseTransformOf(qglviewer::Vec(0, 0, -1));
    return viewer.findLabel(&s, V3(o.x, o.y, o.z), V3(d.x, d.y, d.z));
  };
  // The voxel is the whole part of x over the step of 4: 8.3 gives 2.075 and 11.7 gives 2.925,
  // both voxel 2, while 7.7 gives 1.925 and belongs to voxel 1. Rounding to the nearest index
  // would get 11.7 and 7.7 wrong. 16.5 gives 4.125, past the last index 3.
  EXPECT_EQ(down(8.3), 22) << "lower half of voxel 2";
  EXPECT_EQ(down(11.7), 22) << "upper half of voxel 2";
  EXPECT_EQ(down(7.7), 11) << "upper half of voxel 1";
  EXPECT_EQ(down(3.9), 0) << "voxel 0";
  EXPECT_EQ(down(16.5), 0) << "beside the stack";

  EXPECT_EQ(viewer.findLabel(nullptr, V3(0, 0, 0), V3(0, 0, 1)), 0);
  Store detached("Loose");
  // The data has the full 4 * 2 * 3 = 24 voxels and a label in each, so the 0 can come just from
  // the store having no stack to place it.
  detached.data().assign(24, 5);
  EXPECT_EQ(viewer.findLabel(&detached, V3(8.3, -1, 50), V3(0, 0, -1)), 0);
  // A store without the stack's voxels is neither read by the walk nor edited by the tools.
  s.data().resize(5);
  EXPECT_EQ(down(8.3), 0);
  ImgData::FillVoxels = true;
  // Covers both ways of editing, the rectangle on its release and the brush along a drag. The size
  // check shows that neither tool grew the store to fit.
  drag(VexolithViewer::RectVoxelEdit, {QPoint(2, 2), QPoint(317, 237)});
  drag(VexolithViewer::VoxelEdit, {QPoint(160, 120), QPoint(170, 120)});
  EXPECT_EQ(s.size(), 5u);
  EXPECT_FALSE(s.wasChanged());
}

TEST(VoxelShapePass, DecidesAsTheLassoRuleForEveryVoxel)
{
  // A camera straight down z over an axis-aligned grid: camera x and y are the voxel centres' own,
  // exactly, so shapes can run through centres, along rows and through corners.
  qglviewer::Camera cam;
  // With the identity orientation a QGLViewer camera looks down -z, with x to the right and y up,
  // so no rotation adds rounding to the coordinates.
  cam.frame()->setPosition(qglviewer::Vec(0, 0, 150));
  cam.frame()->setOrientation(qglviewer::Quaternion());
  qglviewer::Frame display;
  VoxelPlacement at;
  at.size = Vector<3, unsigned>(12, 10, 2);
  // Half the extent on each side puts the voxel centres on half-integers, from -5.5 to 5.5 in x
  // and from -4.5 to 4.5 in y, which a double holds exactly.
  at.origin = V3(-6, -5, -1);
  std::mt19937 rng(5);
  // Halved below, so the corners lie on multiples of 0.5 between -7 and 7. Odd draws fall on the
  // lines of the centres, even ones on voxel edges, and some lie beyond the grid.
  std::uniform_int_distribution<int> half(-14, 14);
  std::vector<std::vector<V3>> shapes = {
    {{-3.5, -2.5, 0}, {2.5, -2.5, 0}, {2.5, 3.5, 0}, {-3.5, 3.5, 0}},           // edges through centres
    {{-4, -3, 0}, {3, -3, 0}, {3, 2, 0}, {-4, 2, 0}},                           // edges between them
    {{-5.5, 0.5, 0}, {0.5, -4.5, 0}, {5.5, 0.5, 0}, {0.5, 4.5, 0}},             // corners on centres
    {{-4.5, -3.5, 0}, {4.5, 3.5, 0}, {4.5, -3.5, 0}, {-4.5, 3.5, 0}},           // a bow tie
    {{-2.5, 0.5, 0}, {0.5, 0.5, 0}, {0.5, 2.5, 0}, {3.5, 0.5, 0}, {0.5, -3.5, 0}},  // a vertex on a row
  };
  // Nine random points nearly always make an outline that crosses itself, which tests the rule for
  // regions enclosed more than once.
  for(int k = 0; k < 20; ++k) {
    std::vector<V3> tangled;
    for(int i = 0; i < 9; ++i)
      tangled.emplace_back(half(rng) / 2.0, half(rng) / 2.0, 0);
    shapes.push_back(tangled);
  }
  for(std::size_t k = 0; k < shapes.size(); ++k) {
    LassoSelect shape;
    for(const V3& p : shapes[k])
      shape.addPoint(p);
    for(const bool outside : {false, true}) {
      // 12 * 10 * 2 = 240 zeros; the pass writes 1 into the voxels it takes.
      std::vector<ushort> voxels(240, 0);
      editVoxelsInShape(voxels.data(), at, cam, display, VoxelSlabs(), shape, outside, 1, 2);
      for(std::size_t i = 0; i < voxels.size(); ++i) {
        // Splits the index with x fastest, in integer arithmetic before the conversion: 133 gives
        // x = 1, y = 11 % 10 = 1 and z = 1.
        const V3 c = at.centre(double(i % 12), double(i / 12 % 10), double(i / 120));
        // Comparing with `outside` inverts the expectation for the second run. The centre's z is
        // dropped because the outline lies in the plane z = 0, and both slices must decide alike.
        EXPECT_EQ(voxels[i] == 1, shape.lassoContains(V3(c[0], c[1], 0)) != outside)
          << "shape " << k << (outside ? " outside" : "") << ", voxel centre " << c;
      }
    }
  }
}
