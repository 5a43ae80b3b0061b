/*
 * Shows a cutting surface as one plane or three crossing planes, either as outlines or textured
 * with the stack's voxels, and finds where a ray meets them. The planes live in the surface's own
 * frame, and the drawing methods and rayHits use that frame to relate them to the world. A Bezier
 * surface is neither drawn nor hit here. The settings can be reset, written to a section of text
 * and read back; reset and readParms mark the surface as changed.
 */
#include "draw/CutSurf.h"

#include "base/Parms.h"
#include "data/CuttingSurface.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"
#include "draw/Shader.h"

#include <QOpenGLFunctions_3_0>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <vector>

namespace vlt {

namespace {

// The four corners in order around the edge, and the normal they share.
struct Quad {
  float c[4][3];
  float n[3];
};

// The planes of the surface in its own frame.
std::vector<Quad> planes(const CuttingSurface& cut)
{
  // The sizes are half extents: a size of 2 spans -2 to 2.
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

// The radius becomes the half extent on all three axes, so the size also suits the three-axis
// mode. Drawing is switched off, while the grid flag is kept.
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

void CutSurf::writeParms(QTextStream& out, const QString& section) const
{
  out << "[" << section << "]\n";
  if(cut) {
    const qglviewer::Vec p = cut->frame.position();
    const qglviewer::Quaternion q = cut->frame.orientation();
    out << "Mode: " << cut->mode << "\n";
    out << "Draw: " << (cut->drawCut ? "true" : "false") << "\n";
    out << "Grid: " << (cut->grid ? "true" : "false") << "\n";
    out << "Size: " << cut->size[0] << " " << cut->size[1] << " " << cut->size[2] << "\n";
    out << "Position: " << p.x << " " << p.y << " " << p.z << "\n";
    out << "Orientation: " << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << "\n";
  }
  out << "\n";
}

void CutSurf::readParms(const Parms& parms, const QString& section)
{
  if(!cut)
    return;
  int mode = cut->mode;
  // The mode is stored as a number, so one outside the known modes is refused and the current mode
  // stays.
  if(parms(section, "Mode", mode) && mode >= CuttingSurface::Plane && mode <= CuttingSurface::BezierSurface)
    cut->mode = mode;
  parms(section, "Draw", cut->drawCut);
  parms(section, "Grid", cut->grid);
  Vector<3, double> size(cut->size[0], cut->size[1], cut->size[2]);
  if(parms(section, "Size", size))
    cut->size = {{size[0], size[1], size[2]}};
  const qglviewer::Vec p0 = cut->frame.position();
  Vector<3, double> p(p0.x, p0.y, p0.z);
  if(parms(section, "Position", p))
    cut->frame.setPosition(p[0], p[1], p[2]);
  const qglviewer::Quaternion q0 = cut->frame.orientation();
  Vector<4, double> q(q0[0], q0[1], q0[2], q0[3]);
  if(parms(section, "Orientation", q)) {
    qglviewer::Quaternion o(q[0], q[1], q[2], q[3]);
    o.normalize();
    cut->frame.setOrientation(o);
  }
  cut->changed = true;
}

// Draws only the outline of each plane. It needs neither a volume nor a shader, so it works where
// drawCutSurfPlane returns early.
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
  // ClipRegion switches the two planes of a slab together, so the first plane of each pair answers
  // for both.
  data->bindVolume(shader, gl->glIsEnabled(GL_CLIP_PLANE0), gl->glIsEnabled(GL_CLIP_PLANE2),
                   gl->glIsEnabled(GL_CLIP_PLANE4));
  data->setSurfaceUniforms(shader, data->surfaceOpacity);
  shader.useShaders();
  shader.setupUniforms();

  // Texture coordinates: surface frame -> world -> stack frame -> [0, 1] over the stack box.
  const qglviewer::Frame& stackFrame = data->stackFrame();
  gl->glMatrixMode(GL_TEXTURE);
  // Each texture unit has its own matrix stack, so the unit is chosen before the push.
  gl->glActiveTexture(GL_TEXTURE0);
  gl->glPushMatrix();
  gl->glLoadIdentity();
  // GL applies the matrix multiplied last to the coordinates first, so these calls read backwards
  // from the path above. Along an axis with 100 voxels of step 0.5 and origin -25, a stack
  // position of 0 is moved to 25 and then scaled by 1/50 to 0.5.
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
  // Fills the planes even when the caller draws polygons as lines; the attribute pop restores the
  // caller's mode.
  gl->glPolygonMode(GL_FRONT_AND_BACK, GL_FILL);
  gl->glColor4f(1.f, 1.f, 1.f, 1.f);
  gl->glBegin(GL_QUADS);
  for(const Quad& q : planes(*cut)) {
    gl->glNormal3fv(q.n);
    for(const auto& c : q.c) {
      // The same corner serves as texture coordinate and as vertex: the texture matrix takes it
      // into the stack box, the modelview matrix into the view.
      gl->glTexCoord3fv(c);
      gl->glVertex3fv(c);
    }
  }
  gl->glEnd();
  gl->glPopAttrib();

  // A pop acts on the stack of the current matrix mode, so the modelview matrix is popped before
  // the mode changes to texture. The mode ends on modelview again.
  gl->glPopMatrix();
  gl->glMatrixMode(GL_TEXTURE);
  gl->glPopMatrix();
  gl->glMatrixMode(GL_MODELVIEW);
  Shader::stopUsingShaders();
  data->unbindVolume();
}

// Gives the distances along the ray in units of the direction's length, nearest first. A ray
// through the line where two planes cross yields the same distance twice.
std::vector<double> CutSurf::rayHits(const qglviewer::Vec& origin, const qglviewer::Vec& direction) const
{
  std::vector<double> hits;
  if(!cut || !cut->drawCut || cut->mode == CuttingSurface::BezierSurface)
    return hits;
  // The origin is a point and gets the frame's full transform, while the direction is only
  // rotated. Its length is kept, so a t found in the frame also holds in the world.
  const qglviewer::Vec o = cut->frame.coordinatesOf(origin), d = cut->frame.transformOf(direction);
  const double half[3] = {cut->size[0], cut->size[1], cut->size[2]};
  // The plane where the axis is 0, held within the extents of the two other axes.
  const auto meet = [&](int axis) {
    // A ray parallel to the plane, even one lying in it, gives no hit and would otherwise divide
    // by zero.
    if(d[axis] == 0.0)
      return;
    // From a height of 5 with a direction of -2 along the axis, t is 2.5. A negative t lies behind
    // the origin and is dropped.
    const double t = -o[axis] / d[axis];
    if(!(t >= 0.0))
      return;
    // A hit exactly on the edge counts; the negated test also drops a NaN.
    for(int a = 0; a < 3; ++a)
      if(a != axis && !(std::abs(o[a] + t * d[a]) <= half[a]))
        return;
    hits.push_back(t);
  };
  meet(2);
  if(cut->mode == CuttingSurface::ThreeAxis) {
    meet(1);
    meet(0);
  }
  std::sort(hits.begin(), hits.end());
  return hits;
}

}
