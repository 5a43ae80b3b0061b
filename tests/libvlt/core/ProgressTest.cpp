/*
 * Checks that progress and status calls made on worker threads arrive on the GUI thread, once each
 * and without an endless echo. A worker's call becomes a signal, Forwarder passes it to the same
 * progress function on the GUI thread, and there it reaches the installed sink directly. Delivery
 * needs a running event loop, so the tests join the worker and then call pumpFor. The Progress
 * object and the cancel flag are shared by all tests.
 */
#include "base/Information.h"
#include "base/Progress.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

#include <gtest/gtest.h>

#include <thread>
#include <vector>

using namespace vlt;

namespace {

struct RecordingSink : ProgressSink {
  std::vector<int> advances;
  QStringList messages;
  int starts = 0, stops = 0, maxima = 0;
  void start(const QString& text, int, bool) override { ++starts; messages << text; }
  void advance(int step) override { advances.push_back(step); }
  void setMessage(const QString& text) override { messages << text; }
  void setMaximum(int) override { ++maxima; }
  void stop() override { ++stops; }
};

// What the window does: forward the signals, on the GUI thread, to the progress functions.
struct Forwarder {
  // Belongs to the thread that builds the Forwarder, so Qt queues signals emitted by other threads
  // until that thread processes events. Its destruction also ends the connections.
  QObject context;
  int emitted = 0;
  Forwarder()
  {
    Progress& p = Progress::instance();
    QObject::connect(&p, &Progress::progAdvance, &context, [this](int step) { ++emitted; progressAdvance(step, 1000); });
    QObject::connect(&p, &Progress::progStart, &context,
                     [this](const QString& t, int m, bool c) { ++emitted; progressStart(t, m, c); });
    QObject::connect(&p, &Progress::progStop, &context, [this] { ++emitted; progressStop(); });
  }
};

// Processes events for the whole time given, even if the queue is empty earlier, and must be
// called on the GUI thread.
void pumpFor(int ms)
{
  QElapsedTimer t;
  t.start();
  while(t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

}

TEST(Progress, WorkerProgressReachesTheGuiOnceWithoutLooping)
{
  RecordingSink sink;
  Progress::instance().setSink(&sink);
  Forwarder forward;

  std::thread worker([] {
    progressStart("Working", 100, true);
    progressAdvance(5, 1000);
  });
  worker.join();
  pumpFor(100);
  EXPECT_EQ(sink.starts, 1);
  EXPECT_EQ(sink.advances, std::vector<int>{5});
  // One start and one advance make two signals. If the forwarded calls emitted again, the count
  // would keep growing.
  EXPECT_EQ(forward.emitted, 2) << "the GUI side acted without emitting again";

  // On the GUI thread the functions act directly.
  progressAdvance(7, 1000);
  EXPECT_EQ(sink.advances, (std::vector<int>{5, 7}));
  progressStop();
  EXPECT_EQ(sink.stops, 1);
  pumpFor(20);
  EXPECT_EQ(forward.emitted, 2);
  // The sink is a local, so it is taken out before it goes out of scope.
  Progress::instance().setSink(nullptr);
}

TEST(Progress, FloodOfPollsFromManyThreadsIsThrottledAndCancelIsSeen)
{
  RecordingSink sink;
  Progress::instance().setSink(&sink);
  Forwarder forward;
  progressClearCancel();
  progressStart("", 0, true);

  std::vector<std::thread> team;
  for(int t = 0; t < 4; ++t)
    team.emplace_back([] {
      for(int i = 1; i <= 200000; ++i)
        progressAdvance(i, 1000);
    });
  for(auto& t : team)
    t.join();
  pumpFor(50);
  // Four threads make 800000 calls in all, of which fewer than 1000 may reach the sink.
  EXPECT_LT(sink.advances.size(), 1000u);

  EXPECT_TRUE(progressAdvance(0, 1000));
  progressCancel();
  // Starts as true, so the false expected below can only come from the worker's poll.
  bool seen = true;
  std::thread worker([&] { seen = progressAdvance(0, 1000); });
  worker.join();
  EXPECT_FALSE(seen);
  EXPECT_TRUE(progressCanceled());
  // Starting a new stage keeps the pending cancel.
  progressStart("next", 10, true);
  EXPECT_FALSE(progressAdvance(1, 1000));
  progressClearCancel();
  EXPECT_TRUE(progressAdvance(0, 1000));
  Progress::instance().setSink(nullptr);
}

TEST(Information, StatusFromAWorkerArrivesOnTheGuiThread)
{
  QStringList seen;
  bool onGui = false;
  Information::init([&](const QString& text, bool) {
    seen << text;
    onGui = QThread::currentThread() == QCoreApplication::instance()->thread();
  });
  std::thread worker([] { Information::setStatus("from the worker", false); });
  worker.join();
  pumpFor(50);
  EXPECT_EQ(seen, QStringList{"from the worker"});
  EXPECT_TRUE(onGui);
  // The callback refers to locals of this test and must be removed before they end.
  Information::init(nullptr);
}
