/*
 * Checks that runOnGuiThread runs a closure at once on the GUI thread, and that from a worker it
 * blocks until the closure has run there, passing any exception back to the caller.
 */
#include "core/RunOnGuiThread.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

using namespace vlt;

namespace {

bool onGui() { return QThread::currentThread() == QCoreApplication::instance()->thread(); }

}

TEST(RunOnGuiThread, RunsOnTheGuiThreadAndCarriesExceptionsBack)
{
  bool ranHere = false;
  runOnGuiThread([&] { ranHere = onGui(); });
  EXPECT_TRUE(ranHere) << "on the GUI thread it runs at once";

  // From a worker it runs on the GUI thread, and the worker goes on only when it is done.
  std::atomic<bool> done{false};
  bool ranOnGui = false, seenAfter = false;
  QString caught;
  std::thread worker([&] {
    runOnGuiThread([&] { ranOnGui = onGui(); });
    seenAfter = ranOnGui;
    try {
      runOnGuiThread([] { throw QString("from the closure"); });
    } catch(const QString& e) {
      caught = e;
    }
    done = true;
  });
  // The worker waits for this thread to process events, so joining it before the loop has ended
  // would block both for good.
  while(!done)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  worker.join();
  EXPECT_TRUE(ranOnGui);
  EXPECT_TRUE(seenAfter);
  EXPECT_EQ(caught, "from the closure");
}
