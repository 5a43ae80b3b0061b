#include "draw/CutSurf.h"

#include "data/CuttingSurface.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"
#include "draw/Shader.h"

#include <QOpenGLFunctions_3_0>

#include <vector>

namespace vlt {

namespace {

struct Quad {
  float c[4][3];
  float n[3];
};

// The planes of the surface in its own frame.
std::vector<Quad> planes(const CuttingSurface& cut)
{
  const float x = float(cut.size[0]), y = float(cut.size[1]), z = float(cut.size[2]);
  std::vector<Quad> q;
  q.push_back({{{-x, -y, 0}, {x, -y, 0}, {x, y, 0}, {-x, y, 0}}, {0, 0, 1}});
  if(cut.mode == CuttingSurface::ThreeAxis) {
    q.push_back({{{-x, 0, -z}, {-x, 0, z}, {x, 0, z}, {x, 0, -z}}, {0, 1, 0}});
    q.push_back({{{0, -y, -z}, {0, y, -z}, {0, y, z}, {0, -y, z}}, {1, 0, 0}});
  }
  return q;
}

}

void CutSurf::reset(double radius)
{
  if(!cut)
    return;
  cut->mode = CuttingSurface::Plane;
  cut->drawCut = false;
  cut->size = {{radius, radius, radius}};
  cut->frame.setPosition(0, 0, 0);
  cut->frame.setOrientation(qglviewer::Quaternion());
  cut->changed = true;
}

void CutSurf::drawCutSurfGrid() const
{
  if(!glfuncs || !cut || !cut->drawCut || !cut->grid || cut->mode == CuttingSurface::BezierSurface)
    return;
  auto* gl = glfuncs;
  gl->glMatrixMode(GL_MODELVIEW);
  gl->glPushMatrix();
  gl->glMultMatrixd(cut->frame.worldMatrix());
  gl->glPushAttrib(GL_ENABLE_BIT | GL_CURRENT_BIT | GL_LINE_BIT);
  gl->glDisable(GL_LIGHTING);
  gl->glColor4f(0.8f, 0.8f, 0.8f, 1.f);
  for(const Quad& q : planes(*cut)) {
    gl->glBegin(GL_LINE_LOOP);
    for(const auto& c : q.c)
      gl->glVertex3fv(c);
    gl->glEnd();
  }
  gl->glPopAttrib();
  gl->glPopMatrix();
}

void CutSurf::drawCutSurfPlane(ImgData* data, bool, Shader& shader) const
{
  if(!glfuncs || !cut || !data || !cut->drawCut || cut->mode == CuttingSurface::BezierSurface
     || !shader.isCompiled() || !data->hasVolume())
    return;
  auto* gl = glfuncs;
  data->bindVolume(shader, gl->glIsEnabled(GL_CLIP_PLANE0), gl->glIsEnabled(GL_CLIP_PLANE2),
                   gl->glIsEnabled(GL_CLIP_PLANE4));
  data->setSurfaceUniforms(shader, data->surfaceOpacity);
  shader.useShaders();
  shader.setupUniforms();

  // Texture coordinates: surface frame -> world -> stack frame -> [0, 1] over the stack box.
  const qglviewer::Frame& stackFrame = data->stackFrame();
  gl->glMatrixMode(GL_TEXTURE);
  gl->glActiveTexture(GL_TEXTURE0);
  gl->glPushMatrix();
  gl->glLoadIdentity();
  gl->glScaled(1.0 / (data->volumeSize[0] * data->volumeStep[0]), 1.0 / (data->volumeSize[1] * data->volumeStep[1]),
               1.0 / (data->volumeSize[2] * data->volumeStep[2]));
  gl->glTranslated(-data->volumeOrigin[0], -data->volumeOrigin[1], -data->volumeOrigin[2]);
  const qglviewer::Frame toStack = stackFrame.worldInverse();
  gl->glMultMatrixd(toStack.matrix());
  gl->glMultMatrixd(cut->frame.worldMatrix());
  gl->glMatrixMode(GL_MODELVIEW);
  gl->glPushMatrix();
  gl->glMultMatrixd(cut->frame.worldMatrix());

  gl->glPushAttrib(GL_POLYGON_BIT | GL_CURRENT_BIT);
  gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl->glColor4f(1.f, 1.f, 1.f, 1.f);
  gl->glBegin(GL_QUADS);
  for(const Quad& q : planes(*cut)) {
    gl->glNormal3fv(q.n);
    for(const auto& c : q.c) {
      gl->glTexCoord3fv(c);
      gl->glVertex3fv(c);
    }
  }
  gl->glEnd();
  gl->glPopAttrib();

  gl->glPopMatrix();
  gl->glMatrixMode(GL_TEXTURE);
  gl->glPopMatrix();
  gl->glMatrixMode(GL_MODELVIEW);
  Shader::stopUsingShaders();
  data->unbindVolume();
}

}
