#pragma once

#include "geom/Color.h"

#include <cstddef>
#include <map>
#include <utility>
#include <vector>

namespace vlt {

// The colour map a store is displayed with: colour points at positions in [0, 1] and the
// colour between them. Below the first point the first colour holds, above the last the last;
// without points every position is transparent black.
class TransferFunction {
public:
  // How colours between two points are found. RGB: each of red, green, blue and alpha linearly.
  enum Interpolation { RGB = 0 };

  using Point = std::pair<double, Color<float>>;

  explicit TransferFunction(Interpolation mode = RGB) : _mode(mode) {}
  ~TransferFunction() = default;
  TransferFunction(const TransferFunction&) = default;
  TransferFunction& operator=(const TransferFunction&) = default;

  // From transparent black at 0 to opaque white at 1.
  static TransferFunction greyscale();

  Interpolation interpolation() const { return _mode; }

  // Adds a point; a point already at that position takes the new colour. Positions are clamped
  // to [0, 1]; a position that is not a number is ignored.
  void add_rgba_point(double position, const Color<float>& color);
  // Removes the point at that position; false when there is none.
  bool remove_point(double position);
  void clear();

  // The colour at a position (clamped to [0, 1]; not a number reads as 0).
  Color<float> rgba(double position) const;

  // The points in increasing position.
  const std::vector<Point>& points() const { return _points; }
  size_t size() const { return _points.size(); }
  bool empty() const { return _points.empty(); }

  friend bool operator==(const TransferFunction& a, const TransferFunction& b)
  {
    return a._mode == b._mode && a._points == b._points;
  }
  friend bool operator!=(const TransferFunction& a, const TransferFunction& b) { return !(a == b); }

private:
  void rebuildPoints();

  Interpolation _mode;
  // Position -> colour, the points themselves; _points mirrors it in order for lookups by index.
  std::map<double, Color<float>> _map;
  std::vector<Point> _points;
};

}
