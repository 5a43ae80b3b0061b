#pragma once

#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <iostream>
#include <limits>

namespace vlt {

// Smallest and largest value of a map of doubles (its default not included), the display range
// of a signal or heat map. NaN values take no part; infinite ones are replaced by the finite
// limits; an empty map gives (0, 0). Each correction is reported on standard error.
template <typename K>
Vector<2, double> calcBounds(const AttrMap<K, double>& map)
{
  const double largest = std::numeric_limits<double>::max();
  double min = largest, max = -largest;
  for(const auto& entry : map) {
    const double v = entry.second;
    if(v > max)
      max = v;
    if(v < min)
      min = v;
  }
  if(min < -largest) {
    std::cerr << "calcBounds Bounds smaller than min double" << std::endl;
    min = -largest;
  }
  if(max > largest) {
    std::cerr << "calcBounds Bounds greater than max double" << std::endl;
    max = largest;
  }
  if(min > max) {
    std::cerr << "calcBounds Bounds min cannot be greater than max, clearing" << std::endl;
    return Vector<2, double>(0.0, 0.0);
  }
  return Vector<2, double>(min, max);
}

}
