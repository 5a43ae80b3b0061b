// The stack tools in the main window's viewer under a real display: picks against what the image
// shows, brush strokes (from the camera and from the cutting surface), the brush's cursor, and a
// lasso erase that the window asks about before closing.
#include "ToolWindowFixture.h"

#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/CutSurf.h"

#include <QCursor>
#include <QGuiApplication>

#include <cmath>
#include <set>

using namespace vlt;
using namespace vlt::meshdraw;
using V3 = Vector<3, double>;

namespace {

using VoxelSet = std::set<std::size_t>;

// Each test builds its own stack with grid(), sends pointer events through drag() and compares the
// voxels or the frame with an expectation worked out here. The brush's radius and fill flag are
// static in ImgData and outlive a test, so they are kept in SetUp and put back in TearDown.
class VoxelToolsGl : public ToolWindowFixture {
protected:
  void SetUp() override
  {
    ToolWindowFixture::SetUp();
    // A fatal failure in the base's SetUp only returns from that function, so it has to be asked
    // for before data and viewer are used.
    if(HasFatalFailure())
      return;
    stack = data->stack;
    stack->setShowBBox(false);
    lookDown(*viewer);
    radius = ImgData::VoxelEditRadius;
    fill = ImgData::FillVoxels;
  }
  void TearDown() override
  {
    ImgData::VoxelEditRadius = radius;
    ImgData::FillVoxels = fill;
    ToolWindowFixture::TearDown();
  }

  // Makes a cube of n voxels a side, all zero and shown. The origin is the low corner: 16 voxels
  // of 4.0 from -32 span -32 to 32 on each axis.
  Store& grid(unsigned n, double step, const V3& origin, bool labels)
  {
    stack->setSize(Vector<3, unsigned>(n, n, n));
    stack->setStep(V3(step, step, step));
    stack->setOrigin(origin);
    Store& s = *stack->currentStore();
    std::fill(s.data().begin(), s.data().end(), 0);
    s.setLabels(labels);
    s.show();
    return s;
  }
  // The index runs along x first, then y, then z. In the grid of 16 with step 4 from -32, i = 273
  // is voxel (1, 1, 1), and its centre lies at -32 + 1.5 * 4 = -26 on each axis.
  V3 centre(std::size_t i) const
  {
    const Vector<3, unsigned>& n = stack->size();
    // The divisions are whole-number ones, done before the conversion to double; otherwise the
    // index would carry a fraction.
    const V3 idx(double(i % n[0]), double(i / n[0] % n[1]), double(i / (std::size_t(n[0]) * n[1])));
    V3 c;
    for(std::size_t a = 0; a < 3; ++a)
      c[a] = stack->origin()[a] + (idx[a] + 0.5) * stack->step()[a];
    return c;
  }
  VoxelSet written(const Store& s, ushort value) const
  {
    VoxelSet out;
    for(std::size_t i = 0; i < s.size(); ++i)
      if(s.data()[i] == value)
        out.insert(i);
    return out;
  }
  QImage frame() { return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888); }
  QPoint pixelOf(double x, double y, double z) { return meshdraw::pixelOf(*viewer, x, y, z); }
  // Depth 0 is the near plane. The matrices are computed first because the unprojection reads
  // them, and one caller wants just that side effect.
  qglviewer::Vec nearPoint(const QPoint& p)
  {
    qglviewer::Camera* cam = viewer->QGLViewer::camera();
    cam->computeProjectionMatrix();
    cam->computeModelViewMatrix();
    return cam->unprojectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), 0));
  }

  // Hides the base's drag of the same name, hence the qualified call. The tool stays selected
  // afterwards.
  void drag(VexolithViewer::GuiAction tool, const std::vector<QPoint>& path)
  {
    viewer->guiAction = tool;
    ToolWindowFixture::drag(path);
  }

  Stack* stack = nullptr;
  int radius = 0;
  bool fill = false;
};

// The sum of the three channel differences, from 0 for equal colours to 765 for black against
// white.
int distance(const QColor& a, const QColor& b)
{
  return std::abs(a.red() - b.red()) + std::abs(a.green() - b.green()) + std::abs(a.blue() - b.blue());
}

}

TEST_F(VoxelToolsGl, PicksGiveTheLabelTheImageShows)
{
  // Big voxels of label 1 (x below 7) and 2 (from 7), in the lower 12 rows; the rest is empty.
  Store& s = grid(16, 4.0, V3(-32, -32, -32), true);
  for(std::size_t i = 0; i < s.size(); ++i) {
    // The borders fall at x = -32 + 7 * 4 = -4 and y = -32 + 12 * 4 = 16, the places sampled
    // closely below.
    const std::size_t x = i % 16, y = i / 16 % 16;
    s.data()[i] = y >= 12 ? 0 : (x < 7 ? 1 : 2);
  }
  s.changed();
  const QImage img = frame();
  // Indexed by label: y = 24 is row 14, which is empty, x = -20 is column 3 with label 1, and x =
  // 20 is column 13 with label 2.
  const QColor shown[3] = {img.pixelColor(pixelOf(0, 24, 0)), img.pixelColor(pixelOf(-20, 0, 0)),
                           img.pixelColor(pixelOf(20, 0, 0))};
  ASSERT_GT(distance(shown[1], shown[2]), 60) << "the two labels look apart";
  ASSERT_GT(distance(shown[0], shown[1]), 60);

  // Pixels over the whole stack, and every pixel of a band along each border.
  std::vector<QPoint> pixels;
  // Widget y grows downwards, so the corner with the greatest y comes first. Both corners lie 2
  // units outside the stack, which brings in pixels beside it too.
  const QPoint lo = pixelOf(-34, 34, 0), hi = pixelOf(34, -34, 0);
  for(int y = lo.y(); y <= hi.y(); y += 15)
    for(int x = lo.x(); x <= hi.x(); x += 9)
      pixels.emplace_back(x, y);
  const QPoint labelBorder = pixelOf(-4, 0, 0), emptyBorder = pixelOf(0, 16, 0), stackBorder = pixelOf(-32, 0, 0);
  for(int d = -4; d <= 4; ++d)
    for(int k = -20; k <= 20; k += 10) {
      pixels.emplace_back(labelBorder.x() + d, labelBorder.y() + k);
      pixels.emplace_back(emptyBorder.x() + k, emptyBorder.y() + d);
      pixels.emplace_back(stackBorder.x() + d, stackBorder.y() + k);
    }
  int counted[3] = {0, 0, 0};
  for(const QPoint& p : pixels) {
    if(!img.rect().contains(p))
      continue;
    const QColor c = img.pixelColor(p);
    int label = 0;
    for(int k = 1; k < 3; ++k)
      if(distance(c, shown[k]) < distance(c, shown[label]))
        label = k;
    // Label 1's colour is more than 60 from the other two, so a pixel within 30 of it cannot be as
    // near to either of them.
    ASSERT_LT(distance(c, shown[label]), 30) << "pixel " << p.x() << "," << p.y() << " shows one of the three";
    // No voxel holds 99, so it shows that a pick on an empty pixel leaves the label alone, and no
    // earlier pick can pass for this one.
    viewer->currentLabel = 99;
    drag(VexolithViewer::PickVolumeLabel, {p});
    EXPECT_EQ(viewer->currentLabel, label == 0 ? 99 : label) << "pixel " << p.x() << "," << p.y();
    ++counted[label];
  }
  // Keeps the loop from passing with one of the three hardly sampled.
  for(int k = 0; k < 3; ++k)
    EXPECT_GT(counted[k], 30) << "pixels of " << k;
}

TEST_F(VoxelToolsGl, AStrokeDabsAtEveryEventAndAnnouncesItsChange)
{
  Store& s = grid(32, 2.0, V3(-31.3, -32.2, -30.9), false);
  ImgData::FillVoxels = true;
  ImgData::VoxelEditRadius = 25;
  const int cx = viewer->width() / 2, cy = viewer->height() / 2;
  // The points are about 28 and 33 pixels apart, so circles of 25 overlap but leave notches
  // between them. A brush swept along the path would fill those and break the equality below.
  const std::vector<QPoint> path = {{cx - 20, cy - 10}, {cx + 5, cy + 3}, {cx + 30, cy + 25}};
  VexolithTestAccess::modified(*w) = false;
  drag(VexolithViewer::VoxelEdit, path);

  // Each event's circle of 25 pixels, through the whole depth: where a voxel centre is drawn.
  VoxelSet want;
  qglviewer::Camera* cam = viewer->QGLViewer::camera();
  nearPoint(path[0]);  // brings the camera's matrices up to date
  for(std::size_t i = 0; i < s.size(); ++i) {
    const V3 c = centre(i);
    // Only x and y of the projection are compared, which makes each dab a column through every
    // depth.
    const qglviewer::Vec px = cam->projectedCoordinatesOf(qglviewer::Vec(c[0], c[1], c[2]));
    for(const QPoint& p : path)
      if(std::hypot(px.x - p.x(), px.y - p.y()) < 25.0)
        want.insert(i);
  }
  EXPECT_EQ(written(s, 36863), want);
  EXPECT_GT(want.size(), 1000u);
  EXPECT_TRUE(VexolithTestAccess::modified(*w)) << "the stroke's end tells the window";
  const BoundingBox<3, int> whole(Vector<3, int>(0, 0, 0), Vector<3, int>(32, 32, 32));
  EXPECT_EQ(data->clipBox, whole) << "the stroke's start keeps its slabs' box";

  // With the cutting surface shown the dab is the ball around the surface's point under the pointer.
  CuttingSurface& cut = *viewer->cutSurf->cut;
  cut.mode = CuttingSurface::Plane;
  cut.drawCut = true;
  cut.size = {{100, 100, 100}};
  cut.frame.setPosition(0, 0, 5.3);
  std::fill(s.data().begin(), s.data().end(), 0);
  const QPoint at(cx + 7, cy - 4);
  drag(VexolithViewer::VoxelEdit, {at});
  const qglviewer::Vec n = nearPoint(at);
  // Taking x and y from the near plane holds only while the view looks straight down without
  // perspective.
  const V3 onSurface(n.x, n.y, 5.3);
  // The radius is set in pixels; the ratio turns it into scene units for the ball.
  const double r = 25.0 * viewer->QGLViewer::camera()->pixelGLRatio(qglviewer::Vec(0, 0, 0));
  VoxelSet ball;
  for(std::size_t i = 0; i < s.size(); ++i)
    if((centre(i) - onSurface).norm() < r)
      ball.insert(i);
  EXPECT_EQ(written(s, 36863), ball);
  EXPECT_GT(ball.size(), 50u);

  // No surface under the pointer: no dab. A hidden store takes the dab from the camera.
  cut.frame.setPosition(500, 0, 5.3);
  std::fill(s.data().begin(), s.data().end(), 0);
  drag(VexolithViewer::VoxelEdit, {at});
  EXPECT_TRUE(written(s, 36863).empty());
  s.hide();
  drag(VexolithViewer::VoxelEdit, {at});
  VoxelSet column;
  // A slice has 32 * 32 voxels, so the quotient is z: index 2050 lies in slice 2.
  for(const std::size_t i : written(s, 36863))
    column.insert(i / (32 * 32));
  EXPECT_EQ(column.size(), 32u) << "every depth";
}

TEST_F(VoxelToolsGl, TheBrushCursorIsACircleInPlaceOfThePointer)
{
  grid(16, 4.0, V3(-32, -32, -32), true);
  ImgData::VoxelEditRadius = 20;
  const QColor cursor(255, 0, 255);
  Colors::instance()->setColor(Colors::VoxelCursor, cursor);
  viewer->guiAction = VexolithViewer::VoxelEdit;
  ASSERT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Pressed twice, as a held key repeats. Override cursors stack up, so a second one pushed here
  // would survive the single release below.
  pressAlt();
  pressAlt();
  ASSERT_TRUE(viewer->voxelCursorOn);
  ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
  EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::BlankCursor);
  const QPoint p(viewer->width() / 2 + 13, viewer->height() / 2 - 8);
  send(QEvent::MouseMove, p, Qt::NoButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_TRUE(viewer->voxelCursorOn);

  const QImage img = frame();
  int onCircle = 0;
  for(int i = 0; i < 24; ++i) {
    const double t = i * 2 * M_PI / 24;
    const int x = int(std::lround(p.x() + 20 * std::cos(t))), y = int(std::lround(p.y() + 20 * std::sin(t)));
    bool found = false;
    // The 3 by 3 neighbourhood allows for the rounding of the circle's points.
    for(int dy = -1; dy <= 1 && !found; ++dy)
      for(int dx = -1; dx <= 1 && !found; ++dx)
        found = near(img.pixelColor(x + dx, y + dy), cursor, 40);
    onCircle += found;
  }
  EXPECT_EQ(onCircle, 24);
  EXPECT_FALSE(near(img.pixelColor(p), cursor, 40)) << "a circle, not a disc";

  // With "DrawClipBox" the clip box's outline: the faces of its first and last voxels.
  const auto onOutline = [&](const QImage& im, double x, double y) {
    const QPoint q = pixelOf(x, y, 0);
    for(int d = -1; d <= 1; ++d)
      if(near(im.pixelColor(q.x() + d, q.y()), cursor, 40) || near(im.pixelColor(q.x(), q.y() + d), cursor, 40))
        return true;
    return false;
  };
  EXPECT_FALSE(onOutline(img, -24, 10)) << "no box without the setting";
  viewer->drawClipBox = true;
  // The upper corner is one past the last voxel: 2 and 14 put the faces at -32 + 2 * 4 = -24 and
  // -32 + 14 * 4 = 24.
  data->clipBox = BoundingBox<3, int>(Vector<3, int>(2, 0, 0), Vector<3, int>(14, 16, 16));
  const QImage boxed = frame();
  EXPECT_TRUE(onOutline(boxed, -24, 10));
  EXPECT_TRUE(onOutline(boxed, 24, -10));
  EXPECT_TRUE(onOutline(boxed, 0, 32));
  data->clipBox = BoundingBox<3, int>(Vector<3, int>(2, 0, 0), Vector<3, int>(2, 16, 16));
  EXPECT_FALSE(onOutline(frame(), 0, 32)) << "an empty box is not drawn";
  viewer->drawClipBox = false;

  // Alt let go: the pointer comes back, once.
  releaseAlt();
  EXPECT_FALSE(viewer->voxelCursorOn);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
  // Another tool, or a hidden store, shows no circle.
  viewer->guiAction = VexolithViewer::PickVolumeLabel;
  pressAlt();
  EXPECT_FALSE(viewer->voxelCursorOn);
  viewer->guiAction = VexolithViewer::VoxelEdit;
  // The tool is the brush again, so the hidden store is the only reason left for showing no
  // circle.
  stack->currentStore()->hide();
  pressAlt();
  EXPECT_FALSE(viewer->voxelCursorOn);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST_F(VoxelToolsGl, ALassoEraseIsNotLostOnClosing)
{
  Store& s = grid(16, 4.0, V3(-32, -32, -32), true);
  std::fill(s.data().begin(), s.data().end(), 3);
  ImgData::FillVoxels = false;
  VexolithTestAccess::modified(*w) = false;
  const QPoint c = pixelOf(0, 0, 0);
  drag(VexolithViewer::LassoVoxelEdit, {c + QPoint(-30, -30), c + QPoint(30, -30), c + QPoint(30, 30), c + QPoint(-30, 30)});
  // Both counts are needed: the lasso has erased something, and not the whole stack.
  EXPECT_GT(written(s, 0).size(), 100u);
  EXPECT_GT(written(s, 3).size(), 100u);

  // Set before close(), which asks while it runs. With No the window stays open, and the list of
  // titles must hold just this one question.
  boxes.answer = QMessageBox::No;
  EXPECT_FALSE(w->close());
  EXPECT_EQ(boxes.titles, QStringList({"Closing with unsaved information"}));
}
