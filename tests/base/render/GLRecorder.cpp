/*
 * Mimics buffer uploads in memory: bindBuffer picks the buffer that later bufferData and
 * bufferSubData calls write to, and both log the call before checking it, so a rejected upload
 * shows in the log as well as in the fault count.
 */
#include "GLRecorder.h"

#include <cstring>

namespace vlt::test {

void GLRecorder::genBuffers(int n, unsigned* ids)
{
  for(int i = 0; i < n; ++i) {
    ids[i] = nextId++;
    // Looking the id up creates its empty entry, which is what makes isBuffer and bufferData
    // accept it.
    buffers[ids[i]];
    log.push_back({"gen", ids[i], 0, 0});
  }
}

void GLRecorder::bindBuffer(unsigned, unsigned id)
{
  bound = id;
  log.push_back({"bind", id, 0, 0});
}

void GLRecorder::bufferData(unsigned, std::ptrdiff_t size, const void* data, unsigned)
{
  log.push_back({"data", bound, 0, long(size)});
  if(bound == 0 || buffers.count(bound) == 0) {
    ++faults;
    return;
  }
  buffers[bound] = QByteArray(static_cast<const char*>(data), int(size));
}

void GLRecorder::bufferSubData(unsigned, std::ptrdiff_t offset, std::ptrdiff_t size, const void* data)
{
  log.push_back({"subdata", bound, long(offset), long(size)});
  auto it = buffers.find(bound);
  // A write may end exactly at the buffer's end: in 60 bytes, offset 24 with size 36 passes, size
  // 37 faults.
  if(bound == 0 || it == buffers.end() || offset < 0 || size < 0 || offset + size > it->second.size()) {
    ++faults;
    return;
  }
  std::memcpy(it->second.data() + offset, data, std::size_t(size));
}

bool GLRecorder::isBuffer(unsigned id)
{
  log.push_back({"is", id, 0, 0});
  return buffers.count(id) > 0;
}

std::vector<GLRecorder::Call> GLRecorder::calls(const QString& op) const
{
  std::vector<Call> out;
  for(const Call& c : log)
    if(c.op == op)
      out.push_back(c);
  return out;
}

std::vector<GLRecorder::Call> GLRecorder::uploads(unsigned id) const
{
  std::vector<Call> out;
  for(const Call& c : log)
    if((c.op == "data" || c.op == "subdata") && c.id == id)
      out.push_back(c);
  return out;
}

}
