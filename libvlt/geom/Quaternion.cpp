/*
 * Converts to and from QGLViewer's quaternion here, so the header needs only a forward declaration
 * of it.
 */
#include "geom/Quaternion.h"

#include <QGLViewer/quaternion.h>

namespace vlt {

Quaternion::Quaternion(const qglviewer::Quaternion& other) noexcept
  : q{double(other[0]), double(other[1]), double(other[2]), double(other[3])}
{
}

Quaternion::operator qglviewer::Quaternion() const
{
  return qglviewer::Quaternion(q[0], q[1], q[2], q[3]);
}

} // namespace vlt
