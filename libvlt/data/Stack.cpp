/*
 * Keeps the voxel grid and the named stores that share it. A store takes its length from the
 * stack's voxel count, so that count is set before any store is allocated. Stores are owned by a
 * name-ordered map, and the current one is held only as a name, which is looked up at each use and
 * may match no store.
 */
#include "data/Stack.h"

#include "data/Store.h"

#include <QGLViewer/manipulatedFrame.h>

namespace vlt {

const QString Stack::MainStore = QStringLiteral("Main");
const QString Stack::WorkStore = QStringLiteral("Work");

Stack::Stack(const QString& name)
  : _name(name), _frame(std::make_unique<qglviewer::ManipulatedFrame>()),
    _transFrame(std::make_unique<qglviewer::ManipulatedFrame>())
{
  for(size_t k = 0; k < 3; ++k) {
    _size[k] = 0;
    _step[k] = 1.0;
    _origin[k] = 0.0;
    _scale[k] = 1.0;
  }
  addStore(MainStore);
  addStore(WorkStore);
  _currentStore = MainStore;
}

Stack::~Stack() = default;

// count is written only on success. The doubled product is tested because a voxel takes two bytes.
bool Stack::voxelCount(const Vector<3, unsigned>& size, size_t& count)
{
  size_t n = size[0];
  if(__builtin_mul_overflow(n, size_t(size[1]), &n) || __builtin_mul_overflow(n, size_t(size[2]), &n))
    return false;
  size_t bytes;
  if(__builtin_mul_overflow(n, size_t(2), &bytes))
    return false;
  count = n;
  return true;
}

void Stack::setSize(const Vector<3, unsigned>& size)
{
  size_t count = 0;
  // The test comes before any member changes, so a refused size leaves the grid and the stores as
  // they were.
  if(!voxelCount(size, count) || count > HostVector<ushort>::max_size())
    throw QString("Stack::setSize Stack size too large: %1 %2 %3").arg(size[0]).arg(size[1]).arg(size[2]);
  _size = size;
  _storeSize = count;
  for(auto& entry : _stores)
    entry.second->allocate();
}

void Stack::center()
{
  for(size_t k = 0; k < 3; ++k)
    _origin[k] = -0.5 * double(_size[k]) * _step[k];
}

Matrix<4, 4, double> Stack::worldToImage() const
{
  Matrix<4, 4, double> m = Matrix<4, 4, double>::identity();
  for(size_t k = 0; k < 3; ++k) {
    m(k, k) = 1.0 / _step[k];
    // The half voxel puts whole coordinates at voxel centres. With step 2 and origin -10, the
    // world position -9 gives 5 - 4.5 - 0.5 = 0, the centre of the first voxel.
    m(k, 3) = -_origin[k] / _step[k] - 0.5;
  }
  return m;
}

QMap<QString, Store*> Stack::stores() const
{
  QMap<QString, Store*> result;
  for(const auto& entry : _stores)
    result.insert(entry.first, entry.second.get());
  return result;
}

Store* Stack::currentStore() const
{
  const auto it = _stores.find(_currentStore);
  return it == _stores.end() ? nullptr : it->second.get();
}

QString Stack::nextStoreName() const
{
  if(!hasStore(MainStore))
    return MainStore;
  if(!hasStore(WorkStore))
    return WorkStore;
  for(int i = 1;; ++i) {
    const QString name = QString("Store%1").arg(i);
    if(!hasStore(name))
      return name;
  }
}

Store* Stack::otherStore() const
{
  if(_stores.size() < 2)
    return nullptr;
  // upper_bound works even when no store has the current name. From "Work", with "Main" and
  // "Store1" beside it, the search runs off the end and wraps to "Main".
  auto it = _stores.upper_bound(_currentStore);
  if(it == _stores.end())
    it = _stores.begin();
  return it->second.get();
}

Store* Stack::getStore(const QString& name, int flags)
{
  Store* store = nullptr;
  if(name.isEmpty()) {
    if(flags & CurrentStore)
      store = currentStore();
    if(!store && (flags & OtherStore))
      store = otherStore();
    if(!store && (flags & CreateStore))
      store = currentStore() ? currentStore() : addStore(nextStoreName());
  } else {
    const auto it = _stores.find(name);
    if(it != _stores.end())
      store = it->second.get();
    else if(flags & CreateStore)
      store = addStore(name);
  }
  return store;
}

Store* Stack::addStore(const QString& name)
{
  auto& slot = _stores[name];
  if(!slot) {
    slot = std::make_unique<Store>(name, this);
    slot->allocate();
  }
  return slot.get();
}

// Destroys the store, so pointers to it end here. The current name is not changed: if it was this
// store's, currentStore() answers null until the name matches a store again.
bool Stack::deleteStore(const QString& name)
{
  return _stores.erase(name) > 0;
}

bool Stack::renameStore(const QString& oldName, const QString& newName)
{
  // A taken name must be refused before the node is extracted, or the insert would fail and the
  // store would be lost with its node. Moving the node keeps the Store object in place, so
  // pointers to it stay valid.
  if(newName.isEmpty() || hasStore(newName))
    return false;
  auto node = _stores.extract(oldName);
  if(node.empty())
    return false;
  node.key() = newName;
  node.mapped()->_name = newName;
  _stores.insert(std::move(node));
  if(_currentStore == oldName)
    _currentStore = newName;
  return true;
}

void Stack::resetModified()
{
  for(auto& entry : _stores)
    entry.second->resetModified();
}

}
