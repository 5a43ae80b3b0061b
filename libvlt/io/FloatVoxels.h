#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>

namespace vlt {

// How a volume of floating-point voxels was put into 16-bit voxels: its finite values run
// linearly from low (0) to high (65535). NaN and -inf become 0, +inf 65535; a volume of one value
// becomes 0.
struct FloatMapping {
  bool mapped = false;
  double low = 0.0;
  double high = 0.0;
  std::size_t nonFinite = 0;

  // "float voxels <low> to <high> mapped onto 0 to 65535" (and the count of those not finite).
  QString text() const;

  // Where a value falls on the 16-bit scale before the rounding that gives its voxel; beyond
  // 0..65535 for values outside low..high, and infinite for any value but low when the volume
  // held one value. Not mapped: the value itself.
  double voxelPosition(double value) const;
  // The value a voxel stands for: low at 0 (and below), high at 65535 (and above). Not mapped:
  // the voxel itself.
  double value(double voxel) const;
};

FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out);
FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out);

}
