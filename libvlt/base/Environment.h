#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <vector>

namespace vlt {

// Switch for debug output ("--debug").
extern bool DEBUG;

// Folders whose ".so" files are loaded as process libraries, in load order: the entries of
// VEXOLITH_PROCESS_PATH (colon-separated) when set, otherwise vexolith/processes beside libvlt.so;
// then the user's own process folder when it exists. Never the current folder.
QStringList processDirs();
// The user's own process folder ("processes" under the application data location).
QStringList userProcessDirs();

QDir libDir();
QDir includeDir();
QDir resourceDir();
QDir docDir();

// The current folder, where file dialogs start: the folder of the file the command line named,
// else the process's working folder.
void setCurrentPath(const QString& path);
QString currentPath();
// A relative file name is one in the process's working folder, where every file is opened, also
// when dialogs start in another current folder: a name recorded relative to it names the file
// that was read or written.
QString absoluteFilePath(const QString& name);
// The path relative to the working folder when it lies inside it, else unchanged.
QString stripCurrentDir(const QString& name);

// Thread count of every parallel loop; 0 takes OMP_NUM_THREADS when it holds a positive count
// (the first of a list), else the number of processors. Returns the count.
int vltSetOmpNumThreads(int n);
extern int vltOmpNumThreads;

// Whether runnable threads have waited for a core in the last moments (the kernel's record of CPU
// pressure over the time since the last reading, else a load average above the processors): there
// every thread of a team first waits for a core, which a short loop does not repay. Read again at
// most every 100 ms. vltAssumeCoresContended(0 or 1) fixes the answer, -1 reads again.
bool coresContended();
void vltAssumeCoresContended(int contended);

// The threads of a parallel loop over n items that gives each thread at least `grain` of them:
// from 1 (fewer than two grains, done by the calling thread) up to vltOmpNumThreads. Every thread
// of a team must be scheduled before the loop ends, and waking one costs more than a few items.
inline int loopThreads(std::size_t n, std::size_t grain)
{
  const std::size_t most = std::size_t(std::max(1, vltOmpNumThreads));
  return int(std::max<std::size_t>(1, std::min(most, n / std::max<std::size_t>(1, grain))));
}

// Runs every job once, side by side on up to vltOmpNumThreads threads, and returns when all are
// done; then rethrows the first exception a job threw, if any.
void runSideBySide(const std::vector<std::function<void()>>& jobs);

// There is no accelerator: these keep the interface of the callers.
bool initGPU();
void setHoldMemGPU(unsigned megabytes);
unsigned holdMemGPU();

}
