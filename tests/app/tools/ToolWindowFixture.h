#pragma once

// The main window's viewer under a real display, driven by Alt-held mouse events as the mouse
// tools get them; the status texts are kept.

#include "../meshdraw/MeshWindowFixture.h"

#include "base/Information.h"

#include <QKeyEvent>
#include <QMouseEvent>

#include <vector>

namespace vlt::meshdraw {

class ToolWindowFixture : public MeshWindowFixture {
protected:
  void SetUp() override
  {
    MeshWindowFixture::SetUp();
    if(HasFatalFailure())
      return;
    viewer->maxNbPeels = 4;
    Information::init([this](const QString& text, bool) { statuses << text; });
  }
  void TearDown() override
  {
    Information::init(nullptr);
    MeshWindowFixture::TearDown();
  }

  void send(QEvent::Type type, const QPoint& p, Qt::MouseButton button, Qt::MouseButtons held,
            Qt::KeyboardModifiers mods)
  {
    QMouseEvent e(type, QPointF(p), button, held, mods);
    QCoreApplication::sendEvent(viewer, &e);
  }
  // Alt-held gestures of one button, with more modifiers when given.
  void click(const QPoint& p, Qt::KeyboardModifiers mods = Qt::NoModifier, Qt::MouseButton b = Qt::LeftButton)
  {
    send(QEvent::MouseButtonPress, p, b, b, Qt::AltModifier | mods);
    send(QEvent::MouseButtonRelease, p, b, Qt::NoButton, Qt::AltModifier | mods);
  }
  void drag(const std::vector<QPoint>& path, Qt::KeyboardModifiers mods = Qt::NoModifier,
            Qt::MouseButton b = Qt::LeftButton, bool release = true)
  {
    send(QEvent::MouseButtonPress, path.front(), b, b, Qt::AltModifier | mods);
    for(std::size_t i = 1; i < path.size(); ++i)
      send(QEvent::MouseMove, path[i], Qt::NoButton, b, Qt::AltModifier | mods);
    if(release)
      send(QEvent::MouseButtonRelease, path.back(), b, Qt::NoButton, Qt::AltModifier | mods);
  }
  // Qt reports a modifier key's own event with the modifiers as they are after it.
  void pressAlt()
  {
    QKeyEvent e(QEvent::KeyPress, Qt::Key_Alt, Qt::NoModifier);
    QCoreApplication::sendEvent(viewer, &e);
  }
  void releaseAlt()
  {
    QKeyEvent e(QEvent::KeyRelease, Qt::Key_Alt, Qt::AltModifier);
    QCoreApplication::sendEvent(viewer, &e);
  }

  QStringList statuses;
};

}
