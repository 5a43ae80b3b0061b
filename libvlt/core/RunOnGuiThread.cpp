#include "core/RunOnGuiThread.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <exception>

namespace vlt {

void runOnGuiThread(const std::function<void()>& fn)
{
  QCoreApplication* app = QCoreApplication::instance();
  if(!app || QThread::currentThread() == app->thread()) {
    fn();
    return;
  }
  // An exception must not unwind through the event loop: it is carried back to this thread.
  std::exception_ptr error;
  QMetaObject::invokeMethod(
    app,
    [&fn, &error] {
      try {
        fn();
      } catch(...) {
        error = std::current_exception();
      }
    },
    Qt::BlockingQueuedConnection);
  if(error)
    std::rethrow_exception(error);
}

}
