/*
 * Finds the library's folders, turns file names into absolute or relative ones, and keeps
 * process-wide settings for the thread count and core contention. The install folders derive from
 * the place the shared library was loaded from, so moving the whole tree moves them along. Thread
 * settings feed the parallel code: runSideBySide caps its team at vltOmpNumThreads, which stays 1
 * until vltSetOmpNumThreads is called. coresContended answers from a forced value if one is set,
 * otherwise from a briefly cached measurement.
 */
#include "base/Environment.h"

#include <QFileInfo>
#include <QStandardPaths>

#include <dlfcn.h>
#include <omp.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <mutex>

namespace vlt {

bool DEBUG = false;
int vltOmpNumThreads = 1;

namespace {
QString currentFolder;
unsigned holdMem = 0;

// The folder of libvlt.so itself, so every program and test of a build sees the same folders.
QString layerFolder()
{
  // dladdr maps the address of a function in this library to the object file that contains it,
  // which is why the result does not depend on the running executable.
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
  // "4,2" gives 4 and " 8 " gives 8, while "abc" fails the conversion and gives 0.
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

// The environment variable replaces the built-in folder, not the user's, which follow in either
// case if they exist. Relative entries in the variable are dropped.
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
  // With /data as the working directory, /data/a/b.tif becomes a/b.tif, but /other/b.tif would
  // need ../ and so comes back as it was given.
  if(rel.startsWith("../") || rel == ".." || QFileInfo(rel).isAbsolute())
    return name;
  return rel;
}

// A count of 0 or less means choose one: first the environment's, then the number of processors.
// Dynamic adjustment is turned off so that the runtime does not shrink teams on its own.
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

namespace {

// -1 means measure; 0 and 1 force the answer.
std::atomic<int> assumedContention{-1};

// The share of the time since the last call in which some runnable thread waited for a core, from
// the microseconds /proc/pressure/cpu counts ("some ... total="); its 10-second average at the
// first call. Negative where the kernel keeps no such record.
double cpuPressure()
{
  // These statics have no lock of their own; coresContended calls this while holding its mutex.
  static double lastTotal = -1;
  static std::chrono::steady_clock::time_point lastTime;
  std::FILE* file = std::fopen("/proc/pressure/cpu", "r");
  if(!file)
    return -1;
  double avg10 = 0, total = 0;
  // The starred fields are skipped and not counted, so a full match returns 2.
  const int read = std::fscanf(file, "some avg10=%lf avg60=%*f avg300=%*f total=%lf", &avg10, &total);
  std::fclose(file);
  if(read != 2)
    return -1;
  const auto now = std::chrono::steady_clock::now();
  const double micros = std::chrono::duration<double, std::micro>(now - lastTime).count();
  // A total that grew by 30000 in 100000 microseconds gives 0.3; avg10 is a percentage, hence the
  // division.
  const double share = lastTotal >= 0 && micros > 0 ? (total - lastTotal) / micros : avg10 / 100;
  lastTotal = total;
  lastTime = now;
  return share;
}

}

bool coresContended()
{
  const int assumed = assumedContention.load(std::memory_order_relaxed);
  if(assumed >= 0)
    return assumed != 0;
  static std::atomic<bool> contended{false};
  static std::atomic<std::int64_t> nextReading{0};
  static std::mutex reading;
  const std::int64_t now = std::chrono::steady_clock::now().time_since_epoch().count();
  if(now < nextReading.load(std::memory_order_relaxed))
    return contended.load(std::memory_order_relaxed);
  // One thread measures while the others return the previous answer instead of waiting.
  const std::unique_lock<std::mutex> lock(reading, std::try_to_lock);
  if(!lock.owns_lock())
    return contended.load(std::memory_order_relaxed);
  // The 100 ms are converted to the clock's own ticks, the unit of now.
  nextReading = now + std::chrono::steady_clock::duration(std::chrono::milliseconds(100)).count();
  const double pressure = cpuPressure();
  double load = 0;
  // A fifth of the time with a thread waiting: most loops of a team would wait at their end.
  contended = pressure >= 0 ? pressure > 0.2 : getloadavg(&load, 1) == 1 && load > omp_get_num_procs();
  return contended.load(std::memory_order_relaxed);
}

void vltAssumeCoresContended(int contended) { assumedContention = contended < 0 ? -1 : contended != 0; }

void runSideBySide(const std::vector<std::function<void()>>& jobs)
{
  // An exception must not leave an OpenMP region, so the first one caught is kept and rethrown
  // after the loop; the remaining jobs still run.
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
