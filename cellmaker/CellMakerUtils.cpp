// Shared helpers of the cell makers.
#include "base/Units.h"
