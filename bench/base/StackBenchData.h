#pragma once

// What the stack benchmarks share: the set-up process that holds their stacks, and a temporary
// folder for the raw voxel files their peer tools read.

#include "base/HostVector.h"
#include "core/SetupProcess.h"

#include <QFile>
#include <QTemporaryDir>

#include <string>

namespace vlt::bench {

struct StackBenchData {
  QTemporaryDir folder;
  SetupProcess setup;

  // Writes the voxels as a raw file of the folder.
  void write(const char* name, const HostVector<ushort>& v) const
  {
    QFile out(folder.filePath(name));
    out.open(QIODevice::WriteOnly);
    out.write(reinterpret_cast<const char*>(v.data()), qint64(v.size() * 2));
  }
  std::string path(const char* name) const { return folder.filePath(name).toStdString(); }
};

}
