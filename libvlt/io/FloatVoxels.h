#pragma once

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace vlt {

// What each of the 65536 levels of a mapped volume holds of the file's finite values: none, one
// (its value) or several.
struct LevelValues {
  enum Held : unsigned char { None, One, Several };
  std::vector<double> value = std::vector<double>(65536, 0.0);
  std::vector<Held> held = std::vector<Held>(65536, None);
  // The lowest and the highest level that holds one value (65536 and -1 for none).
  int first = 65536, last = -1;
  // The levels that hold one value, lowest first; their values rise with them, so a value's
  // neighbours are found by a binary search.
  std::vector<int> single;
  // Finds first, last and single from held.
  void findEnds();
};

// How a volume of floating-point (or wide integer) voxels was put into 16-bit voxels. A volume
// whose finite values are all whole numbers 0..65535 keeps those numbers (wholeNumbers, not
// mapped). Any other runs linearly from low (at lowLevel) to high (at highLevel); a volume of one
// value becomes lowLevel. Whole numbers that the linear map would put several on one level, and
// that are few enough for the levels, instead take a level each in their order from lowLevel
// (ranked). The values not finite keep levels that no finite value has, so that a save writes
// them back: NaN 0, -inf the level above NaN's (0 without NaN), +inf 65535, the finite values
// starting above them and ending at 65534 below +inf. Kept whole numbers keep them where no
// number sits (NaN or -inf at 0, +inf at 65535); where one does, or NaN and -inf both occur, the
// numbers are mapped instead.
struct FloatMapping {
  bool mapped = false;
  bool wholeNumbers = false;
  bool ranked = false;
  // The values came from 32-bit floats: a number is compared with them at that precision, as
  // numpy compares a float32 array with a Python number.
  bool singles = false;
  // What the file's voxels are, as the text names them.
  QString voxels = "float";
  // The file the values were read from; empty when unknown.
  QString source;
  // The lowest and the highest finite value.
  double low = 0.0;
  double high = 0.0;
  // The level of low: 1 for mapped whole numbers above 0 (labels without a background), so that
  // the lowest does not read as background; else 0; above the levels of NaN and -inf.
  ushort lowLevel = 0;
  // The level of high: 65534 when +inf takes 65535.
  ushort highLevel = 65535;
  std::size_t nonFinite = 0;
  // The levels that hold NaN, -inf and +inf, and no other value; -1 for none (or for a level a
  // process emptied or wrote a value of its own on).
  int nanLevel = -1, lowInfLevel = -1, highInfLevel = -1;
  // Every value not finite was given a level of its kind alone.
  bool nonFiniteApart = false;
  // Mapped: the levels that hold more than one distinct finite value.
  std::size_t sharedLevels = 0;
  // Ranked: the number of distinct values.
  std::size_t valueCount = 0;
  // Mapped by mapFloatVoxels: what each level holds, which the levels' values and the thresholds
  // follow exactly where a level holds one value. Null for a mapping known only by its range.
  std::shared_ptr<const LevelValues> levels;

  // "float voxels <low> to <high> mapped onto <lowLevel> to 65535" (with the count of the levels
  // holding more than one value and of the values not finite), "float voxels of whole numbers
  // <low> to <high> mapped onto <lowLevel> to <top>, a level for each of the <n> values" when
  // ranked, "float voxels of whole numbers <low> to <high> kept as they are" for whole numbers,
  // empty for neither. "float" is the voxels' kind.
  QString text() const;

  // Where a value falls on the 16-bit scale before the rounding that gives its voxel; beyond
  // 0..65535 for values outside low..high, and infinite for any value but low when the volume
  // held one value. Ranked: between the levels of the values around it. Not mapped: the value.
  double voxelPosition(double value) const;
  // The value a voxel stands for: that of its level where the level holds one value; else low at
  // lowLevel (and below), high at 65535 (and above), in between on the scale (ranked: between
  // the values of the levels around it). Not mapped: the voxel itself.
  double value(double voxel) const;
  // The value a file of the level's values holds for a voxel: NaN or an infinity on the level
  // kept for it, else value().
  double fileValue(int level) const;
  // Whether the level is kept for a value not finite.
  bool nonFiniteLevel(int level) const { return level == nanLevel || level == lowInfLevel || level == highInfLevel; }
  // Whether each value not finite sits on a level of its kind alone.
  bool keepsNonFinite() const { return nonFinite == 0 || nonFiniteApart; }

  // The level above which the voxels hold values above t (-1: every voxel), within -1..65535,
  // and the level from which they hold values at or above t (65536: none), within 0..65536. Where
  // the levels around t hold one value each, they follow numpy's v > t and v >= t on the file's
  // values exactly; in a level of several values, or without the levels' record, the place of t
  // on the scale decides (a place within a rounding error of a level is that level). Not mapped:
  // t itself (as the voxels compare with it), rounded down and up. NaN and -inf on their levels
  // never pass a finite t, +inf on its level always does.
  int exceedsLevel(double t) const;
  int reachesLevel(double t) const;
  // The level that holds exactly the value (as the file's voxels compare with it), or -1; and
  // whether the level the value's place on the scale rounds to holds several values.
  int heldLevel(double value) const;
  bool sharesLevel(double value) const;
  // A level for a value no level holds: between the levels of the values below and above it (the
  // level `freed`, about to be emptied, counted as empty), the nearest its place on the scale; -1
  // when none is left between them or the levels are not recorded. Never a level kept for a value
  // not finite.
  int freeLevel(double value, int freed = -1) const;
  // Records that the level holds the value (as the file would hold it), or that the levels
  // first..last hold nothing: for a process that writes a value of the file's, or empties levels.
  // A level kept for a value not finite holds the value written there from then on.
  void setLevel(int level, double value);
  void emptyLevels(int first, int last);

private:
  // The nearest levels around t that hold one value, the level `skip` left out: below (value <= t,
  // or < t when strict) and above it; -1 and 65536 when there is none.
  void around(double t, bool strict, int& below, int& above, int skip = -1) const;
  double comparable(double t) const;
  LevelValues& ownLevels();
  // A threshold level of a finite t (offset 0 for exceedsLevel, 1 for reachesLevel) moved so that,
  // as in numpy, NaN and -inf never pass it and +inf always does.
  int apartFromNonFinite(int level, double t, int offset) const;
  // Forgets the levels kept for values not finite within first..last.
  void dropNonFinite(int first, int last);
};

// A ranked mapping put on a linear scale of its values, for processes that compute with the
// values (a sum or an average of ranks weighs the gaps between values as equal): `linear` becomes
// the mapping that mapFloatVoxels gives the same values without ranking, and the result holds for
// each level of the ranked one its level on the linear scale. A level that holds no value goes
// where its value (FloatMapping::value) goes; levels below lowLevel and above highLevel that hold
// no value (those of NaN and the infinities) stay.
std::vector<ushort> linearLevels(const FloatMapping& ranked, FloatMapping& linear);

// Throws std::bad_alloc, outside any parallel region, when the memory for the levels' record runs
// out.
FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out);
FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out);
FloatMapping mapFloatVoxels(const std::int32_t* values, std::size_t count, ushort* out);
FloatMapping mapFloatVoxels(const std::uint32_t* values, std::size_t count, ushort* out);

// What the first pass of mapFloatVoxels finds, for a reader that scans each piece (a strip) as it
// reads it, while its values are at hand: the finite range and the counts of the values not finite
// and of those with a fraction, and of the values of pieces whose whole numbers were not gathered.
// Pieces merge in any order.
struct FloatScan {
  double low = std::numeric_limits<double>::infinity(), high = -std::numeric_limits<double>::infinity();
  std::size_t nonFinite = 0, fractional = 0, ungathered = 0;
  void merge(const FloatScan& piece);
};

// The whole numbers 0..2^24 of a volume read in pieces, a bit each, gathered as the pieces are
// scanned from those that hold only such numbers and some beyond 65535 (so that the volume is
// mapped): when every piece was gathered, numbers that take a level each need no other pass to be
// found. Pieces may be scanned into it side by side.
class FloatNumbers {
public:
  FloatNumbers();
  ~FloatNumbers();
  FloatNumbers(const FloatNumbers&) = delete;
  FloatNumbers& operator=(const FloatNumbers&) = delete;
  struct Set;
  const std::unique_ptr<Set> set;
};

// Scans the values into `scan` and writes their voxels as kept whole numbers 0..65535 give them;
// gathers their whole numbers into `numbers`, when given, as told there.
void scanFloatVoxels(const float* values, std::size_t count, ushort* out, FloatScan& scan,
                     FloatNumbers* numbers = nullptr);
void scanFloatVoxels(const double* values, std::size_t count, ushort* out, FloatScan& scan,
                     FloatNumbers* numbers = nullptr);
// The same for 32-bit integers, which are all finite and whole.
void scanFloatVoxels(const std::int32_t* values, std::size_t count, ushort* out, FloatScan& scan,
                     FloatNumbers* numbers = nullptr);
void scanFloatVoxels(const std::uint32_t* values, std::size_t count, ushort* out, FloatScan& scan,
                     FloatNumbers* numbers = nullptr);
// mapFloatVoxels of a volume whose every voxel scanFloatVoxels wrote, with the merged scan (and the
// numbers gathered then, which the map uses up).
FloatMapping mapFloatVoxels(const float* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers = nullptr);
FloatMapping mapFloatVoxels(const double* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers = nullptr);
// 32-bit integers mapped as the doubles that hold them are; the text names the voxels "float"
// until the caller names their kind.
FloatMapping mapFloatVoxels(const std::int32_t* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers = nullptr);
FloatMapping mapFloatVoxels(const std::uint32_t* values, std::size_t count, ushort* out, const FloatScan& scan,
                            FloatNumbers* numbers = nullptr);

// For a volume read in pieces that were all scanned with `numbers`: whether the scan and the
// numbers give the mapping, without the values. Whole numbers kept as they are need nothing more
// (the voxels the scan wrote are theirs); ranked ones (mapping.ranked) take their voxels piece by
// piece from rankFloatVoxels, from the mapping's lowLevel. False for any other volume (one with
// values not finite too), which mapFloatVoxels maps whole with the scan
// (without the numbers, then used up). The values are 32-bit floats (singles), or wider.
bool mapScannedVoxels(const FloatScan& scan, FloatNumbers& numbers, bool singles, FloatMapping& mapping);
void rankFloatVoxels(const FloatNumbers& numbers, const float* values, std::size_t count, ushort from, ushort* out);
void rankFloatVoxels(const FloatNumbers& numbers, const double* values, std::size_t count, ushort from, ushort* out);
void rankFloatVoxels(const FloatNumbers& numbers, const std::int32_t* values, std::size_t count, ushort from,
                     ushort* out);
void rankFloatVoxels(const FloatNumbers& numbers, const std::uint32_t* values, std::size_t count, ushort from,
                     ushort* out);

}
