#pragma once

// A stand-in for the render handlers' GL table: hands out buffer ids, keeps what each buffer was
// given and logs every call, so uploads are checked without a GL context.

#include "MeshProcessSystemRender.hpp"

#include <QByteArray>
#include <QString>

#include <cstring>

#include <map>
#include <vector>

namespace vlt::test {

class GLRecorder : public RenderGL {
public:
  struct Call {
    QString op;  // "gen", "bind", "data", "subdata", "is"
    unsigned id = 0;
    long offset = 0;
    long size = 0;
  };

  GLRecorder() { RenderGL::setCurrent(this); }
  ~GLRecorder() override { RenderGL::setCurrent(nullptr); }
  // Gives the calls back to the table over the real context.
  void uninstall() { RenderGL::setCurrent(nullptr); }
  GLRecorder(const GLRecorder&) = delete;
  GLRecorder& operator=(const GLRecorder&) = delete;

  void genBuffers(int n, unsigned* ids) override;
  void bindBuffer(unsigned target, unsigned id) override;
  void bufferData(unsigned target, std::ptrdiff_t size, const void* data, unsigned usage) override;
  void bufferSubData(unsigned target, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data) override;
  bool isBuffer(unsigned id) override;

  // The bytes a buffer holds now, as the typed entries of an array.
  template <typename T>
  std::vector<T> contents(unsigned id) const
  {
    const auto it = buffers.find(id);
    std::vector<T> out;
    if(it == buffers.end())
      return out;
    out.resize(std::size_t(it->second.size()) / sizeof(T));
    if(!out.empty())
      std::memcpy(static_cast<void*>(out.data()), it->second.constData(), out.size() * sizeof(T));
    return out;
  }
  // Calls of one kind, and the uploads (data and subdata) into one buffer.
  std::vector<Call> calls(const QString& op) const;
  std::vector<Call> uploads(unsigned id) const;
  void clearLog() { log.clear(); }

  std::vector<Call> log;
  std::map<unsigned, QByteArray> buffers;
  unsigned bound = 0;
  unsigned nextId = 1;
  // Calls that wrote past a buffer's end or into no bound buffer.
  int faults = 0;
};

}
