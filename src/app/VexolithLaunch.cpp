#include "Vexolith.h"

bool Vexolith::launchProcess(const QString&, const QStringList&, int, bool)
{
  // Processes run on a worker thread once the launcher is in place; until then nothing starts.
  return false;
}

void Vexolith::fileOpen(const QString& fileName)
{
  launchProcess("Tools/System/Load View", QStringList{fileName}, 0, false);
}

void Vexolith::autoRun()
{
  disconnect(this, &Vexolith::processFinished, this, &Vexolith::autoRun);
  ui.actionRun->activate(QAction::Trigger);
}

void Vexolith::autoOpen() { disconnect(this, &Vexolith::processFinished, this, &Vexolith::autoOpen); }

void Vexolith::execProcess(const QString& name, const QStringList& values) { launchProcess(name, values, 0, true); }
