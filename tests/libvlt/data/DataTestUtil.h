#pragma once

#include <QByteArray>
#include <QString>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace testutil {

inline std::string hex(const QByteArray& bytes) { return bytes.toHex(' ').toUpper().toStdString(); }

// Bytes from hex digits; blanks are ignored.
inline QByteArray fromHex(const char* digits) { return QByteArray::fromHex(QByteArray(digits).replace(' ', "")); }

// What a call writes on standard output and standard error.
struct Output {
  std::string out, err;
};

template <typename F>
Output captureOutput(F&& f)
{
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  f();
  Output o;
  o.out = testing::internal::GetCapturedStdout();
  o.err = testing::internal::GetCapturedStderr();
  return o;
}

inline const char* const POD = "ReadPOD Error reading past end of attribute";
inline const char* const PODV = "ReadPODVector Error reading past end of attribute";
inline const char* const CHAR = "ReadChar Error reading past end of attribute";

// An independent encoder of payloads for the tests: it appends fields and remembers, for every
// field, where it ends and which reader message a payload cut inside it must give.
class Fields {
public:
  template <typename T>
  Fields& pod(const T& v, const char* message = POD)
  {
    return raw(&v, sizeof(T), message);
  }
  Fields& raw(const void* data, std::size_t n, const char* message)
  {
    bytes.append(static_cast<const char*>(data), int(n));
    if(n > 0)
      ends.emplace_back(bytes.size(), message);
    return *this;
  }
  Fields& text(const QByteArray& utf8)
  {
    pod(quint32(utf8.size()));
    return raw(utf8.constData(), std::size_t(utf8.size()), CHAR);
  }
  // The message for a payload cut to its first n bytes.
  const char* messageAt(int n) const
  {
    for(const auto& e : ends)
      if(e.first > n)
        return e.second;
    return nullptr;
  }

  QByteArray bytes;
  std::vector<std::pair<int, const char*>> ends;
};

} // namespace testutil
