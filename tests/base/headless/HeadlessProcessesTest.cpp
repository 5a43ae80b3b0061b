// Every process of every library in the process folder runs on the headless host with its default
// parameters and no window: it may refuse, but with a message, and it never waits for a person.

#include "base/Progress.h"
#include "base/UserCancel.h"
#include "cc/CCStructure.h"
#include "core/Process.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QApplication>
#include <QDir>
#include <QTimer>
#include <QWidget>

#include <QGLViewer/mouseGrabber.h>

#include <gtest/gtest.h>

#include <dlfcn.h>

using namespace vlt;

TEST(HeadlessHost, EveryProcessRunsWithItsDefaultsWithoutOpeningAWindow)
{
  // The libraries as the program loads them.
  for(const QFileInfo& f : QDir(VLT_PROCESS_DIR).entryInfoList({"*.so"}, QDir::Files, QDir::Name))
    ASSERT_NE(dlopen(QFile::encodeName(f.filePath()).constData(), RTLD_NOW | RTLD_GLOBAL), nullptr) << dlerror();
  ASSERT_FALSE(Registration::factories.empty());

  SetupProcess setup;

  // A window that comes up while a process runs (a dialog waiting for an answer) is named and
  // closed again, which ends its wait.
  QString running;
  QStringList opened;
  // The processes whose run ended false without a reason, which the user would see only as an
  // error status.
  QStringList silent;
  QTimer watchdog;
  QObject::connect(&watchdog, &QTimer::timeout, [&] {
    for(QWidget* w : QApplication::topLevelWidgets())
      if(w->isVisible()) {
        opened << running + ": " + w->metaObject()->className();
        w->close();
      }
  });
  watchdog.start(20);

  // Once on an empty stack, once on one that holds a few voxels.
  const auto factories = Registration::factories;
  for(bool withVoxels : {false, true}) {
    Stack* stack = setup.getStack("Stack1", Process::CreateStack);
    ASSERT_NE(stack, nullptr);
    if(withVoxels) {
      stack->setSize(Vector<3, unsigned>(4u, 3u, 2u));
      Store* main = stack->getStore(Stack::MainStore, Stack::CreateStore);
      for(std::size_t i = 0; i < main->data().size(); ++i)
        main->data()[i] = ushort(1000 * i);
    }
    for(const auto& factory : factories) {
      // Refining processes multiply the mesh the ones before them left; it starts again empty
      // once it has grown large, so that the run stays short.
      if(Mesh* mesh = setup.getMesh("Stack1", Process::CurrentStack)) {
        std::size_t cells = 0;
        for(const QString& cc : mesh->ccNames())
          cells += mesh->ccStructure(cc).cellCount();
        if(cells > 20000)
          mesh->reset();
      }
      Process* p = (*factory)(setup);
      ASSERT_NE(p, nullptr);
      running = p->name();
      // Interactive processes step until the user stops them; here the stop stands before they
      // start, so they take one step and end.
      const bool interactive = dynamic_cast<qglviewer::MouseGrabber*>(p) != nullptr;
      bool started = false;
      try {
        started = p->initialize(nullptr);
        if(started) {
          if(interactive)
            progressCancel();
          p->clearErrorMessage();
          if(!p->run() && p->errorMessage().isEmpty() && !progressCanceled())
            silent << p->name() + (withVoxels ? " (a stack with voxels)" : " (an empty stack)");
        }
      } catch(const QString&) {
      } catch(const UserCancelException&) {
      } catch(const std::exception&) {
      }
      if(interactive) {
        progressClearCancel();
        if(started)
          p->finalize(nullptr);
      }
    }
  }
  EXPECT_TRUE(silent.isEmpty()) << silent.join("\n").toStdString();
  EXPECT_TRUE(opened.isEmpty()) << opened.join("\n").toStdString();
}
