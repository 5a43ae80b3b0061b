#pragma once

// A device that takes what is written in order and cannot seek, as a pipe does; it keeps the bytes.

#include <QByteArray>
#include <QIODevice>

namespace vlt::test {

class SequentialDevice : public QIODevice {
public:
  QByteArray bytes;
  bool isSequential() const override { return true; }

protected:
  qint64 readData(char*, qint64) override { return -1; }
  qint64 writeData(const char* data, qint64 n) override
  {
    bytes.append(data, int(n));
    return n;
  }
};

}
