#include "core/Process.h"

#include "base/Information.h"
#include "base/Progress.h"
#include "core/HeadlessHost.h"
#include "core/ProcessData.h"
#include "core/ProcessDefinition.h"
#include "core/ProcessFactory.h"
#include "core/Registration.h"
#include "core/WindowRequest.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "geom/Quaternion.h"

#include <QFileInfo>
#include <QHash>
#include <QSize>
#include <QThread>

#include <algorithm>
#include <chrono>
#include <mutex>

namespace vlt {

Process::Process() = default;

Process::Process(const Process& parent) : QObject(), _data(parent._data) {}

Process::~Process() = default;

bool Process::initialize(QWidget*)
{
  requireChoices();
  return true;
}

namespace {

using Clock = std::chrono::steady_clock;

// When the refresh that ran from start to end lets the next one come. It waits for the window,
// which then draws a frame while the steps go on: at four times that cost from one start to the
// next, refreshing and drawing take at most a quarter of the run's time.
Clock::time_point nextRefresh(const ProcessData* data, Clock::time_point start, Clock::time_point end)
{
  const double interval = data ? data->refreshInterval.load() : 0;
  if(!(interval > 0))
    return end;
  const double cost = std::chrono::duration<double>(end - start).count() + data->drawSeconds.load();
  return std::max(end, start + std::chrono::duration_cast<Clock::duration>(
                                   std::chrono::duration<double>(std::max(interval, 4 * cost))));
}

bool paced(const ProcessData* data) { return data && data->refreshInterval.load() > 0; }

// When a paced run refreshes first: after its first step, unless the window's frames are slow;
// then, as between two refreshes, once the run has gone on for three times the last frame.
Clock::time_point firstRefresh(const ProcessData* data, Clock::time_point start)
{
  if(!paced(data))
    return start;
  return start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(3 * data->drawSeconds.load()));
}

// A paced refresh never waits for a frame: while the window draws one, the steps go on.
bool refreshDue(const ProcessData* data, Clock::time_point due)
{
  return Clock::now() >= due && !(paced(data) && data->drawing.load());
}

// A paced run asks the window from its worker to draw what the refresh handed over, without
// waiting for it; unpaced (a movie records every step) it waits, as every other request does.
void redraw(Process& process, const ProcessData* data)
{
  QObject* window = data ? data->mainWindow : nullptr;
  if(!paced(data) || !window || QThread::currentThread() == window->thread()) {
    process.updateViewer();
    return;
  }
  qRegisterMetaType<vlt::Process*>("vlt::Process*");
  QMetaObject::invokeMethod(window, "systemCommand", Qt::QueuedConnection, Q_ARG(vlt::Process*, &process),
                            Q_ARG(int, int(WindowRequest::UpdateViewer)), Q_ARG(QStringList, QStringList()));
}

}

bool Process::run()
{
  requireChoices();
  _steps = 0;
  Clock::time_point due = firstRefresh(_data, Clock::now());
  while(true) {
    const bool more = step();
    ++_steps;
    if(refreshDue(_data, due)) {
      const Clock::time_point start = Clock::now();
      updateState();
      redraw(*this, _data);
      due = nextRefresh(_data, start, Clock::now());
    }
    if(!more)
      return progressAdvance(0, 1000);
    if(!progressAdvance(0, 1000))
      return progressAdvance(0, 1000);
  }
}

bool Process::step() { return false; }
bool Process::rewind(QWidget*) { return true; }
bool Process::finalize(QWidget*) { return true; }
int Process::numParms() const { return parmDefaults().size(); }

namespace {

// Without a window the registry's definitions may be empty: an index of the registered factories
// by menu path, rebuilt whenever a library registers or unregisters. The last registration of a
// path wins, as in the window's definitions. It holds plain pointers, not even weak ones: the
// control blocks of the factories belong to their libraries and must be gone before a library is unmapped. The generation check makes a
// stale pointer impossible.
struct FactoryIndex {
  std::mutex mutex;
  unsigned generation = ~0u;
  QHash<QString, ProcessFactory*> byName;
};

FactoryIndex& factoryIndex()
{
  static FactoryIndex index;
  return index;
}

ProcessFactory* findFactory(const QString& key, const Process& asker)
{
  FactoryIndex& index = factoryIndex();
  std::lock_guard<std::mutex> lock(index.mutex);
  const unsigned gen = Registration::generation();
  if(gen != index.generation) {
    index.byName.clear();
    const auto factories = Registration::factories;
    for(const auto& f : factories) {
      try {
        if(const Process* p = (*f)(asker)) {
          index.byName.insert(processKey(p->name()), f.get());
        }
      } catch(...) {
        // A process that cannot be built is left out of the index.
      }
    }
    index.generation = gen;
  }
  return index.byName.value(key, nullptr);
}

}

Process* Process::getProcess(const QString& name) const
{
  const QString key = processKey(name);
  const ProcessDefinition* def = getProcessDefinition(key);
  ProcessFactory* factory = def && def->factory ? def->factory.get() : findFactory(key, *this);
  return factory ? (*factory)(*this) : nullptr;
}

void Process::setCurrentParms()
{
  const ProcessDefinition* def = getProcessDefinition(name());
  if(def && def->parms.size() == parmNames().size())
    setParms(def->parms);
}

bool Process::setErrorMessage(const QString& text)
{
  _errorMessage = text;
  return false;
}

void Process::setStatus(const QString& text, bool alsoPrint) const { Information::setStatus(text, alsoPrint); }

QString Process::pythonCall(const QStringList& values) const
{
  // Process.<path with "/" as "__" and blanks as "_">('value', ...) with Python string escapes.
  QString call = name();
  call.replace('/', "__").replace(' ', '_');
  QStringList quoted;
  for(QString v : values) {
    v.replace('\\', "\\\\").replace('\'', "\\'").replace('\n', "\\n").replace('\r', "\\r");
    quoted << QString("'%1'").arg(v);
  }
  return QString("Process.%1(%2)").arg(call, quoted.join(", "));
}

bool Process::updateState() { return systemCommand(WindowRequest::UpdateState); }
bool Process::updateViewer() { return systemCommand(WindowRequest::UpdateViewer); }

bool Process::systemCommand(WindowRequest request, const QStringList& args)
{
  return systemCommand(int(request), args);
}

bool Process::systemCommand(int code, const QStringList& args)
{
  QObject* window = _data ? _data->mainWindow : nullptr;
  if(!window)
    return headlessSystemCommand(*this, code, args);

  static const int registered = qRegisterMetaType<vlt::Process*>("vlt::Process*");
  (void)registered;
  // On the GUI thread (initialize, finalize, render processes) the window acts at once; from the
  // worker the call waits until the window is done.
  const auto deliver = [&] {
    return QMetaObject::invokeMethod(window, "systemCommand", Qt::DirectConnection, Q_ARG(vlt::Process*, this),
                                     Q_ARG(int, code), Q_ARG(QStringList, args));
  };
  if(QThread::currentThread() == window->thread())
    return deliver();
  // While the worker waits the window may read the data (a frame syncs the stores). The window
  // itself ends the wait before it lets the worker go on, so that no frame it starts afterwards
  // takes the worker for waiting while it writes the data again.
  ProcessData* const data = _data;
  data->workerWaiting = true;
  bool delivered = false;
  const bool queued = QMetaObject::invokeMethod(
    window,
    [&] {
      delivered = deliver();
      data->workerWaiting = false;
    },
    Qt::BlockingQueuedConnection);
  data->workerWaiting = false;
  return queued && delivered;
}

namespace {

// Numbers travel to the window as text: 17 digits keep every double exact.
QString exactText(double v) { return QString::number(v, 'g', 17); }

QString exactText(const Vector<3, double>& v)
{
  return QString("%1 %2 %3").arg(exactText(v[0]), exactText(v[1]), exactText(v[2]));
}

QString exactText(const Quaternion& q)
{
  return QString("%1 %2 %3 %4").arg(exactText(q[0]), exactText(q[1]), exactText(q[2]), exactText(q[3]));
}

}

bool Process::windowRequest(WindowRequest request, const QStringList& args)
{
  // The window reports a failure by setting the error message; an earlier message must not count.
  const QString before = _errorMessage;
  _errorMessage.clear();
  const bool delivered = systemCommand(request, args);
  const bool ok = delivered && _errorMessage.isEmpty();
  if(ok)
    _errorMessage = before;
  else if(_errorMessage.isEmpty())
    _errorMessage = QString("%1: the window did not carry out request %2").arg(name()).arg(int(request));
  return ok;
}

bool Process::loadView(const QString& fileName) { return windowRequest(WindowRequest::LoadView, {fileName}); }

bool Process::saveView(const QString& fileName) { return windowRequest(WindowRequest::SaveView, {fileName}); }

bool Process::mayEmptyStores(const QString& file, const QString& stack, const QString& size,
                             const QStringList& stores)
{
  return windowRequest(WindowRequest::MayEmptyStores, QStringList{file, stack, size} + stores);
}

bool Process::takeSnapshot(const QString& fileName, const QSize& size, int quality, double oversampling)
{
  if(_data)
    _data->snapshotDone = false;
  const bool ok = windowRequest(WindowRequest::TakeSnapshot,
                                {fileName, QString::number(size.width()), QString::number(size.height()),
                                 QString::number(quality), exactText(oversampling)});
  if(ok && _data && !_data->snapshotDone)
    return setErrorMessage(QString("Snapshot of the view to '%1' failed").arg(fileName));
  return ok;
}

bool Process::setFrameVis(const QString& frameName, quint64 word, const Vector<3, double>& position,
                          const Quaternion& orientation)
{
  return windowRequest(WindowRequest::SetFrameVis,
                       {frameName, QString::number(word), exactText(position), exactText(orientation)});
}

bool Process::setCameraVis(const Vector<3, double>& position, const Quaternion& orientation,
                           const Vector<3, double>& center, double zoom)
{
  return windowRequest(WindowRequest::SetCameraVis,
                       {exactText(position), exactText(orientation), exactText(center), exactText(zoom)});
}

qglviewer::Camera* Process::camera() const { return _data ? _data->camera : nullptr; }

const QMap<QString, Stack*>& Process::stacks() const
{
  static const QMap<QString, Stack*> none;
  return _data ? _data->stacks : none;
}

QString Process::currentStackName() const { return _data ? _data->currentStackName : QString(); }

QString Process::nextStackName() const
{
  for(int i = 1;; ++i) {
    const QString name = QString("Stack%1").arg(i);
    if(!stacks().contains(name))
      return name;
  }
}

Stack* Process::currentStack() const { return stacks().value(currentStackName(), nullptr); }

Stack* Process::otherStack() const
{
  const QMap<QString, Stack*>& all = stacks();
  if(all.size() < 2 || !all.contains(currentStackName()))
    return nullptr;
  auto it = all.upperBound(currentStackName());
  if(it == all.end())
    it = all.begin();
  return it.value();
}

Stack* Process::getStack(const QString& name, int flags)
{
  Stack* stack = nullptr;
  if(name.isEmpty()) {
    if(flags & CurrentStack)
      stack = currentStack();
    if(!stack && (flags & OtherStack))
      stack = otherStack();
  } else
    stack = stacks().value(name, nullptr);
  if(!stack && (flags & CreateStack) && _data) {
    const QString newName = name.isEmpty() ? nextStackName() : name;
    systemCommand(WindowRequest::AddStack, {newName});
    stack = stacks().value(newName, nullptr);
  }
  return stack;
}

Stack& Process::parmStack(int flags)
{
  Stack* stack = getStack(parm("Stack"), flags);
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), parm("Stack"));
  return *stack;
}

Store& Process::parmStore(Stack& stack, int flags)
{
  Store* store = stack.getStore(parm("Store"), flags);
  if(!store)
    throw QString("%1::run No current store or bad store name: %2").arg(name(), parm("Store"));
  return *store;
}

bool Process::setCurrentStack(const QString& stackName, const QString& storeName)
{
  Stack* stack = stacks().value(stackName, nullptr);
  if(!stack)
    return setErrorMessage(QString("%1: No stack named '%2'").arg(name(), stackName));
  _data->currentStackName = stackName;
  if(!storeName.isEmpty() && stack->hasStore(storeName))
    stack->setCurrentStoreName(storeName);
  _data->currentStoreName = stack->currentStoreName();
  return systemCommand(WindowRequest::SetCurrentStack, {stackName, storeName});
}

bool Process::deleteStack(const QString& name)
{
  if(!stacks().contains(name))
    return false;
  systemCommand(WindowRequest::DeleteStack, {name});
  return !stacks().contains(name);
}

bool Process::renameStack(const QString& oldName, const QString& newName)
{
  Stack* stack = stacks().value(oldName, nullptr);
  if(!stack)
    return false;
  systemCommand(WindowRequest::RenameStack, {oldName, newName});
  return stacks().value(newName, nullptr) == stack;
}

const QMap<QString, Mesh*>& Process::meshes() const
{
  static const QMap<QString, Mesh*> none;
  return _data ? _data->meshes : none;
}

Mesh* Process::currentMesh() const { return meshes().value(currentStackName(), nullptr); }

Mesh* Process::otherMesh() const
{
  const Stack* stack = otherStack();
  return stack ? meshes().value(stack->name(), nullptr) : nullptr;
}

Mesh* Process::getMesh(const QString& name, int flags)
{
  const Stack* stack = getStack(name, flags);
  return stack ? meshes().value(stack->name(), nullptr) : nullptr;
}

Mesh& Process::parmMesh()
{
  Mesh* mesh = getMesh(parm("Stack"), CurrentStack);
  if(!mesh)
    throw QString("%1::run Invalid stack name or no current stack: %2").arg(name(), parm("Stack"));
  return *mesh;
}

QString Process::parmCCName(const Mesh& mesh) const
{
  const QString cc = mesh.getCCName(parm("CC Name"), false);
  if(cc.isEmpty())
    throw QString("%1::run Invalid cell complex name or no current cell complex: %2").arg(name(), parm("CC Name"));
  return cc;
}

bool Process::resetMesh(const QString& stackName) { return systemCommand(WindowRequest::ResetMesh, {stackName}); }

const QString& Process::actingFile() const
{
  static const QString none;
  return _data ? _data->actingFile : none;
}

void Process::actingFile(const QString& fileName, bool viewFile)
{
  if(!_data)
    return;
  _data->actingFile = fileName;
  if(viewFile)
    _data->file = QFileInfo(fileName).absoluteFilePath();
}

const QString& Process::file() const
{
  static const QString none;
  return _data ? _data->file : none;
}

void Process::addImgData(const QString& name, Stack* stack, Mesh* mesh)
{
  if(!_data)
    return;
  Stack*& s = _data->stacks[name];
  Mesh*& m = _data->meshes[name];
  if(m != mesh)
    delete m;
  if(s != stack)
    delete s;
  s = stack;
  m = mesh;
}

void Process::deleteImgData(const QString& name)
{
  if(!_data)
    return;
  delete _data->meshes.take(name);
  delete _data->stacks.take(name);
}

bool Process::renameImgData(const QString& oldName, const QString& newName)
{
  if(!_data || oldName == newName || !_data->stacks.contains(oldName) || _data->stacks.contains(newName)
     || _data->meshes.contains(newName))
    return false;
  Stack* stack = _data->stacks.take(oldName);
  Mesh* mesh = _data->meshes.take(oldName);
  if(stack)
    stack->setName(newName);
  if(mesh)
    mesh->setName(newName);
  _data->stacks.insert(newName, stack);
  _data->meshes.insert(newName, mesh);
  return true;
}

double Process::globalBrightness() const { return _data ? _data->globalBrightness : 0.0; }
double Process::globalContrast() const { return _data ? _data->globalContrast : 1.0; }
double Process::globalShininess() const { return _data ? _data->globalShininess : 32.0; }
double Process::globalSpecular() const { return _data ? _data->globalSpecular : 0.2; }

void Process::setGlobalBrightness(double value)
{
  if(_data)
    _data->globalBrightness = value;
}

void Process::setGlobalContrast(double value)
{
  if(_data)
    _data->globalContrast = value;
}

void Process::setGlobalShininess(double value)
{
  if(_data)
    _data->globalShininess = value;
}

void Process::setGlobalSpecular(double value)
{
  if(_data)
    _data->globalSpecular = value;
}

int Process::selectedLabel() const { return _data ? _data->selectedLabel : 0; }

void Process::setSelectedLabel(int label)
{
  if(_data)
    _data->selectedLabel = label;
}

Clip* Process::clip1() const { return _data ? _data->clip1.get() : nullptr; }
Clip* Process::clip2() const { return _data ? _data->clip2.get() : nullptr; }
Clip* Process::clip3() const { return _data ? _data->clip3.get() : nullptr; }
CuttingSurface* Process::cuttingSurface() const { return _data ? &_data->cuttingSurface : nullptr; }

}
