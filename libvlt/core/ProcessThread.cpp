#include "core/ProcessThread.h"

#include "base/Progress.h"
#include "base/UndoUnlessKept.h"
#include "base/UserCancel.h"
#include "core/Process.h"
#include "core/ProcessData.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QPair>
#include <QStringList>
#include <QTimer>
#include <QVector>

#include <omp.h>

namespace vlt {

namespace {
const QString cancelText = QStringLiteral("UserCancel");

// The meshes and stores that held nothing unsaved when a run began, by name. A run that fails
// changes nothing (its guards put back what it made), yet it may have announced changes before it
// was refused, or erased what it made: these are then marked saved again.
class SavedMarks {
public:
  explicit SavedMarks(const ProcessData& data) : _data(data)
  {
    for(auto it = data.meshes.cbegin(); it != data.meshes.cend(); ++it)
      if(it.value() && !it.value()->unsaved())
        _meshes << it.key();
    for(auto it = data.stacks.cbegin(); it != data.stacks.cend(); ++it)
      if(it.value())
        for(const Store* store : it.value()->stores())
          if(store && !store->unsaved())
            _stores << qMakePair(it.key(), store->name());
  }

  void restore() const
  {
    for(const QString& name : _meshes)
      if(Mesh* mesh = _data.meshes.value(name, nullptr))
        mesh->markSaved();
    for(const auto& key : _stores)
      if(const Stack* stack = _data.stacks.value(key.first, nullptr))
        if(Store* store = stack->stores().value(key.second, nullptr))
          store->markSaved();
  }

private:
  const ProcessData& _data;
  QStringList _meshes;
  QVector<QPair<QString, QString>> _stores;
};
}

ProcessThread::ProcessThread(Process* process, int action, QObject* parent)
  : QThread(parent), _process(process), _action(action)
{
  releaseIdleTeam();
  // A frame drawn while the run goes on makes the window's team again, and one long step (a direct
  // solve) has no refresh after which the window would end it: it is ended at every tick of the
  // thread that made the worker, as long as the worker runs.
  auto* release = new QTimer(this);
  release->setInterval(releaseInterval);
  connect(release, &QTimer::timeout, this, [] { releaseIdleTeam(); });
  connect(this, &QThread::started, release, qOverload<>(&QTimer::start));
  connect(this, &QThread::finished, release, &QTimer::stop);
}

void ProcessThread::releaseIdleTeam()
{
  // Refused inside a parallel region; the next loop on this thread makes a new team.
  omp_pause_resource_all(omp_pause_soft);
}

void ProcessThread::run()
{
  ProcessData* data = _process ? _process->processData() : nullptr;
  if(data)
    data->processRunning = true;
  progressClearCancel();
  _record.emplace(data ? data->meshes : QMap<QString, Mesh*>());
  {
    // A stopped run keeps its progress, and with it the marks it set.
    UndoUnlessKept marks;
    if(data)
      marks.made([saved = SavedMarks(*data)] { saved.restore(); });
    _error = perform();
    marks.keepIf(_error.isEmpty() || _error == cancelText);
  }
  if(_error.isEmpty() && data)
    makeNewCurrent(*data);
  else if(data && _error == cancelText)
    // A stopped run keeps its progress: its last values are shown as a refresh shows them.
    _record->showNewValues(data->meshes);
  progressStop();
  if(data)
    data->processRunning = false;
}

void ProcessThread::makeNewCurrent(ProcessData& data)
{
  _record->makeNewCurrent(data.meshes);
  _record->showNewValues(data.meshes);
  // The next process finds the tissue a cell maker built into a program that had no current stack.
  if(!data.stacks.contains(data.currentStackName))
    if(const Stack* stack = data.stacks.value(_record->grownMesh(data.meshes), nullptr)) {
      data.currentStackName = stack->name();
      data.currentStoreName = stack->currentStoreName();
    }
}

QString ProcessThread::perform()
{
  if(!_process)
    return "ProcessThread No process to run";
  _process->clearErrorMessage();
  try {
    if(_action == Process::step_action) {
      // A false step is the normal end of stepping; it fails only with a message.
      if(!_process->step() && progressCanceled())
        return cancelText;
      return _process->errorMessage();
    }
    _process->_steps = 0;
    if(_process->run())
      return QString();
    if(progressCanceled())
      return cancelText;
    if(!_process->errorMessage().isEmpty())
      return _process->errorMessage();
    return QString("%1::run Process returned error status").arg(_process->name());
  } catch(const UserCancelException&) {
    return cancelText;
  } catch(const QString& text) {
    return text.isEmpty() ? QString("%1::run Unknown error").arg(_process->name()) : text;
  } catch(const std::exception& e) {
    return QString::fromUtf8(e.what());
  } catch(...) {
    return "Unknown exception";
  }
}

}
