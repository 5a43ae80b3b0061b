#pragma once

#include "base/QStringStream.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "cc/OrientedObject.h"
#include "data/AttrMap.h"
#include "data/CalcBounds.h"
#include "data/ColorMap.h"
#include "geom/Color.h"
#include "geom/Matrix.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>
#include <functional>
#include <iostream>
#include <memory>
#include <shared_mutex>
#include <vector>

namespace vlt {

class AttrCheckpoint;

// The named attribute maps of a mesh. Attributes read from a mesh file wait as raw payload bytes
// and are decoded the first time a process asks for the name with a key and a value type.
//
// The store is used from one thread at a time, but asking for distinct names from several threads
// is safe: the three name maps are concurrent. The maps it hands out are concurrent too.
class Attributes {
public:
  // One stored attribute, whatever its types.
  class AttributeBase {
  public:
    explicit AttributeBase(const QString& name) : _name(name) {}
    AttributeBase(const AttributeBase&) = delete;
    AttributeBase& operator=(const AttributeBase&) = delete;
    virtual ~AttributeBase();

    // Replaces bytes by the attribute's payload. False when the payload cannot carry the
    // attribute (a cell index beyond 32 bits); bytes are then empty.
    virtual bool write(QByteArray& bytes) const;
    // Removes every entry; the default stays.
    virtual void clear();
    virtual std::size_t size() const = 0;
    virtual AttrMapBase* attrMapBase() = 0;
    // A copy under the same name: the entries and the default.
    virtual std::unique_ptr<AttributeBase> copy() const = 0;
    // Takes the entries and the default of kept, an attribute of the same types, in place: the
    // values of keys both hold keep their addresses. False, changing nothing, for other types.
    virtual bool restore(const AttributeBase& kept) = 0;

    const QString& name() const { return _name; }

  private:
    QString _name;
  };

  // The attribute of one key and value type. Its default starts value-initialised.
  template <typename K, typename V>
  class Attribute : public AttributeBase {
  public:
    explicit Attribute(const QString& name) : AttributeBase(name) {}

    bool write(QByteArray& bytes) const override;
    void clear() override { _map.clear(); }
    std::size_t size() const override { return _map.size(); }
    AttrMapBase* attrMapBase() override { return &_map; }
    std::unique_ptr<AttributeBase> copy() const override
    {
      auto made = std::make_unique<Attribute>(name());
      made->_map = _map;
      return made;
    }
    bool restore(const AttributeBase& kept) override
    {
      const auto* from = dynamic_cast<const Attribute*>(&kept);
      if(!from)
        return false;
      std::vector<K> added;
      for(const auto& entry : _map)
        if(from->_map.count(entry.first) == 0)
          added.push_back(entry.first);
      for(const K& key : added)
        _map.erase(key);
      for(const auto& entry : from->_map)
        _map[entry.first] = entry.second;
      _map.defaultVal() = from->_map.defaultVal();
      return true;
    }

    // Decodes a payload into the map (merging: present keys not in the payload stay) and takes
    // its default. Never throws: a failure is reported on standard output and gives false, with
    // the entries decoded so far left in the map and the default unchanged. parallel asks for
    // the decode on all threads, which only fixed-size encodings into an empty map use.
    bool read(const QByteArray& bytes, bool parallel, const QString& name);

    AttrMap<K, V>& attrMap() { return _map; }
    const AttrMap<K, V>& attrMap() const { return _map; }

  private:
    bool readParallel(const QByteArray& bytes, quint64 count, std::size_t& pos, const QString& name);
    void store(K&& key, V&& value);

    AttrMap<K, V> _map;
  };

  Attributes();
  Attributes(const Attributes&) = delete;
  Attributes& operator=(const Attributes&) = delete;
  virtual ~Attributes();

  // The map of that name and types, made or decoded on demand. A name held with other types is
  // replaced (its entries are lost) after a warning. Throws a QString for an empty name. The
  // reference stays valid until the name is erased, the store cleared, the name asked for with
  // other types, or a mesh reader replaces the attribute. A payload that decodes is handed to
  // decoded, if given, before anyone else sees the map (an open checkpoint keeps it as completed).
  template <typename K, typename V>
  AttrMap<K, V>& attrMap(const QString& name, bool saveRequired = true,
                         const std::function<void(AttrMap<K, V>&)>& decoded = nullptr);

  // Every name (pending ones included); with a pattern, those in which the regular expression
  // (case-sensitive) matches somewhere.
  QStringList attrList(const QString& pattern = QString()) const;
  // Entries of the named attribute; 0 for an empty, absent or still undecoded name.
  virtual std::size_t size(const QString& name) const;
  void erase(const QString& name);
  void clear();

  // The bytes a mesh file stores for name: pending bytes as they are; the original bytes of a
  // payload that failed to decode, as long as the attribute has not changed since; otherwise the
  // attribute's own payload. False when there is nothing to store (an absent name, or one with
  // neither bytes nor an attribute) or the attribute refuses its payload.
  bool savePayload(const QString& name, QByteArray& bytes) const;

  // File version of the last mesh read (set by the mesh readers).
  static int majorVersion;
  static int minorVersion;

  // Decoded attribute of each name; null while its payload waits in attrBytes.
  AttrMap<QString, std::unique_ptr<AttributeBase>> attrObjects;
  // Payloads waiting to be decoded; empty once decoded.
  AttrMap<QString, QByteArray> attrBytes;
  // Whether the name is saved with the mesh.
  AttrMap<QString, bool> saveRequired;

private:
  friend class AttrCheckpoint;
  // Hands the open checkpoint, if any, the name before its map is handed out or erased.
  void beforeChange(const QString& name)
  {
    if(checkpoint.load(std::memory_order_acquire))
      handToCheckpoint(name);
  }
  void handToCheckpoint(const QString& name);
  // Closes the open checkpoint, if any: the store is cleared or goes.
  void closeCheckpoint();

  // What is kept of a payload that failed to decode: its bytes, and the payload of the emptied
  // attribute, which tells later whether anything changed since.
  struct FailedPayload {
    QByteArray bytes;
    QByteArray emptied;
  };

  // A payload kept after a failed decode goes back to pending (a request with other types may
  // read it).
  void restoreFailed(const QString& name);
  // Reports a decode, empties a failed attribute and keeps its bytes, and drops the pending bytes.
  void finishDecode(const QString& name, AttributeBase& attr, QByteArray& pending, bool ok);

  AttrMap<QString, FailedPayload> failed;
  // The open checkpoint; the lock keeps it from closing while the store hands it a name.
  std::atomic<AttrCheckpoint*> checkpoint{nullptr};
  std::shared_mutex checkpointLock;
};

template <typename K, typename V>
AttrMap<K, V>& Attributes::attrMap(const QString& name, bool saveRequired,
                                   const std::function<void(AttrMap<K, V>&)>& decoded)
{
  if(name.isEmpty())
    throw QString("Attribute::attrMap Attribute Map name empty");

  std::unique_ptr<AttributeBase>& slot = attrObjects[name];
  auto* attr = dynamic_cast<Attribute<K, V>*>(slot.get());
  if(!attr) {
    if(slot) {
      std::cerr << "Warning, changing type for attribute: " << name << std::endl;
      beforeChange(name);
      restoreFailed(name);
    }
    auto made = std::make_unique<Attribute<K, V>>(name);
    attr = made.get();
    slot = std::move(made);
  }

  QByteArray& pending = attrBytes[name];
  if(!pending.isEmpty()) {
    const bool parallel = name == QLatin1String("CCIndexData") || name == QLatin1String("CCSignedIndexData");
    const bool ok = attr->read(pending, parallel, name);
    finishDecode(name, *attr, pending, ok);
    if(ok && decoded)
      decoded(attr->attrMap());
  }
  beforeChange(name);

  if(saveRequired)
    this->saveRequired[name] = true;
  return attr->attrMap();
}

// The instances compiled into libvlt (AttributeInstances.cpp); others include AttributesImpl.h.
extern template class Attributes::Attribute<int, int>;
extern template class Attributes::Attribute<int, double>;
extern template class Attributes::Attribute<int, Vector<2, double>>;
extern template class Attributes::Attribute<int, Vector<3, double>>;
extern template class Attributes::Attribute<int, Color<unsigned char>>;
extern template class Attributes::Attribute<int, SymmetricTensor>;
extern template class Attributes::Attribute<int, QString>;
extern template class Attributes::Attribute<int, Matrix<2, 3, double>>;
extern template class Attributes::Attribute<CCIndex, int>;
extern template class Attributes::Attribute<CCIndex, double>;
extern template class Attributes::Attribute<CCIndex, Vector<2, double>>;
extern template class Attributes::Attribute<CCIndex, Vector<3, double>>;
extern template class Attributes::Attribute<CCIndex, Color<unsigned char>>;
extern template class Attributes::Attribute<CCIndex, SymmetricTensor>;
extern template class Attributes::Attribute<CCIndex, CCIndexData>;
extern template class Attributes::Attribute<QString, bool>;
extern template class Attributes::Attribute<QString, QByteArray>;
extern template class Attributes::Attribute<QString, ColorMap>;
extern template class Attributes::Attribute<QString, double>;
extern template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, int>;
extern template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, double>;
extern template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, Vector<2, double>>;
extern template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, Vector<3, double>>;
extern template class Attributes::Attribute<ccf::OrientedObject<CCIndex>, Color<unsigned char>>;

}
