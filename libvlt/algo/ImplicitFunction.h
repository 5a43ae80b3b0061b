#pragma once

#include "geom/Vector.h"

namespace vlt {

// An inside test over world positions (micrometres), the object the polygonizer surrounds.
// Processes inherit it beside Process, so it has no data and is never deleted through this base.
class ImplicitFunction {
public:
  // True when p lies inside the object. The polygonizer calls it from several threads at once, so
  // it must only read shared state; an exception it throws ends the march and reaches the caller.
  virtual bool eval(Vector<3, double> p) = 0;

protected:
  ImplicitFunction() = default;
  ImplicitFunction(const ImplicitFunction&) = default;
  ImplicitFunction& operator=(const ImplicitFunction&) = default;
  ~ImplicitFunction() = default;
};

}
