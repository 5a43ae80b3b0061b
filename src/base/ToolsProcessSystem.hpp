#pragma once

// Saving and restoring a whole piece of work: the view file, every object's data, snapshots.

#include "core/Process.h"
#include "core/ViewFiles.h"

#include <QMap>
#include <QSize>
#include <QString>
#include <QStringList>

namespace vlt {

class Mesh;
class Stack;
class Store;

// "Tools/System/Save View": the window writes the view file. A mesh that holds cells but has no
// file would not come back with the view: over a window the user names its file, which the run
// writes before the view; without one, the run's status line names the meshes left out.
class SaveViewFile : public Process {
  Q_OBJECT
public:
  SaveViewFile(const Process& parent);
  // Asks for the file over a parent and gives it the ".vltv" suffix, then for the file of every
  // mesh without one; false on an empty name or when the user cancels.
  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const QString& fileName);
  // Stack name to the file the user gave its mesh in initialize; used by the next run only.
  const QMap<QString, QString>& meshFiles() const { return _meshFiles; }

private:
  QMap<QString, QString> _meshFiles;
};

// "Tools/System/Load View": the window reads the view file, then every object reloads its data.
// Without a current stack, one that was read becomes current, whether or not every file read.
// A named view drops the stacks and stores it does not name, so nothing of the view before is left.
class LoadViewFile : public Process {
  Q_OBJECT
public:
  LoadViewFile(const Process& parent);
  bool initialize(QWidget* parent) override;
  bool run() override;
  // An empty name (the start-up call) reads the window's default view.
  bool run(QString fileName);
};

// "Tools/System/Quick Save": every mesh that has a file name, the view file, then every store that
// has a file name, each written back to its file. A failed save does not stop the others; the run
// then fails naming them. A file in another format than the program's own is replaced only when
// the user said so for that file; without a window it is left, as is a view that has no file name
// yet or a mesh with cells but no file, and the run says so in one status line.
class QuickSaveFile : public Process {
  Q_OBJECT
public:
  QuickSaveFile(const Process& parent);
  // Over a parent: asks for a view file when there is none yet, for the file of each mesh with
  // cells but none, and whether to replace each changed store's file of another format. False
  // (nothing saved) when the user cancels.
  bool initialize(QWidget* parent) override;
  bool run() override;
  // Write one object back to its file (nothing without a file name); a failure is remembered
  // for the run's error message, an object left unsaved for its status line.
  void saveMesh(Mesh& mesh);
  void saveStore(Store& store, int compression);

private:
  // The view file Save View holds, else the current one.
  QString currentViewFile() const;

  QStringList _failures;
  QStringList _left;
  // What initialize settled over a window (the view file, the stores whose foreign file may be
  // replaced); used by the next run only.
  bool _asked = false;
  QString _viewFile;
  QStringList _replace;
  QMap<QString, QString> _meshFiles;
};

// "Tools/System/Snapshot": an image of the current view.
class TakeSnapshot : public Process {
  Q_OBJECT
public:
  TakeSnapshot(const Process& parent);
  bool run() override;
  bool run(const QString& fileName, const QSize& size, int quality, double oversampling);
};

// "Tools/System/Load All": reloads every store and mesh from the file it names; an imported file
// replaces the complex it was imported into. Objects whose reader fails are emptied; the run then
// fails with "Errors:" and one line per failure.
class LoadAllData : public Process {
  Q_OBJECT
public:
  LoadAllData(const Process& parent);
  // Reads every store and mesh again from its own file.
  bool run() override;
  // Reads the objects from the files a view named (by stack): the stores of a stack it names from
  // the files it lists for them, none for a store it does not list, and the objects of the stacks
  // it does not name from their own. Each store is emptied first, so
  // that one left unread names no file; an object names a file only once it was read from it. A
  // mesh that fails to read a view's file is emptied, and so is one whose view names no file: none
  // keeps the cells or the file of the view before. A mesh whose own file does not read loses
  // what that file filled only: all of it for a mesh file, the complex an import filled else.
  // Every failure is listed; the other objects are still read.
  bool run(const QMap<QString, ViewFiles>& named);
  bool loadStore(Stack& stack, Store& store, const QString& fileName, QStringList& errors);
};

}
