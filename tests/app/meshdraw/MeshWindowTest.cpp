// The main window's own refresh renders a labelled mesh, and its viewer shows it: label colours,
// a signal through its colour map, and the colour bar of that map.
#include "../window/WindowTestSupport.h"
#include "MeshDrawFixture.h"

#include "data/ColorMapLookup.h"
#include "data/LabelColors.h"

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

// Two pixels of the colour bar at the right of the view, near its foot and its head.
struct ColorBarBox {
  QPoint foot, head;
};
ColorBarBox colorBarBox(const VexolithViewer& viewer)
{
  const Colorbar& bar = ImgData::colorBar;
  const double w = bar.width * viewer.width(), h = bar.height * viewer.height();
  const double x = viewer.width() - 30 - w / 2, y0 = 0.5 * (viewer.height() - h);
  const auto at = [&](double t) { return QPoint(int(x), int(viewer.height() - 1 - (y0 + t * h))); };
  return {at(0.03), at(0.97)};
}

class MeshWindow : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    Colors::instance()->setColor(Colors::Background, background);
    w = makeWindow();
    viewer = VexolithTestAccess::ui(*w).Viewer;
    w->resize(900, 700);
    w->show();
    for(int i = 0; i < 50 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    ASSERT_TRUE(viewer->isValid());
    data = w->addImgData("Stack1");
    ASSERT_NE(data, nullptr);
    VexolithTestAccess::setup(*w)->processData()->currentStackName = "Stack1";
  }
  void TearDown() override
  {
    w.reset();
    WindowTest::TearDown();
  }

  QImage frame()
  {
    lookDown(*viewer);
    return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
  }

  const QColor background{20, 20, 90};
  std::unique_ptr<Vexolith> w;
  VexolithViewer* viewer = nullptr;
  ImgData* data = nullptr;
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
