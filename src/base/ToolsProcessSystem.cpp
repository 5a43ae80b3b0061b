#include "ToolsProcessSystem.hpp"

#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemImport.hpp"
#include "StackProcessSystem.hpp"

#include "base/Environment.h"
#include "base/UserCancel.h"
#include "core/ProcessData.h"
#include "core/Registration.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/Vector.h"

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>

#include <iostream>

namespace vlt {

namespace {

// A failure of one object, for the list a run reports: each line behind "\n  *".
QString failureList(const QString& title, const QStringList& failures)
{
  return QString("%1\n  *%2").arg(title, failures.join("\n  *"));
}

// A store as Save All's answers name it.
QString storeKey(const Store& store)
{
  return QString("%1/%2").arg(store.stack() ? store.stack()->name() : QString(), store.name());
}

// The program's own formats, which Save All writes back without asking.
bool ownStackFormat(const QString& fileName) { return fileName.endsWith(".vlts", Qt::CaseInsensitive); }

// Whether the file begins as a mesh file of the program's own does, whatever its name.
bool holdsOwnMesh(const QString& fileName)
{
  QFile file(fileName);
  const QByteArray magic = file.open(QIODevice::ReadOnly) ? file.read(4) : QByteArray();
  return magic == "VLTM" || magic == "ZRTM";
}

// A name without a suffix (older imports recorded one) replaces nothing but a mesh file of the
// program's own.
bool ownMeshFormat(const QString& fileName)
{
  if(fileName.endsWith(".vltm", Qt::CaseInsensitive) || fileName.endsWith(".zrtm", Qt::CaseInsensitive))
    return true;
  if(!QFileInfo(fileName).suffix().isEmpty())
    return false;
  return !QFile::exists(fileName) || holdsOwnMesh(fileName);
}

// The meshes that hold cells but have no file: a view saved now would not bring them back.
QList<Mesh*> unnamedMeshes(const Process& process)
{
  QList<Mesh*> found;
  for(Mesh* mesh : process.meshes())
    if(mesh && mesh->file().isEmpty() && !mesh->ccStructures().empty())
      found << mesh;
  return found;
}

// Asks over the window for a file for each mesh without one, offering a name from its stack or
// from the view file; false when the user cancels.
bool askMeshFiles(const Process& process, QWidget* parent, const QString& viewFile, QMap<QString, QString>& files)
{
  files.clear();
  for(const Mesh* mesh : unnamedMeshes(process)) {
    const QString offered = proposedMeshFile(*mesh, process.stacks().value(mesh->name(), mesh->stack()), viewFile);
    const QString name = QFileDialog::getSaveFileName(parent, QString("Save the mesh of %1 as").arg(mesh->name()),
                                                      offered, "Mesh files (*.vltm)");
    if(name.isEmpty())
      return false;
    files[mesh->name()] = MeshSave::properFile(name);
  }
  return true;
}

// The meshes left out, for a status line: "the mesh of A (no file name); ...".
QString unnamedText(const QList<Mesh*>& meshes)
{
  QStringList parts;
  for(const Mesh* mesh : meshes)
    parts << QString("the mesh of %1 (no file name)").arg(mesh->name());
  return parts.join("; ");
}

// Writes the mesh to the file; a failure, also one thrown by the writer, goes to the list.
void writeMesh(Process& process, Mesh& mesh, const QString& fileName, QStringList& failures)
{
  MeshSave writer(process);
  try {
    if(!writer.run(mesh, fileName, false))
      failures << QString("mesh '%1' to '%2': %3").arg(mesh.name(), fileName, writer.errorMessage());
  } catch(const QString& text) {
    failures << QString("mesh '%1' to '%2': %3").arg(mesh.name(), fileName, text);
  }
}

// The files the view names that their objects could not read: those of each store and mesh that
// names no file once Load All is done.
QMap<QString, ViewFiles> unreadFiles(const Process& process, const QMap<QString, ViewFiles>& named)
{
  QMap<QString, ViewFiles> unread;
  for(auto it = named.cbegin(); it != named.cend(); ++it) {
    ViewFiles files;
    if(const Stack* stack = process.stacks().value(it.key(), nullptr))
      for(auto s = it->stores.cbegin(); s != it->stores.cend(); ++s) {
        const Store* store = stack->stores().value(s.key(), nullptr);
        if(!s.value().isEmpty() && store && store->file().isEmpty())
          files.stores[s.key()] = s.value();
      }
    const Mesh* mesh = process.meshes().value(it.key(), nullptr);
    if(!it->mesh.isEmpty() && mesh && mesh->file().isEmpty())
      files.mesh = it->mesh;
    if(!files.stores.isEmpty() || !files.mesh.isEmpty())
      unread[it.key()] = files;
  }
  return unread;
}

// The stack worked on after a view was read: the first whose mesh holds cells, as after any run
// that made cells, else the first whose stores hold voxels; empty when nothing was read.
QString readStack(const Process& process)
{
  QString withVoxels;
  const QMap<QString, Stack*> all = process.stacks();
  for(auto it = all.cbegin(); it != all.cend(); ++it) {
    if(!it.value())
      continue;
    const Mesh* mesh = process.meshes().value(it.key(), nullptr);
    if(mesh && !mesh->ccStructures().empty())
      return it.key();
    for(const Store* store : it.value()->stores())
      if(withVoxels.isEmpty() && store && !store->data().empty())
        withVoxels = it.key();
  }
  return withVoxels;
}

// Drops what a view just read does not name, so that none of it goes on naming the files of the
// view before: the stacks it has no section for, with their meshes, and in the stacks it names the
// stores it does not list. The two stores every stack has stay, to be emptied by Load All.
void dropUnnamed(Process& process, const QMap<QString, ViewFiles>& named)
{
  for(const QString& stackName : process.stacks().keys()) {
    if(!named.contains(stackName)) {
      process.deleteStack(stackName);
      continue;
    }
    Stack* stack = process.stacks().value(stackName, nullptr);
    if(!stack)
      continue;
    const QMap<QString, QString> listed = named.value(stackName).stores;
    for(const QString& storeName : stack->stores().keys())
      if(!listed.contains(storeName) && storeName != Stack::MainStore && storeName != Stack::WorkStore)
        stack->deleteStore(storeName);
    if(!stack->hasStore(stack->currentStoreName()))
      stack->setCurrentStoreName(Stack::MainStore);
  }
  if(ProcessData* data = process.processData())
    if(!data->stacks.contains(data->currentStackName))
      data->currentStackName.clear();
}

// Erases the complex the mesh's import filled; the mesh then names no file. Another complex
// becomes the current one if that one was.
void dropImported(Mesh& mesh)
{
  const QString filled = mesh.fileComplex();
  mesh.erase(filled);
  mesh.setFile(QString());
  mesh.setFileComplex(QString());
  if(mesh.ccName() == filled)
    mesh.setCCName(mesh.ccNames().value(0));
}

// A stack the view names whose files all failed to read, or that names none, holds no voxels: it
// keeps no grid of the view before either, which would still be drawn and sized against.
void dropEmptyGrids(Process& process, const QMap<QString, ViewFiles>& named)
{
  for(auto it = named.cbegin(); it != named.cend(); ++it) {
    Stack* stack = process.stacks().value(it.key(), nullptr);
    if(!stack || stack->empty())
      continue;
    bool voxels = false;
    for(const Store* store : stack->stores())
      voxels = voxels || (store && !store->data().empty());
    if(!voxels)
      stack->setSize(Vector<3, unsigned>(0u, 0u, 0u));
  }
}

// What an older view took from the working folder, for its status line; empty when nothing.
QString takenText(const QMap<QString, ViewFiles>& named)
{
  QStringList taken;
  for(const ViewFiles& files : named)
    for(auto t = files.taken.cbegin(); t != files.taken.cend(); ++t)
      taken << QString("%1 for %2").arg(t.value(), t.key());
  taken.removeDuplicates();
  if(taken.isEmpty())
    return QString();
  return QString("The view is of an older version and names files that are not in its folder: took %1.")
    .arg(taken.join(", "));
}

}

// ---- SaveViewFile -----------------------------------------------------------------------------

SaveViewFile::SaveViewFile(const Process& parent) : Process(parent)
{
  setName("Tools/System/Save View");
  setDesc("Save the view file for the current configuration.");
  setIcon(QIcon(":/images/save.png"));
  addParm("File Name", "Name of view file to save", "");
}

bool SaveViewFile::initialize(QWidget* parent)
{
  QString fileName = parm("File Name");
  if(parent)
    fileName = QFileDialog::getSaveFileName(parent, "Select view file", fileName,
                                            "Vexolith View files (*.vltv);;All files (*.*)");
  if(fileName.isEmpty())
    return false;
  if(fileName.endsWith(".zrtv", Qt::CaseInsensitive))
    fileName = fileName.left(fileName.size() - 5) + ".vltv";
  else if(!fileName.endsWith(".vltv", Qt::CaseInsensitive))
    fileName += ".vltv";
  setParm("File Name", fileName);
  return !parent || askMeshFiles(*this, parent, fileName, _meshFiles);
}

bool SaveViewFile::run() { return run(parm("File Name")); }

bool SaveViewFile::run(const QString& fileName)
{
  // The names given in one dialog serve one run.
  const QMap<QString, QString> meshFiles = _meshFiles;
  _meshFiles.clear();
  if(fileName.isEmpty())
    return setErrorMessage("Filename is empty. Cannot save view file.");
  // Meshes named in the dialog are written first, so that the view records their files.
  QStringList failures;
  for(auto it = meshFiles.cbegin(); it != meshFiles.cend(); ++it)
    if(Mesh* mesh = meshes().value(it.key(), nullptr))
      writeMesh(*this, *mesh, it.value(), failures);
  if(!failures.isEmpty())
    return setErrorMessage(failureList("The view was not saved. Not saved:", failures));
  actingFile(fileName, true);
  const bool ok = saveView(fileName);
  setStatus(QString("Saving view to file %1").arg(fileName), true);
  if(!ok)
    return setErrorMessage("Error while saving view file.");
  const QList<Mesh*> left = unnamedMeshes(*this);
  if(!left.isEmpty())
    setStatus(QString("Save View did not save %1").arg(unnamedText(left)), true);
  return true;
}

// ---- LoadViewFile -----------------------------------------------------------------------------

LoadViewFile::LoadViewFile(const Process& parent) : Process(parent)
{
  setName("Tools/System/Load View");
  setDesc("Load a view file and set all the fields and interface.");
  setIcon(QIcon(":/images/open.png"));
  addParm("File Name", "File name for view file", "");
}

bool LoadViewFile::initialize(QWidget* parent)
{
  if(!parent)
    return true;
  const QString fileName =
    QFileDialog::getOpenFileName(parent, "Select view file", parm("File Name"),
                                 "Vexolith View files (*.vltv);;Zarentis View files (*.zrtv);;All files (*.*)");
  if(fileName.isEmpty())
    return false;
  setParm("File Name", fileName);
  return true;
}

bool LoadViewFile::run() { return run(parm("File Name")); }

bool LoadViewFile::run(QString fileName)
{
  // A name with no file behind it starts a new view that will be saved under it.
  const bool exists = !fileName.isEmpty() && QFileInfo::exists(absoluteFilePath(fileName));
  // Named as the acting file only once read: a refused file leaves the title and the view file
  // name as they were.
  if(!loadView(fileName))
    return setErrorMessage(QString("Error while loading view file. %1").arg(errorMessage()));
  actingFile(fileName, true);
  // The view named the objects' files; each object takes its name once it was read.
  QMap<QString, ViewFiles> named;
  if(processData()) {
    named.swap(processData()->viewFiles);
    processData()->unreadFiles.clear();
  }
  // A view names all it holds: what the view before left beside it is dropped (the window asked
  // before opening over unsaved data). The empty view of the start, and a new view of a name with
  // no file behind it, drop nothing.
  if(exists)
    dropUnnamed(*this, named);
  LoadAllData loadAll(*this);
  const bool loaded = loadAll.run(named);
  if(exists)
    dropEmptyGrids(*this, named);
  if(processData())
    processData()->unreadFiles = unreadFiles(*this, named);
  // What was read is worked on next, also when another of the view's files did not read.
  if(!currentStack()) {
    const QString read = readStack(*this);
    if(!read.isEmpty())
      setCurrentStack(read, QString());
  }
  const QString taken = takenText(named);
  if(!loaded)
    return setErrorMessage(taken.isEmpty() ? loadAll.errorMessage() : loadAll.errorMessage() + "\n" + taken);
  if(exists)
    setStatus(QString("Loaded view file: %1.").arg(fileName) + (taken.isEmpty() ? QString() : " " + taken), true);
  else if(!fileName.isEmpty())
    setStatus(QString("No view file %1: started a new view of that name.").arg(fileName), true);
  return true;
}

// ---- QuickSaveFile ----------------------------------------------------------------------------

QuickSaveFile::QuickSaveFile(const Process& parent) : Process(parent)
{
  setName("Tools/System/Quick Save");
  setDesc("Save all active mesh, stack and view files.");
  setIcon(QIcon(":/images/save.png"));
}

QString QuickSaveFile::currentViewFile() const
{
  // The values the user last gave Save View, not its defaults.
  SaveViewFile saveViewFile(*this);
  saveViewFile.setCurrentParms();
  const QString named = saveViewFile.parm("File Name");
  return named.isEmpty() ? file() : named;
}

bool QuickSaveFile::initialize(QWidget* parent)
{
  _asked = false;
  _viewFile.clear();
  _replace.clear();
  _meshFiles.clear();
  if(!parent)
    return true;
  _viewFile = currentViewFile();
  if(_viewFile.isEmpty()) {
    SaveViewFile saveViewFile(*this);
    if(!saveViewFile.initialize(parent))
      return false;
    _viewFile = saveViewFile.parm("File Name");
    // That dialog asked for the unnamed meshes' files too.
    _meshFiles = saveViewFile.meshFiles();
  } else if(!askMeshFiles(*this, parent, _viewFile, _meshFiles))
    return false;
  for(const Stack* stack : stacks()) {
    if(!stack)
      continue;
    for(const Store* store : stack->stores()) {
      const QString fileName = store ? store->file() : QString();
      if(fileName.isEmpty() || ownStackFormat(fileName) || !store->unsaved())
        continue;
      // A file whose values the levels cannot give back is asked about as Stack/System/Save asks.
      QString question = StackSave::replaceValuesQuestion(*store, fileName);
      // A TIFF takes the numbers of a float or wide-integer file, the other formats 16-bit voxels.
      const FloatMapping& floats = store->floatMapping();
      const bool tiff =
        fileName.endsWith(".tif", Qt::CaseInsensitive) || fileName.endsWith(".tiff", Qt::CaseInsensitive);
      const QString written = tiff && (floats.mapped || floats.wholeNumbers)
                                ? QString("as the %1 values they stand for").arg(floats.voxels)
                                : QString("16 bits per voxel");
      if(question.isEmpty())
        question = QString("Store %1/%2 was changed. Its file '%3' is not a Vexolith stack file.\n\nReplace '%3' with "
                           "the changed voxels (%4)?")
                     .arg(stack->name(), store->name(), fileName, written);
      const auto answer = QMessageBox::question(parent, "Save All", question,
                                                QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                                QMessageBox::No);
      if(answer == QMessageBox::Cancel)
        return false;
      if(answer == QMessageBox::Yes)
        _replace << storeKey(*store);
    }
  }
  _asked = true;
  return true;
}

bool QuickSaveFile::run()
{
  std::cout << "Quick Save!" << std::endl;
  _failures.clear();
  _left.clear();
  const QString viewFile = _asked ? _viewFile : currentViewFile();

  // The meshes first, so that the view records the files just given to them.
  for(auto it = stacks().constBegin(); it != stacks().constEnd(); ++it)
    if(Mesh* mesh = getMesh(it.key(), CurrentStack))
      saveMesh(*mesh);

  if(viewFile.isEmpty())
    _left << "the view (no view file yet)";
  else if(!saveView(viewFile))
    _failures << QString("view file '%1': %2").arg(viewFile, errorMessage());

  StackSave stackSave(*this);
  stackSave.setCurrentParms();
  const int compression = stackSave.compressionLevel();
  for(auto it = stacks().constBegin(); it != stacks().constEnd(); ++it) {
    if(!it.value())
      continue;
    const QMap<QString, Store*> stores = it.value()->stores();
    for(auto s = stores.constBegin(); s != stores.constEnd(); ++s)
      if(s.value())
        saveStore(*s.value(), compression);
  }

  // The answers of one dialog serve one run.
  _asked = false;
  _replace.clear();
  _meshFiles.clear();
  if(!_left.isEmpty())
    setStatus(QString("Save All did not save %1").arg(_left.join("; ")), true);
  if(_failures.isEmpty())
    return true;
  return setErrorMessage(failureList("Not saved:", _failures));
}

void QuickSaveFile::saveMesh(Mesh& mesh)
{
  const QString fileName = mesh.file().isEmpty() ? _meshFiles.value(mesh.name()) : mesh.file();
  if(fileName.isEmpty()) {
    if(!mesh.ccStructures().empty())
      _left << unnamedText({&mesh});
    return;
  }
  // The mesh writer has one format: it never goes into a file of another.
  if(!ownMeshFormat(fileName)) {
    if(mesh.unsaved())
      _left << QString("mesh of %1 ('%2' is not a Vexolith mesh file)").arg(mesh.name(), fileName);
    return;
  }
  // A writer that throws fails its object only; the others are still saved.
  writeMesh(*this, mesh, fileName, _failures);
}

void QuickSaveFile::saveStore(Store& store, int compression)
{
  const QString fileName = store.file();
  if(fileName.isEmpty() || !store.stack())
    return;
  const QString what = QString("store '%1/%2' to '%3'").arg(store.stack()->name(), store.name(), fileName);
  // A file of another format is never replaced unasked; unchanged, there is nothing to save.
  if(!ownStackFormat(fileName) && !_replace.contains(storeKey(store))) {
    if(store.unsaved())
      _left << QString("store %1/%2 ('%3' is not a Vexolith stack file)").arg(store.stack()->name(), store.name(),
                                                                          fileName);
    return;
  }
  StackSave writer(*this);
  if(_replace.contains(storeKey(store)))
    writer.replacing(fileName);
  try {
    if(!writer.run(*store.stack(), store, fileName, compression))
      _failures << QString("%1: %2").arg(what, writer.errorMessage());
  } catch(const QString& text) {
    _failures << QString("%1: %2").arg(what, text);
  }
}

// ---- TakeSnapshot -----------------------------------------------------------------------------

TakeSnapshot::TakeSnapshot(const Process& parent) : Process(parent)
{
  setName("Tools/System/Snapshot");
  setDesc("Take a snapshot of the current view");
  setIcon(QIcon(":/images/SaveScreenshot.png"));
  addParm("File Name", "Name of file to save", "");
  addParm("Width", "Width of screen buffer", "0");
  addParm("Height", "Height of screen buffer", "0");
  addParm("Quality", "Compression quality in percent", "95");
  addParm("Oversampling", "Amount of oversampling", "1.0");
}

bool TakeSnapshot::run()
{
  const QString fileName = parm("File Name");
  if(fileName.isEmpty())
    return setErrorMessage("Error, no file name specified.");
  const QSize size(parmInt("Width"), parmInt("Height"));
  return run(fileName, size, parmInt("Quality"), parmDouble("Oversampling"));
}

bool TakeSnapshot::run(const QString& fileName, const QSize& size, int quality, double oversampling)
{
  return takeSnapshot(fileName, size, quality, oversampling);
}

// ---- LoadAllData ------------------------------------------------------------------------------

LoadAllData::LoadAllData(const Process& parent) : Process(parent)
{
  setName("Tools/System/Load All");
  setDesc("Load the data for all existing objects, using the fileName and properties set in them.");
  setIcon(QIcon(":/images/open.png"));
}

bool LoadAllData::run() { return run(QMap<QString, ViewFiles>()); }

bool LoadAllData::run(const QMap<QString, ViewFiles>& named)
{
  QStringList errors;
  for(auto it = stacks().constBegin(); it != stacks().constEnd(); ++it) {
    Stack* stack = it.value();
    if(!stack)
      continue;
    // A stack the view names reads the files it names only: a store it does not list reads none.
    const auto view = named.constFind(it.key());
    const bool inView = view != named.constEnd();
    const QMap<QString, Store*> stores = stack->stores();
    // The files are taken before the stores are emptied, which drops them. Emptied first, none
    // holds voxels that a file of another size read before it would empty.
    QMap<QString, QString> files;
    for(auto s = stores.constBegin(); s != stores.constEnd(); ++s)
      files[s.key()] = inView ? view->stores.value(s.key()) : s.value()->file();
    for(Store* store : stores)
      store->reset();
    for(auto s = stores.constBegin(); s != stores.constEnd(); ++s) {
      const QString& fileName = files[s.key()];
      std::cerr << "Loading stack:" << it.key().toStdString() << " store:" << s.key().toStdString()
                << " from file:" << fileName.toStdString() << std::endl;
      try {
        loadStore(*stack, *s.value(), fileName, errors);
      } catch(const UserCancelException&) {
        s.value()->reset();
      }
    }
  }

  MeshLoad meshOpen(*this);
  MeshImport meshImport(*this);
  const QMap<QString, Mesh*> all = meshes();
  for(auto it = all.constBegin(); it != all.constEnd(); ++it) {
    Mesh* mesh = it.value();
    if(!mesh)
      throw QString("%1::run Invalid Mesh: %2").arg(name(), it.key());
    const auto view = named.constFind(it.key());
    const bool inView = view != named.constEnd();
    const QString fileName = inView ? view->mesh : mesh->file();
    if(fileName.isEmpty()) {
      // A view that names no file for the mesh leaves nothing of the view before in it.
      if(inView && (!mesh->file().isEmpty() || !mesh->ccStructures().empty()))
        resetMesh(mesh->name());
      continue;
    }
    const QString lower = fileName.toLower();
    // A mesh file under another name (Save All writes one under a name without a suffix) is read
    // as a mesh file.
    const bool own = lower.endsWith(".vltm") || lower.endsWith(".zrtm") || holdsOwnMesh(fileName);
    // An imported file is read again into the complex it filled, which it replaces; one the mesh
    // was not imported from goes into the import's default complex.
    const bool recorded = !own && !mesh->fileComplex().isEmpty()
                          && (fileName == mesh->file() || QFileInfo(fileName) == QFileInfo(mesh->file()));
    bool ok = false;
    QString error;
    try {
      if(own) {
        ok = meshOpen.run(*mesh, fileName, mesh->transformed, false);
        error = meshOpen.errorMessage();
      } else {
        // A view's file the mesh was not imported from replaces all of it, as a mesh file does:
        // nothing of the view before stays beside the imported complex.
        if(inView && !recorded)
          resetMesh(mesh->name());
        ok = meshImport.run(*mesh, recorded ? mesh->fileComplex() : meshImport.parm("Cell Complex"), fileName,
                            mesh->transformed, false, false);
        error = meshImport.errorMessage();
      }
    } catch(const UserCancelException&) {
      return true;
    } catch(const QString& text) {
      // A reader that throws (a type it does not know, a damaged file) fails as one that refuses.
      ok = false;
      error = text;
    }
    if(!ok) {
      // The readers leave a mesh they did not read as it was. What the file filled goes: all of
      // the mesh for a mesh file of the program's own, and for a view's file, whatever the view
      // before left; else the complex the import filled, beside which the others stay as they
      // are, unsaved work included.
      if(own || inView)
        resetMesh(mesh->name());
      else if(recorded)
        dropImported(*mesh);
      errors << error;
    }
  }

  if(errors.isEmpty())
    return true;
  return setErrorMessage(failureList("Errors:", errors));
}

bool LoadAllData::loadStore(Stack& stack, Store& store, const QString& fileName, QStringList& errors)
{
  // No file: left empty, also of the zeros a file read into another store gave it.
  if(fileName.isEmpty()) {
    store.reset();
    return true;
  }
  bool ok = false;
  QString error;
  try {
    if(fileName.endsWith(".txt", Qt::CaseInsensitive)) {
      StackImportSeries reader(*this);
      ok = reader.run(stack, store, Vector<3, double>(0.0, 0.0, 0.0), 1.0, fileName);
      error = reader.errorMessage();
    } else {
      StackOpen reader(*this);
      ok = reader.run(stack, store, fileName);
      error = reader.errorMessage();
    }
  } catch(const QString& text) {
    error = text;
  }
  if(!ok) {
    store.reset();
    errors << error;
  }
  return ok;
}

VLT_REGISTER_PROCESS(SaveViewFile);
VLT_REGISTER_PROCESS(QuickSaveFile);
VLT_REGISTER_PROCESS(TakeSnapshot);
VLT_REGISTER_PROCESS(LoadAllData);
VLT_REGISTER_PROCESS(LoadViewFile);

}
