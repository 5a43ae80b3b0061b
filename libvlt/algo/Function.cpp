#include "algo/Function.h"

#include <algorithm>

namespace vlt {

Function::Function(const QString& file) { setFile(file); }

double Function::operator()(double x) const
{
  if(_points.empty())
    return 0.0;
  const double lo = _points.front().x(), hi = _points.back().x();
  if(_flip)
    x = lo + hi - x;
  if(!(x > lo))
    return _points.front().y();
  if(!(x < hi))
    return _points.back().y();
  // First point with an argument above x; x lies between it and the one before.
  const auto it = std::upper_bound(_points.begin(), _points.end(), x,
                                   [](double v, const Point& p) { return v < p.x(); });
  const Point& a = *(it - 1);
  const Point& b = *it;
  const double span = b.x() - a.x();
  return span > 0 ? a.y() + (b.y() - a.y()) * (x - a.x()) / span : b.y();
}

} // namespace vlt
