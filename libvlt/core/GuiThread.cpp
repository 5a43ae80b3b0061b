#include "core/GuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

namespace vlt {

void runOnGuiThread(const std::function<void()>& f)
{
  QCoreApplication* app = QCoreApplication::instance();
  if(!app || QThread::currentThread() == app->thread()) {
    f();
    return;
  }
  // An exception must not leave through the GUI thread's event loop: carry it back.
  std::exception_ptr thrown;
  QMetaObject::invokeMethod(
    app,
    [&f, &thrown] {
      try {
        f();
      } catch(...) {
        thrown = std::current_exception();
      }
    },
    Qt::BlockingQueuedConnection);
  if(thrown)
    std::rethrow_exception(thrown);
}

} // namespace vlt
