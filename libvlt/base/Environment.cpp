#include "base/Environment.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
#include <omp.h>

#include <algorithm>
#include <cstdlib>
#include <exception>

namespace vlt {

bool DEBUG = false;
int vltOmpNumThreads = 1;

namespace {
QString currentFolder;
unsigned holdMem = 0;

// The folder of libvlt.so itself, so every program and test of a build sees the same folders.
QString layerFolder()
{
  Dl_info info{};
  if(dladdr(reinterpret_cast<void*>(&processDirs), &info) && info.dli_fname)
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
  return QString();
}

// The count OMP_NUM_THREADS asks for (the outermost level of a list); 0 when it is not set or
// not a positive count.
int threadsFromEnvironment()
{
  const QByteArray text = qgetenv("OMP_NUM_THREADS");
  bool ok = false;
  const int n = text.split(',').first().trimmed().toInt(&ok);
  return ok && n > 0 ? n : 0;
}

}

QStringList userProcessDirs()
{
  const QString base = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
  if(base.isEmpty())
    return {};
  return {QDir(base).filePath("processes")};
}

QStringList processDirs()
{
  QStringList dirs;
  const QByteArray env = qgetenv("VEXOLITH_PROCESS_PATH");
  if(!env.isEmpty()) {
    for(const QString& d : QString::fromLocal8Bit(env).split(':', Qt::SkipEmptyParts))
      if(QFileInfo(d).isAbsolute())
        dirs << QDir::cleanPath(d);
  } else
    dirs << QDir(libDir()).filePath("vexolith/processes");
  for(const QString& d : userProcessDirs())
    if(QFileInfo(d).isDir() && !dirs.contains(d))
      dirs << d;
  return dirs;
}

QDir libDir() { return QDir(layerFolder()); }
QDir includeDir() { return QDir(QDir::cleanPath(layerFolder() + "/../include/vexolith")); }
QDir resourceDir() { return QDir(QDir::cleanPath(layerFolder() + "/../share/vexolith")); }
QDir docDir() { return QDir(QDir::cleanPath(layerFolder() + "/../share/doc/vexolith")); }

void setCurrentPath(const QString& path) { currentFolder = QDir(path).absolutePath(); }

QString currentPath() { return currentFolder.isEmpty() ? QDir::currentPath() : currentFolder; }

QString absoluteFilePath(const QString& name)
{
  if(name.isEmpty() || QFileInfo(name).isAbsolute())
    return name;
  return QDir::cleanPath(QDir::current().absoluteFilePath(name));
}

QString stripCurrentDir(const QString& name)
{
  if(name.isEmpty())
    return name;
  const QDir cur = QDir::current();
  const QString abs = QDir::cleanPath(cur.absoluteFilePath(name));
  const QString rel = cur.relativeFilePath(abs);
  if(rel.startsWith("../") || rel == ".." || QFileInfo(rel).isAbsolute())
    return name;
  return rel;
}

int vltSetOmpNumThreads(int n)
{
  if(n <= 0)
    n = threadsFromEnvironment();
  if(n <= 0)
    n = omp_get_num_procs();
  omp_set_dynamic(0);
  omp_set_num_threads(n);
  vltOmpNumThreads = n;
  return n;
}

void runSideBySide(const std::vector<std::function<void()>>& jobs)
{
  std::exception_ptr error;
  const int n = int(jobs.size());
#pragma omp parallel for num_threads(std::max(1, std::min(n, vltOmpNumThreads))) schedule(dynamic, 1)
  for(int i = 0; i < n; ++i) {
    try {
      jobs[std::size_t(i)]();
    } catch(...) {
#pragma omp critical(runSideBySideError)
      if(!error)
        error = std::current_exception();
    }
  }
  if(error)
    std::rethrow_exception(error);
}

bool initGPU() { return true; }
void setHoldMemGPU(unsigned megabytes) { holdMem = megabytes; }
unsigned holdMemGPU() { return holdMem; }

}
