#include "base/Environment.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
#include <omp.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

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

// Set to the process id by the start-up restart, so that the restarted program tells the spin count
// it was given from one the user set.
const char* const restartMark = "VEXOLITH_OMP_RESTART";

// The arguments as the program got them, each ended by a NUL. The file is closed on return, so
// a restart does not hand its descriptor on.
std::string commandLineText()
{
  std::ifstream file("/proc/self/cmdline", std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
}

// Valgrind runs the program on its own core, which preloads its library into the program (and takes
// it out of the environment of a program it does not follow). /proc/self/exe is that core, which
// refuses to be started by itself.
bool underValgrind()
{
  const char* preload = std::getenv("LD_PRELOAD");
  if(!preload)
    return false;
  const std::string list(preload);
  for(std::size_t at = 0; at < list.size();) {
    const std::size_t end = std::min(list.find_first_of(": ", at), list.size());
    const std::string entry = list.substr(at, end - at);
    const std::size_t slash = entry.rfind('/');
    if(entry.compare(slash == std::string::npos ? 0 : slash + 1, 15, "vgpreload_core-") == 0)
      return true;
    at = end + 1;
  }
  return false;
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

void vltShortOmpSpinWait()
{
  // The restarted program (execv keeps the process id) drops the setting it was given: the runtime
  // has read it as it loaded, and the programs this one starts get the user's environment.
  const std::string self = std::to_string(getpid());
  if(const char* mark = std::getenv(restartMark)) {
    const bool restarted = self == mark;
    unsetenv(restartMark);
    if(restarted) {
      unsetenv("GOMP_SPINCOUNT");
      return;
    }
  }
  if(std::getenv("OMP_WAIT_POLICY") || std::getenv("GOMP_SPINCOUNT") || underValgrind())
    return;
  std::string text = commandLineText();
  std::vector<char*> args;
  std::size_t at = 0;
  for(std::size_t end; (end = text.find('\0', at)) != std::string::npos; at = end + 1)
    args.push_back(text.data() + at);
  if(args.empty())
    return;
  args.push_back(nullptr);
  if(setenv("GOMP_SPINCOUNT", "30000", 1) == 0 && setenv(restartMark, self.c_str(), 1) == 0)
    execv("/proc/self/exe", args.data());
  unsetenv("GOMP_SPINCOUNT");
  unsetenv(restartMark);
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
