/*
 * Passes status texts to one registered setter, directly on the application's thread and as a
 * queued call from any other.
 */
#include "base/Information.h"

#include "base/QStringStream.h"

#include <QCoreApplication>
#include <QMutex>
#include <QThread>

#include <iostream>

namespace vlt {

namespace {
QMutex setterMutex;
Information::StatusSetter& setter()
{
  static Information::StatusSetter s;
  return s;
}
}

void Information::init(StatusSetter s)
{
  QMutexLocker lock(&setterMutex);
  setter() = std::move(s);
}

void Information::setStatus(const QString& text, bool alsoPrint)
{
  // Copied under the lock and called after it is released, so a setter may itself call init or
  // setStatus without deadlock.
  StatusSetter s;
  {
    QMutexLocker lock(&setterMutex);
    s = setter();
  }
  if(!s) {
    if(alsoPrint)
      std::cerr << text << std::endl;
    return;
  }
  QCoreApplication* app = QCoreApplication::instance();
  if(!app || QThread::currentThread() == app->thread())
    s(text, alsoPrint);
  else
    QMetaObject::invokeMethod(app, [s, text, alsoPrint]() { s(text, alsoPrint); }, Qt::QueuedConnection);
}

}
