#include "TestProcesses.h"

#include "core/Registration.h"

namespace vlt {

using tissuetest::OtherProcess;
using tissuetest::TestTissueProcess;

VLT_REGISTER_PROCESS(TestTissueProcess);
VLT_REGISTER_PROCESS(OtherProcess);

} // namespace vlt
