#pragma once

#include "base/HostVector.h"
#include "data/TransferFunction.h"
#include "geom/BoundingBox.h"
#include "geom/Vector.h"
#include "io/FloatVoxels.h"

#include <QString>
#include <QtGlobal>

#include <utility>
#include <vector>

namespace vlt {

class Stack;


// One 16-bit volume of a stack. Voxel (x, y, z) of an X x Y x Z stack sits at x + X * (y + Y * z).
// A store belongs to the stack that made it; a store built on its own is detached (stack() null).
class Store {
public:
  explicit Store(const QString& name = QString(), Stack* stack = nullptr);

  const QString& name() const { return _name; }
  Stack* stack() const { return _stack; }
  // The owning stack's size and step; zeros when detached.
  Vector<3, unsigned> stackSize() const;
  Vector<3, double> stackStep() const;

  HostVector<ushort>& data() { return _data; }
  const HostVector<ushort>& data() const { return _data; }
  // Number of voxels held, which may differ from the stack's count (a store without data).
  size_t size() const { return _data.size(); }
  // True when the store holds exactly the voxels of its stack, so a full-volume walk is safe.
  bool matchesStack() const;

  // Gives the store the voxel count of its stack; new voxels are zero (and not unsaved), a buffer
  // of the right count keeps its voxels.
  void allocate();
  // Drops the voxels, and with them their float mapping and their file: an emptied store names no
  // file, so that no save writes its emptiness over the file it was read from.
  void reset();

  const QString& file() const { return _file; }
  void setFile(const QString& file = QString());

  bool labels() const { return _labels; }
  void setLabels(bool labels) { _labels = labels; }
  // The range the voxels were mapped from when they were read from floating-point values (not
  // mapped otherwise); kept in memory only, no stack file holds it.
  const FloatMapping& floatMapping() const { return _floatMapping; }
  void setFloatMapping(const FloatMapping& mapping) { _floatMapping = mapping; }
  bool isVisible() const { return _visible; }
  void setVisible(bool visible) { _visible = visible; }
  void show() { _visible = true; }
  void hide() { _visible = false; }

  // Display settings.
  bool is16Bits = false;
  bool clipVoxels = true;
  bool clipLabels = false;
  bool shading = false;
  float opacity = 1.0f;
  float brightness = 1.0f;

  // Marks the voxels as changed: the display reloads them and the histogram is recomputed.
  void changed();
  // Marks the voxels of a box (lower corner included, upper excluded) as changed.
  void changed(const BoundingBox<3, int>& box);
  bool wasChanged() const { return _changed; }
  // The voxels changed since clearChanged(); empty when none.
  const BoundingBox<3, int>& changedRegion() const { return _changedRegion; }
  void clearChanged()
  {
    _changed = false;
    _changedRegion = BoundingBox<3, int>();
  }
  bool modified() const { return _modified; }
  void resetModified() { _modified = false; }
  // The voxels changed since they were last read from or written to their file (markSaved);
  // a store without voxels holds nothing to lose.
  bool unsaved() const { return _unsaved && !_data.empty(); }
  void markSaved() { _unsaved = false; }

  // Histogram of the voxel values over 0..65535 in `bins` bins, and the smallest and largest
  // value present ((0, 0) without voxels).
  void updateHistogram(int bins = 256);
  // The values between the given fractions of the voxels (0.005 and 0.995: the lowest and the
  // highest half per cent left out), or the smallest and largest value when those two meet;
  // (0, 0) without voxels.
  std::pair<ushort, ushort> displayRange(double lowFraction = 0.005, double highFraction = 0.995) const;
  const std::vector<double>& histogram() const { return _histogram; }
  std::pair<double, double> bounds() const { return _bounds; }
  bool histogramStale() const { return _histogramStale; }

  // The colour map the store is displayed with; a grey ramp at first. A map set here (by the
  // user's editor, a function file, a view file or a process) is kept by the display.
  const TransferFunction& transferFct() const { return _transferFct; }
  void setTransferFct(const TransferFunction& fct)
  {
    _transferFct = fct;
    _fitTransferFct = false;
  }
  // The display's own map, which follows the voxels: a grey ramp over the middle 99 % of the
  // voxel values (displayRange), from transparent black to opaque white; the voxels are left as
  // they are. Before any map was set the display fits one when the store is first shown and again
  // after all of its voxels changed (a new file, a process's output), as long as the values span
  // a range.
  TransferFunction rangeTransferFct() const;
  bool needsTransferFctFit() const { return _fitTransferFct && _fitStale; }
  // True once a map was set with setTransferFct.
  bool transferFctSet() const { return !_fitTransferFct; }
  // Drops a map that was set: the display fits one to the voxels again, as before any was set.
  void unsetTransferFct() { _fitTransferFct = _fitStale = true; }
  void fitTransferFct();

  // What a process's output holds against its input: the input's values (moved, kept, smoothed)
  // or values of its own (a mask, labels, ratios), which the input's float mapping does not fit.
  enum Values { InputValues, NewValues };
  // Copies the settings (flags, display values, and the float mapping when the voxels hold the
  // input's values), never the voxels nor the transfer function, which callers that rewrite voxel
  // values set on the output before copying. Nor the file: the other's file does not hold these
  // voxels, so a save must never be led there; this store keeps the file it had.
  void copyMetaData(const Store& other, Values values);

  // The label a cell made from each voxel level is named by, indexed by level: on a store read
  // through a float mapping the file's label of every level from 1 that holds voxels, when each
  // of them is a whole number from 1 that a label (int) holds; else, and on other stores, the
  // level itself. Level 0 stays the background.
  std::vector<int> cellLabels() const;

private:
  friend class Stack;

  QString _name;
  Stack* _stack;
  HostVector<ushort> _data;
  QString _file;
  bool _labels = false;
  FloatMapping _floatMapping;
  bool _visible = false;
  bool _changed = false;
  bool _modified = false;
  bool _unsaved = false;
  bool _histogramStale = true;
  std::vector<double> _histogram;
  std::pair<double, double> _bounds{0.0, 0.0};
  TransferFunction _transferFct = TransferFunction::greyscale();
  bool _fitTransferFct = true;  // the display may fit the map to the voxels
  bool _fitStale = true;        // every voxel changed since the last fit
  BoundingBox<3, int> _changedRegion;
};

}
