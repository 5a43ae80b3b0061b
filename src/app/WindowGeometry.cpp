/*
 * Both functions bound the size first and then place the rectangle.
 */
#include "WindowGeometry.h"

#include <algorithm>

QRect firstStartGeometry(const QSize& preferred, const QRect& available)
{
  const QSize size = preferred.boundedTo(available.size() * 0.9);
  QRect frame(QPoint(0, 0), size);
  frame.moveCenter(available.center());
  return frame;
}

QRect fittedGeometry(const QRect& frame, const QRect& available)
{
  QRect fitted(frame.topLeft(), frame.size().boundedTo(available.size()));
  // QRect::right() is left + width - 1, hence the + 1; the bounded size keeps clamp's limits in
  // order.
  fitted.moveLeft(std::clamp(fitted.left(), available.left(), available.right() + 1 - fitted.width()));
  fitted.moveTop(std::clamp(fitted.top(), available.top(), available.bottom() + 1 - fitted.height()));
  return fitted;
}
