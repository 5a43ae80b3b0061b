#pragma once

// A stand-in main window for the tool processes: it records every request, can refuse chosen
// ones as the real window does (by setting the process's error message), and reports snapshots
// as taken until a chosen count.

#include "CommandRecorder.h"
#include "PythonOracle.h"
#include "TextFile.h"

#include "core/Process.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"

#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <climits>
#include <set>

namespace vlt::test {

class ToolWindow : public CommandRecorder {
  Q_OBJECT
public:
  std::set<int> refused;
  int snapshotsTaken = INT_MAX;

public Q_SLOTS:
  void systemCommand(vlt::Process* process, int code, QStringList args)
  {
    CommandRecorder::systemCommand(process, code, args);
    if(code == 11 && snapshotsTaken-- > 0)
      process->processData()->snapshotDone = true;
    if(refused.count(code))
      process->setErrorMessage(QString("window refused %1").arg(code));
  }
};

// A record whose window is the stand-in, and a folder for files (written and read with TextFile.h).
class WithToolWindow : public ::testing::Test {
protected:
  void SetUp() override
  {
    ASSERT_TRUE(folder.isValid());
    setup.processData()->mainWindow = &window;
  }
  // A stack and its mesh, made as the headless host makes them (the stand-in makes nothing).
  Stack* makeStack(const QString& name)
  {
    QObject* w = setup.processData()->mainWindow;
    setup.processData()->mainWindow = nullptr;
    Stack* s = setup.getStack(name, Process::CreateStack);
    setup.processData()->mainWindow = w;
    return s;
  }
  QString path(const QString& name) const { return folder.filePath(name); }
  std::vector<CommandRecorder::Command> commands(int code) const
  {
    std::vector<CommandRecorder::Command> out;
    for(const auto& c : window.commands)
      if(c.code == code)
        out.push_back(c);
    return out;
  }

  ToolWindow window;
  SetupProcess setup;
  QTemporaryDir folder;
};

// One job of tools_oracle.py.
inline OracleResult toolsOracle(const QJsonObject& job)
{
  return runPython("tests/base/tools/tools_oracle.py", {}, QJsonDocument(job).toJson(QJsonDocument::Compact));
}

}
