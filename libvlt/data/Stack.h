#pragma once

#include "geom/BoundingBox.h"
#include "geom/Matrix.h"
#include "geom/Vector.h"

#include <QMap>
#include <QString>

#include <cmath>
#include <map>
#include <memory>

namespace qglviewer {
class ManipulatedFrame;
}

namespace vlt {

class Store;

// A 3D image: a voxel grid (size, step in micrometres, origin = world position of the corner of
// the first voxel) shared by named 16-bit stores, and the frames that place it in the scene.
class Stack {
public:
  explicit Stack(const QString& name = QString());
  ~Stack();
  Stack(const Stack&) = delete;
  Stack& operator=(const Stack&) = delete;

  // Names of the two stores every stack starts with.
  static const QString MainStore;
  static const QString WorkStore;

  const QString& name() const { return _name; }
  void setName(const QString& name) { _name = name; }

  const Vector<3, unsigned>& size() const { return _size; }
  const Vector<3, double>& step() const { return _step; }
  const Vector<3, double>& origin() const { return _origin; }
  // Every store gets size.x * size.y * size.z voxels: a store that already holds exactly that
  // many keeps them, the others are zero-filled. Throws a QString when the count does not fit.
  void setSize(const Vector<3, unsigned>& size);
  void setStep(const Vector<3, double>& step) { _step = step; }
  void setOrigin(const Vector<3, double>& origin) { _origin = origin; }
  // Places the stack so that its centre is at the world origin.
  void center();

  // Voxel count X * Y * Z.
  size_t storeSize() const { return _storeSize; }
  // True when the grid holds no voxel.
  bool empty() const { return _storeSize == 0; }
  // X * Y * Z for any size, false when the product (or twice it, the byte count) overflows.
  static bool voxelCount(const Vector<3, unsigned>& size, size_t& count);

  // World position of the centre of voxel i, and the continuous voxel coordinate of a point.
  template <typename T> Vector<3, double> imageToWorld(const Vector<3, T>& i) const
  {
    Vector<3, double> p;
    for(size_t k = 0; k < 3; ++k)
      p[k] = _origin[k] + (double(i[k]) + 0.5) * _step[k];
    return p;
  }
  template <typename T> Vector<3, T> worldToImage(const Vector<3, double>& p) const
  {
    Vector<3, T> i;
    for(size_t k = 0; k < 3; ++k)
      i[k] = T((p[k] - _origin[k]) / _step[k] - 0.5);
    return i;
  }

  // The voxels as a box: [0, size) on each axis.
  BoundingBox<3, int> boundingBox() const
  {
    return BoundingBox<3, int>(Vector<3, int>(0, 0, 0), Vector<3, int>(_size));
  }
  // Maps a world point (homogeneous) to its continuous voxel coordinate, as worldToImage<double>.
  Matrix<4, 4, double> worldToImage() const;

  // Display scale of the stack.
  const Vector<3, double>& scale() const { return _scale; }
  void setScale(const Vector<3, double>& scale) { _scale = scale; }
  double scaleFactor = 1.0;
  bool showTrans() const { return _showTrans; }
  void setShowTrans(bool on) { _showTrans = on; }
  bool showBBox() const { return _showBBox; }
  void setShowBBox(bool on) { _showBBox = on; }
  bool showScale() const { return _showScale; }
  void setShowScale(bool on) { _showScale = on; }
  bool tieScales() const { return _tieScales; }
  void setTieScales(bool on) { _tieScales = on; }

  // The stack's placement, the data-transform frame, and the one in use (the transform frame
  // while showTrans() is on).
  qglviewer::ManipulatedFrame& frame() { return *_frame; }
  qglviewer::ManipulatedFrame& transFrame() { return *_transFrame; }
  qglviewer::ManipulatedFrame& activeFrame() { return _showTrans ? *_transFrame : *_frame; }
  const qglviewer::ManipulatedFrame& frame() const { return *_frame; }
  const qglviewer::ManipulatedFrame& transFrame() const { return *_transFrame; }
  const qglviewer::ManipulatedFrame& activeFrame() const { return _showTrans ? *_transFrame : *_frame; }

  // The stores by name (the stack owns them).
  QMap<QString, Store*> stores() const;
  bool hasStore(const QString& name) const { return _stores.count(name) > 0; }
  Store* currentStore() const;
  const QString& currentStoreName() const { return _currentStore; }
  void setCurrentStoreName(const QString& name) { _currentStore = name; }
  // "Main", "Work", then "Store1", "Store2", ..., the first that is free.
  QString nextStoreName() const;
  // With two stores the one that is not current; with more the next after the current one in
  // name order (wrapping around); null with fewer than two.
  Store* otherStore() const;

  // Lookup flags: 4 an empty name means the current store, 32 an empty name means the other
  // store, 8 a missing store is made (an empty name that the other flags leave unresolved takes
  // the current store, else a new name). A made store holds storeSize() zero voxels.
  enum StoreFlags { CurrentStore = 4, CreateStore = 8, OtherStore = 32 };
  Store* getStore(const QString& name, int flags = CurrentStore);
  // A new store of storeSize() zero voxels, or the existing one of that name.
  Store* addStore(const QString& name);
  bool deleteStore(const QString& name);
  bool renameStore(const QString& oldName, const QString& newName);

  // Highest label value in the stack.
  int labelCounter = 0;
  // Counter of the voxel seeds handed out by the viewer.
  int seedCounter = 0;

  void resetModified();

private:
  QString _name;
  Vector<3, unsigned> _size;
  Vector<3, double> _step;
  Vector<3, double> _origin;
  Vector<3, double> _scale;
  size_t _storeSize = 0;
  bool _showTrans = false;
  bool _showBBox = true;
  bool _showScale = false;
  bool _tieScales = true;
  std::unique_ptr<qglviewer::ManipulatedFrame> _frame;
  std::unique_ptr<qglviewer::ManipulatedFrame> _transFrame;
  std::map<QString, std::unique_ptr<Store>> _stores;
  QString _currentStore;
};

}
