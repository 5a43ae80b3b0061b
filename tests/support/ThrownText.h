#pragma once

// The message a call throws, for comparing exact error texts.

#include <QString>

#include <string>

namespace vlt::test {

// The text of a thrown QString, or "" when nothing was thrown.
template <typename F> std::string thrownText(F f)
{
  try {
    f();
  } catch(const QString& text) {
    return text.toStdString();
  }
  return std::string();
}

}
