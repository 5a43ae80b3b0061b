#include "Vexolith.h"

#include "ProcessParmsModel.h"

void Vexolith::reloadTasks() {}

void Vexolith::editTasks() {}

void Vexolith::processTasksCommand(QTreeWidgetItem*, QTreeWidgetItem*)
{
  parmsModel->clear();
  currentProcessName.clear();
}

// Until the view file is read and written here, a view reads as empty and never counts as saved.
void Vexolith::readParms() {}

bool Vexolith::writeParms() { return false; }

void Vexolith::loadControls() {}
