/*
 * Builds the main window, ties its controls to the code behind them and guards data that is not
 * saved. The constructor creates the setup process early, because the viewer and the side panel
 * work with pointers into it; the destructor takes borrowed pointers back before the members go.
 * mayReplaceData() asks before an open overwrites unsaved data, and mayEmptyStores() asks about
 * stores that a change of stack size empties. Both use the same text entries, so a loss once
 * agreed to is left out of the second question. Closing ends a running process first, then lists
 * what is unsaved and saves the window's layout.
 */
#include "Vexolith.h"

#include "About.h"
#include "Library.h"
#include "MessageBoxes.h"
#include "ProcessParmsModel.h"
#include "VLTCamera.h"
#include "WindowGeometry.h"
#include "VexolithViewer.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "base/Progress.h"
#include "base/QStringStream.h"
#include "base/StringParsers.h"
#include "core/ProcessData.h"
#include "core/ProcessFactory.h"
#include "core/ProcessThread.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "data/Colors.h"
#include "draw/CutSurf.h"
#include "gui/ProcessDocsDialog.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QCloseEvent>
#include <QDialogButtonBox>
#include <QDir>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWidgetAction>

#include <omp.h>

#include <iostream>

QString Vexolith::AppDir;

namespace {

bool sameFile(const QFileInfo& a, const QFileInfo& b)
{
  // Existing files are compared with links resolved. A missing file has an empty canonical path,
  // which would make any two missing files look the same, so then the cleaned absolute paths
  // decide: "/a/b/../x" and "/a/x" both become "/a/x".
  if(a.exists() && b.exists())
    return a.canonicalFilePath() == b.canonicalFilePath();
  return QDir::cleanPath(a.absoluteFilePath()) == QDir::cleanPath(b.absoluteFilePath());
}

QString fileNote(const QString& file)
{
  // "/data/leaf.tif" becomes " (file leaf.tif)", and no file gives no note at all.
  return file.isEmpty() ? QString() : QString(" (file %1)").arg(QFileInfo(file).fileName());
}

QString storeEntry(const QString& stackName, const QString& storeName, const QString& file)
{
  // The text is also what agreedLosses is searched for, so both questions about unsaved data must
  // build their entries here. A store Main of stack S1 read from leaf.tif gives "store S1/Main
  // (file leaf.tif)".
  return QString("store %1/%2%3").arg(stackName, storeName, fileNote(file));
}

void addUnsavedStores(const vlt::Stack& stack, QStringList& names)
{
  for(const vlt::Store* store : stack.stores())
    if(store && store->unsaved())
      names << storeEntry(stack.name(), store->name(), store->file());
}

void addUnsavedMesh(const vlt::Mesh& mesh, QStringList& names)
{
  if(mesh.unsaved())
    names << QString("mesh of %1%2").arg(mesh.name(), fileNote(mesh.file()));
}

QString unsavedText(const QStringList& unsaved)
{
  // Each entry gets a line of its own, indented by two blanks, and the closing line break puts the
  // question that follows on a new line.
  return QCoreApplication::translate("Vexolith", "These data were changed and are not saved:") + "\n  "
         + unsaved.join("\n  ") + "\n";
}

}

Vexolith::Vexolith(QString appDir, QStringList addLibraries) : QMainWindow(nullptr)
{
  setAcceptDrops(true);
  std::cerr << introText() << std::endl;
  AppDir = appDir;

  ui.setupUi(this);
  ui.ProcessStackCommand->viewport()->setCursor(Qt::ArrowCursor);
  // The viewer keeps plain pointers to the window and its map; the destructor clears the one to
  // the map.
  ui.Viewer->mainWindow = this;
  ui.Viewer->imgDataMap = &imgDataMap;

  // Needs the viewer's camera, so it follows setupUi(). It comes before the connection below and
  // the side panel, which both use the setup process.
  createSetupProcess();
  paceRefresh();
  // What a paced run needs to know of the viewer's frames.
  connect(ui.Viewer, &VexolithViewer::drawing, this, [this](bool busy) {
    vlt::ProcessData* data = setupProcess->processData();
    data->drawing = busy;
    data->drawSeconds = ui.Viewer->frameSeconds();
  });
  // The handler holds this window's address, so the destructor replaces it with an empty one.
  vlt::Information::init([this](const QString& text, bool alsoPrint) { setRunStatus(text, alsoPrint); });
  // Queued, so the text is shown from the event loop in the status bar's own thread, whichever
  // thread emits the signal.
  connect(this, SIGNAL(updateStatusBar(QString)), ui.statusBar, SLOT(showMessage(QString)), Qt::QueuedConnection);

  ui.imgDataWidget->initialize(setupProcess.get(), ui.Viewer);
  createEditParmsDialog();
  connectControlsIn();

  parmsModel = new ProcessParmsModel(this);
  ui.ProcessParameters->setModel(parmsModel);
  ui.ProcessParameters->setItemDelegateForColumn(1, new FreeFloatDelegate(this));
  // The value column takes the width that is left, while the name column is fitted to its
  // contents.
  ui.ProcessParameters->horizontalHeader()->setSectionResizeMode(1, QHeaderView::Stretch);
  ui.ProcessParameters->resizeColumnToContents(0);
  connect(parmsModel, &ProcessParmsModel::valuesChanged, this, &Vexolith::storeParameters);

  resetDefaultAction = new QAction(tr("Reset to default"), this);
  connect(resetDefaultAction, &QAction::triggered, this, &Vexolith::resetDefaultParameters);
  ui.ProcessParameters->addAction(resetDefaultAction);
  editTasksAction = new QAction(tr("Edit tasks"), this);
  connect(editTasksAction, &QAction::triggered, this, &Vexolith::editTasks);
  ui.ProcessTasksCommand->addAction(editTasksAction);
  copyProcessNameAction = new QAction(tr("Copy process name"), this);
  connect(copyProcessNameAction, &QAction::triggered, this, &Vexolith::copyProcessName);
  for(QTreeWidget* tree :
      {ui.ProcessStackCommand, ui.ProcessMeshCommand, ui.ProcessToolsCommand, ui.ProcessModelCommand}) {
    // With this policy a right click lists the tree's own actions, so adding the action below is
    // enough to make a menu. The one action is shared by the trees and owned by the window.
    tree->setContextMenuPolicy(Qt::ActionsContextMenu);
    tree->addAction(copyProcessNameAction);
  }
  ui.ProcessTasksCommand->addAction(copyProcessNameAction);

  vlt::initGPU();
  const int threads = vlt::vltSetOmpNumThreads(0);
  // Keeps the OpenMP runtime from choosing a smaller number of threads by itself than the one set
  // below.
  omp_set_dynamic(0);
  omp_set_num_threads(threads);
  std::cerr << threads << " cores detected, with " << omp_get_num_procs() << " threads" << std::endl;
  std::cerr << "OpenMP threads set to: " << threads << std::endl;

  acceptAddedLibraries(addLibraries);
  reloadProcesses();
  saveProcessesParameters();

  QSettings settings;
  settings.beginGroup("MainWindow");
  // False when no usable geometry is stored, as on a first start; fitToScreen() then chooses a
  // starting size.
  const bool restored = restoreGeometry(settings.value("Geometry").toByteArray());
  // The 1 is a version number that must match the one in saveSettings(), or Qt leaves the layout
  // of the bars and panels unrestored.
  restoreState(settings.value("WindowState").toByteArray(), 1);
  settings.endGroup();
  fitToScreen(restored);

  activeStack = new QLabel(this);
  // A permanent widget stays visible while passing messages come and go in the status bar.
  statusBar()->addPermanentWidget(activeStack, 0);

  // Loaded before connectControlsOut(), so changes made to the controls here cannot reach the
  // slots that are connected there.
  loadControls();
  connectControlsOut();
  connect(ui.actionDebug_Dialog, &QAction::triggered, this, &Vexolith::debugDialog);

  vlt::Progress& progress = vlt::Progress::instance();
  progress.setupProgress(this, ui.progressToolBar);
  vlt::progressStart(QString(), 0, false);
  connect(&progress, &vlt::Progress::progStart, this, &Vexolith::progStart);
  connect(&progress, &vlt::Progress::progAdvance, this, &Vexolith::progAdvance);
  connect(&progress, &vlt::Progress::progSetMsg, this, &Vexolith::progSetMsg);
  connect(&progress, &vlt::Progress::progSetMax, this, &Vexolith::progSetMax);
  connect(&progress, &vlt::Progress::progStop, this, &Vexolith::progStop);

  connect(ui.imgDataWidget, &vlt::ImgDataWidget::execProcess, this, &Vexolith::execProcess);
  connectLaunchControls();
}

Vexolith::~Vexolith()
{
  // The program never destroys its window; a test does. Nothing may then reach a dead window, and
  // no registered process may keep pointing at this window's record.
  stopRunningProcess();
  // Hidden now, while the record the panels read lives: the base class would hide the panels
  // only after the members are gone, and their views ask their models once more.
  hide();
  // The viewer is a child widget, destroyed by the base class after this window's members. It must
  // not keep pointers to the map and the cutting surface, which are gone by then.
  ui.Viewer->imgDataMap = nullptr;
  ui.Viewer->cutSurf = nullptr;
  vlt::Information::init(nullptr);
  vlt::processes.clear();
  for(const auto& factory : vlt::Registration::factories)
    if(factory)
      factory->reload();
}

vlt::Process* Vexolith::globalProcess() { return setupProcess.get(); }

const vlt::Process* Vexolith::globalProcess() const { return setupProcess.get(); }

void Vexolith::createSetupProcess()
{
  auto data = std::make_unique<vlt::ProcessData>();
  // Filled in before the move below, after which this pointer is empty; from then on the record is
  // reached through the setup process.
  data->mainWindow = this;
  data->camera = ui.Viewer->camera;
  setupProcess = std::make_unique<vlt::SetupProcess>(std::move(data));
  // The clip regions and the viewer get the same three clips, which stay with the setup process.
  ui.Viewer->clipRegion1.setClip(setupProcess->clip1());
  ui.Viewer->clipRegion2.setClip(setupProcess->clip2());
  ui.Viewer->clipRegion3.setClip(setupProcess->clip3());
  ui.Viewer->clip1 = setupProcess->clip1();
  ui.Viewer->clip2 = setupProcess->clip2();
  ui.Viewer->clip3 = setupProcess->clip3();
  cutSurf = std::make_unique<vlt::CutSurf>(setupProcess->cuttingSurface());
  // The window owns the drawing object and the viewer only borrows it, so the destructor has to
  // clear this pointer.
  ui.Viewer->cutSurf = cutSurf.get();
}

// Builds the dialog once, with the window as parent, so that it can be shown again and goes with
// the window.
void Vexolith::createEditParmsDialog()
{
  editParmsDialog = new QDialog(this);
  if(editParmsDialog->objectName().isEmpty())
    editParmsDialog->setObjectName("EditParmsDialog");
  editParmsDialog->resize(803, 957);
  editParmsDialog->setAcceptDrops(false);
  editParmsForm.verticalLayout = new QVBoxLayout(editParmsDialog);
  editParmsForm.verticalLayout->setObjectName("verticalLayout");
  editParmsForm.Parms = new QPlainTextEdit(editParmsDialog);
  editParmsForm.Parms->setObjectName("Parms");
  editParmsForm.verticalLayout->addWidget(editParmsForm.Parms);
  editParmsForm.OKCancel = new QDialogButtonBox(editParmsDialog);
  editParmsForm.OKCancel->setObjectName("OKCancel");
  editParmsForm.OKCancel->setOrientation(Qt::Horizontal);
  editParmsForm.OKCancel->setStandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
  editParmsForm.verticalLayout->addWidget(editParmsForm.OKCancel);
  editParmsDialog->setWindowTitle(QCoreApplication::translate("EditParmsDialog", "Edit parameter (view) file"));
  connect(editParmsForm.OKCancel, &QDialogButtonBox::accepted, editParmsDialog, &QDialog::accept);
  connect(editParmsForm.OKCancel, &QDialogButtonBox::rejected, editParmsDialog, &QDialog::reject);
  QMetaObject::connectSlotsByName(editParmsDialog);
  // The action role neither accepts nor rejects, so a click on this button does not close the
  // dialog.
  QPushButton* saveAs = editParmsForm.OKCancel->addButton(tr("Save As"), QDialogButtonBox::ActionRole);
  saveAs->setObjectName("editParmsSaveAs");
}

void Vexolith::connectControlsIn()
{
  toolGroup = new QActionGroup(this);
  // Choosing one tool releases the one chosen before, so at most one of these actions is checked.
  toolGroup->setExclusive(true);
  for(QAction* a :
      {ui.actionPickLabel,          ui.actionAddNewSeed,          ui.actionAddCurrentSeed,
       ui.actionReseed,             ui.actionDrawSignal,          ui.actionGrabSeed,
       ui.actionFillLabel,          ui.actionPickFillLabel,       ui.actionPickFillOther,
       ui.actionLabelSelect,        ui.actionRectSelectVertices,  ui.actionRectSelectFaces,
       ui.actionRectSelectVolumes,  ui.actionLassoSelectVertices, ui.actionLassoSelectFaces,
       ui.actionLassoSelectVolumes, ui.actionVertexSelect,        ui.actionFaceSelect,
       ui.actionVolumeSelect,       ui.actionConnectedSelect,     ui.actionPickVolumeLabel,
       ui.actionFillVolumeLabel,    ui.actionPickFillVolumeLabel, ui.actionVoxelEdit,
       ui.actionRectVoxelEdit,      ui.actionLassoVoxelEdit,      ui.actionDeleteVolumeLabel})
    toolGroup->addAction(a);

  // One tool-bar button that stands for several tools: entries fill its menu, face is the action
  // shown at first, and the button goes into bar in front of before.
  struct DropDown {
    const char* name;
    QList<QAction*> entries;
    QAction* face;
    QToolBar* bar;
    QAction* before;
  };
  // Buttons with the same before action end up in the order of this table, since each is inserted
  // directly in front of that action: pick and fill, rectangle, lasso, then select by.
  const DropDown dropDowns[] = {
    {"seedButton", {ui.actionAddNewSeed, ui.actionAddCurrentSeed, ui.actionReseed}, ui.actionAddNewSeed,
     ui.meshToolbar, ui.actionDrawSignal},
    {"pickFillButton", {ui.actionPickFillLabel, ui.actionPickFillOther}, ui.actionPickFillLabel, ui.meshToolbar,
     ui.actionConnectedSelect},
    {"rectButton", {ui.actionRectSelectVertices, ui.actionRectSelectFaces, ui.actionRectSelectVolumes},
     ui.actionRectSelectVertices, ui.meshToolbar, ui.actionConnectedSelect},
    {"lassoButton", {ui.actionLassoSelectVertices, ui.actionLassoSelectFaces, ui.actionLassoSelectVolumes},
     ui.actionLassoSelectVertices, ui.meshToolbar, ui.actionConnectedSelect},
    {"selectByButton", {ui.actionVertexSelect, ui.actionFaceSelect, ui.actionVolumeSelect}, ui.actionFaceSelect,
     ui.meshToolbar, ui.actionConnectedSelect},
    {"voxelEditButton", {ui.actionVoxelEdit, ui.actionRectVoxelEdit, ui.actionLassoVoxelEdit}, ui.actionVoxelEdit,
     ui.volumeToolbar, ui.actionDeleteVolumeLabel},
  };
  for(const DropDown& d : dropDowns) {
    // The menu has no Qt parent (as a tool button's menu it is not owned by the button): the
    // window keeps it as a child so it goes with the window.
    auto* menu = new QMenu(this);
    menu->addActions(d.entries);
    auto* button = new QToolButton();
    button->setObjectName(d.name);
    // The entry picked from the menu becomes the button's face, so the next plain click uses the
    // same tool again.
    connect(button, &QToolButton::triggered, button, &QToolButton::setDefaultAction);
    // A click runs the shown action; holding the button down opens the menu.
    button->setPopupMode(QToolButton::DelayedPopup);
    button->setMenu(menu);
    button->setDefaultAction(d.face);
    // The tool bar takes ownership of the button, which was made without a parent.
    d.bar->insertWidget(d.before, button);
  }

  // Every tool and tool-bar action tells what it does under the pointer (its tool tip, by default
  // its text) and in the status bar.
  QList<QAction*> described = toolGroup->actions();
  // Collected after the buttons went in. An action found both here and in the tool group does no
  // harm, as a status tip that is already set is kept.
  for(QToolBar* bar : findChildren<QToolBar*>())
    described += bar->actions();
  for(QAction* a : described)
    if(!a->isSeparator() && !qobject_cast<QWidgetAction*>(a) && a->statusTip().isEmpty())
      a->setStatusTip(a->toolTip());
}

void Vexolith::fitToScreen(bool restored)
{
  // A restored window belongs to the screen under its centre. There is none if that screen is no
  // longer connected, and the primary one is used.
  QScreen* screen = restored ? QGuiApplication::screenAt(frameGeometry().center()) : nullptr;
  if(!screen)
    screen = QGuiApplication::primaryScreen();
  if(!screen)
    return;
  const QRect available = screen->availableGeometry();
  const QRect frame = frameGeometry();
  // A restored window keeps its frame as far as the screen allows; a first start works from the
  // frame's size alone.
  const QRect wanted = restored ? fittedGeometry(frame, available) : firstStartGeometry(frame.size(), available);
  if(wanted != frame)
    setFrame(wanted, frame.size() - size());
}

void Vexolith::setFrame(const QRect& frame, const QSize& margins)
{
  // The frame (title bar and borders) keeps its margins around the window's own area.
  resize(frame.size() - margins);
  move(frame.topLeft());
}

void Vexolith::connectControlsOut()
{
  for(QTreeWidget* tree :
      {ui.ProcessStackCommand, ui.ProcessMeshCommand, ui.ProcessToolsCommand, ui.ProcessModelCommand})
    connect(tree, &QTreeWidget::currentItemChanged, this, &Vexolith::processCommand);
  connect(ui.ProcessTasksCommand, &QTreeWidget::currentItemChanged, this, &Vexolith::processTasksCommand);
  connect(ui.ProcessTabs, &QTabWidget::currentChanged, this, &Vexolith::processCommandTab);

  connect(ui.actionResetView, &QAction::triggered, ui.Viewer, &VexolithViewer::resetView);
  connect(ui.actionReload_shaders, &QAction::triggered, ui.Viewer, &VexolithViewer::reloadShaders);
  // QWidget::update() has several overloads; this picks the one without arguments, which repaints
  // the whole viewer.
  connect(vlt::Colors::instance(), &vlt::Colors::colorsChanged, ui.Viewer, QOverload<>::of(&QWidget::update));
  connect(ui.Viewer, &VexolithViewer::setLabelColor, this, &Vexolith::setLabelColor);
  connect(ui.Viewer, &VexolithViewer::deleteSelection, this, &Vexolith::deleteSelection);
  connect(ui.Viewer, &VexolithViewer::selectLabelChanged, this, &Vexolith::changeSelectLabel);
  // The viewer reports whether it records, so the action's check mark also follows a recording
  // that ends by itself.
  connect(ui.Viewer, &VexolithViewer::recordingMovie, ui.actionRecordMovie, &QAction::setChecked);
  connect(ui.actionLabelColor, &QAction::triggered, ui.Viewer, &VexolithViewer::labelColor);

  connect(ui.actionExit, &QAction::triggered, this, &Vexolith::exitVLT);
  connect(ui.actionProcessDocs, &QAction::triggered, this, &Vexolith::processDocs);
  connect(ui.actionAbout, &QAction::triggered, this, &Vexolith::about);
  connectCommands();
}

// Adds to addedLibraries the files that exist, are not on the list yet and do not already lie in a
// process folder. A repeated path is dropped silently, the other refusals are printed.
void Vexolith::acceptAddedLibraries(const QStringList& paths)
{
  const QStringList processFolders = vlt::processDirs();
  for(const QString& p : paths) {
    const QFileInfo fi(p);
    bool repeated = false;
    for(const QFileInfo& added : addedLibraries)
      repeated = repeated || sameFile(added, fi);
    if(repeated)
      continue;
    if(!fi.exists()) {
      std::cerr << "Library file " << p << " does not exist." << std::endl;
      continue;
    }
    QString inFolder;
    // Only the folder that directly holds the file counts: a library in a subfolder of a process
    // folder is still added. The first match is kept for the message.
    for(const QString& folder : processFolders)
      if(inFolder.isEmpty() && QDir(folder).exists() && fi.canonicalPath() == QDir(folder).canonicalPath())
        inFolder = folder;
    if(!inFolder.isEmpty()) {
      std::cerr << "Library file " << p << " is already included in process directory " << inFolder << std::endl;
      continue;
    }
    addedLibraries << fi;
  }
  if(addedLibraries.isEmpty())
    return;
  std::cerr << "Libraries added from command line:";
  for(const QFileInfo& fi : addedLibraries)
    std::cerr << " " << fi.filePath();
  std::cerr << "\n" << std::endl;
}

void Vexolith::setStatus(const QString& text, bool alsoPrint)
{
  // Goes out as a signal and not as a direct call, so the status bar is changed through the queued
  // connection. An empty text clears the bar and is never printed.
  Q_EMIT updateStatusBar(text);
  if(alsoPrint && !text.isEmpty())
    std::cerr << text << std::endl;
}

void Vexolith::saveSettings()
{
  QSettings settings;
  settings.beginGroup("MainWindow");
  settings.setValue("Geometry", saveGeometry());
  // The version must stay equal to the one the constructor passes to restoreState().
  settings.setValue("WindowState", saveState(1));
  settings.endGroup();
}

QStringList Vexolith::unsavedData() const
{
  // Lists the stores of each stack first and the meshes after them, skipping empty pointers; an
  // empty result means nothing would be lost.
  QStringList names;
  for(const vlt::Stack* stack : setupProcess->stacks())
    if(stack)
      addUnsavedStores(*stack, names);
  for(const vlt::Mesh* mesh : setupProcess->meshes())
    if(mesh)
      addUnsavedMesh(*mesh, names);
  return names;
}

// Works out from the process name and its parameters which unsaved data an open would overwrite,
// and asks only if there is some. A process that matches none of the names below passes without a
// question.
bool Vexolith::mayReplaceData(const vlt::Process& process)
{
  // A run changes the stores as they are read; its launch refuses the open anyway.
  if(processThread)
    return true;
  const QString name = process.name();
  const QString stackName = process.parm("Stack");
  QStringList unsaved;
  if(name == "Tools/System/Load View") {
    // A view replaces every stack and mesh; the empty view of the start holds none yet.
    if(!process.parm("File Name").isEmpty())
      unsaved = unsavedData();
  } else if(name.startsWith("Stack/System/Open") || name.startsWith("Stack/System/Import")
            || name == "Stack/ITK/System/ITK Image Reader") {
    // A volume goes into the stack's current store, and one of another size clears its other stores.
    if(const vlt::Stack* stack = setupProcess->getStack(stackName, vlt::Process::CurrentStack))
      addUnsavedStores(*stack, unsaved);
  } else if((name == "Mesh/System/Open" || name == "Mesh/System/Import") && !vlt::stringToBool(process.parm("Add"))) {
    // Reached only when Add is off, so that the file replaces the mesh; with Add on there is no
    // question.
    if(const vlt::Mesh* mesh = setupProcess->getMesh(stackName, vlt::Process::CurrentStack))
      addUnsavedMesh(*mesh, unsaved);
  } else if(name == "Tools/System/Load All") {
    // Every store is read again from its file or emptied, and every mesh that names a file is
    // read again, or loses what the file filled when it no longer reads.
    for(const vlt::Stack* stack : setupProcess->stacks())
      if(stack)
        addUnsavedStores(*stack, unsaved);
    for(const vlt::Mesh* mesh : setupProcess->meshes())
      if(mesh && !mesh->file().isEmpty())
        addUnsavedMesh(*mesh, unsaved);
  }
  if(unsaved.isEmpty())
    return true;
  const QString file = QFileInfo(process.parm("File Name")).fileName();
  const QString text = unsavedText(unsaved)
                       + (file.isEmpty() ? tr("Do you want to open without saving?")
                                         : tr("Do you want to open %1 without saving?").arg(file));
  const bool agreed = MessageBoxes::current().question(this, tr("Opening over unsaved information"), text,
                                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton)
                      == QMessageBox::Yes;
  // Remembered so that mayEmptyStores() does not ask about the same stores a second time.
  if(agreed)
    agreedLosses = unsaved;
  return agreed;
}

bool Vexolith::mayEmptyStores(const QString& file, const QString& stackName, const QString& size,
                              const QStringList& stores)
{
  // An unknown stack or store gives a null pointer; the store is then still listed, only without a
  // file.
  const vlt::Stack* stack = setupProcess->stacks().value(stackName, nullptr);
  QStringList lost;
  for(const QString& name : stores) {
    const vlt::Store* store = stack ? stack->stores().value(name, nullptr) : nullptr;
    const QString entry = storeEntry(stackName, name, store ? store->file() : QString());
    // Entries are compared as whole texts, so a store whose file has changed since the agreement
    // is asked about again.
    if(!agreedLosses.contains(entry))
      lost << entry;
  }
  if(lost.isEmpty())
    return true;
  const QString name = file.isEmpty() ? tr("the file") : QFileInfo(file).fileName();
  const QString text =
    tr("Opening %1 gives stack %2 the size %3, which empties these stores:").arg(name, stackName, size) + "\n  "
    + lost.join("\n  ") + "\n" + tr("Do you want to open %1?").arg(name);
  // The preset answer is No, so pressing Enter keeps the stores.
  return MessageBoxes::current().question(this, tr("Opening a stack of another size"), text,
                                          QMessageBox::Yes | QMessageBox::No, QMessageBox::No)
         == QMessageBox::Yes;
}

void Vexolith::closeEvent(QCloseEvent* event)
{
  // A run adds and deletes stores and complexes: it has ended before any of them is looked at.
  // The end of one may start the next (a file named on the command line): that one is stopped too.
  const vlt::Process* running = processThread && processThread->isRunning() ? processThread->process() : nullptr;
  // The name is copied before the loop, because the thread and its process may be gone once the
  // run has ended.
  const QString stopped = running ? running->name() : QString();
  while(processThread && processThread->isRunning())
    stopRunningProcess();

  const QStringList unsaved = unsavedData();
  // Either reason is enough to ask: a changed program state or data that is not saved. With
  // neither, the window closes without a question.
  if(modifiedFlag || !unsaved.isEmpty()) {
    QString text;
    // Declining keeps the window, not the run.
    if(!stopped.isEmpty())
      text = tr("The running process %1 was stopped.").arg(stopped) + " ";
    if(modifiedFlag)
      text += tr("You haven't saved the current state of Vexolith.") + " ";
    if(!unsaved.isEmpty())
      text += unsavedText(unsaved);
    text += tr("Do you want to quit without saving?");
    const auto answer = MessageBoxes::current().question(this, tr("Closing with unsaved information"), text,
                                                         QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
    if(answer != QMessageBox::Yes) {
      // The window stays open and neither the quitting flag nor the settings have been touched.
      event->ignore();
      return;
    }
  }
  // Set only once the closing is certain, because the question above could still keep the window
  // and its viewer in use.
  ui.Viewer->quitting = true;
  saveSettings();
  QCoreApplication::quit();
}

// Asks the running process to stop and returns only when its thread has ended; without a run it
// returns at once.
void Vexolith::stopRunningProcess()
{
  if(!processThread || !processThread->isRunning())
    return;
  // This is only a request: the thread is not killed but ends by itself, which is why the loop
  // below waits.
  vlt::progressCancel();
  // The worker may be waiting for the window to answer a system command: keep answering. The
  // run's end may be handled among those answers, which clears the thread and deletes it later.
  const QPointer<vlt::ProcessThread> thread = processThread;
  // Each round waits up to 20 milliseconds for the thread and then handles events. User input is
  // held back, so no click can start something new in the meantime.
  while(thread && !thread->wait(20))
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

// Goes through closeEvent(), so leaving by the menu asks the same questions as closing the window.
void Vexolith::exitVLT() { close(); }

// Can only hide the debug entry; true leaves its visibility as it is.
void Vexolith::setDebug(bool debug)
{
  if(!debug)
    ui.actionDebug_Dialog->setVisible(false);
}

void Vexolith::setGLSize(int width, int height)
{
  // Keeps the space that the bars and panels take around the viewer. With a window of 1200 x 900,
  // a viewer of 800 x 600 and a request for 1000 x 700, the window becomes 1400 x 1000.
  resize(width + this->width() - ui.Viewer->width(), height + this->height() - ui.Viewer->height());
}

void Vexolith::setWindowSize(int width, int height)
{
  // Worked out from the size asked for: a shown window takes a new size only once the window
  // system has answered.
  const QRect frame = frameGeometry();
  const QSize margins = frame.size() - size();
  // The requested size is that of the inner area, while the fitting below works with the outer
  // frame, so the margins are added here and taken off again in setFrame().
  QRect wanted(frame.topLeft(), QSize(width, height) + margins);
  // Grown from where it stood, the window may reach past the screen's edge.
  const QScreen* screen = QGuiApplication::screenAt(frame.center());
  if(!screen)
    screen = QGuiApplication::primaryScreen();
  if(screen)
    wanted = fittedGeometry(wanted, screen->availableGeometry());
  setFrame(wanted, margins);
}

void Vexolith::about()
{
  QMessageBox box(QMessageBox::Information, tr("Vexolith - A workbench for tissue morphogenesis!"), aboutText(),
                  QMessageBox::Ok, this, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint);
  box.setIconPixmap(QPixmap(":/images/Icon.png").scaledToWidth(64, Qt::FastTransformation));
  box.setTextFormat(Qt::RichText);
  // A message box has no width of its own to set, so an empty item 600 pixels wide across all
  // columns of a new last row stretches it. With another kind of layout the cast gives null and
  // the box keeps its natural width.
  if(auto* grid = qobject_cast<QGridLayout*>(box.layout()))
    grid->addItem(new QSpacerItem(600, 0, QSizePolicy::Minimum, QSizePolicy::Expanding), grid->rowCount(), 0, 1,
                  grid->columnCount());
  MessageBoxes::current().exec(box);
}

void Vexolith::processDocs()
{
  // The dialog lives on the stack and is destroyed once exec() has returned.
  vlt::ProcessDocsDialog dialog(this);
  MessageBoxes::current().exec(dialog);
}

void Vexolith::progStart(const QString& text, int max, bool cancellable)
{
  // A run started from the window can always be stopped, whatever its own stages say.
  vlt::progressStart(text, max, cancellable || processThread);
}

// Like the slots around it, this passes a progress signal on to the global function. The window is
// the receiver, so a signal emitted in a worker thread is handled in the window's thread.
void Vexolith::progAdvance(int step) { vlt::progressAdvance(step, 1000); }

void Vexolith::progSetMsg(const QString& text) { vlt::progressSetMsg(text); }

void Vexolith::progSetMax(int max) { vlt::progressSetMax(max); }

void Vexolith::progStop() { vlt::progressStop(); }
