/*
 * Turns the process factories registered by the program and its loaded libraries into definitions
 * in vlt::processes, lists them in four trees, and ties the selected one to the parameter table. A
 * reload saves the current values, empties the map and trees, loads new libraries, builds a
 * definition from each accepted factory and then creates and sorts the tree items. The key
 * throughout is the full menu path, held in hidden column 1 of a tree item, in currentProcessName
 * and in the map. Edits travel back from parmsModel through storeParameters, which writes to a
 * task's own copy or to the shared definition depending on taskFlag.
 */
#include "Vexolith.h"

#include "Library.h"
#include "MessageBoxes.h"
#include "ProcessParmsModel.h"

#include "base/Environment.h"
#include "base/QStringStream.h"
#include "core/Process.h"
#include "core/ProcessFactory.h"
#include "core/ProcessThread.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QDir>
#include <QHeaderView>
#include <QTreeWidget>
#include <QTreeWidgetItemIterator>

#include <algorithm>
#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>

namespace {

// The class a registered factory builds, as written in the source.
QString factoryClass(const std::shared_ptr<vlt::ProcessFactory>& factory)
{
  if(!factory)
    return QStringLiteral("an empty factory");
  // Factories are matched by pointer identity, so two factories building the same class are still
  // told apart. The search is linear, which is enough for the reload report.
  for(const vlt::Registration* r : vlt::Registration::registrations())
    if(r->factory() == factory) {
      const QByteArray mangled = r->typeName().toLatin1();
      int status = 0;
      // __cxa_demangle returns a buffer from malloc, hence std::free as the deleter instead of
      // delete. It turns a name such as "3Foo" into "Foo"; on failure it returns null with a
      // non-zero status, and the raw type name is reported.
      const std::unique_ptr<char, void (*)(void*)> readable(
        abi::__cxa_demangle(mangled.constData(), nullptr, nullptr, &status), std::free);
      return status == 0 && readable ? QString::fromLatin1(readable.get()) : r->typeName();
    }
  return QStringLiteral("an unregistered factory");
}

}

// Copies just the fields needed to restore values later: the names, the sort key and the
// parameters. Factory, icon, descriptions and defaults are left empty in the copy, so dst can't be
// used to run a process. dst is not cleared first: a process missing from src keeps its earlier
// entry, and its values come back if it is defined again.
void duplicateDefinitions(const QMap<QString, vlt::ProcessDefinition>& src, QMap<QString, vlt::ProcessDefinition>& dst)
{
  for(const vlt::ProcessDefinition& s : src) {
    vlt::ProcessDefinition copy;
    copy.name = s.name;
    copy.sortName = s.sortName;
    copy.parmNames = s.parmNames;
    copy.parms = s.parms;
    dst[s.name] = copy;
  }
}

// Returns the tree item for a folder path, creating it and its missing ancestors. For "A/B/C" the
// leaf is "C" and the call recurses on "A/B", then on "A", which has no slash and becomes a
// top-level item. Each level is stored in folders, so a later "A/B/D" reuses "A/B". The tree owns
// the items; the hash merely points at them and must be emptied whenever the tree is cleared.
QTreeWidgetItem* getFolder(const QString& path, QHash<QString, QTreeWidgetItem*>& folders, QTreeWidget* tree)
{
  const auto found = folders.constFind(path);
  if(found != folders.constEnd())
    return found.value();
  QTreeWidgetItem* item = nullptr;
  const int slash = path.lastIndexOf('/');
  if(slash < 0) {
    item = new QTreeWidgetItem(QStringList{path, path, path});
    tree->addTopLevelItem(item);
  } else {
    const QString leaf = path.mid(slash + 1);
    QTreeWidgetItem* parent = getFolder(path.left(slash), folders, tree);
    item = new QTreeWidgetItem(QStringList{leaf, path, leaf});
    parent->addChild(item);
  }
  item->setExpanded(false);
  // Leaving out Qt::ItemIsSelectable lets a folder be opened but not selected like a process.
  item->setFlags(Qt::ItemIsEnabled);
  folders.insert(path, item);
  return item;
}

// Builds a process once to read its description, and stores the resulting definition under its
// name. Returns that name, or nothing if the factory is rejected, in which case defs is left
// untouched and an entry already there stays.
std::optional<QString> Vexolith::updateDefinitions(QMap<QString, vlt::ProcessDefinition>& defs,
                                                   std::shared_ptr<vlt::ProcessFactory> factory,
                                                   const QMap<QString, vlt::ProcessDefinition>& saved)
{
  if(!factory) {
    std::cerr << "Error, creating a process with an empty factory" << std::endl;
    return std::nullopt;
  }
  // A process that cannot be built is left out; it must not take the whole program down.
  vlt::Process* process = nullptr;
  try {
    process = (*factory)(*setupProcess);
  } catch(const QString& text) {
    std::cerr << "Error, creating a process: " << text << std::endl;
    return std::nullopt;
  } catch(const std::exception& e) {
    std::cerr << "Error, creating a process: " << e.what() << std::endl;
    return std::nullopt;
  }
  if(!process) {
    std::cerr << "Error, a process factory made no process" << std::endl;
    return std::nullopt;
  }

  vlt::ProcessDefinition d;
  d.name = process->name();
  // The name with spaces is the key from here on: "Mesh/Grow_Cells" is stored, saved and looked up
  // as "Mesh/Grow Cells".
  d.name.replace('_', ' ');
  d.sortName = process->sortname();
  d.description = process->description();
  d.parmNames = process->parmNames();
  d.parmDescs = process->parmDescs();
  d.icon = process->icon();
  d.parmDefaults = process->parmDefaults();

  // Saved values are taken only when they fit the process as it is now; a stale entry (from an
  // older version of the process or a damaged view file) falls back to the defaults instead of
  // costing the process.
  const auto s = saved.constFind(d.name);
  // The fit is judged by the number of parameters, not by their names, so a renamed parameter
  // keeps the value at its position. With 3 saved names against 4 current ones the defaults are
  // taken silently; with 4 saved names but 3 saved values the warning is printed first.
  const bool fits = s != saved.constEnd() && s->parmNames.size() == d.parmNames.size();
  if(fits && s->parms.size() == d.parmNames.size())
    d.parms = s->parms;
  else {
    if(fits)
      std::cerr << "Warning, saved values of process " << d.name
                << " don't match its parameters, using the defaults" << std::endl;
    d.parms = process->parmDefaults();
  }
  d.parmChoice = process->parmChoice();
  d.factory = factory;

  const int n = d.parmNames.size();
  const int m = process->parmDefaults().size();
  // Names, values and defaults must be parallel lists. Checking the defaults as well matters when
  // saved values were used: 4 names with 4 saved values but 3 defaults are still rejected.
  if(d.parms.size() != n || n != m) {
    std::cerr << "Error for process " << d.name
              << ": parameters doesn't match the number of defaults. This process won't be used." << std::endl;
    return std::nullopt;
  }
  // A second factory with the same name overwrites the first, so the last one registered wins.
  defs[d.name] = d;
  return d.name;
}

void Vexolith::saveProcessesParameters() { duplicateDefinitions(vlt::processes, savedDefinitions); }

void Vexolith::recallProcessesParameters()
{
  // The names and factories are copied out first because updateDefinitions writes into
  // vlt::processes, the very map being walked.
  std::vector<std::pair<QString, std::shared_ptr<vlt::ProcessFactory>>> entries;
  for(auto it = vlt::processes.constBegin(); it != vlt::processes.constEnd(); ++it)
    entries.emplace_back(it.key(), it->factory);
  int count = 0;
  for(const auto& [name, factory] : entries) {
    if(factory)
      updateDefinitions(vlt::processes, factory, savedDefinitions);
    else if(vlt::DEBUG)
      std::cerr << "Warning, process " << count << " (" << name << ") with empty factory" << std::endl;
    ++count;
  }
  // The definitions have been replaced, so the table is filled again from the new one. An empty or
  // unknown name leaves the table as it is.
  updateGuiParms(currentProcessName);
}

void Vexolith::updateGuiParms(const QString& name)
{
  if(const vlt::ProcessDefinition* def = vlt::getProcessDefinition(name))
    parmsModel->setParms(*def);
}

// Writes the edited table back to the definition it was shown from. It has to run before the
// selection or taskFlag changes, since both decide where the values go.
void Vexolith::storeParameters()
{
  if(currentProcessName.isEmpty())
    return;
  vlt::ProcessDefinition* target = nullptr;
  if(taskFlag) {
    QTreeWidgetItem* item = ui.ProcessTasksCommand->currentItem();
    if(!item || !(item->flags() & Qt::ItemIsEnabled))
      return;
    // A task entry carries its task name in UserRole and its position in that task's list in
    // UserRole + 1. Both are checked against taskMap, as the item may refer to an entry that no
    // longer exists.
    const QString task = item->data(0, Qt::UserRole).toString();
    const int index = item->data(0, Qt::UserRole + 1).toInt();
    const auto it = taskMap.find(task);
    if(it == taskMap.end() || index < 0 || index >= it->size())
      return;
    target = &(*it)[index];
  } else
    target = vlt::getProcessDefinition(currentProcessName);
  if(target && target->parms != parmsModel->parms)
    target->parms = parmsModel->parms;
}

void Vexolith::createItem(const vlt::ProcessDefinition& definition)
{
  // A name that getProcessText can't split gets no tree item, though its definition stays in
  // vlt::processes.
  QString tab, folder, name;
  if(!vlt::getProcessText(definition.name, tab, folder, name))
    return;
  QTreeWidget* tree = nullptr;
  QHash<QString, QTreeWidgetItem*>* folders = nullptr;
  if(tab == "Stack") {
    tree = ui.ProcessStackCommand;
    folders = &stackFolders;
  } else if(tab == "Mesh") {
    tree = ui.ProcessMeshCommand;
    folders = &meshFolders;
  } else if(tab == "Tools") {
    tree = ui.ProcessToolsCommand;
    folders = &toolsFolders;
  } else {
    // A menu path that starts with a folder of its own ("Distance Field/...") is a model's: it is
    // listed in the Model tree under that folder.
    tree = ui.ProcessModelCommand;
    folders = &modelFolders;
    // With tab "Distance Field" and folder "Signed" the item goes under "Distance Field/Signed";
    // with an empty folder it goes under "Distance Field".
    if(tab != "Model")
      folder = folder.isEmpty() ? tab : tab + "/" + folder;
  }
  // Column 0 is the visible name, column 1 the full path used for lookups, column 2 the sort key.
  // getFolder fills the same three columns.
  auto* item = new QTreeWidgetItem(QStringList{name, definition.name, definition.sortName});
  item->setToolTip(0, definition.description);
  item->setIcon(0, definition.icon);
  if(folder.isEmpty())
    tree->addTopLevelItem(item);
  else
    getFolder(folder, *folders, tree)->addChild(item);
}

// previousCount is the running total of factories, updated after a successful load. If it was 40
// and the registry now holds 52, the library is reported as adding 12.
void Vexolith::loadLibrary(const QString& path, const QString& displayName, size_t& previousCount)
{
  // Libraries are loaded with global symbols, so a second copy of a library (the same file, or one
  // of the same name in another folder) would bind its static registrations to the first copy's
  // objects and build them twice. It is skipped.
  const QFileInfo file(path);
  for(const auto& loaded : libraries) {
    const QFileInfo other(loaded->path());
    if(other.canonicalFilePath() == file.canonicalFilePath() || other.fileName() == file.fileName()) {
      std::cerr << "Library " << displayName << " is already loaded" << std::endl;
      return;
    }
  }
  auto library = std::make_unique<Library>(path);
  if(!library->load()) {
    std::cerr << "Failed to load library file " << displayName << ": " << std::endl;
    std::cerr << library->error() << std::endl;
    return;
  }
  // Only a library that loaded is remembered, so a failed file can be tried again on the next
  // reload.
  libraries.push_back(std::move(library));
  const size_t total = vlt::Registration::factories.size();
  std::cerr << "Loaded library " << displayName << std::endl;
  std::cerr << " added " << (total - previousCount) << " processes, total: " << total << std::endl;
  previousCount = total;
}

void Vexolith::reloadProcesses()
{
  // The running process reads the definitions from its thread.
  if(processThread && processThread->isRunning()) {
    setStatus("Cannot reload the processes while a process is running", true);
    return;
  }
  if(!currentProcessName.isEmpty()) {
    currentProcessName.clear();
    parmsModel->clear();
  }
  QTreeWidget* const trees[] = {ui.ProcessStackCommand, ui.ProcessMeshCommand, ui.ProcessToolsCommand,
                                ui.ProcessModelCommand};
  for(QTreeWidget* tree : trees)
    tree->clear();
  // Must come before the map is cleared, otherwise the user's values would be lost and
  // updateDefinitions would fall back to older saved values or the defaults.
  saveProcessesParameters();
  vlt::processes.clear();

  // On a second reload this already includes the factories of libraries loaded earlier, because
  // those stay registered.
  size_t count = vlt::Registration::factories.size();
  std::cerr << "Base processes" << std::endl;
  std::cerr << " processes: " << count << "\n" << std::endl;
  std::cerr << "Loading system processes" << std::endl;
  std::cerr << " added 0 processes, total: " << count << std::endl;

  // Loaded libraries are never closed: the registry's factories, the processes they made and the
  // copies of definitions kept elsewhere all live in their code. A reload takes up new files.
  for(const QString& folder : vlt::processDirs()) {
    const QDir dir(folder);
    std::cerr << "\nLoading libraries from '" << dir.absolutePath() << "'" << std::endl;
    QStringList names = dir.entryList(QDir::Files, QDir::NoSort);
    // Sorting gives a fixed load order. That order decides which of two libraries with the same
    // file name in different folders is loaded, and it affects which factory wins a shared menu
    // path.
    std::sort(names.begin(), names.end());
    for(const QString& name : names) {
      const QString path = dir.absoluteFilePath(name);
      if(Library::isLibrary(path))
        loadLibrary(path, name, count);
    }
  }
  if(!addedLibraries.isEmpty())
    std::cerr << std::endl;
  for(const QFileInfo& fi : addedLibraries)
    if(Library::isLibrary(fi.absoluteFilePath()))
      loadLibrary(fi.absoluteFilePath(), fi.fileName(), count);

  // A factory whose process is rejected, or whose menu path an earlier one already took, leaves
  // fewer processes than factories: the warning names each.
  const auto factories = vlt::Registration::factories;
  QHash<QString, QString> definedBy;
  QStringList dropped;
  for(const auto& factory : factories) {
    const QString type = factoryClass(factory);
    const std::optional<QString> name = updateDefinitions(vlt::processes, factory, savedDefinitions);
    if(!name)
      dropped << QString("rejected %1").arg(type);
    else {
      const auto earlier = definedBy.constFind(*name);
      // If A, B and C share a path, the report says B replaces A and then C replaces B, because
      // definedBy is updated each time. The three-argument arg() substitutes all at once, so a
      // "%1" inside a name is not expanded again.
      if(earlier != definedBy.constEnd())
        dropped << QString("duplicate path %1 of %2 replaces %3").arg(*name, type, *earlier);
      definedBy.insert(*name, type);
    }
  }

  // With 10 factories, one rejected and one duplicate, the text starts "Created 8 processes,
  // Warning, 10 registered" and then lists the two cases.
  QString status = QString("Created %1 processes").arg(vlt::processes.size());
  if(factories.size() > size_t(vlt::processes.size()) || !dropped.isEmpty())
    status += QString(", Warning, %1 registered").arg(factories.size());
  if(!dropped.isEmpty())
    status += ": " + dropped.join("; ");
  setStatus(status, true);

  // Clearing the trees deleted the folder items, so these hashes hold dangling pointers until they
  // are emptied. This must happen before createItem reaches getFolder.
  stackFolders.clear();
  meshFolders.clear();
  toolsFolders.clear();
  modelFolders.clear();
  for(QTreeWidget* tree : trees)
    tree->setColumnCount(3);
  for(const vlt::ProcessDefinition& def : vlt::processes)
    createItem(def);
  for(QTreeWidget* tree : trees) {
    // Sorted once by the hidden key, then sorting is switched off so that the rows keep this
    // order.
    tree->setSortingEnabled(true);
    tree->sortItems(2, Qt::AscendingOrder);
    tree->setSortingEnabled(false);
    tree->hideColumn(1);
    tree->hideColumn(2);
    tree->resizeColumnToContents(0);
    if(QTreeWidgetItem* first = tree->topLevelItem(0)) {
      tree->setCurrentItem(first);
      // An item without children is a process, since getFolder creates a folder only to put
      // something in it. The other selection code relies on the same test.
      if(first->childCount() == 0)
        processCommand(first, nullptr);
    }
  }
  reloadTasks();
}

// Shows the selected process in the parameter table. A folder, no item or an unknown name clears
// both the table and currentProcessName, which makes storeParameters do nothing.
void Vexolith::processCommand(QTreeWidgetItem* current, QTreeWidgetItem*)
{
  const vlt::ProcessDefinition* def = nullptr;
  if(current && current->childCount() == 0) {
    taskFlag = false;
    currentProcessName = current->data(1, Qt::DisplayRole).toString();
    def = vlt::getProcessDefinition(currentProcessName);
  }
  if(def)
    parmsModel->setParms(*def);
  else {
    parmsModel->clear();
    currentProcessName.clear();
  }
}

void Vexolith::processCommandTab(int)
{
  // Each tree keeps its own current item, so changing tabs applies the one on the page now in
  // front.
  QWidget* page = ui.ProcessTabs->currentWidget();
  if(page == ui.ProcessStack)
    processCommand(ui.ProcessStackCommand->currentItem(), nullptr);
  else if(page == ui.ProcessMesh)
    processCommand(ui.ProcessMeshCommand->currentItem(), nullptr);
  else if(page == ui.ProcessTools)
    processCommand(ui.ProcessToolsCommand->currentItem(), nullptr);
  else if(page == ui.ProcessModel)
    processCommand(ui.ProcessModelCommand->currentItem(), nullptr);
  else if(page == ui.ProcessTasks)
    processTasksCommand(ui.ProcessTasksCommand->currentItem(), nullptr);
  ui.ProcessParameters->resizeColumnToContents(0);
}

void Vexolith::resetDefaultParameters()
{
  QStringList values;
  // Only the table is changed here; the definition keeps its values until storeParameters runs.
  if(!currentProcessName.isEmpty() && vlt::getDefaultParms(currentProcessName, values))
    parmsModel->setParms(values);
}

void Vexolith::copyProcessName()
{
  if(currentProcessName.isEmpty())
    return;
  QGuiApplication::clipboard()->setText(currentProcessName, QClipboard::Clipboard);
  std::cerr << "Copied to clipboard:" << currentProcessName << std::endl;
}

// Selects the process whose full path equals path exactly, with spaces where its name had
// underscores. The controls tab is switched even if nothing matches.
bool Vexolith::setModelPath(const QString& path)
{
  if(path.isEmpty())
    return false;
  ui.ControlsTab->setCurrentIndex(2);
  // The numbers are page positions in ProcessTabs; 3 is skipped because that page holds none of
  // these four trees.
  const std::pair<QTreeWidget*, int> trees[] = {
    {ui.ProcessStackCommand, 0}, {ui.ProcessMeshCommand, 1}, {ui.ProcessToolsCommand, 2}, {ui.ProcessModelCommand, 4}};
  for(const auto& [tree, page] : trees)
    for(QTreeWidgetItemIterator it(tree); *it; ++it)
      if((*it)->childCount() == 0 && (*it)->text(1) == path) {
        ui.ProcessTabs->setCurrentIndex(page);
        tree->setCurrentItem(*it);
        return true;
      }
  return false;
}

bool Vexolith::startModel(const QString& path, bool run)
{
  if(!setModelPath(path)) {
    // Running whatever happens to be selected instead would be worse than running nothing.
    const QString text = QString("No loaded library defines the model '%1'").arg(path);
    std::cerr << text.toStdString() << std::endl;
    MessageBoxes::current().critical(this, "Model not found", text);
    return false;
  }
  // Nothing is started here: run just hooks autoRun to the processFinished signal. It is connected
  // after the model was found, so a wrong path never leads to an automatic run.
  if(run)
    connect(this, &Vexolith::processFinished, this, &Vexolith::autoRun);
  return true;
}
