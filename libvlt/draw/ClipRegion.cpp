/*
 * Turns a clip into a pair of GL clip planes, draws its two faces as grids, and moves its settings
 * to and from a section of text. setClip comes first, because it picks the plane numbers and
 * stores the clip that the other methods work on. The clip is only pointed to, so it has to
 * outlive its use here. The drawing methods need glfuncs and return at once without it.
 */
#include "draw/ClipRegion.h"

#include "base/Parms.h"
#include "data/Clip.h"
#include "draw/GLFuncs.h"

#include <QOpenGLFunctions_3_0>
#include <QTextStream>

#include <cmath>

namespace vlt {

void ClipRegion::setClip(Clip* clip)
{
  clip_ = clip;
  const int id = clip ? clip->id() : 0;
  // A clip with id 1 gets GL_CLIP_PLANE0 + 2 and + 3, so clips with different ids do not share a
  // plane.
  plane0_ = GL_CLIP_PLANE0 + unsigned(2 * id);
  plane1_ = plane0_ + 1;
}

void ClipRegion::drawClip() const
{
  if(!glfuncs || !clip_)
    return;
  if(!clip_->enabled) {
    disable();
    return;
  }
  const auto pos = clip_->normalFormPos();
  const auto neg = clip_->normalFormNeg();
  glfuncs->glMatrixMode(GL_MODELVIEW);
  glfuncs->glPushMatrix();
  glfuncs->glMultMatrixd(clip_->frame.matrix());
  // GL transforms a plane equation by the modelview matrix in force at this call and keeps the
  // result. The clip's frame is therefore needed only here and can be popped before the planes are
  // enabled.
  glfuncs->glClipPlane(plane0_, pos.data());
  glfuncs->glClipPlane(plane1_, neg.data());
  glfuncs->glPopMatrix();
  glfuncs->glEnable(plane0_);
  glfuncs->glEnable(plane1_);
}

void ClipRegion::disable() const
{
  // Until setClip has run, plane0_ is 0, which names no clip plane.
  if(!glfuncs || !plane0_)
    return;
  glfuncs->glDisable(plane0_);
  glfuncs->glDisable(plane1_);
}

void ClipRegion::drawGrid(float size) const
{
  if(!glfuncs || !clip_ || !clip_->grid)
    return;
  // Two grids in the planes n.x = -w/2 and n.x = +w/2, spanned by two axes across the normal.
  const auto p = clip_->normalFormPos();
  const double n[3] = {p[0], p[1], p[2]};
  double u[3] = {0, 0, 0};
  // Starts from the axis on which the normal is smallest, so that u is not parallel to n and its
  // length stays above zero. For n = (0, 0, 1) that is x, which gives u = (1, 0, 0) and v = (0, 1,
  // 0).
  const int small = (std::abs(n[0]) <= std::abs(n[1]) && std::abs(n[0]) <= std::abs(n[2])) ? 0
                    : (std::abs(n[1]) <= std::abs(n[2]) ? 1 : 2);
  u[small] = 1.0;
  // u = normalise(u - (u.n) n), v = n x u
  const double d = u[0] * n[0] + u[1] * n[1] + u[2] * n[2];
  // Removes the part of u along n, which holds for a normal of length 1.
  for(int k = 0; k < 3; ++k)
    u[k] -= d * n[k];
  const double lu = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
  for(double& c : u)
    c /= lu;
  const double v[3] = {n[1] * u[2] - n[2] * u[1], n[2] * u[0] - n[0] * u[2], n[0] * u[1] - n[1] * u[0]};
  const int lines = 10;
  glfuncs->glMatrixMode(GL_MODELVIEW);
  glfuncs->glPushMatrix();
  glfuncs->glMultMatrixd(clip_->frame.matrix());
  glfuncs->glPushAttrib(GL_ENABLE_BIT | GL_LINE_BIT | GL_CURRENT_BIT);
  glfuncs->glDisable(GL_LIGHTING);
  glfuncs->glLineWidth(1.f);
  glfuncs->glColor4f(0.6f, 0.6f, 0.6f, 1.f);
  glfuncs->glBegin(GL_LINES);
  for(double side : {-1.0, 1.0}) {
    const double off = side * clip_->width / 2.0;
    for(int i = 0; i <= lines; ++i) {
      // With size 100, t runs from -100 to 100 in steps of 20: eleven lines each way, each of them
      // reaching from -size to size along the other axis.
      const double t = size * (2.0 * i / lines - 1.0);
      for(int dir = 0; dir < 2; ++dir) {
        const double* a = dir ? u : v;
        const double* b = dir ? v : u;
        glfuncs->glVertex3d(off * n[0] + t * a[0] - size * b[0], off * n[1] + t * a[1] - size * b[1],
                            off * n[2] + t * a[2] - size * b[2]);
        glfuncs->glVertex3d(off * n[0] + t * a[0] + size * b[0], off * n[1] + t * a[1] + size * b[1],
                            off * n[2] + t * a[2] + size * b[2]);
      }
    }
  }
  glfuncs->glEnd();
  glfuncs->glPopAttrib();
  glfuncs->glPopMatrix();
}

void ClipRegion::writeParms(QTextStream& out, const QString& section) const
{
  out << "[" << section << "]\n";
  if(clip_) {
    const qglviewer::Vec p = clip_->frame.position();
    const qglviewer::Quaternion q = clip_->frame.orientation();
    const auto& n = clip_->normal;
    out << "Enabled: " << (clip_->enabled ? "true" : "false") << "\n";
    out << "Grid: " << (clip_->grid ? "true" : "false") << "\n";
    out << "Width: " << clip_->width << "\n";
    out << "Normal: " << n[0] << " " << n[1] << " " << n[2] << "\n";
    out << "Position: " << p.x << " " << p.y << " " << p.z << "\n";
    out << "Orientation: " << q[0] << " " << q[1] << " " << q[2] << " " << q[3] << "\n";
  }
  out << "\n";
}

void ClipRegion::readParms(const Parms& parms, const QString& section)
{
  if(!clip_)
    return;
  parms(section, "Enabled", clip_->enabled);
  parms(section, "Grid", clip_->grid);
  // Read into a local first, so that a rejected number leaves the clip as it was. A width of 0 is
  // accepted.
  double width = clip_->width;
  if(parms(section, "Width", width) && std::isfinite(width) && width >= 0.0)
    clip_->width = float(width);
  Vector<3, double> n(clip_->normal[0], clip_->normal[1], clip_->normal[2]);
  // A zero vector gives no direction, so the old normal stays.
  if(parms(section, "Normal", n) && std::isfinite(norm(n)) && norm(n) > 0.0)
    clip_->normal = {{float(n[0]), float(n[1]), float(n[2])}};
  const qglviewer::Vec p0 = clip_->frame.position();
  Vector<3, double> p(p0.x, p0.y, p0.z);
  if(parms(section, "Position", p) && std::isfinite(norm(p)))
    clip_->frame.setPosition(p[0], p[1], p[2]);
  const qglviewer::Quaternion q0 = clip_->frame.orientation();
  Vector<4, double> q(q0[0], q0[1], q0[2], q0[3]);
  if(parms(section, "Orientation", q) && std::isfinite(norm(q)) && norm(q) > 0.0) {
    qglviewer::Quaternion o(q[0], q[1], q[2], q[3]);
    // Only the direction of the four numbers counts: 0 0 0 2 becomes 0 0 0 1.
    o.normalize();
    clip_->frame.setOrientation(o);
  }
  // Set even when the section held none of the keys.
  clip_->changed = true;
}

}
