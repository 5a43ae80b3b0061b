#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace vlt {

// How a volume of floating-point voxels was put into 16-bit voxels. A volume whose finite values
// are all whole numbers 0..65535 keeps those numbers (wholeNumbers, not mapped). Any other runs
// linearly from low (at lowLevel) to high (65535); a volume of one value becomes 0. NaN and -inf
// become 0, +inf 65535.
struct FloatMapping {
  bool mapped = false;
  bool wholeNumbers = false;
  // The lowest and the highest finite value.
  double low = 0.0;
  double high = 0.0;
  // The level of low: 1 for mapped whole numbers above 0 (labels without a background), so that
  // the lowest does not read as background; else 0.
  ushort lowLevel = 0;
  std::size_t nonFinite = 0;
  // Mapped: the levels that hold more than one distinct finite value.
  std::size_t sharedLevels = 0;

  // "float voxels <low> to <high> mapped onto <lowLevel> to 65535" (with the count of the levels
  // holding more than one value and of the values not finite), "float voxels of whole numbers
  // <low> to <high> kept as they are" for whole numbers, empty for neither.
  QString text() const;

  // Where a value falls on the 16-bit scale before the rounding that gives its voxel; beyond
  // 0..65535 for values outside low..high, and infinite for any value but low when the volume
  // held one value. Not mapped: the value itself.
  double voxelPosition(double value) const;
  // The value a voxel stands for: low at lowLevel (and below), high at 65535 (and above). Not mapped:
  // the voxel itself.
  double value(double voxel) const;
};

FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out);
FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out);

}
