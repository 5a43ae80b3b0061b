#pragma once

#include <QDir>
#include <QString>
#include <QStringList>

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

// The current folder for dialogs and relative file names.
void setCurrentPath(const QString& path);
QString currentPath();
QString absoluteFilePath(const QString& name);
// The path relative to the current folder when it lies inside it, else unchanged.
QString stripCurrentDir(const QString& name);

// Thread count of every parallel loop; 0 takes the number of processors. Returns the count.
int vltSetOmpNumThreads(int n);
extern int vltOmpNumThreads;

// Runs every job once, side by side on up to vltOmpNumThreads threads, and returns when all are
// done; then rethrows the first exception a job threw, if any.
void runSideBySide(const std::vector<std::function<void()>>& jobs);

// There is no accelerator: these keep the interface of the callers.
bool initGPU();
void setHoldMemGPU(unsigned megabytes);
unsigned holdMemGPU();

}
