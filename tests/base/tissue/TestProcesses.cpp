/*
 * Registers six of the test processes, so that a lookup by name can build them; TestDivideProcess
 * is not among them, and the tests construct it directly.
 */
#include "TestProcesses.h"

#include "core/Registration.h"

namespace vlt {

using tissuetest::OtherProcess;
using tissuetest::TestGrowthProcess;
using tissuetest::TestMeinhardtModel;
using tissuetest::TestMeinhardtSolver;
using tissuetest::TestSurfaceProcess;
using tissuetest::TestTissueProcess;

VLT_REGISTER_PROCESS(TestTissueProcess);
VLT_REGISTER_PROCESS(OtherProcess);
VLT_REGISTER_PROCESS(TestSurfaceProcess);
VLT_REGISTER_PROCESS(TestGrowthProcess);
VLT_REGISTER_PROCESS(TestMeinhardtModel);
VLT_REGISTER_PROCESS(TestMeinhardtSolver);

} // namespace vlt
