/*
 * Reads a PLY file in two passes: parseHeader loads the whole file into memory and builds the
 * element and property descriptions, then parseContent converts the body into one typed store per
 * property. Between the two calls a caller may pick another memory type for a property with
 * setMemType. The body goes to parseBinary or parseAscii by format, and both take their
 * conversions from one table indexed by file type and memory type. Declared counts are checked
 * against the bytes left before stores grow, so a small file cannot demand a huge allocation.
 * Errors travel as a false return with the text kept in _error, and a failed body parse leaves the
 * stores empty.
 */
#include "io/PlyFile.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

namespace vlt {

const char* const PlyFile::formatNames[4] = {"unknown", "ascii", "binary_little_endian", "binary_big_endian"};
// Indexed by TYPE, so the order has to match the enum, as in sizes below. The ascii parser quotes
// these names when a word does not fit its type.
const char* const PlyFile::typeNames[PlyFile::TypeCount] = {"none",  "uchar", "char", "ushort", "int",  "short",
                                                            "float", "uint",  "double", "int64", "uint64"};

namespace {

using TYPE = PlyFile::TYPE;

// Maps a TYPE to its C++ type. NONE has no specialization, so instantiating a conversion with it
// does not compile.
template <int T> struct CType;
template <> struct CType<PlyFile::UCHAR> { using type = std::uint8_t; };
template <> struct CType<PlyFile::CHAR> { using type = std::int8_t; };
template <> struct CType<PlyFile::USHORT> { using type = std::uint16_t; };
template <> struct CType<PlyFile::INT> { using type = std::int32_t; };
template <> struct CType<PlyFile::SHORT> { using type = std::int16_t; };
template <> struct CType<PlyFile::FLOAT> { using type = float; };
template <> struct CType<PlyFile::UINT> { using type = std::uint32_t; };
template <> struct CType<PlyFile::DOUBLE> { using type = double; };
template <> struct CType<PlyFile::LONG> { using type = std::int64_t; };
template <> struct CType<PlyFile::ULONG> { using type = std::uint64_t; };

// Bytes per value, indexed by TYPE. NONE gives 0, which is why the parsers, which divide by these
// sizes, rely on parseHeader having refused unknown types.
constexpr std::size_t sizes[PlyFile::TypeCount] = {0, 1, 1, 2, 4, 2, 4, 4, 8, 8, 8};

bool isIntegral(TYPE t) { return t != PlyFile::NONE && t != PlyFile::FLOAT && t != PlyFile::DOUBLE; }

// Reads a value from any address. File data has no alignment, so the bytes are copied with memcpy
// instead of being read through a cast pointer.
template <typename F> F loadRaw(const unsigned char* p, bool swap)
{
  F v;
  if(!swap)
    std::memcpy(&v, p, sizeof(F));
  else {
    // Reversing the bytes changes the byte order: 00 00 01 02 becomes 02 01 00 00, which a
    // little-endian host reads as 258.
    unsigned char b[sizeof(F)];
    for(std::size_t k = 0; k < sizeof(F); ++k)
      b[k] = p[sizeof(F) - 1 - k];
    std::memcpy(&v, b, sizeof(F));
  }
  return v;
}

// Value conversion without undefined behaviour: out-of-range values saturate, NaN to an integer is 0.
template <typename M, typename F> M convertValue(F v)
{
  if constexpr(std::is_same_v<M, F>)
    return v;
  else if constexpr(std::is_integral_v<M> && std::is_floating_point_v<F>) {
    // NaN must be caught first: it compares false with both limits below and would reach the cast,
    // which is undefined for it.
    if(std::isnan(v))
      return 0;
    if(v <= F(std::numeric_limits<M>::lowest()))
      return std::numeric_limits<M>::lowest();
    // The comparison is >= because the limit itself may round up in F: the int32 maximum
    // 2147483647 becomes 2147483648.0 as a float, which no longer fits an int32. Values within
    // range lose their fraction, so 2.9 gives 2, and 300.7 to uint8 gives 255.
    if(v >= F(std::numeric_limits<M>::max()))
      return std::numeric_limits<M>::max();
    return M(v);
  } else if constexpr(std::is_integral_v<M> && std::is_integral_v<F>) {
    // 128 bits hold every int64 and uint64 value, so both limits compare without a signed to
    // unsigned surprise: -1 to uint64 gives 0, not the largest value.
    const __int128 w = v;
    if(w < __int128(std::numeric_limits<M>::lowest()))
      return std::numeric_limits<M>::lowest();
    if(w > __int128(std::numeric_limits<M>::max()))
      return std::numeric_limits<M>::max();
    return M(v);
  } else if constexpr(std::is_same_v<M, float> && std::is_same_v<F, double>) {
    // A double beyond the float range saturates to infinity here rather than to the largest float.
    // NaN fails both tests and passes through the cast as NaN.
    if(v > double(std::numeric_limits<float>::max()))
      return std::numeric_limits<float>::infinity();
    if(v < -double(std::numeric_limits<float>::max()))
      return -std::numeric_limits<float>::infinity();
    return float(v);
  } else
    return M(v);
}

// Converts one value of the file type at src into the memory type at dst.
using Conv = void (*)(const unsigned char* src, bool swap, unsigned char* dst);

// One table entry: load, convert, store. The destination is also written with memcpy, so dst needs
// sizeof(MT) writable bytes but no alignment.
template <int F, int M> void convertOne(const unsigned char* src, bool swap, unsigned char* dst)
{
  using FT = typename CType<F>::type;
  using MT = typename CType<M>::type;
  const MT m = convertValue<MT>(loadRaw<FT>(src, swap));
  std::memcpy(dst, &m, sizeof(MT));
}

template <std::size_t... I> constexpr std::array<Conv, 100> makeTable(std::index_sequence<I...>)
{
  return {{&convertOne<int(I / 10 + 1), int(I % 10 + 1)>...}};
}
constexpr std::array<Conv, 100> convTable = makeTable(std::make_index_sequence<100>());

// The inverse of the index split in makeTable: file type 6 and memory type 8 give 5 * 10 + 7 = 57,
// and 57 splits back into 6 and 8. Neither argument may be NONE, since file - 1 or mem - 1 would
// then fall outside the table.
Conv converter(TYPE file, TYPE mem) { return convTable[std::size_t(file - 1) * 10 + std::size_t(mem - 1)]; }

// The store alternative of a memory type, emptied.
void resetStore(PlyFile::Property::Store& s, TYPE mem)
{
  switch(mem) {
  case PlyFile::UCHAR: s.emplace<std::vector<std::uint8_t>>(); break;
  case PlyFile::CHAR: s.emplace<std::vector<std::int8_t>>(); break;
  case PlyFile::USHORT: s.emplace<std::vector<std::uint16_t>>(); break;
  case PlyFile::INT: s.emplace<std::vector<std::int32_t>>(); break;
  case PlyFile::SHORT: s.emplace<std::vector<std::int16_t>>(); break;
  case PlyFile::FLOAT: s.emplace<std::vector<float>>(); break;
  case PlyFile::UINT: s.emplace<std::vector<std::uint32_t>>(); break;
  case PlyFile::DOUBLE: s.emplace<std::vector<double>>(); break;
  case PlyFile::LONG: s.emplace<std::vector<std::int64_t>>(); break;
  case PlyFile::ULONG: s.emplace<std::vector<std::uint64_t>>(); break;
  default: s.emplace<std::vector<std::uint8_t>>(); break;
  }
}

// Grows the store by n values and returns the bytes of the first new one.
unsigned char* growStore(PlyFile::Property::Store& s, std::size_t n)
{
  return std::visit(
    [n](auto& v) {
      const std::size_t old = v.size();
      v.resize(old + n);
      return reinterpret_cast<unsigned char*>(v.data() + old);
    },
    s);
}

std::size_t storeSize(const PlyFile::Property::Store& s)
{
  return std::visit([](const auto& v) { return v.size(); }, s);
}

// A whitespace-separated word of a header line.
QList<QByteArray> words(const QByteArray& line)
{
  QList<QByteArray> out;
  for(const QByteArray& w : line.simplified().split(' '))
    if(!w.isEmpty())
      out << w;
  return out;
}

// Accepts the word only if all of it is an unsigned decimal number that fits 64 bits; "12x", "-1"
// and an overflowing count all fail.
bool parseCount(const QByteArray& word, std::uint64_t& n)
{
  const char* b = word.constData();
  const char* e = b + word.size();
  const auto r = std::from_chars(b, e, n);
  return r.ec == std::errc() && r.ptr == e;
}

// ASCII body: whitespace-separated numbers.
class Tokens {
public:
  Tokens(const char* begin, const char* end) : _p(begin), _end(end) {}
  // The next word, or false at the end of the data.
  bool next(const char*& b, const char*& e)
  {
    while(_p < _end && isSpace(*_p))
      ++_p;
    if(_p >= _end)
      return false;
    b = _p;
    while(_p < _end && !isSpace(*_p))
      ++_p;
    e = _p;
    return true;
  }
  // Bytes not yet consumed, separators included, so it is an upper bound on the characters that
  // values can still take.
  std::size_t left() const { return std::size_t(_end - _p); }

private:
  static bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }
  const char* _p;
  const char* _end;
};

// Parses one ascii value of the file type into its native bytes (at most 8).
bool parseAsciiValue(const char* b, const char* e, TYPE type, unsigned char* out)
{
  // from_chars does not accept a leading plus sign.
  if(b < e && *b == '+')
    ++b;
  if(type == PlyFile::FLOAT || type == PlyFile::DOUBLE) {
    double d = 0.0;
    const auto r = std::from_chars(b, e, d);
    // On a range error from_chars leaves d unchanged, so strtod supplies the limit value: 1e999
    // becomes infinity and 1e-999 becomes zero. The string copy gives strtod the terminator that
    // the word lacks.
    if(r.ec == std::errc::result_out_of_range && r.ptr == e)
      d = std::strtod(std::string(b, e).c_str(), nullptr);
    else if(r.ec != std::errc() || r.ptr != e)
      return false;
    if(type == PlyFile::FLOAT) {
      const float f = convertValue<float>(d);
      std::memcpy(out, &f, 4);
    } else
      std::memcpy(out, &d, 8);
    return true;
  }
  // Handled apart because values above the int64 maximum would not fit the signed parse used for
  // the other integer types.
  if(type == PlyFile::ULONG) {
    std::uint64_t u = 0;
    const auto r = std::from_chars(b, e, u);
    if(r.ec != std::errc() || r.ptr != e)
      return false;
    std::memcpy(out, &u, 8);
    return true;
  }
  std::int64_t v = 0;
  const auto r = std::from_chars(b, e, v);
  if(r.ec != std::errc() || r.ptr != e)
    return false;
  // The argument only carries the type. Unlike convertValue, this refuses a value outside the file
  // type instead of saturating it: 300 for a uchar is an error.
  auto store = [&](auto typed) {
    using T = decltype(typed);
    if(v < std::int64_t(std::numeric_limits<T>::lowest()) || v > std::int64_t(std::numeric_limits<T>::max()))
      return false;
    const T t = T(v);
    std::memcpy(out, &t, sizeof(T));
    return true;
  };
  switch(type) {
  case PlyFile::UCHAR: return store(std::uint8_t());
  case PlyFile::CHAR: return store(std::int8_t());
  case PlyFile::USHORT: return store(std::uint16_t());
  case PlyFile::SHORT: return store(std::int16_t());
  case PlyFile::INT: return store(std::int32_t());
  case PlyFile::UINT: return store(std::uint32_t());
  case PlyFile::LONG: std::memcpy(out, &v, 8); return true;
  default: return false;
  }
}

// A list length in any integral count type; negative lengths are refused.
bool countValue(const unsigned char* raw, TYPE type, bool swap, std::uint64_t& n)
{
  // Going through the int64 conversion would saturate lengths above the int64 maximum, so this
  // type is read directly.
  if(type == PlyFile::ULONG) {
    n = loadRaw<std::uint64_t>(raw, swap);
    return true;
  }
  std::int64_t v = 0;
  // Every other integral type fits an int64, so this widening is exact and keeps the sign for the
  // test below.
  converter(type, PlyFile::LONG)(raw, swap, reinterpret_cast<unsigned char*>(&v));
  if(v < 0)
    return false;
  n = std::uint64_t(v);
  return true;
}

// Names the place of a body error; the item number counts from 0.
QString itemText(const PlyFile::Element& el, std::uint64_t item, const PlyFile::Property& p)
{
  return QStringLiteral("element '%1' item %2 of %3, property '%4'")
    .arg(el.name())
    .arg(item)
    .arg(el.count())
    .arg(p.name());
}

} // namespace

// Takes any value, including NONE and out-of-range ones, and returns 0 for those.
std::size_t PlyFile::typeSize(TYPE type) { return type >= 0 && type < TypeCount ? sizes[type] : 0; }

// Knows both spellings of each type, such as "float" and "float32". The match is case-sensitive,
// and an unknown word gives NONE, which parseHeader turns into an error.
PlyFile::TYPE PlyFile::typeFromName(const QString& w)
{
  static const std::pair<const char*, TYPE> names[] = {
    {"char", CHAR},     {"int8", CHAR},       {"uchar", UCHAR},   {"uint8", UCHAR},   {"short", SHORT},
    {"int16", SHORT},   {"ushort", USHORT},   {"uint16", USHORT}, {"int", INT},       {"int32", INT},
    {"uint", UINT},     {"uint32", UINT},     {"float", FLOAT},   {"float32", FLOAT}, {"double", DOUBLE},
    {"float64", DOUBLE}, {"int64", LONG},     {"uint64", ULONG}};
  for(const auto& n : names)
    if(w == QLatin1String(n.first))
      return n.second;
  return NONE;
}

bool PlyFile::Property::setMemType(TYPE type)
{
  // Once values are read, the store's element type is fixed, and changing _memType alone would
  // make the two disagree. The choice therefore has to be made after parseHeader and before
  // parseContent.
  if(_read || type <= NONE || type >= TypeCount)
    return false;
  _memType = type;
  return true;
}

std::size_t PlyFile::Property::size() const
{
  if(!_read)
    return 0;
  // For a list property this is the number of lists, not of entries. Lengths 3, 0 and 2 give
  // offsets 0, 3, 3, 5, so the size is 3; list i occupies the values from offset i up to offset i
  // + 1.
  return _kind == LIST ? (_offsets.empty() ? 0 : _offsets.size() - 1) : storeSize(_store);
}

// Returns the first match, so a later property with the same name is not reachable by name; null
// if there is none.
PlyFile::Property* PlyFile::Element::property(const QString& name)
{
  for(auto& p : _properties)
    if(p->_name == name)
      return p.get();
  return nullptr;
}

const PlyFile::Property* PlyFile::Element::property(const QString& name) const
{
  // Casting const away is harmless here, as the other overload only searches.
  return const_cast<Element*>(this)->property(name);
}

PlyFile::PlyFile() = default;
PlyFile::~PlyFile() = default;

PlyFile::Element* PlyFile::element(const QString& name)
{
  for(auto& e : _elements)
    if(e->_name == name)
      return e.get();
  return nullptr;
}

const PlyFile::Element* PlyFile::element(const QString& name) const { return const_cast<PlyFile*>(this)->element(name); }

// Returns false so that a caller can record the reason and leave in one statement.
bool PlyFile::fail(const QString& why)
{
  _error = why;
  return false;
}

bool PlyFile::parseHeader(const QString& fileName)
{
  // Everything from an earlier file is dropped before the new one is opened, so a failed open
  // leaves no old elements behind.
  _elements.clear();
  _comments.clear();
  _version.clear();
  _format = UNKNOWN_FORMAT;
  _contentPos = 0;
  _data = nullptr;
  _size = 0;
  _bytes.clear();
  _error.clear();
  // The whole file is read into memory (not mapped, so a file cut short by someone else while it
  // is read cannot fault), sized by the file system, never by anything the file says.
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly))
    return fail(QStringLiteral("cannot open %1: %2").arg(fileName, file.errorString()));
  // A pipe or similar device has no usable size, so it is read until it ends.
  if(file.isSequential()) {
    const QByteArray all = file.readAll();
    _bytes.assign(all.constBegin(), all.constEnd());
  } else {
    _bytes.resize(std::size_t(std::max<qint64>(file.size(), 0)));
    const qint64 got = _bytes.empty() ? 0 : file.read(reinterpret_cast<char*>(_bytes.data()), qint64(_bytes.size()));
    // A short read shrinks the buffer to the bytes received, and a read error, reported as -1,
    // leaves it empty. _data and _size are set afterwards because the resizing may move the
    // buffer.
    _bytes.resize(std::size_t(std::max<qint64>(got, 0)));
  }
  _data = _bytes.data();
  _size = qint64(_bytes.size());

  const char* text = reinterpret_cast<const char*>(_data);
  qint64 pos = 0;
  int lineNo = 0;
  Element* current = nullptr;
  while(true) {
    if(pos >= _size)
      return fail(lineNo == 0 ? QStringLiteral("the file is empty") : QStringLiteral("the header has no end_header line"));
    // A header line longer than this is not text.
    const qint64 maxLine = 1 << 20;
    // The search is limited to one byte more than the longest line, so a large binary file without
    // line breaks is not scanned to its end. It also keeps the line length small enough for the
    // int cast below.
    const void* nl = std::memchr(text + pos, '\n', std::size_t(std::min(_size - pos, maxLine + 1)));
    if(!nl)
      return fail(_size - pos > maxLine ? QStringLiteral("header line %1 is longer than 1 MiB").arg(lineNo + 1)
                                        : QStringLiteral("the header has no end_header line"));
    const qint64 end = static_cast<const char*>(nl) - text;
    QByteArray line(text + pos, int(end - pos));
    pos = end + 1;
    ++lineNo;
    // Accepts lines ending in CR LF as well.
    if(line.endsWith('\r'))
      line.chop(1);
    if(lineNo == 1) {
      if(line.trimmed() != "ply")
        return fail(QStringLiteral("the file does not begin with a \"ply\" line"));
      continue;
    }
    const QList<QByteArray> w = words(line);
    if(w.isEmpty())
      continue;
    const QByteArray& key = w[0];
    const QString where = QStringLiteral("header line %1").arg(lineNo);
    if(key == "comment") {
      // Cut from the raw line, not from the split words, so that spacing inside the comment
      // survives; 7 is the length of "comment".
      _comments << QString::fromUtf8(line.mid(line.indexOf("comment") + 7).trimmed());
    } else if(key == "obj_info") {
      continue;
    } else if(key == "format") {
      if(w.size() != 3)
        return fail(where + QStringLiteral(": format needs a name and a version"));
      if(w[1] == "ascii")
        _format = ASCII;
      else if(w[1] == "binary_little_endian")
        _format = BINARY_LITTLE_ENDIAN;
      else if(w[1] == "binary_big_endian")
        _format = BINARY_BIG_ENDIAN;
      else
        return fail(where + QStringLiteral(": unknown format '%1'").arg(QString::fromLatin1(w[1])));
      // The version is stored as text and not checked.
      _version = QString::fromLatin1(w[2]);
    } else if(key == "element") {
      if(w.size() != 3)
        return fail(where + QStringLiteral(": element needs a name and a count"));
      auto el = std::make_unique<Element>();
      el->_name = QString::fromUtf8(w[1]);
      // Any 64-bit count is accepted here; the body parsers compare it with the bytes that are
      // left.
      if(!parseCount(w[2], el->_count))
        return fail(where + QStringLiteral(": the count of element '%1' is not a number: '%2'")
                              .arg(el->_name, QString::fromLatin1(w[2])));
      _elements.push_back(std::move(el));
      // Properties that follow belong to this element. The pointer stays valid while _elements
      // grows, because each element is held by its own unique_ptr.
      current = _elements.back().get();
    } else if(key == "property") {
      if(!current)
        return fail(where + QStringLiteral(": property before any element"));
      auto p = std::make_unique<Property>();
      if(w.size() >= 2 && w[1] == "list") {
        if(w.size() != 5)
          return fail(where + QStringLiteral(": a list property needs a count type, a value type and a name"));
        p->_kind = Property::LIST;
        p->_countType = typeFromName(QString::fromLatin1(w[2]));
        p->_fileType = typeFromName(QString::fromLatin1(w[3]));
        p->_name = QString::fromUtf8(w[4]);
        // A list length has to be an integer type, so float and double are refused together with
        // unknown names.
        if(p->_countType == NONE || !isIntegral(p->_countType))
          return fail(where + QStringLiteral(": unknown list count type '%1' of property '%2'")
                                .arg(QString::fromLatin1(w[2]), p->_name));
        if(p->_fileType == NONE)
          return fail(where + QStringLiteral(": unknown property type '%1' of property '%2'")
                                .arg(QString::fromLatin1(w[3]), p->_name));
      } else {
        if(w.size() != 3)
          return fail(where + QStringLiteral(": a property needs a type and a name"));
        p->_fileType = typeFromName(QString::fromLatin1(w[1]));
        p->_name = QString::fromUtf8(w[2]);
        if(p->_fileType == NONE)
          return fail(where + QStringLiteral(": unknown property type '%1' of property '%2'")
                                .arg(QString::fromLatin1(w[1]), p->_name));
      }
      // Without a setMemType call, values keep the type they have in the file.
      p->_memType = p->_fileType;
      current->_properties.push_back(std::move(p));
    } else if(key == "end_header") {
      break;
    } else
      return fail(where + QStringLiteral(": unknown keyword '%1'").arg(QString::fromLatin1(key)));
  }
  if(_format == UNKNOWN_FORMAT)
    return fail(QStringLiteral("the header names no format"));
  // The body starts at the byte right after the newline of end_header. Nothing is skipped, since
  // in a binary file that byte may already be data.
  _contentPos = pos;
  return true;
}

// Puts each property into the state the parsers expect: an empty store of the current memory type,
// no offsets, not read. Assigning a new vector also releases the memory of the old offsets, which
// clear() would keep.
void PlyFile::clearStores()
{
  for(auto& e : _elements)
    for(auto& p : e->_properties) {
      resetStore(p->_store, p->_memType);
      p->_offsets = std::vector<std::uint64_t>();
      p->_read = false;
    }
}

bool PlyFile::parseContent()
{
  _error.clear();
  if(!_data || _format == UNKNOWN_FORMAT)
    return fail(QStringLiteral("no header has been read"));
  clearStores();
  bool ok = false;
  if(_format == ASCII)
    ok = parseAscii();
  else {
    const bool littleHost = Q_BYTE_ORDER == Q_LITTLE_ENDIAN;
    // Bytes are swapped only when file and host order differ.
    ok = parseBinary((_format == BINARY_LITTLE_ENDIAN) != littleHost);
  }
  if(!ok) {
    // A parser may stop halfway, so its partial values are removed rather than left in the stores.
    clearStores();
    return false;
  }
  // Set only after the whole body succeeded; until then size() reports 0 even though the stores
  // are filling up.
  for(auto& e : _elements)
    for(auto& p : e->_properties)
      p->_read = true;
  return true;
}

// Elements follow each other without padding, in header order, with p moving through them. Bytes
// left after the last element are ignored.
bool PlyFile::parseBinary(bool swap)
{
  const unsigned char* p = _data + _contentPos;
  const unsigned char* const end = _data + _size;
  for(auto& elp : _elements) {
    Element& el = *elp;
    // The smallest size of one item. A list counts with its length field alone, as it may be
    // empty: three floats and a list with a uchar count need at least 13 bytes.
    std::uint64_t minItem = 0;
    for(const auto& prop : el._properties)
      minItem += prop->_kind == Property::LIST ? sizes[prop->_countType] : sizes[prop->_fileType];
    const std::uint64_t left = std::uint64_t(end - p);
    // Dividing avoids the overflow that count * minItem could have. With 100 bytes left and 13 per
    // item, at most 7 items pass. This must come before the stores grow by the declared count.
    if(minItem > 0 && el._count > left / minItem)
      return fail(QStringLiteral("element '%1' declares %2 items, but the %3 bytes left hold at most %4")
                    .arg(el._name)
                    .arg(el._count)
                    .arg(left)
                    .arg(left / minItem));
    // An element without properties takes no bytes in the body, whatever its count.
    if(minItem == 0)
      continue;

    // What the inner loop needs for one property, worked out once per element: converters, sizes
    // in file and memory, and the start of a scalar's store.
    struct Slot {
      Property* prop;
      Conv conv;
      Conv countConv;
      std::size_t fsize, msize, csize;
      // File and memory bytes are identical, so values can be copied without conversion.
      bool plain;
      unsigned char* base;
    };
    std::vector<Slot> slots;
    bool allScalar = true;
    for(auto& prop : el._properties) {
      Slot s{prop.get(), converter(prop->_fileType, prop->_memType), nullptr, sizes[prop->_fileType],
             sizes[prop->_memType], 0, prop->_fileType == prop->_memType && !swap, nullptr};
      if(prop->_kind == Property::LIST) {
        allScalar = false;
        s.csize = sizes[prop->_countType];
        prop->_offsets.reserve(std::size_t(el._count) + 1);
        // The leading 0 gives the offsets one entry more than there are lists, so the end of a
        // list is the next offset.
        prop->_offsets.push_back(0);
      } else
        s.base = growStore(prop->_store, std::size_t(el._count));
      slots.push_back(s);
    }

    if(allScalar) {
      // Every item has the same size, and the count check above covers them all.
      for(std::uint64_t i = 0; i < el._count; ++i)
        for(Slot& s : slots) {
          if(s.plain)
            std::memcpy(s.base + i * s.msize, p, s.fsize);
          else
            s.conv(p, swap, s.base + i * s.msize);
          p += s.fsize;
        }
      continue;
    }
    // With lists the item size varies and the check above covers only empty ones, so each read is
    // tested against the end.
    for(std::uint64_t i = 0; i < el._count; ++i)
      for(Slot& s : slots) {
        Property& prop = *s.prop;
        if(prop._kind == Property::SCALAR) {
          if(std::size_t(end - p) < s.fsize)
            return fail(itemText(el, i, prop) + QStringLiteral(": the file ends"));
          s.conv(p, swap, s.base + i * s.msize);
          p += s.fsize;
          continue;
        }
        if(std::size_t(end - p) < s.csize)
          return fail(itemText(el, i, prop) + QStringLiteral(": the file ends before the list length"));
        std::uint64_t n = 0;
        if(!countValue(p, prop._countType, swap, n))
          return fail(itemText(el, i, prop) + QStringLiteral(": negative list length"));
        p += s.csize;
        // Compared as a number of entries, so a huge n cannot overflow a byte count, and the store
        // grows only once the entries are known to be present.
        const std::uint64_t avail = std::uint64_t(end - p) / s.fsize;
        if(n > avail)
          return fail(itemText(el, i, prop)
                      + QStringLiteral(": a list of %1 entries runs past the end of the file").arg(n));
        // Fetched anew for each list, because growing the store may have moved the earlier values.
        unsigned char* dst = growStore(prop._store, std::size_t(n));
        // Nothing to copy for an empty list, and dst may be null; its offset is still appended
        // below.
        if(n == 0) {
        } else if(s.plain) {
          std::memcpy(dst, p, std::size_t(n) * s.fsize);
          p += n * s.fsize;
        } else
          for(std::uint64_t k = 0; k < n; ++k, p += s.fsize, dst += s.msize)
            s.conv(p, swap, dst);
        prop._offsets.push_back(prop._offsets.back() + n);
      }
  }
  return true;
}

// Follows the same plan as parseBinary, but reads words, turns each into the file type's native
// bytes in raw, and then uses the same converters.
bool PlyFile::parseAscii()
{
  const char* text = reinterpret_cast<const char*>(_data);
  Tokens tok(text + _contentPos, text + _size);
  unsigned char raw[8];
  for(auto& elp : _elements) {
    Element& el = *elp;
    const std::uint64_t props = el._properties.size();
    // Every value takes at least one character.
    if(props > 0 && el._count > tok.left() / props)
      return fail(QStringLiteral("element '%1' declares %2 items, but the %3 bytes left hold fewer")
                    .arg(el._name)
                    .arg(el._count)
                    .arg(tok.left()));
    if(props == 0)
      continue;
    // Start of each scalar's store; the entry of a list stays null, as its destination changes
    // with every growth.
    std::vector<unsigned char*> bases(el._properties.size(), nullptr);
    for(std::size_t k = 0; k < el._properties.size(); ++k) {
      Property& prop = *el._properties[k];
      if(prop._kind == Property::LIST) {
        prop._offsets.reserve(std::size_t(el._count) + 1);
        prop._offsets.push_back(0);
      } else
        bases[k] = growStore(prop._store, std::size_t(el._count));
    }
    const char* b = nullptr;
    const char* e = nullptr;
    for(std::uint64_t i = 0; i < el._count; ++i)
      for(std::size_t k = 0; k < el._properties.size(); ++k) {
        Property& prop = *el._properties[k];
        const std::size_t msize = sizes[prop._memType];
        const Conv conv = converter(prop._fileType, prop._memType);
        if(prop._kind == Property::SCALAR) {
          if(!tok.next(b, e))
            return fail(itemText(el, i, prop) + QStringLiteral(": the file ends"));
          if(!parseAsciiValue(b, e, prop._fileType, raw))
            return fail(itemText(el, i, prop)
                        + QStringLiteral(": '%1' is not a %2").arg(QString::fromLatin1(b, int(e - b)),
                                                                  typeNames[prop._fileType]));
          // raw is already in host order, so nothing is swapped whatever the host is.
          conv(raw, false, bases[k] + i * msize);
          continue;
        }
        if(!tok.next(b, e))
          return fail(itemText(el, i, prop) + QStringLiteral(": the file ends before the list length"));
        std::uint64_t n = 0;
        // The word must first fit the declared count type, then be non-negative.
        if(!parseAsciiValue(b, e, prop._countType, raw) || !countValue(raw, prop._countType, false, n))
          return fail(itemText(el, i, prop)
                      + QStringLiteral(": '%1' is not a list length").arg(QString::fromLatin1(b, int(e - b))));
        // Each entry needs a separator and at least one character. If " 5 6 7" is left after the
        // length, that is 6 bytes and a limit of 4, so 3 passes and 1000 is refused before the
        // store grows. The bound is loose, so the loop still checks for the end at each word.
        if(n > tok.left() / 2 + 1)
          return fail(itemText(el, i, prop)
                      + QStringLiteral(": a list of %1 entries runs past the end of the file").arg(n));
        unsigned char* dst = growStore(prop._store, std::size_t(n));
        for(std::uint64_t j = 0; j < n; ++j, dst += msize) {
          if(!tok.next(b, e))
            return fail(itemText(el, i, prop) + QStringLiteral(": the file ends inside a list"));
          if(!parseAsciiValue(b, e, prop._fileType, raw))
            return fail(itemText(el, i, prop)
                        + QStringLiteral(": '%1' is not a %2").arg(QString::fromLatin1(b, int(e - b)),
                                                                  typeNames[prop._fileType]));
          conv(raw, false, dst);
        }
        // Running total over all lists of the property, which makes the offsets index the one
        // shared store.
        prop._offsets.push_back(prop._offsets.back() + n);
      }
  }
  return true;
}

} // namespace vlt
