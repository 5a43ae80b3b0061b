#pragma once

// Readers and writers of the values inside attribute payloads. Payloads are raw little-endian
// fields without alignment; every reader checks the bytes left before it copies, so a short or
// damaged payload throws a QString instead of reading past the end, and nothing is sized from a
// count before the bytes for it are known to be there.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "cc/OrientedObject.h"
#include "geom/Color.h"
#include "geom/Matrix.h"
#include "geom/SymmetricTensor.h"
#include "geom/Vector.h"

#include <QByteArray>
#include <QString>
#include <QtGlobal>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>

static_assert(Q_BYTE_ORDER == Q_LITTLE_ENDIAN, "payloads are copied as little-endian bytes");

namespace vlt {

namespace payload {

// True when n bytes starting at pos lie inside a payload of size bytes (no overflow).
inline bool fits(std::size_t pos, std::size_t n, std::size_t size)
{
  return pos <= size && n <= size - pos;
}

// The bytes left after pos.
inline std::size_t left(const QByteArray& bytes, std::size_t pos)
{
  const std::size_t size = std::size_t(bytes.size());
  return pos < size ? size - pos : 0;
}

[[noreturn]] inline void fail(const char* message) { throw QString::fromLatin1(message); }

} // namespace payload

// Copies sizeof(T) bytes at pos into value and advances pos.
template <typename T>
bool readPOD(T& value, const QByteArray& bytes, std::size_t& pos)
{
  static_assert(std::is_trivially_copyable<T>::value, "readPOD copies bytes");
  if(!payload::fits(pos, sizeof(T), std::size_t(bytes.size())))
    payload::fail("ReadPOD Error reading past end of attribute");
  std::memcpy(&value, bytes.constData() + pos, sizeof(T));
  pos += sizeof(T);
  return true;
}

// Copies n values of T into the n consecutive objects starting at first and advances pos.
template <typename T>
bool readPODVector(T& first, std::size_t n, const QByteArray& bytes, std::size_t& pos)
{
  static_assert(std::is_trivially_copyable<T>::value, "readPODVector copies bytes");
  if(n > std::numeric_limits<std::size_t>::max() / sizeof(T)
     || !payload::fits(pos, n * sizeof(T), std::size_t(bytes.size())))
    payload::fail("ReadPODVector Error reading past end of attribute");
  std::memcpy(&first, bytes.constData() + pos, n * sizeof(T));
  pos += n * sizeof(T);
  return true;
}

// Copies n raw bytes into dst and advances pos.
inline bool readChar(void* dst, quint32 n, const QByteArray& bytes, std::size_t& pos)
{
  if(!payload::fits(pos, n, std::size_t(bytes.size())))
    payload::fail("ReadChar Error reading past end of attribute");
  if(n > 0)
    std::memcpy(dst, bytes.constData() + pos, n);
  pos += n;
  return true;
}

template <typename T>
bool writePOD(const T& value, QByteArray& bytes)
{
  static_assert(std::is_trivially_copyable<T>::value, "writePOD copies bytes");
  bytes.append(reinterpret_cast<const char*>(&value), int(sizeof(T)));
  return true;
}

template <typename T>
bool writePODVector(const T& first, std::size_t n, QByteArray& bytes)
{
  static_assert(std::is_trivially_copyable<T>::value, "writePODVector copies bytes");
  bytes.append(reinterpret_cast<const char*>(&first), int(n * sizeof(T)));
  return true;
}

inline bool writeChar(const void* src, quint32 n, QByteArray& bytes)
{
  bytes.append(static_cast<const char*>(src), int(n));
  return true;
}

// Whether a value equals an attribute's default, which the payload leaves out. Doubles compare as
// doubles, so a NaN is never equal and always written.
template <typename T>
bool payloadEqual(const T& a, const T& b)
{
  return a == b;
}

// Keys whose values a payload cannot carry (only cell indices of 2^32 and more, below).
template <typename K>
bool fitsPayloadKey(const K&)
{
  return true;
}

// Encodings of the key and value types, as overloads of readAttr / writeAttr. Other record types
// add their own pair beside their type (found by argument-dependent lookup).

inline bool readAttr(int& value, const QByteArray& bytes, std::size_t& pos) { return readPOD(value, bytes, pos); }
inline bool writeAttr(const int& value, QByteArray& bytes) { return writePOD(value, bytes); }

inline bool readAttr(unsigned int& value, const QByteArray& bytes, std::size_t& pos) { return readPOD(value, bytes, pos); }
inline bool writeAttr(const unsigned int& value, QByteArray& bytes) { return writePOD(value, bytes); }

inline bool readAttr(double& value, const QByteArray& bytes, std::size_t& pos) { return readPOD(value, bytes, pos); }
inline bool writeAttr(const double& value, QByteArray& bytes) { return writePOD(value, bytes); }

// One byte; any non-zero byte is true.
inline bool readAttr(bool& value, const QByteArray& bytes, std::size_t& pos)
{
  unsigned char b = 0;
  readPOD(b, bytes, pos);
  value = b != 0;
  return true;
}
inline bool writeAttr(const bool& value, QByteArray& bytes)
{
  const unsigned char b = value ? 1 : 0;
  return writePOD(b, bytes);
}

// A text: 32-bit byte count, then its UTF-8 bytes; a zero byte among them ends the text.
inline bool readAttr(QString& value, const QByteArray& bytes, std::size_t& pos)
{
  quint32 n = 0;
  readPOD(n, bytes, pos);
  if(!payload::fits(pos, n, std::size_t(bytes.size())))
    payload::fail("ReadChar Error reading past end of attribute");
  const char* text = bytes.constData() + pos;
  value = QString::fromUtf8(text, int(qstrnlen(text, n)));
  pos += n;
  return true;
}
inline bool writeAttr(const QString& value, QByteArray& bytes)
{
  const QByteArray utf8 = value.toUtf8();
  writePOD(quint32(utf8.size()), bytes);
  return writeChar(utf8.constData(), quint32(utf8.size()), bytes);
}

// A byte array: 32-bit length, then the raw bytes.
inline bool readAttr(QByteArray& value, const QByteArray& bytes, std::size_t& pos)
{
  quint32 n = 0;
  readPOD(n, bytes, pos);
  if(!payload::fits(pos, n, std::size_t(bytes.size())))
    payload::fail("ReadChar Error reading past end of attribute");
  value = bytes.mid(int(pos), int(n));
  pos += n;
  return true;
}
inline bool writeAttr(const QByteArray& value, QByteArray& bytes)
{
  writePOD(quint32(value.size()), bytes);
  return writeChar(value.constData(), quint32(value.size()), bytes);
}

// Vectors of doubles: the components in order.
template <std::size_t N>
bool readAttr(Vector<N, double>& value, const QByteArray& bytes, std::size_t& pos)
{
  return readPODVector(value[0], N, bytes, pos);
}
template <std::size_t N>
bool writeAttr(const Vector<N, double>& value, QByteArray& bytes)
{
  return writePODVector(value[0], N, bytes);
}

// Matrices of doubles: the elements row after row.
template <std::size_t N, std::size_t M>
bool readAttr(Matrix<N, M, double>& value, const QByteArray& bytes, std::size_t& pos)
{
  return readPODVector(*value.data(), N * M, bytes, pos);
}
template <std::size_t N, std::size_t M>
bool writeAttr(const Matrix<N, M, double>& value, QByteArray& bytes)
{
  return writePODVector(*value.data(), N * M, bytes);
}

// Red, green, blue, alpha, one byte each.
inline bool readAttr(Color<unsigned char>& value, const QByteArray& bytes, std::size_t& pos)
{
  return readChar(&value[0], 4, bytes, pos);
}
inline bool writeAttr(const Color<unsigned char>& value, QByteArray& bytes)
{
  return writeChar(&value[0], 4, bytes);
}

// The two eigenvectors, then the three eigenvalues.
inline bool readAttr(SymmetricTensor& value, const QByteArray& bytes, std::size_t& pos)
{
  readPOD(value.ev1(), bytes, pos);
  readPOD(value.ev2(), bytes, pos);
  return readPOD(value.evals(), bytes, pos);
}
inline bool writeAttr(const SymmetricTensor& value, QByteArray& bytes)
{
  writePOD(value.ev1(), bytes);
  writePOD(value.ev2(), bytes);
  return writePOD(value.evals(), bytes);
}

// A cell: the low 32 bits of its index, widened with zero bits when read. An index the 32-bit
// field cannot hold is refused (false), so the caller can fail instead of aliasing another cell.
inline bool readAttr(CCIndex& value, const QByteArray& bytes, std::size_t& pos)
{
  quint32 v = 0;
  readPOD(v, bytes, pos);
  value = CCIndex(v);
  return true;
}
inline bool fitsPayloadKey(const CCIndex& value) { return value.value <= 0xffffffffUL; }
inline bool writeAttr(const CCIndex& value, QByteArray& bytes)
{
  if(!fitsPayloadKey(value))
    return false;
  return writePOD(quint32(value.value), bytes);
}

// An oriented cell: the cell as above, then its orientation as an unsigned 32-bit number, 0 for
// positive and 1 for negative; any other number is refused as damaged.
inline bool readAttr(ccf::OrientedObject<CCIndex>& value, const QByteArray& bytes, std::size_t& pos)
{
  readAttr(value.cell, bytes, pos);
  quint32 ro = 0;
  readPOD(ro, bytes, pos);
  if(ro > 1)
    payload::fail("ReadAttr Bad orientation in attribute");
  value.orientation = ccf::RO(ro);
  return true;
}
inline bool fitsPayloadKey(const ccf::OrientedObject<CCIndex>& value) { return fitsPayloadKey(value.cell); }
inline bool writeAttr(const ccf::OrientedObject<CCIndex>& value, QByteArray& bytes)
{
  if(!writeAttr(value.cell, bytes))
    return false;
  return writePOD(quint32(value.orientation), bytes);
}

// The per-cell record: its 64 bytes as they lie in memory, padding written as zeros.
inline bool readAttr(CCIndexData& value, const QByteArray& bytes, std::size_t& pos)
{
  readPOD(value, bytes, pos);
  // A stored byte other than 0 or 1 must not become a bool holding it.
  unsigned char selected = 0;
  std::memcpy(&selected, &value.selected, 1);
  value.selected = selected != 0;
  value.clearPadding();
  return true;
}
inline bool writeAttr(const CCIndexData& value, QByteArray& bytes)
{
  CCIndexData record = value;
  record.clearPadding();
  return writePOD(record, bytes);
}

// Whether every payload entry of a type has the same size, which lets a decode compute where each
// entry starts without reading the ones before. Record types of other areas may specialise it.
template <typename T>
struct PayloadFixedSize : std::is_arithmetic<T> {};
template <std::size_t N>
struct PayloadFixedSize<Vector<N, double>> : std::true_type {};
template <std::size_t N, std::size_t M>
struct PayloadFixedSize<Matrix<N, M, double>> : std::true_type {};
template <>
struct PayloadFixedSize<Color<unsigned char>> : std::true_type {};
template <>
struct PayloadFixedSize<SymmetricTensor> : std::true_type {};
template <>
struct PayloadFixedSize<CCIndex> : std::true_type {};
template <>
struct PayloadFixedSize<CCIndexData> : std::true_type {};
template <>
struct PayloadFixedSize<ccf::OrientedObject<CCIndex>> : std::true_type {};

} // namespace vlt
