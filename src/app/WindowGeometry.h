#pragma once

#include <QRect>
#include <QSize>

// Where the main window stands on a screen's available area (both in screen coordinates, frame
// included).

// The first start: the preferred size, at most 90 % of the available area each way, centred in it.
QRect firstStartGeometry(const QSize& preferred, const QRect& available);

// A saved frame, shrunk to the available area where it is larger and moved inside it where it
// sticks out; a frame that fits stays where it is.
QRect fittedGeometry(const QRect& frame, const QRect& available);
