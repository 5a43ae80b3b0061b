#pragma once

#include "core/ProcessParms.h"

#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <atomic>
#include <cstddef>

class QSize;
class QWidget;
namespace qglviewer {
class Camera;
}

namespace vlt {

template <std::size_t N, typename T> class Vector;
class Quaternion;

struct ProcessData;
class Clip;
class CuttingSurface;
class Mesh;
class Stack;
class Store;
enum class WindowRequest : int;

// Base of every process. A process is built once by its factory with a parent process, whose
// shared data record it then uses; its string parameters come from ProcessParms.
class Process : public QObject, public virtual ProcessParms {
  Q_OBJECT
public:
  enum ProcessAction { run_action = 0, step_action = 1, rewind_action = 2 };

  // The new process shares the parent's data record.
  Process(const Process& parent);
  ~Process() override;

  // Called on the GUI thread before run() or step(); may show dialogs.
  virtual bool initialize(QWidget* parent);
  // Calls step() until it returns false or the user cancels, refreshing state and view after the
  // steps at the pace the window sets (after every step without one); the result is that of a
  // final progress poll.
  virtual bool run();
  virtual bool step();
  // The steps the last run() has done so far (counted from 0 at its start; 0 for a run of its
  // own that does no steps).
  unsigned stepsDone() const { return _steps; }
  virtual bool rewind(QWidget* parent);
  virtual bool finalize(QWidget* parent);
  virtual int numParms() const;

  // The registered process of that menu path ("_" and blank compare equal), with the parameter
  // values the registry holds, or null.
  Process* getProcess(const QString& name) const;
  template <typename P> bool getProcess(const QString& name, P*& process) const
  {
    process = dynamic_cast<P*>(getProcess(name));
    return process != nullptr;
  }

  // Acts on the data record of that process from now on: the single instance of a process serves
  // whoever asks for it, also a second record of a test or a headless host.
  void useDataOf(const Process& asker) { _data = asker._data; }

  // Takes the values the registry holds for this process when their count fits.
  void setCurrentParms();

  // Stores the message and returns false, so `return setErrorMessage(...)` fails a process.
  bool setErrorMessage(const QString& text);
  const QString& errorMessage() const { return _errorMessage; }
  void clearErrorMessage() { _errorMessage.clear(); }
  void setStatus(const QString& text, bool alsoPrint = true) const;

  // One line of script that repeats this call with the given values (for the macro log).
  QString pythonCall(const QStringList& values) const;

  // Ask the window to refresh its panels from the data, and to redraw the view. From the worker
  // thread they return when the window is done.
  bool updateState();
  bool updateViewer();
  // Delivers a request to the window (on the GUI thread) and returns its result; the numbers are
  // those of WindowRequest (core/WindowRequest.h).
  bool systemCommand(int code, const QStringList& args = QStringList());
  bool systemCommand(WindowRequest request, const QStringList& args = QStringList());

  // Window requests of the tools, carried out on the GUI thread. Each is false when there is no
  // window or the window could not do it; the error message then says why.
  // Makes the file the current view file and reads it (an empty name included).
  bool loadView(const QString& fileName);
  // Makes the file the current view file and writes it.
  bool saveView(const QString& fileName);
  // Whether a read of the file may empty these stores of the stack by giving it the new size: the
  // window asks the user. Without a window the read goes on (true), and its status names them.
  bool mayEmptyStores(const QString& file, const QString& stack, const QString& size, const QStringList& stores);
  // Writes an image of the view; a width or height below 1 means the viewer's own.
  bool takeSnapshot(const QString& fileName, const QSize& size, int quality, double oversampling);
  // Places a scene frame ("Stack1", "Stack2", "Clip1".."Clip3", "CutSurf") with its visibility word.
  bool setFrameVis(const QString& name, quint64 word, const Vector<3, double>& position,
                   const Quaternion& orientation);
  // Sets the camera's scene centre, zoom, position and orientation.
  bool setCameraVis(const Vector<3, double>& position, const Quaternion& orientation,
                    const Vector<3, double>& center, double zoom);
  // The viewer's camera; null without a window.
  qglviewer::Camera* camera() const;

  ProcessData* processData() const { return _data; }

  // The stacks of the shared record, by name (the window, or the headless host, owns them).
  const QMap<QString, Stack*>& stacks() const;
  QString currentStackName() const;
  // "Stack1", "Stack2", ...: the first name no stack has.
  QString nextStackName() const;
  Stack* currentStack() const;
  // With two stacks the one that is not current; with more the next after the current one in
  // name order (wrapping around).
  Stack* otherStack() const;
  // Lookup flags: 1 an empty name means the current stack, 16 an empty name means the other
  // stack, 2 a missing stack is made (named by nextStackName() when the name is empty).
  enum StackFlags { CurrentStack = 1, CreateStack = 2, OtherStack = 16 };
  Stack* getStack(const QString& name, int flags = CurrentStack);
  // The stack that the parameter "Stack" names, found with getStack(value, flags), and the store
  // of it that "Store" names, found with Stack::getStore(value, flags) (4: an empty name is the
  // current store). A missing one throws "<process>::run No current stack or bad stack name:
  // <value>" (or "... store ...").
  Stack& parmStack(int flags = CurrentStack);
  Store& parmStore(Stack& stack, int flags = 4);
  // Makes the stack and its store current (an empty store name keeps the stack's current store);
  // the window then selects them. False when there is no such stack.
  bool setCurrentStack(const QString& stack, const QString& store);
  // Asks the window to delete the stack with its stores and mesh; true when the stack is gone.
  bool deleteStack(const QString& name);
  // Asks the window to rename the stack; true when the stack then goes by the new name.
  bool renameStack(const QString& oldName, const QString& newName);

  // The meshes of the shared record, one per stack and under the stack's name.
  const QMap<QString, Mesh*>& meshes() const;
  Mesh* currentMesh() const;
  Mesh* otherMesh() const;
  // The mesh of the stack that getStack(name, flags) finds or makes; null when there is none.
  Mesh* getMesh(const QString& name, int flags = CurrentStack);
  // The mesh of the stack that the parameter "Stack" names, found with getMesh(value), and the
  // name of its complex that "CC Name" gives (Mesh::getCCName: empty is the current one). A
  // missing one throws "<process>::run Invalid stack name or no current stack: <value>" (or
  // "... Invalid cell complex name or no current cell complex: <value>").
  Mesh& parmMesh();
  QString parmCCName(const Mesh& mesh) const;
  // Empties the mesh of that stack (on the GUI thread). False when there is no such mesh.
  bool resetMesh(const QString& stackName);

  // The file the process reads or writes, which the window shows in its title; a view file is
  // also kept as the record's file.
  const QString& actingFile() const;
  void actingFile(const QString& fileName, bool viewFile = false);
  // The absolute path of the current view file.
  const QString& file() const;

  // Registers a stack and its mesh under a name; the record owns them from then on (objects it
  // held under that name before are freed).
  void addImgData(const QString& name, Stack* stack, Mesh* mesh);
  // Drops the stack and mesh of that name and frees them.
  void deleteImgData(const QString& name);
  // Moves the stack and mesh of oldName to newName (which must be free) and renames them. False
  // when there is nothing to move or the new name is taken.
  bool renameImgData(const QString& oldName, const QString& newName);

  // Global drawing values shared by all stacks.
  double globalBrightness() const;
  double globalContrast() const;
  double globalShininess() const;
  double globalSpecular() const;
  void setGlobalBrightness(double value);
  void setGlobalContrast(double value);
  void setGlobalShininess(double value);
  void setGlobalSpecular(double value);
  // The label the user picked in the viewer.
  int selectedLabel() const;
  void setSelectedLabel(int label);

  // The three clipping slabs and the cutting surface; null only without a record.
  Clip* clip1() const;
  Clip* clip2() const;
  Clip* clip3() const;
  CuttingSurface* cuttingSurface() const;

protected:
  // For the set-up process, which owns the record (see SetupProcess).
  Process();
  void setProcessData(ProcessData* data) { _data = data; }

private:
  // The run's thread starts every run's step count from 0, also that of a run of its own.
  friend class ProcessThread;

  // A system command whose failure the window reports through the error message.
  bool windowRequest(WindowRequest request, const QStringList& args);

  ProcessData* _data = nullptr;
  QString _errorMessage;
  // Written by the run's thread, read by the window while that thread waits for a refresh.
  std::atomic<unsigned> _steps{0};
};

}

Q_DECLARE_METATYPE(vlt::Process*)
