// Finite-element kernels shared by the element classes.
#include "base/Units.h"
