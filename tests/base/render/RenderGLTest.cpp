// The render process against a real OpenGL context (Xvfb and Mesa): its buffers hold the arrays,
// and drawing the label colours puts distinct labels on screen in distinct colours.

#include "RenderTestUtil.h"

#include "draw/GLFuncs.h"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFramebufferObject>
#include <QOpenGLFunctions_3_0>

#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;

struct Context {
  QOffscreenSurface surface;
  QOpenGLContext context;
  QOpenGLFunctions_3_0* f = nullptr;
  Context()
  {
    surface.create();
    if(!context.create() || !context.makeCurrent(&surface))
      return;
    f = context.versionFunctions<QOpenGLFunctions_3_0>();
    if(f && !f->initializeOpenGLFunctions())
      f = nullptr;
    glfuncs = f;
  }
  ~Context()
  {
    glfuncs = nullptr;
    context.doneCurrent();
  }
};

std::vector<Colorb> bufferColors(QOpenGLFunctions_3_0* f, unsigned id, std::size_t n)
{
  std::vector<Colorb> out(n);
  f->glBindBuffer(GL_ARRAY_BUFFER, id);
  f->glGetBufferSubData(GL_ARRAY_BUFFER, 0, GLsizeiptr(n * 4), out.data());
  f->glBindBuffer(GL_ARRAY_BUFFER, 0);
  return out;
}

// Draws the faces in the colours of one array, straight from the render process's buffers, and
// returns the image (the strip spans x 0..n, y 0..1).
QImage drawFaces(QOpenGLFunctions_3_0* f, CCDrawParms& dp, const QString& colors, int n)
{
  QOpenGLFramebufferObject fbo(40 * n, 40);
  fbo.bind();
  f->glViewport(0, 0, 40 * n, 40);
  f->glClearColor(0, 0, 0, 1);
  f->glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  f->glDisable(GL_DEPTH_TEST);
  f->glDisable(GL_LIGHTING);
  f->glMatrixMode(GL_PROJECTION);
  f->glLoadIdentity();
  f->glOrtho(0, n, 0, 1, -1, 1);
  f->glMatrixMode(GL_MODELVIEW);
  f->glLoadIdentity();
  f->glEnableClientState(GL_VERTEX_ARRAY);
  f->glBindBuffer(GL_ARRAY_BUFFER, dp.vertexVAid("Vertex"));
  f->glVertexPointer(3, GL_FLOAT, 0, nullptr);
  f->glEnableClientState(GL_COLOR_ARRAY);
  f->glBindBuffer(GL_ARRAY_BUFFER, dp.colorVAid(colors));
  f->glColorPointer(4, GL_UNSIGNED_BYTE, 0, nullptr);
  f->glBindBuffer(GL_ARRAY_BUFFER, 0);
  const std::vector<unsigned>& ea = dp.elementEA("Face");
  f->glDrawElements(GL_TRIANGLES, GLsizei(ea.size()), GL_UNSIGNED_INT, ea.data());
  f->glDisableClientState(GL_COLOR_ARRAY);
  f->glDisableClientState(GL_VERTEX_ARRAY);
  f->glFinish();
  QImage img = fbo.toImage();
  fbo.release();
  return img;
}

Colorb pixel(const QImage& img, int x, int y)
{
  const QColor c = img.pixelColor(x, y);
  return Colorb((unsigned char)c.red(), (unsigned char)c.green(), (unsigned char)c.blue(), 255);
}

} // namespace

TEST(RenderOnScreen, DistinctLabelsGetDistinctColours)
{
  Context gl;
  if(!gl.f)
    GTEST_SKIP() << "no OpenGL 3.0 context";
  RenderWorld w;
  w.gl.uninstall();
  const int n = 4;
  const QuadStrip strip(n);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  for(int k = 0; k < n; ++k)
    w.mesh.indexAttr()[c.faces[std::size_t(k)]].label = k + 1;
  w.mesh.setLabeling("Labels");
  Render r(w.setup);
  r.initialize(&w.window);
  ASSERT_TRUE(r.finalize(&w.window));
  CCDrawParms& dp = w.dp();

  // The buffers exist and hold the arrays.
  for(const char* name : {"Color", "LabelColor"}) {
    ASSERT_NE(dp.colorVAid(name), 0u) << name;
    EXPECT_TRUE(gl.f->glIsBuffer(dp.colorVAid(name))) << name;
    EXPECT_EQ(bufferColors(gl.f, dp.colorVAid(name), dp.colorVA(name).size()), dp.colorVA(name)) << name;
  }
  EXPECT_EQ(bufferColors(gl.f, dp.pickColorsId, dp.pickColors.size()), dp.pickColors);

  QImage img = drawFaces(gl.f, dp, "LabelColor", n);
  std::set<std::uint32_t> seen;
  for(int k = 0; k < n; ++k) {
    // Off the centre, away from the fan's inner edges.
    const Colorb got = pixel(img, 40 * k + 12, 20);
    EXPECT_EQ(got, r.getLabelColor(k + 1)) << "square " << k;
    seen.insert(std::uint32_t(got[0]) << 16 | std::uint32_t(got[1]) << 8 | got[2]);
  }
  EXPECT_EQ(seen.size(), std::size_t(n));

  // Selecting a face patches its range of the buffer: it turns pale on screen.
  w.mesh.indexAttr()[c.faces[1]].selected = true;
  dp.cellChanged(c.faces[1], 2);
  dp.changed(CCD::ChangeFaceSelect);
  ASSERT_TRUE(r.finalize(&w.window));
  EXPECT_EQ(bufferColors(gl.f, dp.colorVAid("LabelColor"), dp.colorVA("LabelColor").size()), dp.colorVA("LabelColor"));
  img = drawFaces(gl.f, dp, "LabelColor", n);
  EXPECT_EQ(pixel(img, 52, 20), r.selectionColor(r.getLabelColor(2)));
  EXPECT_EQ(pixel(img, 12, 20), r.getLabelColor(1));
  EXPECT_EQ(gl.f->glGetError(), GLenum(GL_NO_ERROR));
}
