#pragma once

#include "ui_MainWindow.h"

#include "core/ProcessDefinition.h"
#include "geom/Quaternion.h"
#include "geom/Vector.h"

#include <QDialog>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QList>
#include <QMainWindow>
#include <QMap>
#include <QPointer>
#include <QSize>
#include <QString>
#include <QStringList>

#include <memory>
#include <optional>
#include <vector>

class LabelEditorDlg;
class Library;
class ProcessParmsModel;
class QActionGroup;
class QDialogButtonBox;
class QDragEnterEvent;
class QDropEvent;
class QIcon;
class QLabel;
class QPlainTextEdit;
class QTextStream;
class QTreeWidget;
class QTreeWidgetItem;
class QVBoxLayout;

namespace vlt {
class CutSurf;
class ImgData;
class Process;
class ProcessFactory;
class ProcessThread;
class SetupProcess;
}

// Puts the saved copy (menu path, sort key, parameter names and values) of every definition of src
// into dst; nothing is removed from dst.
void duplicateDefinitions(const QMap<QString, vlt::ProcessDefinition>& src,
                          QMap<QString, vlt::ProcessDefinition>& dst);
// The folder item of a tree for a folder path, made with its parents when missing.
QTreeWidgetItem* getFolder(const QString& path, QHash<QString, QTreeWidgetItem*>& folders, QTreeWidget* tree);

// The program's main window: the viewer beside the data panels, the viewer controls and the process
// trees with the parameter table. It loads the process libraries and owns the set-up process whose
// record every process shares.
class Vexolith : public QMainWindow {
  Q_OBJECT
  friend struct VexolithTestAccess;

public:
  Vexolith(QString appDir, QStringList addLibraries);
  ~Vexolith() override;

  static QString AppDir;

  vlt::Process* globalProcess();
  const vlt::Process* globalProcess() const;

  // Builds the factory's process and stores its definition under its menu path; returns that path,
  // or nothing when the process was rejected.
  std::optional<QString> updateDefinitions(QMap<QString, vlt::ProcessDefinition>& defs,
                                           std::shared_ptr<vlt::ProcessFactory> factory,
                                           const QMap<QString, vlt::ProcessDefinition>& saved);
  void createItem(const vlt::ProcessDefinition& definition);
  // Selects the process of that menu path in its tree; false when no tree holds it.
  bool setModelPath(const QString& path);
  // The model of "--model": selected, and run after the first process that completes when run is
  // set. A path that no loaded library defines is reported in a box and on standard error, and
  // nothing is set to run.
  bool startModel(const QString& path, bool run);

  // Shows the text in the status bar (from any thread) and, with alsoPrint, on the error stream.
  void setStatus(const QString& text, bool alsoPrint);
  void saveSettings();
  void setDebug(bool debug);
  // The file named on the command line, opened once the first process has finished.
  void setAutoOpenFile(const QString& fileName) { autoOpenFile = fileName; }

  // Starts a process by menu path (action: 0 run, 1 step, 2 rewind). True when a worker run was
  // started; for a rewind, its result; false when nothing started or the launch failed.
  bool launchProcess(const QString& name, const QStringList& values, int action, bool useGui);

  // Brings the window up to date with the shared data after a process changed it.
  void updateStateFromProcess(vlt::Process* process, bool updateWidgets);

  // The data objects of the stacks, by stack name.
  vlt::ImgData* addImgData(const QString& name);
  vlt::ImgData* getImgData(const QString& name) const;
  void deleteImgData(const QString& name);
  void renameImgData(const QString& oldName, const QString& newName);
  QString currentStack() const;
  QString otherStack() const;
  // A run is going and its worker is not waiting for the window: it may be writing any stack or
  // mesh, so the window reads none of them until the worker asks or the run ends.
  bool workerRunsFree() const;

  void setProjectFile(const QString& fileName);
  QString projectFile() const;

  // What the system commands of a process ask of the window.
  void loadView(vlt::Process* process, const QString& fileName);
  void saveView(vlt::Process* process, const QString& fileName);
  void selectCurrentStack(vlt::Process* process, const QString& stack, const QString& store);
  void takeSnapshot(vlt::Process* process, const QString& fileName, QSize size, int quality, double oversampling);
  bool setCameraVis(const vlt::Vector<3, double>& position, const vlt::Quaternion& orientation,
                    const vlt::Vector<3, double>& center, double zoom);
  void setFrameVis(const QString& name, unsigned long number, const vlt::Vector<3, double>& position,
                   const vlt::Quaternion& orientation);
  void getSelectPix(vlt::Process* process, const QString& stackName, const QString& key);

  // The view (parameter) file of the project and the viewer controls that follow it. writeParms
  // replaces the file only when the whole state was written, and says whether it was.
  void readParms();
  bool writeParms();
  void loadControls();
  // The process values of the view file (the last step of readParms), and one process's block.
  void readProcessParms();
  static void writeProcessParms(const vlt::ProcessDefinition& definition, QTextStream& out);
  // Merges tasks into the window's tasks.
  void updateCurrentTasks(const QMap<QString, QList<vlt::ProcessDefinition>>& tasks);

public Q_SLOTS:
  void reloadProcesses();
  void saveProcessesParameters();
  void recallProcessesParameters();
  void storeParameters();
  void processCommand(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void processCommandTab(int index);
  void resetDefaultParameters();
  void copyProcessName();
  void updateGuiParms(const QString& name);

  void processTasksCommand(QTreeWidgetItem* current, QTreeWidgetItem* previous);
  void reloadTasks();
  void editTasks();

  void fileOpen(const QString& fileName);
  // The file named on the command line, once.
  void autoOpen();
  // Opens a file by its extension into the stack named (empty: the opening process decides).
  void autoOpen(const QString& fileName, const QString& stackName = QString());
  void autoRun();
  void execProcess(const QString& name, const QStringList& values);
  // Sizes the window so that the viewer gets that size.
  void setGLSize(int width, int height);
  // Sizes the window itself ("--geom"), kept on its screen.
  void setWindowSize(int width, int height);

  void processDocs();
  void about();
  void exitVLT();

  void processCommandFinished();
  void on_actionRun_triggered(bool checked);
  void on_actionStep_triggered(bool checked);
  void on_actionRewind_triggered(bool checked);
  // A request of a running process, delivered on the GUI thread by the core layer.
  void systemCommand(vlt::Process* process, int code, QStringList args);
  void updateCCData(const QString& stackName);
  void updateActiveText();
  void modified(bool on = true);
  void eraseSelect();
  void fillSelect();
  void updateViewer();
  void loadView(const QString& fileName);
  void saveView(const QString& fileName);
  void deleteSelection();

  // The view file, the menus and the tool bars.
  void editParms();
  void editParmsSaveAs();
  void fileOpen();
  void fileSave();
  void fileSaveAs();
  void fileQuickSave();
  void stackOpen();
  void stackSave();
  void stackImport();
  void stackImportSeries();
  void stackExport();
  void stackReset();
  void meshOpen();
  void meshSave();
  void meshImport();
  void meshExport();
  void meshManageAttributes();
  void meshReset();
  void selectAll();
  void clearSelection();
  void invertSelection();
  void copySelection();
  void pasteSelection();
  void loadSelection();
  void saveSelection();

  void on_actionPickVolumeLabel_triggered(bool checked);
  void on_actionFillVolumeLabel_triggered(bool checked);
  void on_actionPickFillVolumeLabel_triggered(bool checked);
  void on_actionVoxelEdit_triggered(bool checked);
  void on_actionDeleteVolumeLabel_triggered(bool checked);
  void on_actionRectVoxelEdit_triggered(bool checked);
  void on_actionLassoVoxelEdit_triggered(bool checked);
  void on_actionRectSelectVertices_toggled(bool checked);
  void on_actionRectSelectFaces_toggled(bool checked);
  void on_actionRectSelectVolumes_toggled(bool checked);
  void on_actionLassoSelectVertices_toggled(bool checked);
  void on_actionLassoSelectFaces_toggled(bool checked);
  void on_actionLassoSelectVolumes_toggled(bool checked);
  void on_actionAddNewSeed_triggered(bool checked);
  void on_actionAddCurrentSeed_triggered(bool checked);
  void on_actionReseed_triggered(bool checked);
  void on_actionDrawSignal_triggered(bool checked);
  void on_actionPickLabel_triggered(bool checked);
  void on_actionLabelSelect_triggered(bool checked);
  void on_actionConnectedSelect_triggered(bool checked);
  void on_actionVertexSelect_toggled(bool checked);
  void on_actionFaceSelect_toggled(bool checked);
  void on_actionVolumeSelect_toggled(bool checked);
  void on_actionGrabSeed_triggered(bool checked);
  void on_actionFillLabel_triggered(bool checked);
  void on_actionPickFillLabel_triggered(bool checked);
  void on_actionPickFillOther_triggered(bool checked);

  void on_actionStop_triggered(bool checked);
  void stopProgressBar();
  void setCurrentLabel();
  void setLabelColor(QIcon& icon);
  void labelColor();
  void changeSelectLabel(int label);
  void colorPalette();
  void labelsEdit(bool visible);
  void userManual();
  void doxygen();
  void qglViewerHelp();
  void globalBrightness();
  void globalContrast();
  void globalShininess();
  void globalSpecular();
  void voxelEditRadius(int radius);
  void fillVoxels(bool on);
  void seedVoxels(bool on);
  // The viewer's depth-peeling debug dialog (modeless), made on first use.
  void debugDialog();
  void resetCutSurf();
  void swapSurfaces();

  void progStart(const QString& text, int max, bool cancellable);
  void progAdvance(int step);
  void progSetMsg(const QString& text);
  void progSetMax(int max);
  void progStop();

Q_SIGNALS:
  void processFinished();
  void updateStatusBar(const QString& text);
  void refreshCCWidget();

protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

private:
  struct EditParmsForm {
    QVBoxLayout* verticalLayout = nullptr;
    QPlainTextEdit* Parms = nullptr;
    QDialogButtonBox* OKCancel = nullptr;
  };

  void createSetupProcess();
  void createEditParmsDialog();
  void connectControlsIn();
  void connectControlsOut();
  // Keeps the window on its screen: the first start (restored false) takes at most 90 % of it,
  // centred; a restored geometry larger than the screen is shrunk to fit.
  void fitToScreen(bool restored);
  // Puts the window's frame there, its own area inside the frame's margins.
  void setFrame(const QRect& frame, const QSize& margins);
  void acceptAddedLibraries(const QStringList& paths);
  // Loads one file unless it is loaded already; the messages name it by displayName.
  void loadLibrary(const QString& path, const QString& displayName, size_t& previousCount);
  // The stores and meshes changed since they were last read or saved, one line each.
  QStringList unsavedData() const;
  // Asks before an open replaces unsaved data: a view over any, a file opened into a stack with
  // unsaved stores (a file of another size clears them all), or a mesh opened over an unsaved one;
  // true when there is none, the process opens nothing, or the user goes on.
  bool mayReplaceData(const vlt::Process& process);
  // Asks before a read that gives the stack another size empties these of its stores, leaving
  // out those the user agreed to lose before the run began; true when none is left or the user
  // goes on.
  bool mayEmptyStores(const QString& file, const QString& stackName, const QString& size, const QStringList& stores);
  // Cancels a running process and waits for its thread, so no file is left half written.
  void stopRunningProcess();
  void connectLaunchControls();
  // Disables the menus, tool bars and process actions while a worker run is in progress.
  void setBusy(bool busy);
  // Sets how often a run of steps has the window refresh (ProcessData's pace).
  void paceRefresh();
  // A status text of the running process (or of anyone while it runs): shown, and kept as the
  // run's last status.
  void setRunStatus(const QString& text, bool alsoPrint);
  // How far the run has come, with the last status set during the run beside it: the count never
  // hides what the process said.
  void showRunCount(const QString& count, bool alsoPrint);
  void setSelectLabel(int label);
  // The connections of the menus, tool bars and View-tab controls to their commands.
  void connectCommands();
  // Starts a menu command's process with its stored values; `first`, when given, replaces the
  // first value. A process that is not defined is reported with the title and text.
  void launchStored(const QString& path, const QString& title, const QString& text, bool useGui,
                    const QString& first = QString());
  void chooseTool(bool checked, int tool, bool meshSelect);
  void makeLabelCurrent(int label);
  void writeParmsTo(QTextStream& out) const;
  // Of the view's files its objects could not read, forgets those whose store or mesh has since
  // taken a file of its own, holds a change, or is gone: the view no longer names them.
  void pruneUnreadViewFiles();
  // Why the file cannot be read as a view file (binary data, no section); empty for a view
  // file, and for an empty name or a missing file (which read as an empty view).
  static QString viewFileFault(const QString& fileName);

  QMap<QString, vlt::ImgData*> imgDataMap;
  QElapsedTimer processTimer;
  QString autoOpenFile;
  QDialog* editParmsDialog = nullptr;
  EditParmsForm editParmsForm;
  Ui_MainWindow ui;
  bool modifiedFlag = false;
  ProcessParmsModel* parmsModel = nullptr;
  QString currentProcessName;
  bool taskFlag = false;
  vlt::Process* runningProcess = nullptr;
  // What the user agreed to lose before the run now starting, as unsavedData() names it.
  QStringList agreedLosses;
  std::unique_ptr<vlt::SetupProcess> setupProcess;
  vlt::ProcessThread* processThread = nullptr;
  // The last status text set since the running process was launched.
  QString runStatus;
  // Set while updateStateFromProcess holds the shared mutex.
  bool refreshing = false;
  QList<QFileInfo> addedLibraries;
  // Libraries stay loaded for the life of the program: registered factories and the processes they
  // made live in their code.
  std::vector<std::unique_ptr<Library>> libraries;
  QAction* resetDefaultAction = nullptr;
  QAction* copyProcessNameAction = nullptr;
  QAction* editTasksAction = nullptr;
  QMap<QString, vlt::ProcessDefinition> savedDefinitions;
  QMap<QString, QList<vlt::ProcessDefinition>> taskMap;
  QHash<QString, QTreeWidgetItem*> stackFolders;
  QHash<QString, QTreeWidgetItem*> meshFolders;
  QHash<QString, QTreeWidgetItem*> toolsFolders;
  QHash<QString, QTreeWidgetItem*> modelFolders;
  QActionGroup* toolGroup = nullptr;
  std::unique_ptr<vlt::CutSurf> cutSurf;
  QPointer<LabelEditorDlg> labelEditor;
  quint64 cudaHoldMem = 0;
  // The active-stack text at the right of the status bar, which owns it: the pointer clears
  // itself when the bar goes first in the window's destruction.
  QPointer<QLabel> activeStack;
};
