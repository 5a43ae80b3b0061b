#pragma once

#include "StderrCapture.h"
#include "MessageBoxes.h"
#include "Vexolith.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEvent>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <iostream>
#include <memory>
#include <sstream>

class QActionGroup;
class QLabel;
class ProcessParmsModel;

inline void PrintTo(const QString& text, std::ostream* out) { *out << '"' << text.toStdString() << '"'; }

// The window's inner parts, for the tests.
struct VexolithTestAccess {
  static Ui_MainWindow& ui(Vexolith& w) { return w.ui; }
  static ProcessParmsModel& model(Vexolith& w) { return *w.parmsModel; }
  static const QString& currentProcess(const Vexolith& w) { return w.currentProcessName; }
  static bool& modified(Vexolith& w) { return w.modifiedFlag; }
  static QMap<QString, vlt::ProcessDefinition>& saved(Vexolith& w) { return w.savedDefinitions; }
  static vlt::ProcessThread*& thread(Vexolith& w) { return w.processThread; }
  static QActionGroup* tools(Vexolith& w) { return w.toolGroup; }
  static size_t libraryCount(const Vexolith& w) { return w.libraries.size(); }
  static vlt::SetupProcess* setup(Vexolith& w) { return w.setupProcess.get(); }
  static QMap<QString, QList<vlt::ProcessDefinition>>& tasks(Vexolith& w) { return w.taskMap; }
  static quint64& cudaHoldMem(Vexolith& w) { return w.cudaHoldMem; }
  static QPointer<LabelEditorDlg>& labelEditor(Vexolith& w) { return w.labelEditor; }
  static QDialog* editParmsDialog(Vexolith& w) { return w.editParmsDialog; }
  static QLabel* activeStack(Vexolith& w) { return w.activeStack; }
};

using ErrCapture = vlt::test::StderrText;

// Lets the event loop run until the window's run has completed and the window has refreshed after
// it (its end is queued), or ms have passed; true when no run is left.
inline bool waitIdle(Vexolith& w, int ms = 30000)
{
  QElapsedTimer t;
  t.start();
  do
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  while(VexolithTestAccess::thread(w) && t.elapsed() < ms);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  return !VexolithTestAccess::thread(w);
}

// Lets the event loop run until the condition holds or ms have passed; whether it holds.
template <typename F> bool waitFor(F condition, int ms = 20000)
{
  QElapsedTimer t;
  t.start();
  while(!condition() && t.elapsed() < ms)
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
  return condition();
}

// Answers every question with a fixed button and records what was asked.
class RecordingBoxes : public MessageBoxes {
public:
  QMessageBox::StandardButton answer = QMessageBox::No;
  QStringList titles;
  QStringList texts;
  int dialogs = 0;

  QMessageBox::StandardButton question(QWidget*, const QString& title, const QString& text,
                                       QMessageBox::StandardButtons, QMessageBox::StandardButton) override
  {
    titles << title;
    texts << text;
    return answer;
  }
  void information(QWidget*, const QString& title, const QString& text) override { titles << title, texts << text; }
  void warning(QWidget*, const QString& title, const QString& text) override { titles << title, texts << text; }
  void critical(QWidget*, const QString& title, const QString& text) override { titles << title, texts << text; }
  int lastWidth = 0;
  int lastIconWidth = 0;
  int exec(QDialog& dialog) override
  {
    lastWidth = dialog.sizeHint().width();
    if(auto* box = qobject_cast<QMessageBox*>(&dialog))
      lastIconWidth = box->iconPixmap().width();
    return ++dialogs, 0;
  }
  // File dialogs take the next answer (a name and the filter chosen), none left: cancelled.
  QList<std::pair<QString, QString>> fileAnswers;
  QString saveFileName(QWidget*, const QString& caption, const QString&, const QString&, QString* filter,
                       bool) override
  {
    titles << caption;
    if(fileAnswers.isEmpty())
      return QString();
    const auto answer = fileAnswers.takeFirst();
    if(filter)
      *filter = answer.second;
    return answer.first;
  }
  QString openFileName(QWidget*, const QString& caption, const QString&, const QString&) override
  {
    titles << caption;
    return fileAnswers.isEmpty() ? QString() : fileAnswers.takeFirst().first;
  }
};

// A window over a process folder of the test's own, with settings in a temporary folder and the
// message boxes answered by the test.
class WindowTest : public ::testing::Test {
protected:
  QTemporaryDir settingsDir;
  QTemporaryDir processDir;
  RecordingBoxes boxes;
  QString log;

  void SetUp() override
  {
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, settingsDir.path());
    QCoreApplication::setOrganizationName("VexolithTest");
    QCoreApplication::setApplicationName("Vexolith");
    qputenv("VEXOLITH_PROCESS_PATH", processDir.path().toLocal8Bit());
    MessageBoxes::install(&boxes);
  }
  void TearDown() override { MessageBoxes::install(nullptr); }

  // Copies a test plug-in into the process folder under a new name (a new file, so it is loaded
  // anew even when the same plug-in was loaded before).
  QString addPlugin(const QString& plugin, const QString& name, const QString& folder = QString())
  {
    const QString dir = folder.isEmpty() ? processDir.path() : folder;
    const QString target = QDir(dir).filePath(name);
    EXPECT_TRUE(QFile::copy(QString(VLT_TEST_PLUGIN_DIR "/lib%1.so").arg(plugin), target)) << plugin.toStdString();
    return target;
  }

  std::unique_ptr<Vexolith> makeWindow(const QStringList& addLibraries = {})
  {
    ErrCapture err;
    auto w = std::make_unique<Vexolith>(QCoreApplication::applicationDirPath(), addLibraries);
    log = err.text();
    return w;
  }
};

// The lines of a log that start with the prefix, in order.
inline QStringList linesStarting(const QString& log, const QString& prefix)
{
  QStringList out;
  for(const QString& line : log.split('\n'))
    if(line.startsWith(prefix))
      out << line;
  return out;
}
