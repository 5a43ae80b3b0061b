// A tissue built by a cell maker into a program without a current stack: its stack becomes the
// current one, so the next process finds the mesh without the stack's row being ticked.
#include "../../app/window/WindowTestSupport.h"

#include "core/ProcessData.h"
#include "core/ProcessDefinition.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QElapsedTimer>

namespace {

class FirstMeshWindow : public WindowTest {
protected:
  void SetUp() override
  {
    WindowTest::SetUp();
    w = makeWindow();
  }
  void TearDown() override
  {
    w.reset();
    WindowTest::TearDown();
  }
  // Runs the process as the Run action does, the first value replaced by stack, and waits for the
  // window's refresh after it.
  void run(const QString& process, const QString& stack)
  {
    const vlt::ProcessDefinition* def = vlt::getProcessDefinition(process);
    ASSERT_NE(def, nullptr) << process.toStdString();
    QStringList values = def->parms;
    values[0] = stack;
    ASSERT_TRUE(w->launchProcess(process, values, vlt::Process::run_action, true));
    QElapsedTimer t;
    t.start();
    while(VexolithTestAccess::thread(*w) && t.elapsed() < 20000)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    ASSERT_EQ(VexolithTestAccess::thread(*w), nullptr);
    ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  }
  std::unique_ptr<Vexolith> w;
};

}

TEST_F(FirstMeshWindow, TheStackOfANewTissueBecomesCurrentAndTheNextProcessFindsIt)
{
  struct Case {
    const char* what;
    bool stackBefore;  // "Stack1" exists, not current, before the cell maker runs
    QString stack;     // the cell maker's "Stack"
  };
  const Case cases[] = {{"an empty program", false, ""}, {"a stack named, none current", true, "Stack1"}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    if(c.stackBefore) {
      ASSERT_NE(w->addImgData("Stack1"), nullptr);
    }
    vlt::SetupProcess& setup = *VexolithTestAccess::setup(*w);
    setup.processData()->currentStackName.clear();
    ASSERT_EQ(setup.currentMesh(), nullptr);

    run("Tools/Cell Maker/Mesh 2D/Shapes/Polygon", c.stack);
    EXPECT_EQ(setup.currentStackName(), "Stack1");
    vlt::Mesh* mesh = setup.currentMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->ccName(), "Polygon");
    run("Tools/Cell Maker/Mesh 2D/Tools/Rotate Mesh", "");
    w->deleteImgData("Stack1");
  }
}
