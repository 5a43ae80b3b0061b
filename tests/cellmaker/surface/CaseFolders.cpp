// The cases write and remove contour files by fixed names in their working folder.

#include "CaseFolders.h"

namespace {
const bool caseFolders = vlt::test::giveEachCaseItsFolder();
}
