#pragma once

// Reads PLY files: a header of elements with scalar and list properties, and an ascii, binary
// little-endian or binary big-endian body. The body is read into one value store per property,
// in a memory type each property may be given before the body is read.
//
// Everything in the body is checked against the bytes that are there: an item count, a list
// length or a value past the end of the file fails the read before anything is sized from it, so
// a file can never make the reader allocate more than a small multiple of its own size.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <memory>
#include <variant>
#include <vector>

namespace vlt {

class PlyFile {
public:
  enum FORMAT { UNKNOWN_FORMAT = 0, ASCII = 1, BINARY_LITTLE_ENDIAN = 2, BINARY_BIG_ENDIAN = 3 };
  // Value types, in the file and in memory. int64 and uint64 are not PLY types, but common
  // writers emit them for 64-bit data.
  enum TYPE {
    NONE = 0,
    UCHAR = 1,  // uint8
    CHAR = 2,   // int8
    USHORT = 3, // uint16
    INT = 4,    // int32
    SHORT = 5,  // int16
    FLOAT = 6,  // float32
    UINT = 7,   // uint32
    DOUBLE = 8, // float64
    LONG = 9,   // int64
    ULONG = 10  // uint64
  };
  static constexpr int TypeCount = 11;
  // Indexed by FORMAT and TYPE.
  static const char* const formatNames[4];
  static const char* const typeNames[TypeCount];
  static std::size_t typeSize(TYPE type);
  // The type of a header word ("uchar", "uint8", "float32" ...), NONE for an unknown word.
  static TYPE typeFromName(const QString& word);

  // The entries of one item of a list property.
  template <typename T> struct ListView {
    const T* data = nullptr;
    std::size_t count = 0;
    std::size_t size() const { return count; }
    bool empty() const { return count == 0; }
    const T& operator[](std::size_t i) const { return data[i]; }
    const T* begin() const { return data; }
    const T* end() const { return data + count; }
  };

  class Property {
  public:
    enum KIND { SCALAR = 0, LIST = 1 };

    const QString& name() const { return _name; }
    KIND kind() const { return _kind; }
    bool isList() const { return _kind == LIST; }
    // The type of a list's entry counts; NONE for a scalar.
    TYPE countType() const { return _countType; }
    TYPE fileType() const { return _fileType; }
    TYPE memType() const { return _memType; }
    // The type the values are held in once the body is read (the file type unless changed).
    // Values are converted; a floating value too large for an integer type is clamped and NaN
    // becomes 0. False for NONE or once the body has been read.
    bool setMemType(TYPE type);

    // Number of items read (0 before the body is read).
    std::size_t size() const;
    // A scalar's values, one per item, when held as T; null otherwise.
    template <typename T> const T* values() const
    {
      const auto* v = std::get_if<std::vector<T>>(&_store);
      return _kind == SCALAR && v && _read ? v->data() : nullptr;
    }
    // A list's entries of one item, when held as T; empty otherwise.
    template <typename T> ListView<T> list(std::size_t item) const
    {
      const auto* v = std::get_if<std::vector<T>>(&_store);
      if(_kind != LIST || !v || !_read || item + 1 >= _offsets.size())
        return {};
      return {v->data() + _offsets[item], std::size_t(_offsets[item + 1] - _offsets[item])};
    }
    // All entries of a list, item after item.
    std::size_t entryCount() const { return _offsets.empty() ? 0 : std::size_t(_offsets.back()); }

    // The values of every item, in the alternative of the memory type.
    using Store = std::variant<std::vector<std::uint8_t>, std::vector<std::int8_t>, std::vector<std::uint16_t>,
                               std::vector<std::int32_t>, std::vector<std::int16_t>, std::vector<float>,
                               std::vector<std::uint32_t>, std::vector<double>, std::vector<std::int64_t>,
                               std::vector<std::uint64_t>>;

  private:
    friend class PlyFile;
    QString _name;
    KIND _kind = SCALAR;
    TYPE _countType = NONE;
    TYPE _fileType = NONE;
    TYPE _memType = NONE;
    bool _read = false;
    Store _store;
    // Lists: item i holds the entries [_offsets[i], _offsets[i + 1]).
    std::vector<std::uint64_t> _offsets;
  };

  class Element {
  public:
    const QString& name() const { return _name; }
    // Items the header declares.
    std::uint64_t count() const { return _count; }
    std::size_t propertyCount() const { return _properties.size(); }
    // The first property of that name, or null.
    Property* property(const QString& name);
    const Property* property(const QString& name) const;
    Property* property(std::size_t i) { return i < _properties.size() ? _properties[i].get() : nullptr; }
    const Property* property(std::size_t i) const { return i < _properties.size() ? _properties[i].get() : nullptr; }

  private:
    friend class PlyFile;
    QString _name;
    std::uint64_t _count = 0;
    std::vector<std::unique_ptr<Property>> _properties;
  };

  PlyFile();
  ~PlyFile();
  PlyFile(const PlyFile&) = delete;
  PlyFile& operator=(const PlyFile&) = delete;

  // Opens the file and reads its header. False (with errorString()) when there is no readable
  // PLY header: no "ply" line, an unknown format, keyword or property type, a property outside an
  // element, a count that is not a number, or no "end_header" line.
  bool parseHeader(const QString& fileName);
  // Reads every item of every element in the header's format. False (with errorString()) when
  // the body is short, a value is not a number of its type, or a list length is negative or runs
  // past the end; the value stores are then empty.
  bool parseContent();

  FORMAT format() const { return _format; }
  const QString& version() const { return _version; }
  // Byte offset of the body in the file.
  qint64 contentPosition() const { return _contentPos; }
  const QStringList& comments() const { return _comments; }
  std::size_t elementCount() const { return _elements.size(); }
  // The first element of that name, or null.
  Element* element(const QString& name);
  const Element* element(const QString& name) const;
  Element* element(std::size_t i) { return i < _elements.size() ? _elements[i].get() : nullptr; }
  const Element* element(std::size_t i) const { return i < _elements.size() ? _elements[i].get() : nullptr; }

  // Why the last parse failed, naming the line, element, item or property.
  const QString& errorString() const { return _error; }

private:
  bool fail(const QString& why);
  bool parseAscii();
  bool parseBinary(bool swap);
  void clearStores();

  const unsigned char* _data = nullptr;
  qint64 _size = 0;
  std::vector<unsigned char> _bytes;
  FORMAT _format = UNKNOWN_FORMAT;
  QString _version;
  qint64 _contentPos = 0;
  QStringList _comments;
  std::vector<std::unique_ptr<Element>> _elements;
  QString _error;
};

} // namespace vlt
