/*
 * Carries progress two ways. Calls on the GUI thread, or without an application, act on the sink,
 * while calls from other threads emit signals. Cancelling runs back through one shared atomic
 * flag: progressCancel sets it and it stays set until progressClearCancel, so a process has to
 * poll progressAdvance or progressCanceled to notice.
 */
#include "base/Progress.h"

#include <QCoreApplication>
#include <QThread>

#include <atomic>
#include <chrono>

namespace vlt {

namespace {

std::atomic<bool> cancelFlag{false};
std::atomic<long long> lastAdvanceEmit{0};
// Off the GUI thread a poll loop may call progressAdvance 10^8 times: emit at most every 40 ms.
constexpr long long advanceEmitIntervalMs = 40;

long long nowMs()
{
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

// True on the GUI thread, and when there is no application at all (nothing to hand over to).
bool onGuiThread()
{
  const QCoreApplication* app = QCoreApplication::instance();
  return !app || QThread::currentThread() == app->thread();
}

// Zero in lastAdvanceEmit means nothing sent yet and passes at once. After an emit at 1000 ms,
// 1039 is refused and 1040 passes; of several threads that read the same last value, the exchange
// lets one through.
bool takeAdvanceSlot()
{
  const long long now = nowMs();
  long long last = lastAdvanceEmit.load(std::memory_order_relaxed);
  if(now - last < advanceEmitIntervalMs && last != 0)
    return false;
  return lastAdvanceEmit.compare_exchange_strong(last, now, std::memory_order_relaxed);
}

}

Progress& Progress::instance()
{
  static Progress* progress = new Progress();  // lives for the program; signals may fire at exit
  return *progress;
}

// Held without a lock, so with an application running it must be set on the GUI thread, where the
// functions below read it.
void Progress::setSink(ProgressSink* sink) { _sink = sink; }
ProgressSink* Progress::sink() const { return _sink; }

void progressStart(const QString& text, int max, bool cancellable)
{
  Progress& p = Progress::instance();
  // Reopens the slot so the first advance of a new stage is not held back by the previous one's
  // last.
  lastAdvanceEmit.store(0, std::memory_order_relaxed);
  if(onGuiThread()) {
    if(p.sink())
      p.sink()->start(text, max, cancellable);
  } else
    Q_EMIT p.progStart(text, max, cancellable);
}

bool progressAdvance(int step, int)
{
  const bool ok = !cancelFlag.load(std::memory_order_relaxed);
  if(step > 0) {
    Progress& p = Progress::instance();
    if(onGuiThread()) {
      if(p.sink())
        p.sink()->advance(step);
    } else if(takeAdvanceSlot())
      Q_EMIT p.progAdvance(step);
  }
  return ok;
}

bool progressCanceled() { return cancelFlag.load(std::memory_order_relaxed); }

void progressSetMsg(const QString& text)
{
  Progress& p = Progress::instance();
  if(onGuiThread()) {
    if(p.sink())
      p.sink()->setMessage(text);
  } else
    Q_EMIT p.progSetMsg(text);
}

void progressSetMax(int max)
{
  Progress& p = Progress::instance();
  if(onGuiThread()) {
    if(p.sink())
      p.sink()->setMaximum(max);
  } else
    Q_EMIT p.progSetMax(max);
}

void progressStop()
{
  Progress& p = Progress::instance();
  if(onGuiThread()) {
    if(p.sink())
      p.sink()->stop();
  } else
    Q_EMIT p.progStop();
}

void progressCancel() { cancelFlag.store(true, std::memory_order_relaxed); }

void progressClearCancel() { cancelFlag.store(false, std::memory_order_relaxed); }

}
