/*
 * Keeps the colour points sorted in a map and copies them to a vector after each edit, so both
 * hold the same points; a lookup searches the map and blends the two neighbours.
 */
#include "data/TransferFunction.h"

#include <algorithm>
#include <cmath>
#include <iterator>

namespace vlt {

TransferFunction TransferFunction::greyscale()
{
  TransferFunction f;
  f.add_rgba_point(0.0, Color<float>(0.0f, 0.0f, 0.0f, 0.0f));
  f.add_rgba_point(1.0, Color<float>(1.0f, 1.0f, 1.0f, 1.0f));
  return f;
}

void TransferFunction::add_rgba_point(double position, const Color<float>& color)
{
  // clamp hands a NaN back unchanged, and as a key it would break the ordering of the map.
  if(std::isnan(position))
    return;
  _map[std::clamp(position, 0.0, 1.0)] = color;
  rebuildPoints();
}

bool TransferFunction::remove_point(double position)
{
  if(_map.erase(position) == 0)
    return false;
  rebuildPoints();
  return true;
}

void TransferFunction::clear()
{
  _map.clear();
  _points.clear();
}

void TransferFunction::rebuildPoints() { _points.assign(_map.begin(), _map.end()); }

Color<float> TransferFunction::rgba(double position) const
{
  if(_map.empty())
    return Color<float>();
  const double x = std::isnan(position) ? 0.0 : std::clamp(position, 0.0, 1.0);
  const auto upper = _map.lower_bound(x);
  if(upper == _map.begin())
    return upper->second;
  if(upper == _map.end())
    return _map.rbegin()->second;
  if(upper->first == x)
    return upper->second;
  const auto lower = std::prev(upper);
  // With points at 0.2 and 0.6, x = 0.3 gives t = 0.25, a quarter of the way to the upper colour.
  const double t = (x - lower->first) / (upper->first - lower->first);
  Color<float> c;
  for(size_t i = 0; i < 4; ++i)
    c[i] = float(lower->second[i] + t * (upper->second[i] - lower->second[i]));
  return c;
}

}
