#include "Vexolith.h"

#include "ProcessParmsModel.h"

void Vexolith::reloadTasks() {}

void Vexolith::editTasks() {}

void Vexolith::processTasksCommand(QTreeWidgetItem*, QTreeWidgetItem*)
{
  parmsModel->clear();
  currentProcessName.clear();
}
