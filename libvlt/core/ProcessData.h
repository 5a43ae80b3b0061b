#pragma once

#include "core/ViewFiles.h"
#include "data/Clip.h"
#include "data/CuttingSurface.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QWaitCondition>

#include <atomic>
#include <memory>

class QObject;
namespace qglviewer {
class Camera;
}

namespace vlt {

class Stack;
class Mesh;

// The record every process of the program shares: the data objects, the global drawing values and
// the link to the window. Owned by the set-up process.
struct ProcessData {
  QMap<QString, Stack*> stacks;  // owned by the record's owner
  QMap<QString, Mesh*> meshes;
  QString currentStackName;
  QString currentStoreName;
  double globalBrightness = 0.0;
  double globalContrast = 1.0;
  double globalShininess = 32.0;
  double globalSpecular = 0.2;
  int selectedLabel = 0;
  std::unique_ptr<Clip> clip1 = std::make_unique<Clip>(0);
  std::unique_ptr<Clip> clip2 = std::make_unique<Clip>(1);
  std::unique_ptr<Clip> clip3 = std::make_unique<Clip>(2);
  CuttingSurface cuttingSurface;
  QString actingFile;
  QString spareText;
  QString file;  // absolute path of the current view file
  // The files the view last read names, by stack; Load View reads them into the objects.
  QMap<QString, ViewFiles> viewFiles;
  // The files of the view last loaded that their objects could not read, by stack: a view saved
  // later keeps naming them while the store or mesh names no file and holds no change.
  QMap<QString, ViewFiles> unreadFiles;
  QString macroLine;
  QString lastCommandText;
  QObject* mainWindow = nullptr;  // receives the system commands; null without a window
  qglviewer::Camera* camera = nullptr;
  bool snapshotDone = false;
  std::atomic<bool> processRunning{false};
  // Set while the worker waits in a blocking window request, so the GUI may touch the data.
  std::atomic<bool> workerWaiting{false};
  // The pace of the window's refresh during a run of steps (Process::run): not within this many
  // seconds of the last one (the window's screen frame time; 0 after every step), and drawSeconds
  // is what the viewer's last frame took, a part of the refresh's cost. While drawing is set the
  // window is busy with a frame, which a refresh would wait for: a paced run leaves it for later.
  // The window keeps drawSeconds and drawing.
  std::atomic<double> refreshInterval{0};
  std::atomic<double> drawSeconds{0};
  std::atomic<bool> drawing{false};
  QMutex mutex;  // held by the window while it refreshes from the data after a run
  QWaitCondition waitCondition;
};

}
