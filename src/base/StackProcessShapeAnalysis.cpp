// Shape analysis of stacks registers no process of its own; the file carries the unit texts that
// its measures report in.
#include "base/Units.h"
