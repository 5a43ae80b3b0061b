#pragma once

// What the stack filter, morphology, segmentation and mesh-interaction processes share besides
// the lookups of Process::parmStack and Process::parmStore. Each of these processes:
// - has no data of its own, begins with the parameters "Stack" and "Store", and overrides only
//   run(), which finds the stack, then the store (throwing the lookup texts of parmStack and
//   parmStore), converts its other parameters without checking them (text that is no number
//   gives 0) and calls its typed run with the store as input and output;
// - offers a typed run(input, output, ...) that other code calls directly: it reads the input's
//   voxels, writes the output's, ends with changed() and copyMetaData(input, values) on the
//   output in the order its process needs, and returns true, or false with an error message;
// - registers in its file under its type name, in the menu's order, and is built only when its
//   factory is first asked.

#include "base/HostVector.h"
#include "geom/Vector.h"
#include "io/FloatVoxels.h"

#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vlt {

class Process;
class Stack;
class Store;
struct FloatMapping;

// The voxels a process that computes with voxel values (a blur, an average, sharpening, a sum or
// a difference) reads from a store. The levels of a store that holds the n-th of its values at
// level n (FloatMapping::ranked) are not evenly spaced in those values, which such a process would
// weigh as if they were: that store is first put on a linear scale of its values (linearLevels),
// which the run's status says, and what the process writes of the input's values takes that
// scale's mapping. Any other store is read as it is. Processes that go by the voxels' order alone
// (medians, thresholds, labels, erosion and dilation) read the store itself.
class ValueVoxels {
public:
  ValueVoxels(const Process& process, const Store& input);
  // The voxels of the named store, read through the mapping (a store whose voxels are held apart).
  ValueVoxels(const Process& process, const QString& store, const HostVector<ushort>& voxels,
              const FloatMapping& mapping);
  const HostVector<ushort>& data() const { return _rescaled ? _voxels : *_input; }
  bool rescaled() const { return _rescaled; }
  // The mapping of these voxels: the linear one where the store was put on it, else the store's.
  const FloatMapping& mapping() const { return _mapping; }
  // Gives the output the mapping of these voxels, where the store was put on a linear scale: for
  // an output that holds the input's values, after copyMetaData(input, Store::InputValues).
  void setMapping(Store& output) const;

private:
  const HostVector<ushort>* _input;
  bool _rescaled = false;
  HostVector<ushort> _voxels;
  FloatMapping _mapping;
};

// The voxels of two stores put on one scale of their values, for a process that compares or
// combines them voxel by voxel (a maximum, an average): the same level of both then stands for the
// same value. Two stores of plain voxels (or whole numbers kept as they are), two on one linear
// scale, and, for a run that goes by the voxels' order alone, two with one ranked mapping are read
// as they are. Any other pair goes onto a linear scale from the lowest to the highest value either
// holds, which the run's status says; what the process writes of these voxels takes that scale's
// mapping. For a run by order it records the values that land on its levels; the values of one
// that computes new ones are known by the scale's range alone.
class SharedScale {
public:
  SharedScale(const Process& process, const Store& first, const Store& second, bool byOrder);
  const HostVector<ushort>& first() const { return _rescaled ? _voxels[0] : *_inputs[0]; }
  const HostVector<ushort>& second() const { return _rescaled ? _voxels[1] : *_inputs[1]; }
  bool rescaled() const { return _rescaled; }
  // Gives the output the shared scale's mapping, where the stores were put on one.
  void setMapping(Store& output) const;

private:
  const HostVector<ushort>* _inputs[2];
  bool _rescaled = false;
  HostVector<ushort> _voxels[2];
  FloatMapping _mapping;
};

// The level a process writes where it clears a voxel, which stands for the number 0 in the store's
// own values: 0 on a store of plain voxels or of whole numbers kept as they are. On a store read
// from floating-point voxels, the level that holds 0; else a level that the run's output keeps no
// voxel at, between those of the values below and above 0 and nearest its place on the scale; else
// the nearest such level anywhere, which after the run takes 0's place among the levels as those
// between move by one. Where no level is free or levels that hold several values would have to
// move, a run that clears a voxel is refused, naming the stack's values; one that clears none runs.
class ClearedLevel {
public:
  // `kept`: for each of the 65536 levels, whether the output keeps voxels at it.
  ClearedLevel(const Process& process, const Store& input, const FloatMapping& mapping, std::vector<bool> kept);
  // The levels of the input's voxels as those kept.
  ClearedLevel(const Process& process, const Store& input);
  // Throws the refusal where no level is left: ask for it only when the run clears a voxel, and
  // before it writes one.
  ushort level() const;
  // For the output once written and given its mapping: records the level as holding 0, in its
  // place among the values.
  void apply(Store& output) const;

private:
  ushort _level = 0;
  bool _record = false;
  QString _refusal;
  std::vector<bool> _kept;
  // Where the levels go after the run; empty when none moves.
  std::vector<ushort> _moved;
};

// The voxels of a run that clears voxels by their place (outside planes, a mesh or a curve), held
// here until commit: the voxels cleared then take the level of the value 0 (ClearedLevel, the
// levels of those kept as the output's), and the output takes them all with the input's values,
// or the run is refused before the output changes. It starts as the output's voxels; distinct
// voxels may be written side by side.
class ClearingWrite {
public:
  ClearingWrite(const Store& input, const Store& output);
  void keep(std::size_t i, ushort v)
  {
    _voxels[i] = v;
    if(!_cleared.empty())
      _cleared[i] = 0;
  }
  void clear(std::size_t i)
  {
    _voxels[i] = 0;
    if(!_cleared.empty())
      _cleared[i] = 1;
  }
  void put(std::size_t i, bool cleared, ushort v)
  {
    if(cleared)
      clear(i);
    else
      keep(i, v);
  }
  // Whether the voxel was cleared, where that differs from holding level 0.
  bool cleared(std::size_t i) const { return !_cleared.empty() && _cleared[i]; }
  const HostVector<ushort>& voxels() const { return _voxels; }
  // The output's voxels, then copyMetaData(input, Store::InputValues).
  void commit(const Process& process, const Store& input, Store& output);

private:
  HostVector<ushort> _voxels;
  // Marked on a store of mapped values only, where 0 is no level of its own.
  std::vector<unsigned char> _cleared;
};

// Whether a level holds voxels of the store, for each of the 65536 levels.
std::vector<bool> heldLevels(const HostVector<ushort>& voxels);

// The two parameters every process of the family begins with: "Stack" and "Store", each empty
// for the current one.
void addStackStoreParms(Process& process);

// The voxel count a typed run over two stores walks: that of the output's stack (the input's
// when the output has none; the input's own when neither has one). Throws
// "<process>::run Input/output store size mismatch" unless both stores hold exactly that many
// voxels, so a run never reads or writes past a store that is short.
size_t requireStoreVoxels(const Process& process, const Store& input, const Store& output);

// The voxels a kernel run over two stores works on: size and step of the stack that
// requireStoreVoxels measures by (zero when neither store has one), after its check.
struct VoxelGrid {
  Vector<3, int> size;
  Vector<3, float> step;
};
VoxelGrid requireStoreGrid(const Process& process, const Store& input, const Store& output);

// A radius in micrometres as whole voxels: ceil(radius / step) per axis, 0 where the radius or the
// step is not above 0. A radius too large for an int gives INT_MAX, which the kernels refuse.
Vector<3, int> voxelRadius(const Vector<3, float>& radius, const Vector<3, float>& step);

// The input's stack, for typed runs that walk the input by its stack's size. Throws
// "<process>::run No stack" for an input that belongs to no stack, and the size-mismatch text
// of requireStoreVoxels unless input and output both hold that stack's voxel count.
const Stack& requireStackVoxels(const Process& process, const Store& input, const Store& output);

// How a threshold process tells the voxels it keeps: at or above the threshold, or above it.
enum class ThresholdTest { Reaches, Exceeds };

// "the stack's values are <low> to <high>": the range of the store's voxels in its own values
// (those of the file for a store read from floating-point voxels, see Store::floatMapping), or
// "the stack holds no voxels" without any.
QString storeValuesText(const Store& store);

// "<process>::run No voxel reaches the threshold <t>; <storeValuesText>" ("No voxel is above the
// threshold" for Exceeds), the threshold given in voxels and named in the store's own values,
// with the digits that tell it from a bound of another value: one wording for every process that
// thresholds.
QString thresholdMissedText(const Process& process, const Store& store, double threshold, ThresholdTest test);

// Whether the store's voxels stand for a file's floating-point (or wide integer) numbers: mapped
// onto the levels, or whole numbers kept as they are. Its thresholds are numbers of that kind.
bool holdsFileNumbers(const Store& store);

// The store's mapping as one of mapped values, for a process about to write a number of the
// file's that no level holds: whole numbers kept as they are become levels that each hold their
// own number. Other mappings as they are.
FloatMapping mappedWholeNumbers(const Store& store);

// What a voxel-valued parameter above every voxel of the store does: run as given, or be
// refused with the text of thresholdMissedText (named as given) before anything changes.
enum class AboveValues { Run, Refused };

// A parameter compared with the store's voxels, read in the store's own values. On a store that
// holds a file's numbers (holdsFileNumbers) it is a number in the file's values, turned into the voxel level
// that keeps the voxels whose values pass `test`, rounded up for Reaches and down for Exceeds. A
// value below the value of level 0 lets every voxel pass: it gives 0 for Reaches and -1 for
// Exceeds (0 for an unsigned T, see parmExceedsLevel); one above every voxel's value gives one
// past the highest, as far as T holds it. On other stores it is a voxel value read as before
// (parmInt, parmUInt, parmFloat for the three types it is made for: int, uint, float).
template <typename T>
T parmVoxelLevel(const Process& process, const Store& store, const QString& name, ThresholdTest test,
                 AboveValues above = AboveValues::Run);

// parmVoxelLevel<T> under Exceeds for a parameter that is an unsigned voxel value (T: ushort or
// uint) on integer stores, in a signed level that holds the -1 of a value below every voxel's.
template <typename T>
std::int64_t parmExceedsLevel(const Process& process, const Store& store, const QString& name,
                              AboveValues above = AboveValues::Run);

// A parameter naming a voxel value a process looks for (a label to fill), read in the store's own
// values. On a store read from floating-point voxels it is a number of the file's: the level that
// holds that value, refused ("<process>::run <name> <value> is no value of the stack; " and
// storeValuesText, or that it shares its level with other values) when none holds it alone. On
// other stores the voxel value as read before (parmUShort, parmInt for ushort and int).
template <typename T> T parmHeldLevel(const Process& process, const Store& store, const QString& name);

// A parameter naming a voxel value a process writes (a fill value, a new label), read in the
// store's own values. On a store read from floating-point voxels it is a number of the file's: the
// level that holds it, or else a level of its own between those of the values around it (the level
// `freed`, which the run empties, counted as free), which `values` then records as holding it, for
// the output once written; refused, naming the stack's values, when no level is left between them.
// On other stores the voxel value as read before (parmUShort, parmInt), `values` untouched.
template <typename T>
T parmWrittenLevel(const Process& process, const Store& store, const QString& name, FloatMapping& values,
                   int freed = -1);

// Throws thresholdMissedText unless a voxel of the store passes the threshold, so that a threshold
// above the stack's values is refused before any voxel is written. A store without voxels passes.
void requireVoxelPasses(const Process& process, const Store& store, double threshold, ThresholdTest test);

// A voxel kernel returned non-zero. After the user's stop (the kernel was cancelled) this ends the
// run as a cancel by throwing UserCancelException; otherwise the kernel refused its arguments: it
// sets the error message and returns false.
bool voxelKernelFailed(Process& process);

// The neighbourhood parameters of the morphology processes after "Stack" and "Store":
// "X Radius", "Y Radius", "Z Radius" (each defaulting to `radius`) and "Round Nhbd".
void addNhbdParms(Process& process, const QString& radius);

// Their values as run() hands them on: the radii as decimal integers (0 for text that is no
// integer, a negative one passed on as unsigned) and "Round Nhbd" as a Boolean.
struct NhbdParms {
  uint xRadius = 0, yRadius = 0, zRadius = 0;
  bool round = false;
};
NhbdParms readNhbdParms(const Process& process);

// The radii of a neighbourhood in voxels as the kernels take them. Throws
// "<process>::run Radii must be >= 0" when one is negative as an int (run() hands a negative
// parameter on as unsigned), before any kernel runs.
Vector<3, int> requireRadii(const Process& process, uint xRadius, uint yRadius, uint zRadius);

}
