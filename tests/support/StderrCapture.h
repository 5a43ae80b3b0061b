#pragma once

#include <QString>

#include <iostream>
#include <sstream>
#include <string>

namespace vlt::test {

// Collects what is written to a standard stream while it lives (for the messages the program
// must print).
class StreamCapture {
public:
  explicit StreamCapture(std::ostream& stream) : _stream(stream), _old(stream.rdbuf(_buffer.rdbuf())) {}
  ~StreamCapture() { _stream.rdbuf(_old); }
  StreamCapture(const StreamCapture&) = delete;
  StreamCapture& operator=(const StreamCapture&) = delete;

  std::string text() const { return _buffer.str(); }
  QString qtext() const { return QString::fromStdString(_buffer.str()); }

private:
  std::ostringstream _buffer;
  std::ostream& _stream;
  std::streambuf* _old;
};

class StderrCapture : public StreamCapture {
public:
  StderrCapture() : StreamCapture(std::cerr) {}
};

class StdoutCapture : public StreamCapture {
public:
  StdoutCapture() : StreamCapture(std::cout) {}
};

// The same, giving its text as a QString.
class StderrText : public StderrCapture {
public:
  QString text() const { return qtext(); }
};

}
