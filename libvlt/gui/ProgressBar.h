#pragma once

#include "base/Progress.h"

#include <QElapsedTimer>
#include <QObject>

class QLabel;
class QProgressBar;
class QToolBar;
class QToolButton;

namespace vlt {

// The window's progress display: message, bar and stop button in a tool bar.
class ProgressBar : public QObject, public ProgressSink {
  Q_OBJECT
public:
  ProgressBar(QToolBar* bar, QObject* parent);
  ~ProgressBar() override;

  void start(const QString& text, int max, bool cancellable) override;
  void advance(int step) override;
  void setMessage(const QString& text) override;
  void setMaximum(int max) override;
  void stop() override;

protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

private:
  QLabel* _message;
  QProgressBar* _bar;
  QToolButton* _stop;
  QElapsedTimer _busyFrame;  // when the busy bar last moved
};

}
