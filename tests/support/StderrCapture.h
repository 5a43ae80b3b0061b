#pragma once

#include <QString>

#include <iostream>
#include <sstream>
#include <string>

namespace vlt::test {

// Collects what is written to std::cerr while it lives (for the messages the program must print).
class StderrCapture {
public:
  StderrCapture() : _old(std::cerr.rdbuf(_buffer.rdbuf())) {}
  ~StderrCapture() { std::cerr.rdbuf(_old); }
  StderrCapture(const StderrCapture&) = delete;
  StderrCapture& operator=(const StderrCapture&) = delete;

  std::string text() const { return _buffer.str(); }
  QString qtext() const { return QString::fromStdString(_buffer.str()); }

private:
  std::ostringstream _buffer;
  std::streambuf* _old;
};

// The same, giving its text as a QString.
class StderrText : public StderrCapture {
public:
  QString text() const { return qtext(); }
};

}
