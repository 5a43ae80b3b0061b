// Running processes from the window: launch and completion, the refresh from the shared data
// afterwards, the stack data objects, and the system commands of running processes.

#include "Vexolith.h"

#include "ImgDataWidget.h"
#include "MessageBoxes.h"
#include "ProcessParmsModel.h"
#include "SnapshotNames.h"
#include "VLTCamera.h"
#include "VexolithViewer.h"

#include "algo/UpdateGeometry.h"
#include "base/Environment.h"
#include "base/Progress.h"
#include "base/QStringStream.h"
#include "base/StringParsers.h"
#include "cc/CCStructure.h"
#include "core/Process.h"
#include "core/ProcessData.h"
#include "core/ProcessDefinition.h"
#include "core/ProcessThread.h"
#include "core/SetupProcess.h"
#include "core/WindowRequest.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ImgData.h"
#include "io/SelectPixPayload.h"
#include "solver/SolverParms.hpp"

#include <QAbstractSlider>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenuBar>
#include <QScreen>
#include <QTextStream>
#include <QToolBar>

#include <algorithm>
#include <cmath>
#include <exception>
#include <iostream>

namespace {

// updateCCData falls back on this process when a complex names no render process of its own or
// names one that cannot be made.
const QString defaultRenderProcess = QStringLiteral("Mesh/System/Render/Render");
// processCommandFinished compares the worker's error text with this one. An exact match counts as
// a stop by the user and not as an error, so no error box is shown for it.
const QString userCancelText = QStringLiteral("UserCancel");

// A text of a complex without making an entry for it.
QString ccText(const vlt::Mesh& mesh, const QString& cc, const QString& key)
{
  // Both lookups go through find, because operator[] would insert the missing key. A missing
  // complex and a missing key both give an empty string, so callers cannot tell "not set" from
  // "set to nothing".
  const auto& all = mesh.ccAttrs();
  const auto c = all.find(cc);
  if(c == all.end())
    return QString();
  const auto k = c->second.find(key);
  return k == c->second.end() ? QString() : k->second;
}

// One NaN or infinite component is enough to make this false; setCameraVis uses it to refuse a
// vector before it touches the camera.
bool allFinite(const vlt::Vector<3, double>& v)
{
  return std::isfinite(v[0]) && std::isfinite(v[1]) && std::isfinite(v[2]);
}

vlt::Quaternion toQuaternion(const QString& text)
{
  // The four numbers are passed on in the order in which they stand in the text; no reordering and
  // no normalising happens here.
  const vlt::Vector<4, double> v = vlt::stringTo<vlt::Vector<4, double>>(text);
  return vlt::Quaternion(v[0], v[1], v[2], v[3]);
}

// How far a run of steps has come: its step count and, for a solver, the residual norm of its
// last step.
QString stepText(const vlt::Process& process)
{
  // With 12 steps done and a last norm of 0.0012345 the result is "step 12, norm 0.00123", as the
  // format keeps three significant digits. A process that is not a solver gives just "step 12".
  QString text = QString("step %1").arg(process.stepsDone());
  const auto* solver = dynamic_cast<const vlt::SolverParms*>(&process);
  // A norm that is NaN or infinite is left out, so the status bar shows the step count alone.
  if(solver && std::isfinite(solver->lastNorm))
    text += QString(", norm %1").arg(solver->lastNorm, 0, 'g', 3);
  return text;
}

}

// ---------------------------------------------------------------------------------------------
// Launch and completion

void Vexolith::connectLaunchControls()
{
  // These slots do not follow Qt's on_<object>_<signal> naming, so connecting by name would not
  // find them and they are connected by hand.
  connect(ui.actionEraseSelection, &QAction::triggered, this, &Vexolith::eraseSelect);
  connect(ui.actionFillSelection, &QAction::triggered, this, &Vexolith::fillSelect);
  connect(ui.actionDeleteSelection, &QAction::triggered, this, &Vexolith::deleteSelection);
}

// launchProcess sets this just before the worker starts, and processCommandFinished clears it once
// the process has been finalized. Both calls must stay paired, or the window remains locked.
void Vexolith::setBusy(bool busy)
{
  menuBar()->setDisabled(busy);
  for(QToolBar* bar : {ui.volumeToolbar, ui.miscToolbar, ui.meshToolbar})
    bar->setDisabled(busy);
  // Disabling a menu bar or a toolbar disables the widget and not the QAction, so the three
  // process actions are switched off themselves.
  for(QAction* a : {ui.actionRewind, ui.actionRun, ui.actionStep})
    a->setDisabled(busy);
  // This flag is more than a display state: the Run, Step and Rewind slots test it, and
  // updateStateFromProcess leaves the process's parameters alone while it is set.
  ui.Viewer->processRunning = busy;
}

bool Vexolith::launchProcess(const QString& name, const QStringList& parms, int action, bool useGui)
{
  // processThread is set from the start of a run until processCommandFinished clears it, so a
  // second launch in between is refused. The refusal shows no message; only the return value tells
  // the caller.
  if(processThread)
    return false;

  // The all-ones value marks "no count reported". If it is still there after a failed check, the
  // process name was unknown; otherwise it holds the wanted number. A process that wants 3
  // parameters and gets 2 leads to "Expected 3 arguments for process X, but 2 were provided".
  quint64 expected = ~quint64(0);
  if(!vlt::checkProcessParms(name, parms, &expected)) {
    if(expected == ~quint64(0))
      MessageBoxes::current().critical(this, "Error starting process",
                                       QString("There is no process named '%1'").arg(name));
    else
      MessageBoxes::current().critical(
        this, "Error starting process",
        QString("Expected %1 arguments for process %2, but %3 were provided")
          .arg(QString::number(expected), name, QString::number(parms.size())));
    return false;
  }

  updateActiveText();
  setupProcess->resetModified();

  // Emptied on each launch, before initialize and mayReplaceData, so that what was recorded during
  // an earlier launch does not count for this one.
  agreedLosses.clear();
  runningProcess = setupProcess->getProcess(name);
  if(!runningProcess) {
    MessageBoxes::current().critical(this, "Error finding process",
                                     QString("There is no process named '%1'").arg(name));
    return false;
  }

  // Up to here no worker exists and the window is not busy, so a failure in this block only needs
  // a message and a false return. Both QString and std::exception are caught because processes may
  // report errors by throwing either.
  try {
    runningProcess->setParms(parms);
    // With useGui false, as in fileOpen and loadView, the process receives a null parent in place
    // of the window.
    QWidget* parent = useGui ? this : nullptr;
    if(!runningProcess->initialize(parent))
      return false;
    if(!vlt::checkProcessParms(name, parms)) {
      MessageBoxes::current().critical(this, "Error during process initialization", "Parameters invalid");
      return false;
    }
    // Asked once the file is chosen, which the process's own dialog may have done.
    if(action == vlt::Process::run_action && !mayReplaceData(*runningProcess))
      return false;
    // Rewinding runs right here on the window's thread and starts no worker.
    // processCommandFinished is therefore not called for it, and the refresh, the redraw and the
    // end of the progress must be done in this branch. The result of rewind itself is returned.
    if(action == vlt::Process::rewind_action) {
      const bool r = runningProcess->rewind(parent);
      updateStateFromProcess(runningProcess, true);
      ui.Viewer->updateAll();
      runningProcess = nullptr;
      vlt::progressStop();
      return r;
    }
  } catch(const QString& text) {
    MessageBoxes::current().critical(this, "Error during process initialization: ", text);
    return false;
  } catch(const std::exception& e) {
    MessageBoxes::current().critical(this, "Error during process initialization: ", QString::fromLocal8Bit(e.what()));
    return false;
  } catch(...) {
    MessageBoxes::current().critical(this, "Error during process initialization", "Unknown exception");
    return false;
  }

  // showRunCount appends runStatus to the step count, so a text left from before would turn up in
  // the status line of this run.
  runStatus.clear();
  setStatus(QString(), true);

  // The macro log is kept only when the user made the file; it is never created here.
  static const QString macroLog = QStringLiteral("Vexolith.py");
  if(QFile::exists(macroLog)) {
    QFile file(macroLog);
    // Append keeps the calls logged by earlier launches; each launch adds one line at the end.
    if(file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Text)) {
      const QString line = runningProcess->pythonCall(parms);
      // The line is also kept in the process data for the length of the run;
      // processCommandFinished clears it again.
      setupProcess->processData()->macroLine = line;
      QTextStream out(&file);
      // The codec has to be set before the first write, since otherwise the text would be encoded
      // with the locale's codec and names outside it could be lost.
      out.setCodec("UTF-8");
      out << line << "\n";
      out.flush();
    }
  }

  // Every run polls its progress, so every run can be stopped.
  vlt::progressStart(QString("Running process %1").arg(name), 0, true);

  processThread = new vlt::ProcessThread(runningProcess, action, this);
  // Connected before start, so that even a very short run cannot finish unnoticed. The signal is
  // sent from the worker while the window lives on the main thread, so Qt queues the call and the
  // slot runs on the window's thread.
  connect(processThread, &QThread::finished, this, &Vexolith::processCommandFinished);
  processTimer.restart();
  // The controls are locked before the worker starts, which leaves no moment in which it runs
  // while the window still takes commands from them.
  setBusy(true);
  // True means only that the worker was started. How the run ended is known later, in
  // processCommandFinished.
  processThread->start(QThread::InheritPriority);
  return true;
}

void Vexolith::processCommandFinished()
{
  // Closes a run on the window's thread, in a fixed order: wait for the worker, finalize the
  // process, unlock the window, refresh it from the data, show the last status, drop the thread
  // and announce the end. Later steps rely on earlier ones, so they should not be swapped lightly.
  vlt::ProcessThread* const thread = processThread;
  if(!thread)
    return;
  // The worker sends finished just before it ends: until it has, the window would take it for a
  // running worker and leave the stores and render arrays to it, and the run's last state would
  // not be drawn.
  thread->wait();
  vlt::Process* const process = thread->process();
  const QString name = process ? process->name() : QString();

  // The timer counts milliseconds, so 1530 is printed as 1.53 s. Spaces in the name become
  // underscores, which keeps the name a single word in the output.
  std::cerr << QString(name).replace(' ', '_') << " Process running time: " << int(processTimer.elapsed()) / 1000.0
            << " s." << std::endl;

  // The worker's error is put into the process before finalize is called, so finalize can see that
  // the run failed.
  const QString error = thread->errorText();
  if(!error.isEmpty() && process)
    process->setErrorMessage(error);

  bool ok = true;
  const QString finalizeTitle = "Error during process finalize: ";
  try {
    if(process && !process->finalize(this)) {
      // If finalize set no message of its own, errorMessage still holds the worker's error from
      // above. That text gets its own box further down, so here the general sentence is shown
      // instead of the same error twice.
      const QString reason = process->errorMessage();
      MessageBoxes::current().critical(this, finalizeTitle,
                                       reason.isEmpty() || reason == error ? QString("Process returned error status")
                                                                           : reason);
      ok = false;
    }
  } catch(const QString& text) {
    MessageBoxes::current().critical(this, finalizeTitle, text);
    ok = false;
  } catch(const std::exception& e) {
    MessageBoxes::current().critical(this, finalizeTitle, QString::fromLocal8Bit(e.what()));
    ok = false;
  } catch(...) {
    MessageBoxes::current().critical(this, finalizeTitle, "Unknown exception");
    ok = false;
  }

  // This must come after finalize and before the refresh: updateStateFromProcess gives the
  // registry's parameters back to the process only when the viewer's running flag is off.
  setBusy(false);

  // A cancelled run leaves ok as finalize set it. If finalize succeeded, processFinished is still
  // emitted at the end.
  const bool cancelled = error == userCancelText;
  if(!error.isEmpty() && !cancelled) {
    MessageBoxes::current().critical(this, QString("Error running process %1").arg(name), error);
    ok = false;
  }

  // A run that failed or was stopped opened nothing: the title keeps naming the data shown.
  const QString title = windowTitle();
  // Whatever the refresh meets, the run must end here, or the window would stay busy for good.
  try {
    // A null process is allowed here; the refresh then works from setupProcess.
    updateStateFromProcess(process, true);
  } catch(const std::exception& e) {
    std::cerr << "Vexolith::processCommandFinished Error while refreshing: " << e.what() << std::endl;
  } catch(...) {
    std::cerr << "Vexolith::processCommandFinished Unknown error while refreshing" << std::endl;
  }
  // The refresh has just set the title from the acting file, so the title saved before it is put
  // back.
  if(!ok || !error.isEmpty())
    setWindowTitle(title);
  ui.Viewer->updateAll();
  // A run of steps ends with its count and last norm in the status bar, as it showed them.
  const bool stepped = process && thread->action() == vlt::Process::run_action && process->stepsDone() > 0;
  // For a process X stopped after 40 steps with norm 0.002 this shows "Cancelled: X, step 40, norm
  // 0.002"; without a step count it is just "Cancelled: X". A run that failed shows no count.
  if(cancelled)
    showRunCount(stepped ? QString("Cancelled: %1, %2").arg(name, stepText(*process))
                         : QString("Cancelled: %1").arg(name),
                 true);
  else if(stepped && ok)
    showRunCount(QString("%1: %2").arg(name, stepText(*process)), false);
  // Cleared only now, because showRunCount above still reads it.
  runStatus.clear();

  // The thread object is the sender of the signal being handled, so its deletion is left to the
  // event loop. Clearing the pointers right after is what lets launchProcess accept the next run.
  thread->deleteLater();
  processThread = nullptr;
  runningProcess = nullptr;
  vlt::progressStop();
  setupProcess->processData()->macroLine.clear();

  // Emitted last, when processThread is null again, so a connected slot such as autoRun can launch
  // another process at once; any earlier, that launch would be refused.
  if(ok)
    Q_EMIT processFinished();
}

void Vexolith::setRunStatus(const QString& text, bool alsoPrint)
{
  // The text is remembered only during a run, so that showRunCount can put it behind the step
  // count. Outside a run it is shown once and not kept.
  if(processThread)
    runStatus = text;
  setStatus(text, alsoPrint);
}

void Vexolith::showRunCount(const QString& count, bool alsoPrint)
{
  // With the count "X: step 3" and the status "Reading" the bar shows "X: step 3; Reading".
  // Passing both texts in one arg call keeps a percent sign in the first from being taken for a
  // place marker.
  setStatus(runStatus.isEmpty() ? count : QString("%1; %2").arg(count, runStatus), alsoPrint);
}

void Vexolith::on_actionRun_triggered(bool)
{
  // With no process selected this returns silently, whereas Rewind shows a warning in that case.
  if(ui.Viewer->processRunning || currentProcessName.isEmpty())
    return;
  // An open cell editor commits its value when it loses the focus.
  ui.ProcessParameters->setFocus(Qt::OtherFocusReason);
  // Copied after the focus change, so that a value just committed is included. The copy also keeps
  // the arguments fixed if the model's list changes during the launch.
  const QStringList values = parmsModel->parms;
  launchProcess(currentProcessName, values, vlt::Process::run_action, true);
}

void Vexolith::on_actionStep_triggered(bool)
{
  // During a run this slot asks the run to stop and launches nothing; the Rewind slot does the
  // same.
  if(ui.Viewer->processRunning) {
    vlt::progressCancel();
    return;
  }
  if(currentProcessName.isEmpty())
    return;
  // As in Run, the focus change must come before the parameters are read, or a value still open in
  // its editor would be missed.
  ui.ProcessParameters->setFocus(Qt::OtherFocusReason);
  const QStringList values = parmsModel->parms;
  launchProcess(currentProcessName, values, vlt::Process::step_action, true);
}

void Vexolith::on_actionRewind_triggered(bool)
{
  if(ui.Viewer->processRunning) {
    vlt::progressCancel();
    return;
  }
  if(currentProcessName.isEmpty()) {
    MessageBoxes::current().warning(this, "Process Control", "Please select a process before trying to run it");
    return;
  }
  ui.ProcessParameters->setFocus(Qt::OtherFocusReason);
  const QStringList values = parmsModel->parms;
  launchProcess(currentProcessName, values, vlt::Process::rewind_action, true);
}

void Vexolith::fileOpen(const QString& fileName)
{
  // Loading goes through an ordinary launch, so it is refused during a run like any other process,
  // and the process gets no parent widget.
  launchProcess("Tools/System/Load View", QStringList{fileName}, vlt::Process::run_action, false);
}

void Vexolith::autoRun()
{
  // Disconnected first to make this a single shot. The run started below ends with processFinished
  // too, and with the connection still in place each run would start the next one.
  disconnect(this, &Vexolith::processFinished, this, &Vexolith::autoRun);
  ui.actionRun->activate(QAction::Trigger);
}

void Vexolith::execProcess(const QString& name, const QStringList& values)
{
  // Takes the same path as the Run action, but with the caller's name and values in place of the
  // selected process and its parameter table.
  launchProcess(name, values, vlt::Process::run_action, true);
}

// ---------------------------------------------------------------------------------------------
// Refresh from the shared data

void Vexolith::updateStateFromProcess(vlt::Process* process, bool updateWidgets)
{
  // Without a process the shared setup process supplies the stacks, meshes and display settings.
  if(!process)
    process = setupProcess.get();
  vlt::ProcessData* data = setupProcess->processData();
  // The lock can only be taken already by this refresh itself (a render process asking for a
  // refresh) or by a process that holds it across a request to the window; waiting would never end.
  if(refreshing || !data->mutex.tryLock(200)) {
    std::cerr << "Vexolith::updateStateFromProcess The process data is locked, refresh skipped" << std::endl;
    return;
  }
  // Releases the lock and the flag however the function is left. Exceptions other than QString
  // thrown by a render process pass through here, and a flag left set would make every later
  // refresh be skipped.
  struct Unlock {
    QMutex& mutex;
    bool& flag;
    ~Unlock()
    {
      flag = false;
      mutex.unlock();
    }
  } unlock{data->mutex, refreshing};
  refreshing = true;
  pruneUnreadViewFiles();

  const QMap<QString, vlt::Stack*> stacks = process->stacks();
  for(auto it = stacks.cbegin(); it != stacks.cend(); ++it) {
    vlt::Stack* stack = it.value();
    if(!stack) {
      std::cerr << "Vexolith::updateStateFromProcess Error, found empty stack, name:" << it.key() << std::endl;
      continue;
    }
    // Stacks for which the window holds no data object have nothing to update here and are passed
    // over.
    vlt::ImgData* d = imgDataMap.value(it.key(), nullptr);
    if(!d)
      continue;
    // The textures follow the stores' changed regions at the next frame (ImgData::syncStack).
    const QMap<QString, vlt::Store*> stores = stack->stores();
    for(vlt::Store* store : stores)
      if(store && store->size() != stack->storeSize()) {
        store->reset();
        store->changed();
      }
    // The refresh asked for during a run passes false, which leaves the progress text and the
    // stack panel as they are.
    if(updateWidgets)
      vlt::progressSetMsg(QString("Updating mesh for stack: %1").arg(it.key()));
    // This loop has to finish before updateCCData is called below, so that the render processes
    // work with the new normals and centres. A mesh without a labeling gets "Labels" first.
    if(vlt::Mesh* mesh = process->getMesh(it.key(), vlt::Process::CurrentStack)) {
      if(mesh->labeling().isEmpty())
        mesh->setLabeling("Labels");
      // Complexes whose positions or cells changed get their centres, normals and measures anew.
      for(const QString& ccName : mesh->ccNames())
        if(mesh->drawParms(ccName).isChanged(vlt::CCDrawParms::ChangePositions | vlt::CCDrawParms::ChangeTopology))
          vlt::updateGeometry(mesh->ccStructure(ccName), mesh->indexAttr());
      d->updateMeshBBox();
    }
  }

  if(updateWidgets)
    ui.imgDataWidget->reload();
  ui.Viewer->showNewData();

  // Converts the settings to slider positions, with the fraction cut off. Brightness is shifted by
  // one first, so 0.0 gives 5000 and -1.0 gives 0; contrast 1.0 gives 5000; shininess is divided
  // by 128, so 64 gives 2500. A change of scale here must match the code that reads the sliders.
  const std::pair<const char*, int> sliders[] = {
    {"GlobalBrightness", int((process->globalBrightness() + 1.0) * 5000.0)},
    {"GlobalContrast", int(process->globalContrast() * 5000.0)},
    {"GlobalShininess", int(process->globalShininess() / 128.0 * 5000.0)},
    {"GlobalSpecular", int(process->globalSpecular() * 5000.0)},
  };
  // The sliders are found by object name, so renaming one in the form silently ends its update; a
  // name that is not found is skipped.
  for(const auto& [objectName, value] : sliders)
    if(auto* slider = findChild<QAbstractSlider*>(objectName))
      slider->setValue(value);

  const QString acting = setupProcess->actingFile();
  setWindowTitle(acting.isEmpty() ? QString("Vexolith") : QString("Vexolith - %1").arg(acting));

  setupProcess->resetModified();
  updateActiveText();
  setSelectLabel(process->selectedLabel());

  if(updateWidgets)
    vlt::progressSetMsg("Updating Visualization");
  // The names are copied because the render processes called from updateCCData may change the map.
  // A stack that has gone by its turn is reported there and skipped.
  const QStringList names = imgDataMap.keys();
  for(const QString& name : names)
    updateCCData(name);

  // The registry's values go back into the process only once its run is over: a run of several
  // steps keeps the values it was started with (a task's, say) through every step.
  if(!ui.Viewer->processRunning)
    if(const vlt::ProcessDefinition* def = vlt::getProcessDefinition(process->name()))
      process->setParms(def->parms);
}

void Vexolith::setSelectLabel(int label) { ui.Viewer->setLabel(label); }

void Vexolith::updateCCData(const QString& stackName)
{
  // Renders the complexes of one stack that carry change flags. It is called for each stack by
  // updateStateFromProcess and for a single one by the mesh's updateCCData signal, connected in
  // addImgData.
  const auto entry = imgDataMap.constFind(stackName);
  if(entry == imgDataMap.constEnd()) {
    std::cerr << "Vexolith::updateCCData Invalid stack:" << stackName << std::endl;
    return;
  }
  vlt::ImgData* d = entry.value();
  if(!d || !d->mesh)
    return;
  vlt::Mesh& mesh = *d->mesh;

  const QStringList names = mesh.ccNames();
  // A mesh without complexes has no flags that could ask for it, so the panel is refreshed anyway
  // and can drop the names it still lists.
  bool refreshPanel = names.isEmpty();
  bool rendered = false;
  for(const QString& ccName : names) {
    // No flags means that the complex has not changed, so its render process is not called.
    const std::uint32_t flags = mesh.drawParms(ccName).changes();
    if(flags == 0)
      continue;
    if(flags & vlt::CCDrawParms::ChangeDrawChoices)
      refreshPanel = true;

    QString renderName = ccText(mesh, ccName, "RenderProcess");
    vlt::Process* render = nullptr;
    // The default name is not looked up here; it leaves render null and is handled by the fallback
    // below, together with an empty name and one that cannot be made.
    if(!renderName.isEmpty() && renderName != defaultRenderProcess) {
      render = setupProcess->getProcess(renderName);
      if(!render) {
        std::cerr << "Vexolith: Can't make render process " << renderName << std::endl;
        // The unusable name is emptied so that the next rendering goes straight to the default and
        // does not report the same failure again.
        mesh.ccAttr(ccName, "RenderProcess").clear();
      }
    }
    if(!render) {
      renderName = defaultRenderProcess;
      render = setupProcess->getProcess(renderName);
      if(!render) {
        std::cerr << "Vexolith: Can't initialize default render process " << renderName << std::endl;
        continue;
      }
    }

    // The registered parameters serve only to check the count: a render process needs room for at
    // least the stack and the complex, which are set by name just below.
    QStringList stored;
    vlt::getProcessParms(render->name(), stored);
    if(stored.size() < 2) {
      std::cerr << "Render process must have at least 2 parameters: " << std::endl;
      continue;
    }

    // Only QString errors are handled here, so one failing complex does not keep the others from
    // being drawn. Other exceptions end the loop and go to the caller; the signal handler in
    // addImgData, processCommandFinished and systemCommand each catch them.
    try {
      render->setParm("Stack", stackName);
      render->setParm("CC Name", ccName);
      // The render process fills the viewer's GL buffers: its context must be the current one.
      ui.Viewer->makeCurrent();
      // Rendering is done by calling finalize directly on the window's thread, where the viewer's
      // context was just made current; no launch and no worker are involved.
      if(render->finalize(this))
        rendered = true;
      else
        std::cerr << "Error calling render process finalize: " << renderName << std::endl;
    } catch(const QString& text) {
      MessageBoxes::current().critical(this, QString("Error finalize of process %1: ").arg(renderName), text);
    }
  }

  // Both notifications wait until the loop is over, so several changed complexes cause one panel
  // refresh and one redraw.
  if(refreshPanel)
    Q_EMIT refreshCCWidget();
  if(rendered)
    ui.Viewer->updateAll();
}

void Vexolith::updateActiveText()
{
  // The label may not exist yet when this is called, in which case there is nothing to write to.
  if(!activeStack)
    return;
  const vlt::Stack* stack = setupProcess->currentStack();
  if(!stack) {
    activeStack->setText("No active stack");
    return;
  }
  QString text = QString("%1:%2 active").arg(stack->name(), stack->currentStoreName());
  if(const vlt::Mesh* mesh = setupProcess->currentMesh()) {
    // The cast is needed to call ccName on a const mesh; the name is only read.
    const QString& cc = const_cast<vlt::Mesh*>(mesh)->ccName();
    const auto found = mesh->ccStructures().find(cc);
    // The current name may be empty or may name a complex that does not exist, so the text about
    // the complex is added only when a structure is found.
    if(!cc.isEmpty() && found != mesh->ccStructures().end() && found->second) {
      const vlt::CCStructure& cs = *found->second;
      // For stack S with store Main and a two-dimensional complex C of type T with 120 cells, the
      // whole text is "S:Main active - C (2D T, 120 cells)". With no cells it ends in "no cells)".
      text += QString(" - %1 (%2D %3, ").arg(cc, QString::number(cs.maxDimension()), cs.csType());
      const unsigned cells = cs.cellCount();
      text += cells == 0 ? QString("no cells)") : QString("%1 cells)").arg(cells);
    }
  }
  activeStack->setText(text);
}

void Vexolith::modified(bool on) { modifiedFlag = on; }

void Vexolith::eraseSelect()
{
  // Override cursors form a stack in Qt, so this call needs the matching restore at the end,
  // whatever happens in between.
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Erasing is filling with label 0. The complex is updated only when setSelectedFacesLabel
  // reports success, and the checks before it keep a missing stack, mesh or complex from being
  // used.
  vlt::ImgData* d = getImgData(currentStack());
  if(d && d->mesh && !d->mesh->ccName().isEmpty() && d->mesh->setSelectedFacesLabel(d->mesh->ccName(), 0))
    d->mesh->updateCC();
  QGuiApplication::restoreOverrideCursor();
}

void Vexolith::fillSelect()
{
  QGuiApplication::setOverrideCursor(Qt::WaitCursor);
  // Works like eraseSelect, but gives the selected faces the viewer's current label.
  vlt::ImgData* d = getImgData(currentStack());
  if(d && d->mesh && !d->mesh->ccName().isEmpty()
     && d->mesh->setSelectedFacesLabel(d->mesh->ccName(), ui.Viewer->currentLabel))
    d->mesh->updateCC();
  QGuiApplication::restoreOverrideCursor();
}

// ---------------------------------------------------------------------------------------------
// Stack data objects

vlt::ImgData* Vexolith::addImgData(const QString& name)
{
  // A colon is refused because it separates the stack from the store where both are written
  // together, as in updateActiveText. Callers get null for such a name and for an empty one.
  if(name.isEmpty() || name.contains(':'))
    return nullptr;
  // Adding a name twice returns the object already there, so its signals are not connected a
  // second time.
  if(vlt::ImgData* existing = imgDataMap.value(name, nullptr))
    return existing;

  auto* d = new vlt::ImgData(this);
  // Entered in the map before initialize, so that a lookup by name made during it already finds
  // the object.
  imgDataMap.insert(name, d);
  d->initialize(this, name);
  setupProcess->addImgData(d->name, d->stack, d->mesh);

  connect(d, &vlt::ImgData::changedInterface, this, [this] { modified(true); });
  connect(d, &vlt::ImgData::viewerUpdate, ui.Viewer, &VexolithViewer::viewerUpdate);
  connect(d, &vlt::ImgData::toggleEditLabels, ui.actionEditLabels, &QAction::trigger);
  connect(&d->updateTimer, &QTimer::timeout, d->mesh, &vlt::Mesh::updateCC);
  // The mesh names a complex; the window renders the complexes of the whole stack, but not while
  // the worker may be writing them: rendering then waits for the refresh after the run.
  connect(d->mesh, &vlt::Mesh::updateCCData, this, [this, d](const QString&) {
    if(workerRunsFree())
      return;
    // Reached from the event loop: a render process's failure must not leave through it.
    try {
      // The name is read from the object when the signal arrives and not captured, so the
      // connection goes on working after renameImgData.
      updateCCData(d->name);
    } catch(const std::exception& e) {
      std::cerr << "Vexolith::updateCCData Error rendering stack " << d->name << ": " << e.what() << std::endl;
    } catch(...) {
      std::cerr << "Vexolith::updateCCData Unknown error rendering stack " << d->name << std::endl;
    }
  });
  connect(d->mesh, &vlt::Mesh::ccNamesChanged, this, &Vexolith::updateActiveText);
  return d;
}

vlt::ImgData* Vexolith::getImgData(const QString& name) const { return imgDataMap.value(name, nullptr); }

void Vexolith::deleteImgData(const QString& name)
{
  if(name.isEmpty() || !imgDataMap.contains(name))
    return;
  // The viewer has to let go of the object while it still exists, so this comes before the delete.
  ui.Viewer->releaseDataObject(imgDataMap.value(name));
  delete imgDataMap.value(name);
  setupProcess->deleteImgData(name);
  imgDataMap.remove(name);
}

void Vexolith::renameImgData(const QString& oldName, const QString& newName)
{
  vlt::ImgData* d = imgDataMap.value(oldName, nullptr);
  // Tested with contains because a null pointer from value could also mean an entry that holds
  // null; such an entry can still be renamed.
  if(!imgDataMap.contains(oldName))
    return;
  // A name that is taken, or one no stack may have, would lose one of the two objects.
  if(newName.isEmpty() || newName.contains(':') || imgDataMap.contains(newName)
     || setupProcess->stacks().contains(newName)) {
    std::cerr << "Vexolith::renameImgData Cannot rename stack " << oldName << " to " << newName << std::endl;
    return;
  }
  // Read before the rename, because setupProcess may answer with another name afterwards. It is
  // needed below to tell whether the renamed stack was the selected one.
  const QString current = currentStack();
  setupProcess->renameImgData(oldName, newName);
  imgDataMap.insert(newName, d);
  if(d)
    d->name = newName;
  // The old key is removed only after the object stands under its new name, so the pointer stays
  // reachable throughout.
  imgDataMap.remove(oldName);
  if(current == oldName)
    setupProcess->setCurrentStack(newName, QString());
}

QString Vexolith::currentStack() const { return setupProcess->currentStackName(); }

bool Vexolith::workerRunsFree() const
{
  // True only while the worker may be writing the data. During a request on which it waits for the
  // window, workerWaiting is set and the window may use the data, so this is false then, as it is
  // without a run.
  return processThread && processThread->isRunning() && !setupProcess->processData()->workerWaiting;
}

QString Vexolith::otherStack() const
{
  const QString current = currentStack();
  // QMap iterates in key order, so the result is the alphabetically first stack that is not the
  // current one, or an empty string if there is none.
  for(auto it = imgDataMap.constBegin(); it != imgDataMap.constEnd(); ++it)
    if(it.key() != current)
      return it.key();
  return QString();
}

void Vexolith::setProjectFile(const QString& fileName)
{
  // Stored as an absolute path, so that a later change of the working directory does not make it
  // point elsewhere. An empty name stays empty.
  setupProcess->processData()->file = fileName.isEmpty() ? QString() : vlt::absoluteFilePath(fileName);
}

QString Vexolith::projectFile() const { return setupProcess->file(); }

// ---------------------------------------------------------------------------------------------
// System commands

void Vexolith::systemCommand(vlt::Process* process, int code, QStringList args)
{
  // Returns void, so that "return bad(...)" prints the reason and leaves the command in a single
  // statement.
  const auto bad = [](const char* message) { std::cerr << message << std::endl; };
  // The command runs inside a call from the core layer (often a blocking one from the worker):
  // nothing may be thrown back through it.
  try {
    using vlt::WindowRequest;
    // The code comes in as a plain int, so it may match no request; the default branch then
    // ignores it. Arguments are all strings, and each case checks their number before indexing
    // them.
    const WindowRequest request = WindowRequest(code);
    switch(request) {
    case WindowRequest::UpdateViewer:
      updateViewer();
      break;
    case WindowRequest::UpdateState:
      if(!process)
        return bad("Bad parameters passed to Update State");
      // The run's progress is shown only if the request comes from the running process itself and
      // was launched as a run. Requests from other processes, and those made during a single step,
      // go straight to the refresh.
      if(processThread && process == runningProcess && processThread->action() == vlt::Process::run_action) {
        // A run: what it has made so far is drawn, and a run of steps shows how far it has come (a
        // process with a run of its own has no count to show).
        if(vlt::ComplexRecord* record = processThread->record())
          record->showNewValues(setupProcess->meshes());
        if(process->stepsDone() > 0)
          showRunCount(QString("%1: %2").arg(process->name(), stepText(*process)), false);
      }
      updateStateFromProcess(process, false);
      break;
    case WindowRequest::RunInitialize:
    case WindowRequest::RunFinalize: {
      // The name and the GUI flag come first; a shorter request names nothing to run.
      if(args.size() < 2)
        return bad(request == WindowRequest::RunInitialize ? "Bad parameters passed to Run Initialize"
                                                           : "Bad parameters passed to Run Finalize");
      vlt::Process* p = setupProcess->getProcess(args[0]);
      if(!p) {
        std::cerr << "Bad process name passed to Run Initialize:" << args.value(0) << std::endl;
        return;
      }
      QWidget* parent = vlt::stringToBool(args[1]) ? this : nullptr;
      // What follows the name and the flag are the process's own parameters: from {"A", "Yes",
      // "x", "y"} process A receives {"x", "y"}.
      p->setParms(args.mid(2));
      if(request == WindowRequest::RunInitialize)
        p->initialize(parent);
      else
        p->finalize(parent);
      break;
    }
    case WindowRequest::AddStack:
      if(!process || args.isEmpty())
        return bad("Bad parameters passed to Add Stack");
      addImgData(args[0]);
      break;
    case WindowRequest::DeleteStack:
      if(!process || args.isEmpty())
        return bad("Bad parameters passed to Delete Stack");
      deleteImgData(args[0]);
      break;
    case WindowRequest::RenameStack:
      if(!process || args.size() < 2)
        return bad("Bad parameters passed to Rename Stack");
      renameImgData(args[0], args[1]);
      break;
    case WindowRequest::ResetMesh: {
      if(!process || args.isEmpty())
        return bad("Bad parameters passed to Reset Mesh");
      vlt::Mesh* mesh = process->getMesh(args[0], 0);
      if(!mesh)
        return bad("Bad mesh name passed to Reset Mesh");
      mesh->reset();
      break;
    }
    case WindowRequest::LoadView:
      if(!process || args.isEmpty())
        return bad("Bad parameters passed to Load View");
      loadView(process, args[0]);
      break;
    case WindowRequest::SaveView:
      if(!process || args.isEmpty())
        return bad("Bad parameters passed to Save View");
      saveView(process, args[0]);
      break;
    case WindowRequest::SetCurrentStack:
      if(!process || args.size() < 2)
        return bad("Bad parameters passed to Set Current Stack");
      selectCurrentStack(process, args[0], args[1]);
      break;
    case WindowRequest::TakeSnapshot:
      if(!process || args.size() < 5)
        return bad("Bad parameters passed to Take Snapshot");
      // toInt gives 0 for a text that is no number, and takeSnapshot replaces a size below 1 with
      // the viewer's, so a malformed width or height falls back to the window's.
      takeSnapshot(process, args[0], QSize(args[1].toInt(), args[2].toInt()), args[3].toInt(), args[4].toDouble());
      break;
    case WindowRequest::SetStatus:
      if(args.size() < 2)
        return bad("Bad parameters passed to Set Status");
      setRunStatus(args[0], vlt::stringToBool(args[1]));
      break;
    case WindowRequest::SetFrameVis:
      if(!process || args.size() < 4)
        return bad("Bad parameters passed to Set Frame Vis");
      setFrameVis(args[0], args[1].toULong(), vlt::stringTo<vlt::Vector<3, double>>(args[2]), toQuaternion(args[3]));
      break;
    case WindowRequest::SetCameraVis:
      if(!process || args.size() < 4)
        return bad("Bad parameters passed to Set Camera Vis");
      // A refusal is written into the process, since a line on the error stream alone would not
      // reach it.
      if(!setCameraVis(vlt::stringTo<vlt::Vector<3, double>>(args[0]), toQuaternion(args[1]),
                       vlt::stringTo<vlt::Vector<3, double>>(args[2]), args[3].toDouble()))
        process->setErrorMessage("Bad values passed to Set Camera Vis");
      break;
    case WindowRequest::InfoMessage:
      if(!process || args.size() < 2)
        return bad("Bad parameters passed to Info Message");
      MessageBoxes::current().information(this, args[0], args[1]);
      break;
    case WindowRequest::SetGuiParms:
      if(!process)
        return bad("Bad process passed to Set Gui Parms");
      updateGuiParms(process->name());
      break;
    case WindowRequest::GetSelectPixels:
      if(!process || args.size() < 2)
        return bad("Bad process passed to Get Select Pixels");
      getSelectPix(process, args[0], args[1]);
      break;
    case WindowRequest::MayEmptyStores:
      // A read of another size would empty these stores (file, stack, size, store names); a no
      // keeps them, and the read is cancelled.
      if(!process || args.size() < 4)
        return bad("Bad parameters passed to Empty Stores");
      if(!mayEmptyStores(args[0], args[1], args[2], args.mid(3)))
        process->setErrorMessage(QString("%1: the stores of stack %2 were kept").arg(process->name(), args[1]));
      break;
    default:
      break;
    }
  } catch(const QString& text) {
    std::cerr << "Vexolith::systemCommand Error in command " << code << ": " << text << std::endl;
  } catch(const std::exception& e) {
    std::cerr << "Vexolith::systemCommand Error in command " << code << ": " << e.what() << std::endl;
  } catch(...) {
    std::cerr << "Vexolith::systemCommand Unknown error in command " << code << std::endl;
  }
}

void Vexolith::updateViewer()
{
  // While a movie is recorded, each request to update the viewer also saves a frame; paceRefresh
  // sets the interval to 0 then, so that steps are not left out.
  if(ui.actionRecordMovie->isChecked())
    ui.Viewer->saveSnapshot(true, false);
  ui.Viewer->updateAll();
  // The refresh before this ran its loops on this thread, beside the worker's.
  if(processThread && processThread->isRunning())
    vlt::ProcessThread::releaseIdleTeam();
}

void Vexolith::paceRefresh()
{
  // A movie records a frame of every step; otherwise frames come at most at the screen's rate,
  // and at most every 50 ms.
  const QScreen* screen = QGuiApplication::primaryScreen();
  // The fallback of 60 covers both a missing screen and a reported rate of 0, which would
  // otherwise lead to a division by zero below.
  const double rate = screen && screen->refreshRate() > 0 ? screen->refreshRate() : 60;
  // The interval is in seconds. At 60 Hz a frame takes about 0.0167, so the limit of 0.05 applies;
  // a 10 Hz screen gives 0.1.
  setupProcess->processData()->refreshInterval = ui.actionRecordMovie->isChecked() ? 0 : std::max(1 / rate, 0.05);
}

void Vexolith::loadView(const QString& fileName)
{
  // Only launches the process; the reading itself is in the overload that takes a process, which
  // the LoadView request calls.
  launchProcess("Tools/System/Load View", QStringList{fileName}, vlt::Process::run_action, false);
}

void Vexolith::saveView(const QString& fileName)
{
  launchProcess("Tools/System/Save View", QStringList{fileName}, vlt::Process::run_action, false);
}

void Vexolith::loadView(vlt::Process* process, const QString& fileName)
{
  // A file that is no view file leaves the view, its file name and the title as they were.
  const QString fault = viewFileFault(fileName);
  if(!fault.isEmpty()) {
    process->setErrorMessage(fault);
    return;
  }
  // The order matters: readParms takes no file name, so the project file is set first, and the
  // processes' parameters are saved before the read and recalled after it. The controls and tasks
  // are reloaded last, from the values just read.
  setProjectFile(fileName);
  saveProcessesParameters();
  readParms();
  recallProcessesParameters();
  loadControls();
  reloadTasks();
  ui.Viewer->updateAll();
}

void Vexolith::saveView(vlt::Process* process, const QString& fileName)
{
  // writeParms takes no file name either, so the project file must be set before it. The settings,
  // the state and the processes' parameters are brought up to date first, so that the file gets
  // the current values.
  setProjectFile(fileName);
  saveSettings();
  updateStateFromProcess(process, true);
  saveProcessesParameters();
  // The saving process must learn that the file was not written.
  if(!writeParms())
    process->setErrorMessage(QString("Cannot write view file %1").arg(fileName));
  ui.Viewer->updateAll();
}

void Vexolith::selectCurrentStack(vlt::Process* process, const QString& stack, const QString& store)
{
  // A stack the process does not know is ignored. The choice goes through the panel, so that the
  // panel's selection and the current stack stay in step.
  if(process->getStack(stack, vlt::Process::CurrentStack))
    ui.imgDataWidget->selectStack(stack, store);
}

void Vexolith::takeSnapshot(vlt::Process* process, const QString& fileName, QSize size, int quality,
                            double oversampling)
{
  // The window is refreshed and redrawn, and events already posted are delivered, before the
  // picture is taken; otherwise it could show the state before the process's last changes.
  updateStateFromProcess(process, true);
  ui.Viewer->updateAll();
  QCoreApplication::sendPostedEvents();

  int width = size.width(), height = size.height();
  // One negative value discards both: (-1, 600) gives the viewer's width and height. A zero
  // replaces only its own side, so (800, 0) gives 800 by the viewer's height.
  if(width < 0 || height < 0) {
    width = ui.Viewer->width();
    height = ui.Viewer->height();
  }
  if(width < 1)
    width = ui.Viewer->width();
  if(height < 1)
    height = ui.Viewer->height();

  // The file is written in the format its suffix names, whatever the interactive snapshots use;
  // the tiled snapshot refuses a view not drawn yet and a factor that leaves no tile.
  VexolithViewer* viewer = ui.Viewer;
  // Kept so that the interactive format can be restored after the save. A suffix that names no
  // known format leaves this one in use for the file too.
  const QString format = viewer->snapshotSettings().format;
  const QString named = vlt::snapshotFormatOf(fileName);
  if(!named.isEmpty())
    viewer->setSnapshotFormat(named);
  viewer->setSnapshotFinalSize(QSize(width, height));
  viewer->setSnapshotQuality(quality);
  viewer->setSnapshotOversampling(oversampling);
  const bool done = viewer->saveImageSnapshot(fileName, false);
  viewer->setSnapshotFormat(format);
  // The outcome is left in the shared data as well as in the error message, so the process can
  // read it after the request returns.
  setupProcess->processData()->snapshotDone = done;
  if(!done)
    process->setErrorMessage("Snapshot failed");
}

bool Vexolith::setCameraVis(const vlt::Vector<3, double>& position, const vlt::Quaternion& orientation,
                            const vlt::Vector<3, double>& center, double zoom)
{
  // Every value is checked before the first one is applied, so a refused call leaves the camera
  // exactly as it was. The cast is needed because the zoom belongs to this camera type's own
  // frame.
  auto* camera = dynamic_cast<VLTCamera*>(ui.Viewer->camera);
  if(!camera || !camera->frame) {
    std::cerr << "Bad camera passed to setCameraVis" << std::endl;
    return false;
  }
  // Infinite values would give a degenerate projection as surely as NaN.
  if(!allFinite(position)) {
    std::cerr << "Bad position passed to setCameraVis" << std::endl;
    return false;
  }
  if(!std::isfinite(orientation[0]) || !std::isfinite(orientation[1]) || !std::isfinite(orientation[2])
     || !std::isfinite(orientation[3])) {
    std::cerr << "Bad orientation passed to setCameraVis" << std::endl;
    return false;
  }
  if(!allFinite(center)) {
    std::cerr << "Bad center passed to setCameraVis" << std::endl;
    return false;
  }
  if(!std::isfinite(zoom)) {
    std::cerr << "Bad zoom passed to setCameraVis" << std::endl;
    return false;
  }

  const qglviewer::Vec c(center[0], center[1], center[2]);
  const qglviewer::Vec sceneCenter = camera->sceneCenter();
  // Centre, zoom and frame are set only where they differ, so repeating the same view does not
  // touch the camera. The comparison is exact on purpose of detecting any change, however small.
  if(c.x != sceneCenter.x || c.y != sceneCenter.y || c.z != sceneCenter.z)
    camera->setSceneCenter(c);
  if(zoom != camera->frame->zoom)
    camera->frame->zoom = zoom;

  const qglviewer::Vec p(position[0], position[1], position[2]);
  const qglviewer::Vec fp = camera->frame->position();
  const qglviewer::Quaternion fq = camera->frame->orientation();
  const bool samePosition = p.x == fp.x && p.y == fp.y && p.z == fp.z;
  bool sameOrientation = true;
  for(int i = 0; i < 4; ++i)
    sameOrientation = sameOrientation && fq[i] == orientation[size_t(i)];
  // Position and orientation are set together in one call, even if only one of them differs.
  if(!samePosition || !sameOrientation)
    camera->frame->setPositionAndOrientation(p, qglviewer::Quaternion(orientation));
  return true;
}

void Vexolith::setFrameVis(const QString&, unsigned long, const vlt::Vector<3, double>&, const vlt::Quaternion&) {}

void Vexolith::getSelectPix(vlt::Process*, const QString& stackName, const QString& key)
{
  vlt::ImgData* d = getImgData(stackName);
  if(!d || !d->mesh) {
    std::cerr << "getSelectPix Cannot get Image Data for stack:" << stackName << std::endl;
    return;
  }
  vlt::Attributes& attributes = d->mesh->attributes;
  // The results are not returned but stored in the mesh's attributes under the key, colours in one
  // map and the size in another. Indexing creates the entries when missing, and the references let
  // the call below fill them in place.
  vlt::SelectPixColors& colours = attributes.attrMap<QString, vlt::SelectPixColors>("#SelectPixData#", true)[key];
  vlt::Vector<2, int>& size = attributes.attrMap<QString, vlt::Vector<2, int>>("#SelectPixSize#", true)[key];
  // The context is made current for the reading and released right after it.
  ui.Viewer->makeCurrent();
  size = d->getSelectPix(key, colours);
  ui.Viewer->doneCurrent();
}

void Vexolith::deleteSelection()
{
  vlt::ImgData* d = getImgData(currentStack());
  if(!d || !d->mesh)
    return;
  const QString cc = d->mesh->ccName();
  if(cc.isEmpty())
    return;
  // Each complex can name the process that deletes its selection. Without such a name the action
  // does nothing, and ccText makes sure that asking leaves no empty attribute behind.
  const QString name = ccText(*d->mesh, cc, "DeleteProcess");
  if(name.isEmpty())
    return;
  QStringList values;
  // Fills values with the parameters registered for that process, which are then used for the
  // launch; false means that the process is unknown.
  if(!vlt::getProcessParms(name, values)) {
    MessageBoxes::current().critical(this, "Error deleting selection", QString("Cannot find process %1").arg(name));
    return;
  }
  launchProcess(name, values, vlt::Process::run_action, true);
}
