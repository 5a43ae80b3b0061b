// The window's definitions of the built-in processes: the path that the projection and the
// alignment of stacks share belongs to the alignment, and no process is dropped for it.

#include "../../app/window/WindowTestSupport.h"

#include "StackProcessMultiStack.hpp"

#include "core/ProcessDefinition.h"
#include "core/ProcessFactory.h"
#include "core/SetupProcess.h"

TEST_F(WindowTest, AlignCanvasPathReachesAlignCanvasInTheWindow)
{
  auto w = makeWindow();
  const vlt::ProcessDefinition* def = vlt::getProcessDefinition("Stack/MultiStack/Align Canvas");
  ASSERT_NE(def, nullptr);
  ASSERT_TRUE(def->factory);
  vlt::Process* p = (*def->factory)(*VexolithTestAccess::setup(*w));
  EXPECT_NE(dynamic_cast<vlt::AlignCanvas*>(p), nullptr);
  EXPECT_EQ(def->parmNames, QStringList({"Stack", "Other Stack"}));
  EXPECT_FALSE(log.contains("ProjectStore")) << log.toStdString();
}
