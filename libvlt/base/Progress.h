#pragma once

#include <QObject>
#include <QString>

class QToolBar;
class QWidget;

namespace vlt {

// What shows progress on the GUI thread (the window's progress bar). Called only on that thread.
class ProgressSink {
public:
  virtual ~ProgressSink() = default;
  virtual void start(const QString& text, int max, bool cancellable) = 0;
  virtual void advance(int step) = 0;
  virtual void setMessage(const QString& text) = 0;
  virtual void setMaximum(int max) = 0;
  virtual void stop() = 0;
};

// Progress of the running process. On the GUI thread the progress functions act on the sink
// directly; from any other thread they only emit these signals, which the window forwards back to
// the progress functions on the GUI thread (so a value travels once and never loops).
class Progress : public QObject {
  Q_OBJECT
public:
  static Progress& instance();

  // The sink is owned by its caller, which removes it (nullptr) before it goes away.
  void setSink(ProgressSink* sink);
  ProgressSink* sink() const;

  // Puts a progress bar, its message and a stop button into the tool bar and makes them the sink.
  // Defined in the widget library (vltGui), which the program links.
  void setupProgress(QWidget* window, QToolBar* bar);

Q_SIGNALS:
  void progStart(const QString& text, int max, bool cancellable);
  void progAdvance(int step);
  void progSetMsg(const QString& text);
  void progSetMax(int max);
  void progStop();

private:
  Progress() = default;
  ProgressSink* _sink = nullptr;
};

// max 0 shows a busy indicator. Starting keeps a pending cancel, so a Stop between two stages of a
// process is not lost.
void progressStart(const QString& text, int max = 0, bool cancellable = true);
// Moves the display to step (0 only polls); false once the user has cancelled. The second
// argument is kept for the callers' sake and ignored.
bool progressAdvance(int step = 0, int max = 1000);
bool progressCanceled();
void progressSetMsg(const QString& text);
void progressSetMax(int max);
void progressStop();
// Asks the running process to stop at its next poll.
void progressCancel();
// Clears a pending cancel; the worker thread does this before each action.
void progressClearCancel();

}
