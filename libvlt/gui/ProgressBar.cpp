#include "gui/ProgressBar.h"

#include <QEvent>
#include <QLabel>
#include <QProgressBar>
#include <QToolBar>
#include <QToolButton>

namespace vlt {

namespace {
// How often a busy bar moves. The style animates it at the screen's rate, and every frame of a
// widget composes the whole window, the GL view included.
constexpr qint64 busyFrameMs = 100;
}

ProgressBar::ProgressBar(QToolBar* bar, QObject* parent)
  : QObject(parent), _message(new QLabel(bar)), _bar(new QProgressBar(bar)), _stop(new QToolButton(bar))
{
  _message->setObjectName("progressMessage");
  _bar->setObjectName("progressBar");
  _bar->setMinimumWidth(150);
  _bar->setTextVisible(false);
  _stop->setObjectName("progressStop");
  _stop->setText(tr("Stop"));
  _stop->setEnabled(false);
  bar->addWidget(_message);
  bar->addWidget(_bar);
  bar->addWidget(_stop);
  _bar->installEventFilter(this);
  connect(_stop, &QToolButton::clicked, [] { progressCancel(); });
  Progress::instance().setSink(this);
}

ProgressBar::~ProgressBar()
{
  if(Progress::instance().sink() == this)
    Progress::instance().setSink(nullptr);
}

void ProgressBar::start(const QString& text, int max, bool cancellable)
{
  _message->setText(text);
  // A start with no text and no maximum resets the display; otherwise max 0 shows a busy bar.
  _bar->setRange(0, text.isEmpty() && max <= 0 ? 1 : qMax(0, max));
  _bar->setValue(0);
  _stop->setEnabled(cancellable);
}

void ProgressBar::advance(int step) { _bar->setValue(qMin(step, _bar->maximum() > 0 ? _bar->maximum() : step)); }

void ProgressBar::setMessage(const QString& text) { _message->setText(text); }

void ProgressBar::setMaximum(int max) { _bar->setMaximum(qMax(0, max)); }

void ProgressBar::stop()
{
  _message->clear();
  _bar->setRange(0, 1);
  _bar->setValue(0);
  _stop->setEnabled(false);
}

bool ProgressBar::eventFilter(QObject* watched, QEvent* event)
{
  if(watched != _bar || event->type() != QEvent::StyleAnimationUpdate)
    return QObject::eventFilter(watched, event);
  // A frame left unaccepted ends the animation: the style starts one for a busy bar and does not
  // stop it when the bar shows a value again, so a window at rest would repaint for good.
  const bool busy = _bar->minimum() == 0 && _bar->maximum() == 0;
  if(!busy)
    return true;
  if(_busyFrame.isValid() && _busyFrame.elapsed() < busyFrameMs) {
    event->accept();
    return true;
  }
  _busyFrame.start();
  return false;
}

void Progress::setupProgress(QWidget* window, QToolBar* bar)
{
  if(!bar)
    return;
  new ProgressBar(bar, window ? static_cast<QObject*>(window) : static_cast<QObject*>(bar));
}

}
