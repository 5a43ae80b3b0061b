// The start-up sequence of the program: Load View with an empty name (which reloads every object
// through Load All), and only then the file named on the command line.

#include "../window/WindowTestSupport.h"

#include "EnvironmentVariable.h"
#include "StderrCapture.h"

#include "base/Environment.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QElapsedTimer>

using namespace vlt;

namespace {

class Startup : public WindowTest {};

}

TEST_F(Startup, LoadViewRunsBeforeTheNamedMeshOpens)
{
  const QString ply = VLT_FIXTURE_DIR "/meshes/triangle.ply";
  std::unique_ptr<Vexolith> w = makeWindow();
  vlt::test::StderrText err;
  // As the program's main does it.
  w->setAutoOpenFile(ply);
  QObject::connect(w.get(), &Vexolith::processFinished, w.get(), QOverload<>::of(&Vexolith::autoOpen));
  w->fileOpen(QString());
  const auto opened = [&w] {
    Mesh* m = VexolithTestAccess::setup(*w)->getMesh("Stack1", 0);
    return m && !m->ccStructures().empty();
  };
  QElapsedTimer t;
  t.start();
  while(!opened() && t.elapsed() < 30000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    ASSERT_TRUE(waitIdle(*w));
  }
  const QString log = err.text();

  ASSERT_TRUE(opened()) << log.toStdString();
  Mesh* mesh = VexolithTestAccess::setup(*w)->getMesh("Stack1", 0);
  EXPECT_TRUE(mesh->exists("Imported Ply"));
  // The start-up Load View finished before the mesh was read.
  const int view = log.indexOf("Tools/System/Load_View Process running time");
  const int read = log.indexOf("Loaded cell complex from file: " + ply);
  EXPECT_GE(view, 0) << log.toStdString();
  EXPECT_GT(read, view) << log.toStdString();
  EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
}

TEST_F(Startup, TakesTheThreadCountFromOmpNumThreads)
{
  const int saved = vltOmpNumThreads;
  {
    const vlt::test::EnvironmentVariable env("OMP_NUM_THREADS", "3");
    const std::unique_ptr<Vexolith> w = makeWindow();
    EXPECT_TRUE(log.contains("\nOpenMP threads set to: 3\n")) << log.toStdString();
    EXPECT_EQ(vltOmpNumThreads, 3);
  }
  vltSetOmpNumThreads(saved);
}
