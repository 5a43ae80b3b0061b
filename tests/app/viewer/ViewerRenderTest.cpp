// Frames drawn by the viewer under a real context, each checked against a reference computed here:
// premultiplied compositing of translucent quads, the opaque pass alone without peels, a ray-cast
// labelled sphere, clip planes, GPU picking and the texture sizes of fast drawing.
#include "../meshdraw/ViewerCamera.h"
#include "QuadData.h"
#include "VLTCamera.h"
#include "VexolithViewer.h"

#include "data/Clip.h"
#include "data/Colors.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/CutSurf.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"
#include "draw/PickColor.h"

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QOpenGLFunctions_3_0>
#include <QProcess>
#include <QProcessEnvironment>

#include <cmath>
#include <iostream>
#include <memory>
#include <sstream>

#include <gtest/gtest.h>

namespace {

using vlt::CCIndex;

using vlt::meshdraw::lookDown;
using vlt::test::QuadData;

// The using declarations make two protected members public, so a test can run a fast frame by
// hand, preDraw() before fastDraw().
class TestViewer : public VexolithViewer {
public:
  using VexolithViewer::fastDraw;
  using VexolithViewer::preDraw;
};

// Components run from 0 to 1 and stay doubles, so a reference built from several layers is not
// rounded to 8 bits between them.
struct Rgb {
  double r, g, b;
};

// a over b for straight-alpha colours, as premultiplied blending composes them.
Rgb over(const QColor& a, const Rgb& b)
{
  // b counts as opaque, since the result carries no alpha. Stacks of layers are therefore built
  // from the back: over(near, over(far, background)).
  const double al = a.alphaF();
  return {al * a.redF() + (1 - al) * b.r, al * a.greenF() + (1 - al) * b.g, al * a.blueF() + (1 - al) * b.b};
}

Rgb rgb(const QColor& c) { return {c.redF(), c.greenF(), c.blueF()}; }

constexpr int W = 240, H = 200;

class ViewerRender : public ::testing::Test {
protected:
  // Order matters: the viewer gets its map and clip before it is shown, the window needs a valid
  // context before the first frame, and vlt::glfuncs is checked after that frame has set up GL.
  // The static slice count outlives a test, so it is set again for each one.
  void SetUp() override
  {
    vlt::Colors::instance()->setColor(vlt::Colors::Background, background);
    viewer = std::make_unique<TestViewer>();
    viewer->imgDataMap = &map;
    viewer->clip1 = &clip1;
    viewer->clipRegion1.setClip(&clip1);
    viewer->resize(W, H);
    viewer->show();
    // Showing a window is asynchronous; events are processed up to 20 times until the context
    // exists, so a missing context does not hang the test here.
    for(int i = 0; i < 20 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    frame();  // first frame: GL set-up
    ASSERT_NE(vlt::glfuncs, nullptr);
    lookDown(*viewer);
    viewer->maxNbPeels = 4;
    vlt::ImgData::Slices = 256;
  }

  void TearDown() override
  {
    if(viewer) {
      // Textures belong to the context, so they are released while it is current and before the
      // viewer is destroyed. The data objects go last because the viewer reaches them through raw
      // pointers in map.
      viewer->makeCurrent();
      for(auto& d : owned)
        d->releaseTextures();
      viewer->doneCurrent();
    }
    viewer.reset();
    EXPECT_EQ(vlt::glfuncs, nullptr);  // the table went with the context
    owned.clear();
  }

  // A data object of the fixture, drawn under the given stack name.
  template <class T = vlt::ImgData> T& add(const QString& name)
  {
    // owned stores pointers, so a returned reference stays valid when later calls grow the vector.
    // Reusing a name replaces the map entry, but the older object lives on until owned is cleared.
    owned.push_back(std::make_unique<T>());
    T& d = static_cast<T&>(*owned.back());
    map[name] = &d;
    return d;
  }

  // grabFramebuffer() renders a new frame before reading it back, so each call shows the current
  // state of the data objects.
  QImage frame() { return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888); }

  // Window pixel (x right, y down) of a world point.
  QPointF project(double x, double y, double z) const
  {
    qglviewer::Camera* cam = viewer->QGLViewer::camera();
    // projectedCoordinatesOf() uses the matrices stored in the camera, so they are recomputed
    // first; otherwise a moved camera would give old positions.
    cam->computeProjectionMatrix();
    cam->computeModelViewMatrix();
    const qglviewer::Vec p = cam->projectedCoordinatesOf(qglviewer::Vec(x, y, z));
    return {p.x, p.y};
  }

  static void expectNear(const QImage& img, int x, int y, const Rgb& want, const char* what)
  {
    const QColor got = img.pixelColor(x, y);
    const double tol = 2.0 / 255.0 + 1e-9;
    EXPECT_NEAR(got.redF(), want.r, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.greenF(), want.g, tol) << what << " at " << x << "," << y;
    EXPECT_NEAR(got.blueF(), want.b, tol) << what << " at " << x << "," << y;
  }

  // A 64^3 label stack of 1 um voxels centred on the origin holding a ball of label 1.
  void addSphereStack(vlt::ImgData& d, double radius)
  {
    d.volumeSize = {{64, 64, 64}};
    d.volumeStep = {{1, 1, 1}};
    // With this origin voxel x spans -32 + x to -31 + x and has its centre at x + 0.5 - 32. Voxels
    // 31 and 32 sit at -0.5 and 0.5, so the ball is symmetric about the origin.
    d.volumeOrigin = {{-32, -32, -32}};
    d.stores.assign(1, vlt::VolumeStore());
    d.stores[0].labels = true;
    std::vector<std::uint16_t> v(64 * 64 * 64, 0);
    for(int z = 0; z < 64; ++z)
      for(int y = 0; y < 64; ++y)
        for(int x = 0; x < 64; ++x) {
          const double dx = x + 0.5 - 32, dy = y + 0.5 - 32, dz = z + 0.5 - 32;
          if(dx * dx + dy * dy + dz * dz <= radius * radius)
            v[size_t(x + 64 * (y + 64 * z))] = 1;
        }
    viewer->makeCurrent();
    ASSERT_TRUE(d.loadStoreVoxels(0, v));
    viewer->doneCurrent();
  }

  const QColor background{20, 20, 90};
  QMap<QString, vlt::ImgData*> map;
  vlt::Clip clip1{0};
  std::vector<std::unique_ptr<vlt::ImgData>> owned;
  // Declared last, so it is destroyed before the objects it points to even if TearDown() does not
  // reset it.
  std::unique_ptr<TestViewer> viewer;
};

// The colour of label 1 (greenish in the default palette).
QColor labelOne() { return vlt::convertToQColor(vlt::ImgData::labelColors()[1 % vlt::ImgData::labelColors().size()]); }

// Pixels of the label colour (green) in the frame.
std::vector<QPoint> greenPixels(const QImage& img)
{
  std::vector<QPoint> pts;
  for(int y = 0; y < img.height(); ++y)
    for(int x = 0; x < img.width(); ++x) {
      const QColor c = img.pixelColor(x, y);
      // Both limits are needed: the background fails on green, and the near-white wall of the clip
      // test fails on red.
      if(c.green() > 128 && c.red() < 100)
        pts.push_back({x, y});
    }
  return pts;
}

}

TEST_F(ViewerRender, ProgramsCompileWithoutErrors)
{
  QuadData& d = add<QuadData>("Stack1");
  // The same object carries a voxel stack and a translucent quad, so one frame needs its
  // ray-casting program, its volume surface program and the peeling passes.
  addSphereStack(d, 10);
  d.addQuad(-5, -5, 5, 5, 0, QColor(255, 0, 0, 128));
  d.surfaceOpacity = 0.5f;

  std::stringstream err;
  // std::cerr is redirected for this one frame and restored before err goes out of scope, since
  // the stream would otherwise write to a destroyed buffer.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  frame();
  std::cerr.rdbuf(old);
  EXPECT_EQ(err.str().find("Error compiling"), std::string::npos) << err.str();
  EXPECT_EQ(err.str().find("Error linking"), std::string::npos) << err.str();
  for(const vlt::Shader* s : {&viewer->finalCombineShader, &viewer->combineShader, &viewer->occlusionShader,
                              &viewer->postProcessShader, &viewer->renderDepthShader, &viewer->textureSurfShader,
                              &viewer->colorSurfShader, &viewer->flatSurfShader, &viewer->selectSurfShader})
    EXPECT_TRUE(s->isCompiled());
  // The entry is asserted first because at() throws on a missing key. The key is the object's
  // address.
  ASSERT_EQ(viewer->raycastingShaders.count(&d), 1u);
  ASSERT_EQ(viewer->volumeSurfShaders.count(&d), 1u);
  EXPECT_TRUE(viewer->raycastingShaders.at(&d).isCompiled());
  EXPECT_TRUE(viewer->volumeSurfShaders.at(&d).isCompiled());

  // A second frame with nothing changed links nothing anew; a removed data object loses its programs.
  const unsigned program = viewer->raycastingShaders.at(&d).program();
  frame();
  EXPECT_EQ(viewer->raycastingShaders.at(&d).program(), program);
  // Five textures plus one per data object: 6 here, and 5 once the map is empty.
  EXPECT_EQ(viewer->colorTextures.size(), 6u);
  // Reloading rebuilds the surface and stack programs only.
  viewer->reloadShaders();
  EXPECT_FALSE(viewer->colorSurfShader.isCompiled());
  EXPECT_FALSE(viewer->raycastingShaders.at(&d).isCompiled());
  EXPECT_TRUE(viewer->finalCombineShader.isCompiled());
  EXPECT_TRUE(viewer->combineShader.isCompiled());
  frame();
  EXPECT_TRUE(viewer->colorSurfShader.isCompiled());

  // The window frees a data object's GL objects before it deletes it.
  viewer->releaseDataObject(&d);
  EXPECT_TRUE(viewer->raycastingShaders.empty());
  EXPECT_TRUE(viewer->volumeSurfShaders.empty());
  EXPECT_EQ(d.stores[0].texture, 0u);
  // The map is cleared before drawing, or the next frame would build the programs of d again.
  map.clear();
  frame();
  EXPECT_TRUE(viewer->raycastingShaders.empty());
  EXPECT_EQ(viewer->colorTextures.size(), 5u);
}

TEST_F(ViewerRender, TranslucentQuadsCompositeLikePremultipliedBlending)
{
  const QColor nearColor(230, 40, 10, 150), farColor(20, 90, 250, 200);
  const float opacity = 0.8f;
  // Both drawing orders must give the same colours, which needs the layers sorted by depth at each
  // pixel and not by the order they were added.
  for(bool nearFirst : {true, false}) {
    map.clear();
    QuadData& d = add<QuadData>(nearFirst ? "Stack1" : "Stack2");
    d.surfaceShading = false;  // flat: the colour is exactly the vertex colour
    d.surfaceOpacity = opacity;
    if(nearFirst)
      d.addQuad(-20, -20, 10, 10, 10, nearColor);
    d.addQuad(-10, -10, 20, 20, -10, farColor);
    if(!nearFirst)
      d.addQuad(-20, -20, 10, 10, 10, nearColor);
    const QImage img = frame();

    QColor n = nearColor, f = farColor;
    // Vertex alpha and surface opacity multiply: 150 / 255 x 0.8 is about 0.47 for the near quad,
    // 200 / 255 x 0.8 about 0.63 for the far one.
    n.setAlphaF(nearColor.alphaF() * opacity);
    f.setAlphaF(farColor.alphaF() * opacity);
    const Rgb bg = rgb(background);
    // The quads share the square from -10 to 10, so (-15, -15) lies on the near one alone, (15,
    // 15) on the far one alone and (-30, 30) on neither.
    const QPointF both = project(0, 0, 0), nearOnly = project(-15, -15, 10), farOnly = project(15, 15, -10);
    const QPointF outside = project(-30, 30, 0);
    const char* order = nearFirst ? "near drawn first" : "far drawn first";
    SCOPED_TRACE(order);
    expectNear(img, int(both.x()), int(both.y()), over(n, over(f, bg)), "overlap");
    expectNear(img, int(nearOnly.x()), int(nearOnly.y()), over(n, bg), "near quad alone");
    expectNear(img, int(farOnly.x()), int(farOnly.y()), over(f, bg), "far quad alone");
    expectNear(img, int(outside.x()), int(outside.y()), bg, "background");
  }
}

TEST_F(ViewerRender, WithoutPeelsTheImageIsTheOpaquePass)
{
  QuadData& opaque = add<QuadData>("Stack1");
  QuadData& glass = add<QuadData>("Stack2");
  opaque.surfaceShading = false;
  opaque.addQuad(-20, -20, 0, 20, 0, QColor(200, 120, 40));
  glass.surfaceShading = false;
  glass.surfaceOpacity = 0.5f;
  // The glass covers the whole opaque quad and lies in front of it, so it would tint the checked
  // pixels if a peel were drawn.
  glass.addQuad(-30, -30, 30, 30, 10, QColor(255, 255, 255));
  viewer->maxNbPeels = 0;
  const QImage img = frame();

  // Reference: the opaque quad's colour inside its projected rectangle, the background elsewhere.
  const QPointF a = project(-20, 20, 0), b = project(0, -20, 0);
  int wrong = 0;
  for(int y = 0; y < H; ++y)
    for(int x = 0; x < W; ++x) {
      const double cx = x + 0.5, cy = y + 0.5;
      // The whole row or column within one pixel of an edge line is skipped, as coverage there
      // depends on rasterisation. Window y runs down, so a, from world y = 20, is the top-left
      // corner.
      if(std::abs(cx - a.x()) < 1 || std::abs(cx - b.x()) < 1 || std::abs(cy - a.y()) < 1 || std::abs(cy - b.y()) < 1)
        continue;  // edge pixels
      const bool inside = cx > a.x() && cx < b.x() && cy > a.y() && cy < b.y();
      const QColor want = inside ? QColor(200, 120, 40) : background;
      const QColor got = img.pixelColor(x, y);
      if(std::abs(got.red() - want.red()) > 2 || std::abs(got.green() - want.green()) > 2
         || std::abs(got.blue() - want.blue()) > 2)
        ++wrong;
    }
  EXPECT_EQ(wrong, 0);

  // With peels the glass shows: the same pixel is lighter.
  viewer->maxNbPeels = 2;
  const QImage peeled = frame();
  const QPointF c = project(-10, 0, 0);
  // The opaque quad's blue is 40; white at opacity 0.5 over it gives about 148, well past the
  // margin of 40.
  EXPECT_GT(peeled.pixelColor(int(c.x()), int(c.y())).blue(), img.pixelColor(int(c.x()), int(c.y())).blue() + 40);
}

TEST_F(ViewerRender, LabelledSphereRayCastsToADiscOfItsRadius)
{
  const double radius = 20.0;
  addSphereStack(add("Stack1"), radius);
  const QImage img = frame();

  const QPointF c = project(0, 0, 0), e = project(radius, 0, 0);
  const double rpx = std::hypot(e.x() - c.x(), e.y() - c.y());
  const double pxPerVoxel = rpx / radius;
  const std::vector<QPoint> disc = greenPixels(img);
  ASSERT_FALSE(disc.empty());
  const double area = double(disc.size());
  // A disc of n pixels has the radius sqrt(n / pi). One voxel of tolerance covers the stepped
  // outline of the ball.
  EXPECT_NEAR(std::sqrt(area / M_PI), rpx, pxPerVoxel) << "equivalent radius in pixels";
  double mx = 0, my = 0, far = 0;
  for(const QPoint& p : disc) {
    mx += p.x() + 0.5;
    my += p.y() + 0.5;
    // The farthest pixel catches strays that hardly change the area or the centroid.
    far = std::max(far, std::hypot(p.x() + 0.5 - c.x(), p.y() + 0.5 - c.y()));
  }
  EXPECT_NEAR(mx / area, c.x(), 1.0);
  EXPECT_NEAR(my / area, c.y(), 1.0);
  EXPECT_LE(far, rpx + pxPerVoxel + 1.0);
  // Inside the disc, away from its rim, every pixel is the label colour.
  for(int y = 0; y < H; ++y)
    for(int x = 0; x < W; ++x)
      if(std::hypot(x + 0.5 - c.x(), y + 0.5 - c.y()) < rpx - 2 * pxPerVoxel) {
        const QColor got = img.pixelColor(x, y), want = labelOne();
        ASSERT_TRUE(std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2
                    && std::abs(got.blue() - want.blue()) <= 2)
            << x << "," << y;
      }
}

TEST_F(ViewerRender, ClipPlaneRemovesExactlyItsHalf)
{
  const double radius = 20.0;
  addSphereStack(add("Stack1"), radius);
  QuadData& wall = add<QuadData>("Stack2");
  wall.surfaceShading = false;
  wall.addQuad(-60, -45, 60, -35, -20, QColor(250, 250, 250));
  const size_t full = greenPixels(frame()).size();

  // A slab from x = 0 to x = 1000: everything left of the plane x = 0 goes.
  clip1.normal = {{1.f, 0.f, 0.f}};
  clip1.width = 1000.f;
  // The frame marks the middle of the slab: 500 - 1000 / 2 puts one face at x = 0.
  clip1.frame.setPosition(500, 0, 0);
  clip1.enabled = true;
  const QImage img = frame();
  const std::vector<QPoint> half = greenPixels(img);
  const QPointF c = project(0, 0, 0);
  // The tolerance for the remaining half is one voxel column: 2 x radius voxels high, each
  // pxPerVoxel squared in pixels.
  const double pxPerVoxel = std::abs(project(1, 0, 0).x() - c.x());
  for(const QPoint& p : half)
    ASSERT_GE(p.x() + 0.5, c.x() - 0.5) << "kept pixel on the clipped side at " << p.x();
  // The ball is symmetric about x = 0: half of it stays, up to the central column of voxels.
  EXPECT_NEAR(double(half.size()), full / 2.0, 2 * radius * pxPerVoxel * pxPerVoxel);

  // The surface is clipped by the same plane.
  const QPointF left = project(-30, -40, -20), right = project(30, -40, -20);
  expectNear(img, int(left.x()), int(left.y()), rgb(background), "clipped wall");
  expectNear(img, int(right.x()), int(right.y()), rgb(QColor(250, 250, 250)), "kept wall");
}

TEST_F(ViewerRender, PickingFindsTheFaceUnderAPixel)
{
  QuadData& d = add<QuadData>("Stack1");
  d.addQuad(-20, -10, 0, 10, 0, QColor(255, 0, 0));
  d.addQuad(0, -10, 20, 10, 0, QColor(0, 255, 0));
  d.addQuad(-20, 15, 20, 25, 0, QColor(0, 0, 255), false);  // hidden from picking
  d.addQuad(-10, -5, 10, 5, 5, QColor(255, 255, 0));      // in front of both
  frame();
  // Faces are numbered in the order they were added, hidden ones included: the third quad uses up
  // first + 2, so the front quad is first + 3.
  const CCIndex first(CCIndex::INFTY_VALUE + 1);
  // At (0, 20) lies the hidden quad and at (0, 0) the front quad covers the seam of two others,
  // where the nearest must win; the last two points hit nothing.
  const struct {
    double x, y;
    CCIndex want;
  } cases[] = {{-15, 0, first},          {15, 0, CCIndex(first.value + 1)},
               {0, 20, CCIndex::UNDEF},  {0, 0, CCIndex(first.value + 3)},
               {0, -40, CCIndex::UNDEF}, {-50, 0, CCIndex::UNDEF}};
  for(const auto& c : cases) {
    const QPointF p = project(c.x, c.y, 0);
    EXPECT_EQ(viewer->findSelectFace(&d, int(p.x()), int(p.y())), c.want) << c.x << "," << c.y;
  }
  EXPECT_EQ(viewer->findSelectFace(&d, -1, 5), CCIndex::UNDEF);
  EXPECT_EQ(viewer->findSelectFace(&d, W + 3, 5), CCIndex::UNDEF);
}

TEST_F(ViewerRender, FastDrawingTexturesFollowTheSamplingFactor)
{
  addSphereStack(add("Stack1"), 10);
  frame();
  viewer->makeCurrent();
  // The size is read back from GL, so the check covers the real storage and not just the viewer's
  // texSize. It needs the context made current above.
  auto texWidth = [&](GLuint t) {
    GLint w = 0, h = 0;
    vlt::glfuncs->glBindTexture(GL_TEXTURE_2D, t);
    vlt::glfuncs->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &w);
    vlt::glfuncs->glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &h);
    vlt::glfuncs->glBindTexture(GL_TEXTURE_2D, 0);
    return std::make_pair(int(w), int(h));
  };
  const std::vector<GLuint> names = viewer->colorTextures;
  const struct {
    double factor;
    int w, h;
  } cases[] = {{2.0, 401, 300}, {0.0, 801, 600}, {-1.0, 801, 600}, {3.0, 267, 200}};
  for(const auto& c : cases) {
    viewer->screenSamplingFactor = c.factor;
    viewer->updateFBOTex(801, 600, true);
    EXPECT_EQ(viewer->texSize[0], c.w) << c.factor;
    EXPECT_EQ(viewer->texSize[1], c.h) << c.factor;
    EXPECT_EQ(texWidth(viewer->colorTextures[0]), std::make_pair(c.w, c.h)) << c.factor;
    EXPECT_EQ(texWidth(viewer->depthTextures[4]), std::make_pair(c.w, c.h)) << c.factor;
  }
  // Resizing keeps the texture names.
  EXPECT_EQ(viewer->colorTextures, names);

  // A whole fast frame with factor 0 draws at full size and leaves the slice count as it was.
  vlt::ImgData::Slices = 300;
  viewer->screenSamplingFactor = 0.0;
  viewer->preDraw();
  viewer->fastDraw();
  // 300 differs from the fixture's 256, so a fast frame that put back a fixed default would be
  // noticed.
  EXPECT_EQ(vlt::ImgData::Slices, 300);
  EXPECT_EQ(viewer->texSize[0], viewer->windowSize[0]);
  viewer->screenSamplingFactor = 2.0;
  viewer->preDraw();
  viewer->fastDraw();
  EXPECT_EQ(viewer->texSize[0], (viewer->windowSize[0] + 1) / 2);
  EXPECT_EQ(vlt::ImgData::Slices, 300);
  viewer->doneCurrent();
}

TEST_F(ViewerRender, CuttingPlaneShowsTheSectionOfTheStack)
{
  // Layer 42 has its centre at 42 + 0.5 - 32 = 10.5. The section then has the radius sqrt(400 -
  // 110.25), about 17.0, clearly smaller than the ball's 20.
  const double radius = 20.0, z = 10.5;  // a plane through voxel centres
  vlt::ImgData& d = add("Stack1");
  addSphereStack(d, radius);
  vlt::CuttingSurface cut;
  vlt::CutSurf cs(&cut);
  cs.reset(40);
  cut.drawCut = true;
  cut.frame.setPosition(0, 0, z);
  viewer->cutSurf = &cs;
  viewer->maxNbPeels = 0;  // the opaque pass alone: the plane without the ray-cast ball over it

  // A pixel counts by its difference from the background, whatever its colour, as this test is
  // about the section's shape; the limit of 30 summed over three channels ignores rounding.
  auto section = [&](const QImage& img) {
    std::vector<QPoint> pts;
    for(int y = 0; y < img.height(); ++y)
      for(int x = 0; x < img.width(); ++x) {
        const QColor c = img.pixelColor(x, y);
        if(std::abs(c.red() - background.red()) + std::abs(c.green() - background.green())
               + std::abs(c.blue() - background.blue()) > 30)
          pts.push_back({x, y});
      }
    return pts;
  };
  const std::vector<QPoint> pts = section(frame());
  const QPointF c = project(0, 0, z);
  const double pxPerVoxel = std::abs(project(1, 0, z).x() - c.x());
  const double want = std::sqrt(radius * radius - z * z) * pxPerVoxel;
  ASSERT_FALSE(pts.empty());
  EXPECT_NEAR(std::sqrt(pts.size() / M_PI), want, pxPerVoxel);
  for(const QPoint& p : pts)
    ASSERT_LE(std::hypot(p.x() + 0.5 - c.x(), p.y() + 0.5 - c.y()), want + pxPerVoxel + 1.0);

  // Only a data object of opacity 1 colours the plane in the opaque pass.
  for(float opacity : {0.5f, 0.f}) {
    d.surfaceOpacity = opacity;
    EXPECT_TRUE(section(frame()).empty()) << opacity;
  }
  // cs is a local, so the viewer must let go of it before the test body ends; the fixture destroys
  // the viewer later.
  viewer->cutSurf = nullptr;
}

TEST_F(ViewerRender, VolumesInterleaveWithTranslucentLayers)
{
  // A glass quad in front of the ball, a second one through its middle, the ball opaque green.
  addSphereStack(add("Stack1"), 20.0);
  QuadData& glass = add<QuadData>("Stack2");
  glass.surfaceShading = false;
  glass.surfaceOpacity = 0.5f;
  // At z = 30 the front quad clears the ball, which reaches 20, while the middle one cuts it at z
  // = 0.
  const QColor front(255, 40, 40), middle(40, 40, 255);
  glass.addQuad(-40, -40, 40, 40, 30, front);
  glass.addQuad(-40, -40, 40, 40, 0, middle);
  const QImage img = frame();

  QColor f = front, m = middle;
  f.setAlphaF(0.5);
  m.setAlphaF(0.5);
  const Rgb bg = rgb(background), green = rgb(labelOne());
  // (30, 30) is about 42 from the axis, outside the ball but still inside both quads.
  const QPointF centre = project(0, 0, 0), aside = project(30, 30, 0);
  // The ball's front half hides the middle quad; beside the ball both quads show.
  expectNear(img, int(centre.x()), int(centre.y()), over(f, green), "ball behind the front glass");
  expectNear(img, int(aside.x()), int(aside.y()), over(f, over(m, bg)), "two glasses beside the ball");
}

TEST_F(ViewerRender, AStacksStoreIsDrawnAndFollowsItsChanges)
{
  vlt::Stack stack("Stack1");
  stack.setSize(vlt::Vector<3, unsigned>(64, 64, 64));
  stack.setStep(vlt::Vector<3, double>(1, 1, 1));
  stack.setOrigin(vlt::Vector<3, double>(-32, -32, -32));
  vlt::Store* store = stack.getStore("Labels", vlt::Stack::CreateStore);
  ASSERT_NE(store, nullptr);
  store->setLabels(true);
  store->show();
  ASSERT_EQ(store->size(), size_t(64 * 64 * 64));
  const double radius = 20.0;
  // Writes through this reference go straight to the voxel data, so the edits made after the first
  // frame have to be announced with changed().
  auto at = [&](int x, int y, int z) -> ushort& { return store->data().data()[size_t(x + 64 * (y + 64 * z))]; };
  for(int z = 0; z < 64; ++z)
    for(int y = 0; y < 64; ++y)
      for(int x = 0; x < 64; ++x) {
        const double dx = x + 0.5 - 32, dy = y + 0.5 - 32, dz = z + 0.5 - 32;
        at(x, y, z) = dx * dx + dy * dy + dz * dz <= radius * radius ? 1 : 0;
      }
  vlt::ImgData& d = add("Stack1");
  d.stack = &stack;

  const std::vector<QPoint> disc = greenPixels(frame());
  const QPointF c = project(0, 0, 0);
  const double rpx = std::abs(project(radius, 0, 0).x() - c.x());
  EXPECT_NEAR(std::sqrt(disc.size() / M_PI), rpx, rpx / radius);

  // Clearing the voxels left of x = 0 and marking only them changed removes the left half.
  for(int z = 0; z < 64; ++z)
    for(int y = 0; y < 64; ++y)
      for(int x = 0; x < 32; ++x)
        at(x, y, z) = 0;
  // The box must cover the cleared voxels, x from 0 to 31; its upper corner is one past them.
  store->changed(vlt::BoundingBox<3, int>(vlt::Vector<3, int>(0, 0, 0), vlt::Vector<3, int>(32, 64, 64)));
  const std::vector<QPoint> half = greenPixels(frame());
  for(const QPoint& p : half)
    ASSERT_GE(p.x() + 0.5, c.x() - 0.5) << p.x();
  EXPECT_NEAR(double(half.size()), disc.size() / 2.0, 2 * rpx * rpx / radius);
  EXPECT_FALSE(store->wasChanged());

  // A hidden store draws nothing; the stack's box shows when asked for.
  store->hide();
  EXPECT_TRUE(greenPixels(frame()).empty());
  auto whiteNear = [&](const QImage& img, const QPointF& p) {
    // The box outline is thin and may land on a neighbouring pixel, so a 3 x 3 block is searched.
    for(int dy = -1; dy <= 1; ++dy)
      for(int dx = -1; dx <= 1; ++dx)
        if(img.pixelColor(int(p.x()) + dx, int(p.y()) + dy) == QColor(255, 255, 255))
          return true;
    return false;
  };
  const QPointF edge = project(-32, 0, 0);
  stack.setShowBBox(false);
  EXPECT_FALSE(whiteNear(frame(), edge));
  stack.setShowBBox(true);
  EXPECT_TRUE(whiteNear(frame(), edge));
}

TEST(ViewerStart, WithoutOpenGL30TheProgramExitsWith126)
{
  QProcess probe;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  // Mesa reads this variable and reports the given version. The check runs in a process of its own
  // because the program is expected to exit.
  env.insert("MESA_GL_VERSION_OVERRIDE", "2.1");
  probe.setProcessEnvironment(env);
  probe.start(VLT_GL_PROBE, QStringList());
  ASSERT_TRUE(probe.waitForFinished(60000));
  const QString err = QString::fromUtf8(probe.readAllStandardError());
  // Rendering without the error means the driver ignored the variable, so the test is skipped and
  // does not fail.
  if(!err.contains("Error initializing OpenGL") && err.contains("Rendering OpenGL"))
    GTEST_SKIP() << "the driver does not take a version override";
  EXPECT_EQ(probe.exitCode(), 126) << err.toStdString();
  EXPECT_TRUE(err.contains("Error initializing OpenGL, Vexolith requires OpenGL 3.0\n")) << err.toStdString();
  EXPECT_FALSE(err.contains("Rendering OpenGL")) << err.toStdString();
}

TEST_F(ViewerRender, LabelStoresShowEachLabelsColour)
{
  // Column x of an 8 x 8 x 8 stack holds label labels[x]; a palette of 4096 distinct colours names
  // each label (modulo its size) by its colour.
  const std::uint16_t labels[8] = {0, 1, 256, 257, 4095, 32767, 40000, 65535};
  // 256 and 257 need more than 8 bits, and 40000 and 65535 more than a signed 16-bit value, so a
  // narrowing on the way to the shader could change their colours.
  std::vector<vlt::Color<float>> palette;
  // Each 4-bit group of the label becomes one channel, times 17 to span 0 to 255; 257 gives (17,
  // 0, 17).
  auto colourOf = [](int l) { return QColor((l & 15) * 17, ((l >> 4) & 15) * 17, ((l >> 8) & 15) * 17); };
  for(int l = 0; l < 4096; ++l) {
    const QColor c = colourOf(l);
    palette.emplace_back(float(c.redF()), float(c.greenF()), float(c.blueF()), 1.f);
  }
  // The palette is shared by the data objects, so it is saved and put back right after the frame
  // for the tests that follow.
  const std::vector<vlt::Color<float>> saved = vlt::ImgData::LabelColors;
  vlt::ImgData::LabelColors = palette;

  vlt::ImgData& d = add("Stack1");
  d.volumeSize = {{8, 8, 8}};
  d.volumeStep = {{8, 8, 8}};
  d.volumeOrigin = {{-32, -32, -32}};
  d.stores.assign(1, vlt::VolumeStore());
  d.stores[0].labels = true;
  std::vector<std::uint16_t> v(512);
  for(int z = 0; z < 8; ++z)
    for(int y = 0; y < 8; ++y)
      for(int x = 0; x < 8; ++x)
        v[size_t(x + 8 * (y + 8 * z))] = labels[x];
  viewer->makeCurrent();
  ASSERT_TRUE(d.loadStoreVoxels(0, v));
  viewer->doneCurrent();
  const QImage img = frame();
  vlt::ImgData::LabelColors = saved;

  for(int x = 0; x < 8; ++x) {
    // Eight voxels of size 8 fill -32 to 32, so the column centres run from -28 to 28.
    const QPointF p = project(-32 + 8 * x + 4, 0, 0);
    const QColor got = img.pixelColor(int(p.x()), int(p.y()));
    // Label 0 is empty and shows the background. The rest wrap at 4096: 40000 gives 3136, and
    // 32767 and 65535 both give 4095.
    const QColor want = labels[x] == 0 ? background : colourOf(labels[x] % 4096);
    EXPECT_TRUE(std::abs(got.red() - want.red()) <= 2 && std::abs(got.green() - want.green()) <= 2
                && std::abs(got.blue() - want.blue()) <= 2)
        << "label " << labels[x] << ": got " << got.name().toStdString() << ", want " << want.name().toStdString();
  }
}

TEST_F(ViewerRender, ABrokenSurfaceProgramStopsTheFrame)
{
  QuadData& d = add<QuadData>("Stack1");
  d.surfaceShading = false;
  d.addQuad(-20, -20, 20, 20, 0, QColor(250, 200, 10));
  const QImage good = frame();
  const QPointF c = project(0, 0, 0);
  EXPECT_EQ(good.pixelColor(int(c.x()), int(c.y())), QColor(250, 200, 10));

  // init() discards the working program, so the next frame has to compile the invalid source.
  viewer->textureSurfShader.init();
  viewer->textureSurfShader.addFragmentShaderCode("this is not GLSL");
  std::stringstream err;
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  const QImage img = frame();
  std::cerr.rdbuf(old);
  EXPECT_NE(err.str().find("Error compiling texture surf shaders"), std::string::npos) << err.str();
  EXPECT_NE(err.str().find("Error, texture surface shaders not correctly initialized. Cannot render objects"),
            std::string::npos)
      << err.str();
  EXPECT_NE(img.pixelColor(int(c.x()), int(c.y())), QColor(250, 200, 10));
}

TEST_F(ViewerRender, UniformColourStoreAbsorbsLikeBeerLambert)
{
  // 64 voxels of a medium whose transfer table gives colour c and alpha a per voxel: the ray's
  // alpha is 1 - (1 - a)^64 whatever the sample count, the colour c times that alpha.
  const QColor c(200, 100, 50, 5);
  // Both slice counts must agree, which needs the opacity of a sample adapted to the step length;
  // without that, 1000 slices would absorb far more than 64.
  for(int slices : {64, 1000}) {
    owned.clear();
    map.clear();
    vlt::ImgData& d = add("Stack1");
    d.volumeSize = {{64, 64, 64}};
    d.volumeStep = {{1, 1, 1}};
    d.volumeOrigin = {{-32, -32, -32}};
    d.stores.assign(1, vlt::VolumeStore());
    viewer->makeCurrent();
    ASSERT_TRUE(d.loadStoreVoxels(0, std::vector<std::uint16_t>(64 * 64 * 64, 30000)));
    // Sixteen equal entries make the colour independent of where the voxel value 30000 falls in
    // the table.
    d.loadStoreColormap(0, std::vector<QColor>(16, c));
    viewer->doneCurrent();
    vlt::ImgData::Slices = slices;
    const QImage img = frame();
    // With a = 5 / 255 the alpha is 1 - 0.9804^64, about 0.72, so the background still shows
    // through and an error in either direction is visible.
    const double a = c.alphaF(), alpha = 1.0 - std::pow(1.0 - a, 64.0);
    QColor total = c;
    total.setAlphaF(alpha);
    const QPointF p = project(0, 0, 0);
    SCOPED_TRACE(slices);
    expectNear(img, int(p.x()), int(p.y()), over(total, rgb(background)), "through the medium");
  }
}
