// Viewer logic that needs no GL context: generated combine code, texture sizes while fast drawing,
// the settings slots and the scene radius.
#include "VLTCamera.h"
#include "VexolithViewer.h"
#include "ViewerPrograms.h"

#include "data/Clip.h"
#include "draw/ImgData.h"
#include "draw/ScaleBar.h"

#include <QMap>
#include <QWheelEvent>

#include <cmath>
#include <limits>

#include <gtest/gtest.h>

TEST(CombineCode, NoDataObjectMixesNothing)
{
  EXPECT_EQ(combineShaderCode(0).toStdString(),
            "varying vec2 texCoord;\nvec4 mixedColor() { return vec4(0,0,0,0); }");
}

TEST(CombineCode, TwoDataObjectsMixTheSecondIntoTheFirstOnce)
{
  const QString code = combineShaderCode(2);
  EXPECT_TRUE(code.startsWith("varying vec2 texCoord;\n"));
  EXPECT_TRUE(code.contains("uniform sampler2D volume1;\n"));
  EXPECT_TRUE(code.contains("uniform sampler2D volume2;\n"));
  EXPECT_FALSE(code.contains("volume3"));
  EXPECT_TRUE(code.contains("  vec4 vcol = premulColor(texture2D(volume1, texCoord));\n"));
  // The first texture only initialises vcol, which leaves one mixColors call for two objects; a
  // second call would blend a volume twice.
  EXPECT_EQ(code.count("mixColors(vcol"), 1);
  EXPECT_TRUE(code.contains("vcol = mixColors(vcol, premulColor(texture2D(volume2, texCoord)));"));
}

TEST(FastDrawing, TextureSizeFollowsTheSamplingFactorAndNeverDividesByZero)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Extents round up: 801 / 2 = 400.5 gives 401 and 800 / 3 = 266.7 gives 267. Zero, negative, NaN
  // and below-one factors count as 1, so the texture is not enlarged, and an extent of 0 stays 0.
  const struct {
    int w, h;
    double factor;
    int tw, th;
  } cases[] = {
    {801, 600, 2.0, 401, 300}, {801, 600, 1.0, 801, 600}, {800, 600, 3.0, 267, 200},
    {801, 600, 0.0, 801, 600}, {801, 600, -4.0, 801, 600}, {801, 600, nan, 801, 600},
    {801, 600, 0.5, 801, 600}, {0, 0, 2.0, 0, 0},
  };
  for(const auto& c : cases) {
    EXPECT_EQ(fastTexExtent(c.w, c.factor), c.tw) << c.w << " / " << c.factor;
    EXPECT_EQ(fastTexExtent(c.h, c.factor), c.th) << c.h << " / " << c.factor;
    // A comparison with NaN is false, so this also fails if a NaN factor comes back unchanged.
    EXPECT_GE(safeSamplingFactor(c.factor), 1.0);
  }
}

TEST(ViewerSettings, SlotsMapTheirControlValues)
{
  VexolithViewer v;
  // The three values used here fit 1 + value / 10: 0 gives 1.0, 10 gives 2.0 and -10 gives 0.
  v.screenSampling(0);
  EXPECT_DOUBLE_EQ(v.screenSamplingFactor, 1.0);
  v.screenSampling(10);
  EXPECT_DOUBLE_EQ(v.screenSamplingFactor, 2.0);
  // A negative control value would give a factor of 0: drawing then stays at full size.
  v.screenSampling(-10);
  EXPECT_EQ(fastTexExtent(801, v.screenSamplingFactor), 801);
  v.flySpeed(50);
  EXPECT_DOUBLE_EQ(v.flySpeedValue, 0.005);

  vlt::Clip clip(0);
  v.clip1 = &clip;
  // Control value 0 does not mean an empty slab: here it yields a width of 250, and the slot also
  // marks the clip as changed.
  v.clip1Width(0);
  EXPECT_FLOAT_EQ(clip.width, 250.f);
  EXPECT_TRUE(clip.changed);
  v.clip1Enable(true);
  EXPECT_TRUE(clip.enabled);
}

TEST(ViewerScene, SceneRadiusFromStacksAndFrames)
{
  VexolithViewer v;
  QMap<QString, vlt::ImgData*> map;
  v.imgDataMap = &map;
  v.updateSceneRadius();
  EXPECT_DOUBLE_EQ(v.sceneRadius, 1500.0);  // no data object: 3 x the setting

  vlt::ImgData d;
  d.volumeSize = {{100, 50, 10}};
  d.volumeStep = {{0.5, 0.5, 0.5}};
  map["Stack1"] = &d;
  map["Stack2"] = nullptr;  // skipped
  v.updateSceneRadius();
  EXPECT_DOUBLE_EQ(v.sceneRadius, 150.0);

  // The position contributes its largest absolute coordinate, 200, and not its length of about
  // 202.2; the sum of 250 is then tripled to 750.
  d.frame.setPosition(0, -200, 30);
  v.updateSceneRadius();
  EXPECT_DOUBLE_EQ(v.sceneRadius, (50.0 + 200.0) * 3.0);

  d.volumeSize = {{0, 0, 0}};
  d.frame.setPosition(0, 0, 0);
  v.updateSceneRadius();
  EXPECT_DOUBLE_EQ(v.sceneRadius, 1500.0);  // nothing with an extent: the setting again

  // Resetting the view puts moved frames back at the identity.
  vlt::Clip clip(1);
  v.clip2 = &clip;
  clip.frame.setPosition(10, 20, 30);
  clip.frame.setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.5));
  d.frame.setPosition(5, 5, 5);
  v.resetView();
  EXPECT_DOUBLE_EQ(clip.frame.position().norm(), 0.0);
  EXPECT_NEAR(clip.frame.orientation().angle(), 0.0, 1e-12);
  EXPECT_DOUBLE_EQ(d.frame.position().norm(), 0.0);
}

namespace {

// Reaches the frame's wheel handling with a chosen mouse action.
class WheelFrame : public VLTCameraFrame {
public:
  // action_ is set before the event because the frame's handling depends on it. The delta goes in
  // as the vertical angle, where 120 is one notch of a common wheel.
  void wheel(int delta, QGLViewer::MouseAction action, qglviewer::Camera* cam)
  {
    action_ = action;
    QWheelEvent e(QPointF(0, 0), QPointF(0, 0), QPoint(0, 0), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                  Qt::NoScrollPhase, false);
    wheelEvent(&e, cam);
  }
};

}

TEST(Camera, WheelZoomScalesTheOrthographicViewVolume)
{
  VLTCamera cam;
  cam.setScreenWidthAndHeight(400, 300);
  cam.setPosition(qglviewer::Vec(0, 0, 100));
  // The qualified call bypasses VLTCamera's version, so the ratio of the two results isolates the
  // factor it applies: 0.5 x exp(zoom), which is 0.5 at zoom 0.
  auto half = [&](bool own) {
    GLdouble w = 0, h = 0;
    if(own)
      cam.getOrthoWidthHeight(w, h);
    else
      cam.qglviewer::Camera::getOrthoWidthHeight(w, h);
    return std::make_pair(w, h);
  };
  EXPECT_DOUBLE_EQ(cam.frame->zoom, 0.0);
  EXPECT_DOUBLE_EQ(half(true).first, 0.5 * half(false).first);
  EXPECT_DOUBLE_EQ(half(true).second, 0.5 * half(false).second);

  auto* f = new WheelFrame;
  // Camera::setFrame() does not delete the frame it replaces, so the test keeps the old pointer
  // and deletes it after the swap. The library's frame and VLTCamera's own frame field must then
  // both point to f, or the wheel would change a zoom the camera does not read.
  qglviewer::ManipulatedCameraFrame* const made = cam.qglviewer::Camera::frame();
  cam.setFrame(f);
  delete made;
  cam.frame = f;
  cam.setPosition(qglviewer::Vec(0, 0, 100));
  for(int i = 0; i < 10; ++i)
    f->wheel(120, QGLViewer::ZOOM, &cam);
  // Each notch takes 0.096 off the zoom, so ten give -0.96 and shrink the view volume to
  // exp(-0.96), about 0.38 of its width.
  EXPECT_NEAR(f->zoom, -0.96, 1e-12);
  EXPECT_NEAR(half(true).first / half(false).first, std::exp(-0.96) * 0.5, 1e-12);
  EXPECT_EQ(f->currentMouseAction(), QGLViewer::NO_MOUSE_ACTION);

  // Another wheel action is the library's own and leaves the zoom alone.
  f->wheel(120, QGLViewer::MOVE_FORWARD, &cam);
  EXPECT_NEAR(f->zoom, -0.96, 1e-12);

  cam.fitSphere(qglviewer::Vec(0, 0, 0), 10);
  EXPECT_DOUBLE_EQ(f->zoom, 0.0);

  // The library's own fitting leaves the zoom; only the reset puts it back.
  f->zoom = 0.75;
  cam.showEntireScene();
  EXPECT_DOUBLE_EQ(f->zoom, 0.75);
  cam.resetZoom();
  EXPECT_DOUBLE_EQ(f->zoom, 0.0);
}

TEST(ScaleBar, RoundLengthsAndUnits)
{
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // Lengths go down to the nearest 1, 2 or 5 times a power of ten: 19.9 gives 10 while 20 stays
  // 20. Zero, negative and NaN lengths give 0.
  const std::pair<double, double> lengths[] = {{73.0, 50.0}, {19.9, 10.0}, {20.0, 20.0}, {0.0031, 0.002},
                                               {999.0, 500.0}, {0.0, 0.0},   {-5.0, 0.0},  {nan, 0.0}};
  for(const auto& l : lengths)
    EXPECT_DOUBLE_EQ(vlt::ScaleBar::roundLength(l.first), l.second) << l.first;

  vlt::ScaleBar bar;
  EXPECT_EQ(bar.label(50).toStdString(), "50 \u00b5m");
  EXPECT_EQ(bar.label(2000).toStdString(), "2 mm");
  EXPECT_EQ(bar.label(0.5).toStdString(), "500 nm");
}
