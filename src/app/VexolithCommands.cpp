// The View-tab controls, the menu and tool-bar commands, and opening files by their extension.
#include "Vexolith.h"

#include "ColorEditorDlg.h"
#include "DebugDlg.h"
#include "ImgDataWidget.h"
#include "LabelEditorDlg.h"
#include "MessageBoxes.h"
#include "ResetableSlider.h"
#include "VexolithViewer.h"

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/QStringStream.h"
#include "core/ProcessDefinition.h"
#include "core/SetupProcess.h"
#include "data/Colors.h"
#include "data/LabelColors.h"
#include "draw/CutSurf.h"
#include "draw/ImgData.h"
#include "gui/ProcessDocsDialog.h"

#include <QDesktopServices>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QGuiApplication>
#include <QInputDialog>
#include <QMimeData>
#include <QPushButton>
#include <QStandardPaths>
#include <QUrl>

#include <iostream>

// ---------------------------------------------------------------------------------------------
// View tab

void Vexolith::loadControls()
{
  // Each slider holds whole steps, so a viewer setting is scaled on the way in and cut down by
  // int(). When setValue moves a slider, valueChanged fires and, once connectCommands has run, the
  // matching slot writes the stepped value back to the viewer. Shininess 100 gives 3906.25, is set
  // as 3906 and returns as about 99.99.
  VexolithViewer* v = ui.Viewer;
  ui.GlobalContrast->setValue(int(5000 * v->contrast));
  // Brightness has its zero at step 5000: -1 maps to 0, 0 to 5000 and 0.5 to 7500.
  // globalBrightness() inverts exactly this formula, so the two must change together.
  ui.GlobalBrightness->setValue(int((1 + v->brightness) * 5000));
  // 0.0078125 is 1/128, the inverse of the factor 128 in globalShininess(): shininess 64 becomes
  // step 2500, and step 2500 becomes 64 again.
  ui.GlobalShininess->setValue(int(v->shininess * 0.0078125 * 5000));
  ui.GlobalSpecular->setValue(int(5000 * v->specular));
  // Defaults are given in slider steps, not in viewer units: by the formulas of the slots below,
  // these four stand for brightness 0, contrast 1, shininess 4.096 and specular 0.2. A change of
  // scale in a slot needs a new number here too.
  ui.GlobalBrightness->setDefaultValue(5000);
  ui.GlobalContrast->setDefaultValue(5000);
  ui.GlobalShininess->setDefaultValue(160);
  ui.GlobalSpecular->setDefaultValue(1000);
  ui.VoxelEditRadius->setValue(vlt::ImgData::VoxelEditRadius);
  ui.Slices->setValue(vlt::ImgData::Slices);
  // Tenths above a factor of 1: factor 1.0 sits at step 0 and factor 2.5 at step 15.
  ui.ScreenSampling->setValue(int(10 * v->screenSamplingFactor) - 10);
  ui.Slices->setDefaultValue(1014);
  ui.ScreenSampling->setDefaultValue(10);
  ui.VoxelEditRadius->setDefaultValue(25);
  ui.FillVoxels->setChecked(vlt::ImgData::FillVoxels);
  ui.SeedVoxels->setChecked(vlt::ImgData::SeedVoxels);
  ui.imgDataWidget->reload();
}

// Runs for a drag by the user and for a setValue from loadControls() alike. The viewer and the
// set-up process each keep a copy of the value, so both are written before the redraw; setting
// only one would let the picture and the shared record drift apart. The other three slider slots
// follow the same pattern.
void Vexolith::globalBrightness()
{
  // The divisor is a double on purpose of the result: with an integer 5000 the fraction would be
  // lost and steps between 0 and 10000 would yield only -1, 0 or 1. Step 7500 gives 0.5.
  const double value = (ui.GlobalBrightness->value() - 5000) / 5000.0;
  ui.Viewer->brightness = value;
  setupProcess->setGlobalBrightness(value);
  ui.Viewer->updateAll();
}

void Vexolith::globalContrast()
{
  // Linear from zero, without the offset that brightness has: step 5000 is contrast 1 and step
  // 7500 is 1.5.
  const double value = ui.GlobalContrast->value() / 5000.0;
  ui.Viewer->contrast = value;
  setupProcess->setGlobalContrast(value);
  ui.Viewer->updateAll();
}

void Vexolith::globalShininess()
{
  // Evaluated from left to right in doubles, so the step becomes a share of 5000 first and is then
  // stretched to 128: 160 / 5000.0 * 128 = 4.096.
  const double value = ui.GlobalShininess->value() / 5000.0 * 128;
  ui.Viewer->shininess = value;
  setupProcess->setGlobalShininess(value);
  ui.Viewer->updateAll();
}

void Vexolith::globalSpecular()
{
  const double value = ui.GlobalSpecular->value() / 5000.0;
  ui.Viewer->specular = value;
  setupProcess->setGlobalSpecular(value);
  ui.Viewer->updateAll();
}

// The radius and the two voxel flags below are static members of ImgData, so one setting holds for
// every stack. loadControls() reads the same members back into the controls.
void Vexolith::voxelEditRadius(int radius) { vlt::ImgData::VoxelEditRadius = radius; }

void Vexolith::fillVoxels(bool on) { vlt::ImgData::FillVoxels = on; }

void Vexolith::seedVoxels(bool on) { vlt::ImgData::SeedVoxels = on; }

// Call this once, after the edit dialog has been built: editParmsForm.OKCancel starts out null and
// is dereferenced below. A second call would add a second set of connections, and each menu
// command would then run twice per click.
void Vexolith::connectCommands()
{
  connect(ui.GlobalBrightness, &QSlider::valueChanged, this, &Vexolith::globalBrightness);
  connect(ui.GlobalContrast, &QSlider::valueChanged, this, &Vexolith::globalContrast);
  connect(ui.GlobalShininess, &QSlider::valueChanged, this, &Vexolith::globalShininess);
  connect(ui.GlobalSpecular, &QSlider::valueChanged, this, &Vexolith::globalSpecular);
  connect(ui.Slices, &QSlider::valueChanged, ui.Viewer, &VexolithViewer::slices);
  connect(ui.ScreenSampling, &QSlider::valueChanged, ui.Viewer, &VexolithViewer::screenSampling);
  connect(ui.VoxelEditRadius, &QSlider::valueChanged, this, &Vexolith::voxelEditRadius);
  connect(ui.FillVoxels, &QCheckBox::toggled, this, &Vexolith::fillVoxels);
  connect(ui.SeedVoxels, &QCheckBox::toggled, this, &Vexolith::seedVoxels);

  connect(ui.actionEditParms, &QAction::triggered, this, &Vexolith::editParms);
  // The button is looked up by its object name, so renaming it in the dialog's construction
  // silently leaves Save As unconnected; the null test keeps the window usable without it.
  if(auto* saveAs = editParmsForm.OKCancel->findChild<QPushButton*>("editParmsSaveAs"))
    connect(saveAs, &QPushButton::clicked, this, &Vexolith::editParmsSaveAs);

  // Commands whose slots take no arguments; the bool carried by triggered is dropped by Qt.
  // QOverload<> picks the fileOpen() that shows a dialog rather than the one that takes a file
  // name. A slot that needs the checked state does not fit this table and is connected separately
  // below.
  const std::pair<QAction*, void (Vexolith::*)()> commands[] = {
    {ui.actionFileOpen, QOverload<>::of(&Vexolith::fileOpen)},
    {ui.actionFileSave, &Vexolith::fileSave},
    {ui.actionFileSaveAs, &Vexolith::fileSaveAs},
    {ui.actionFileSaveAll, &Vexolith::fileQuickSave},
    {ui.actionStackOpen, &Vexolith::stackOpen},
    {ui.actionStackSave, &Vexolith::stackSave},
    {ui.actionStackImport, &Vexolith::stackImport},
    {ui.actionStackImportSeries, &Vexolith::stackImportSeries},
    {ui.actionStackExport, &Vexolith::stackExport},
    {ui.actionStackReset, &Vexolith::stackReset},
    {ui.actionMeshOpen, &Vexolith::meshOpen},
    {ui.actionMeshSave, &Vexolith::meshSave},
    {ui.actionMeshImport, &Vexolith::meshImport},
    {ui.actionMeshExport, &Vexolith::meshExport},
    {ui.actionMeshAttributes, &Vexolith::meshManageAttributes},
    {ui.actionMeshReset, &Vexolith::meshReset},
    {ui.actionSelectAll, &Vexolith::selectAll},
    {ui.actionClearSelection, &Vexolith::clearSelection},
    {ui.actionInvertSelection, &Vexolith::invertSelection},
    {ui.actionCopySelection, &Vexolith::copySelection},
    {ui.actionPasteSelection, &Vexolith::pasteSelection},
    {ui.actionLoadSelection, &Vexolith::loadSelection},
    {ui.actionSaveSelection, &Vexolith::saveSelection},
    {ui.actionSetCurrentLabel, &Vexolith::setCurrentLabel},
    {ui.actionColorPalette, &Vexolith::colorPalette},
    {ui.actionUserManual, &Vexolith::userManual},
    {ui.actionDoxygen, &Vexolith::doxygen},
    {ui.actionQGLViewerHelp, &Vexolith::qglViewerHelp},
    {ui.actionSwapSurfaces, &Vexolith::swapSurfaces},
  };
  for(const auto& c : commands)
    connect(c.first, &QAction::triggered, this, c.second);
  // toggled rather than triggered, because the action is also unticked from code when the label
  // editor is closed, and labelsEdit() has to hear of that as well.
  connect(ui.actionEditLabels, &QAction::toggled, this, &Vexolith::labelsEdit);
  // The lambda keeps the bool of triggered from being passed on to saveScreenshot as an argument.
  // With the viewer as context object, the connection ends when the viewer is destroyed.
  connect(ui.actionSaveScreenshot, &QAction::triggered, ui.Viewer, [this] { ui.Viewer->saveScreenshot(); });
  connect(ui.actionRecordMovie, &QAction::toggled, ui.Viewer, &VexolithViewer::recordMovie);
  // Qt calls directly connected slots in the order they were connected, so the viewer has already
  // handled the new recording state when paceRefresh() runs. Keep this line after the previous
  // one.
  connect(ui.actionRecordMovie, &QAction::toggled, this, &Vexolith::paceRefresh);
}

// ---------------------------------------------------------------------------------------------
// Process commands

void Vexolith::launchStored(const QString& path, const QString& title, const QString& text, bool useGui,
                            const QString& first)
{
  // Filled by getProcessParms with the values stored for the path, in the order of the process's
  // parameters. When the path is unknown, the user sees the caller's title and text and nothing is
  // launched.
  QStringList values;
  if(!vlt::getProcessParms(path, values)) {
    MessageBoxes::current().critical(this, title, text);
    return;
  }
  // The test is for a null string, not an empty one: the default argument QString() leaves the
  // stored values alone, while a caller passing "" would overwrite the first value with an empty
  // one. Values after the first are kept in either case.
  if(!first.isNull()) {
    // A process without values is left to the launch to report.
    if(values.isEmpty())
      values << first;
    else
      values[0] = first;
  }
  // The result is dropped, so the menu slots cannot tell whether the run really started.
  launchProcess(path, values, vlt::Process::run_action, useGui);
}

void Vexolith::stackOpen()
{
  launchStored("Stack/System/Open", "Error opening stack", "There is no Stack process named 'Open Stack'", true);
}

void Vexolith::stackSave()
{
  launchStored("Stack/System/Save", "Error saving stack", "There is no Stack process named 'Save'", true);
}

void Vexolith::stackImport()
{
  launchStored("Stack/System/Import", "Error loading stack", "Cannot find process: Stack/System/Import", true);
}

// Starts the same process as stackImport(), with the same stored values; only the message for an
// undefined process differs.
void Vexolith::stackImportSeries()
{
  launchStored("Stack/System/Import", "Error loading stack", "There is no Stack process named 'Import Stack'", true);
}

void Vexolith::stackExport()
{
  launchStored("Stack/System/Export", "Error exporting stack", "There is no Stack process named 'Export'", true);
}

// Unlike meshReset(), this asks nothing itself and passes useGui as true.
void Vexolith::stackReset()
{
  launchStored("Stack/System/Reset Stack", "Process not found", "There is no Stack process named 'Reset Stack'", true);
}

void Vexolith::meshOpen()
{
  launchStored("Mesh/System/Open", "Error loading mesh", "There is no Mesh process named 'Load'", true);
}

void Vexolith::meshSave()
{
  launchStored("Mesh/System/Save", "Error saving mesh", "There is no Mesh process named 'Save'", true);
}

void Vexolith::meshImport()
{
  launchStored("Mesh/System/Import", "Error importing mesh", "There is no Mesh process named 'Import'", true);
}

void Vexolith::meshExport()
{
  launchStored("Mesh/System/Export", "Error exporting mesh", "There is no Mesh process named 'Export'", true);
}

void Vexolith::meshManageAttributes()
{
  launchStored("Mesh/Attributes/Manage Attributes", "Error loading mesh",
               "There is no Mesh process named 'Manage Attributes'", true);
}

void Vexolith::meshReset()
{
  // The question comes before the launch, and no button is named as the default. Any answer other
  // than Yes, closing the box included, leaves the mesh as it is.
  const auto answer = MessageBoxes::current().question(this, "Reset Mesh", "Are you sure you want to reset the mesh?",
                                                       QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton);
  if(answer != QMessageBox::Yes)
    return;
  // The user has just confirmed, so the process asks nothing more.
  launchStored("Mesh/System/Reset", "Error reseting mesh", "There is no Mesh process named 'Reset'", false);
}

void Vexolith::selectAll()
{
  // "All" takes the place of the stored first value, so the menu command does not depend on what
  // was last set for that parameter in the process table.
  launchStored("Mesh/Selection/Action/Select All", "Error select all", "There is no Mesh process named 'Select All'",
               true, "All");
}

void Vexolith::clearSelection()
{
  launchStored("Mesh/Selection/Action/Clear Selection", "Error unselect",
               "There is no Mesh process named 'Clear Selection'", true, "All");
}

void Vexolith::invertSelection()
{
  // As in selectAll(), the first value is fixed for the menu command, here to "Auto"; the
  // remaining values are the stored ones.
  launchStored("Mesh/Selection/Action/Invert Selection", "Error invert selection",
               "There is no Mesh process named 'Invert Selection'", true, "Auto");
}

void Vexolith::copySelection()
{
  launchStored("Mesh/Selection/Action/Copy Selection", "Error copying selection",
               "There is no Mesh process named 'Copy Selection'", true);
}

void Vexolith::pasteSelection()
{
  launchStored("Mesh/Selection/Action/Paste Selection", "Error pasting selection",
               "There is no Mesh process named 'Paste Selection'", true);
}

void Vexolith::loadSelection()
{
  launchStored("Mesh/Selection/Action/Load Selection", "Error loading selection",
               "There is no Mesh process named 'Load Selection'", true);
}

void Vexolith::saveSelection()
{
  launchStored("Mesh/Selection/Action/Save Selection", "Error saving selection",
               "There is no Mesh process named 'Save Selection'", true);
}

// ---------------------------------------------------------------------------------------------
// View-file commands

void Vexolith::fileOpen()
{
  // Any known file, opened by its suffix as a dropped file is: a volume as a stack, a mesh as a
  // mesh, a view file as the view.
  static const QString filters =
    "Vexolith files (*.vltv *.zrtv *.vlts *.zrts *.vltm *.zrtm *.inr *.tif *.tiff *.ply *.vtu *.mesh);;"
    "View files (*.vltv *.zrtv);;Stacks (*.vlts *.zrts *.inr *.tif *.tiff);;"
    "Images (*.jpg *.jpeg *.png *.bmp *.cimg *.h5 *.hdf5 *.hdf);;Meshes (*.vltm *.zrtm *.ply *.vtu *.mesh);;"
    "All files (*)";
  // Starts beside the project file when there is one, so a project at /data/a/view.vltv opens the
  // dialog in /data/a; otherwise in the current path.
  const QString start = projectFile().isEmpty() ? vlt::currentPath() : QFileInfo(projectFile()).absolutePath();
  const QString name = MessageBoxes::current().openFileName(this, "Open file", start, filters);
  // A cancelled dialog returns an empty name, which must stop here: autoOpen() takes an empty name
  // to mean the file from the command line. The filters above only choose what the dialog lists;
  // autoOpen() decides how a suffix is opened, so a new format needs an entry in both.
  if(!name.isEmpty())
    autoOpen(name, setupProcess->currentStackName());
}

void Vexolith::fileSaveAs()
{
  // The current project file goes in as the process's only value and is empty while the project
  // has no file.
  launchProcess("Tools/System/Save View", QStringList{projectFile()}, vlt::Process::run_action, true);
}

void Vexolith::fileSave()
{
  // A project with a file is written straight back to it; without one, the command turns into Save
  // As, as there is no name to write to.
  if(projectFile().isEmpty())
    fileSaveAs();
  else
    saveView(projectFile());
}

void Vexolith::fileQuickSave()
{
  launchProcess("Tools/System/Quick Save", QStringList(), vlt::Process::run_action, true);
}

// ---------------------------------------------------------------------------------------------
// Tools

void Vexolith::chooseTool(bool checked, int tool, bool meshSelect)
{
  // Only checking an action sets a tool; unchecking leaves the viewer's tool as it was. The int
  // must be a GuiAction value, since the cast does not check it.
  if(checked)
    ui.Viewer->setTool(VexolithViewer::GuiAction(tool));
  // The six rectangle and lasso mesh tools pass true here. Their slots are toggled slots, which
  // also run when the action is unchecked from code, so MeshSelect falls back to false when such a
  // tool is left. A triggered slot would miss that and leave the flag set.
  if(meshSelect)
    vlt::ImgData::MeshSelect = checked;
}

// These slots have no entry in connectCommands(). Their names follow Qt's on_object_signal
// pattern, by which connectSlotsByName ties a slot to the action of that name. Renaming a slot or
// its action still compiles but breaks the match, and swapping triggered for toggled changes when
// the slot runs.
void Vexolith::on_actionPickVolumeLabel_triggered(bool c) { chooseTool(c, VexolithViewer::PickVolumeLabel, false); }
void Vexolith::on_actionFillVolumeLabel_triggered(bool c) { chooseTool(c, VexolithViewer::FillVolumeLabel, false); }
void Vexolith::on_actionPickFillVolumeLabel_triggered(bool c)
{
  chooseTool(c, VexolithViewer::PickFillVolumeLabel, false);
}
void Vexolith::on_actionVoxelEdit_triggered(bool c) { chooseTool(c, VexolithViewer::VoxelEdit, false); }
void Vexolith::on_actionDeleteVolumeLabel_triggered(bool c) { chooseTool(c, VexolithViewer::DeleteVolumeLabel, false); }
void Vexolith::on_actionRectVoxelEdit_triggered(bool c) { chooseTool(c, VexolithViewer::RectVoxelEdit, false); }
void Vexolith::on_actionLassoVoxelEdit_triggered(bool c) { chooseTool(c, VexolithViewer::LassoVoxelEdit, false); }
void Vexolith::on_actionRectSelectVertices_toggled(bool c) { chooseTool(c, VexolithViewer::RectSelectVertices, true); }
void Vexolith::on_actionRectSelectFaces_toggled(bool c) { chooseTool(c, VexolithViewer::RectSelectFaces, true); }
void Vexolith::on_actionRectSelectVolumes_toggled(bool c) { chooseTool(c, VexolithViewer::RectSelectVolumes, true); }
void Vexolith::on_actionLassoSelectVertices_toggled(bool c)
{
  chooseTool(c, VexolithViewer::LassoSelectVertices, true);
}
void Vexolith::on_actionLassoSelectFaces_toggled(bool c) { chooseTool(c, VexolithViewer::LassoSelectFaces, true); }
void Vexolith::on_actionLassoSelectVolumes_toggled(bool c) { chooseTool(c, VexolithViewer::LassoSelectVolumes, true); }
void Vexolith::on_actionAddNewSeed_triggered(bool c) { chooseTool(c, VexolithViewer::AddNewSeed, false); }
void Vexolith::on_actionAddCurrentSeed_triggered(bool c) { chooseTool(c, VexolithViewer::AddCurrentSeed, false); }
void Vexolith::on_actionReseed_triggered(bool c) { chooseTool(c, VexolithViewer::Reseed, false); }
void Vexolith::on_actionDrawSignal_triggered(bool c) { chooseTool(c, VexolithViewer::DrawSignal, false); }
void Vexolith::on_actionPickLabel_triggered(bool c) { chooseTool(c, VexolithViewer::PickLabel, false); }
void Vexolith::on_actionLabelSelect_triggered(bool c) { chooseTool(c, VexolithViewer::LabelSelect, false); }
void Vexolith::on_actionConnectedSelect_triggered(bool c) { chooseTool(c, VexolithViewer::ConnectedSelect, false); }
void Vexolith::on_actionVertexSelect_toggled(bool c) { chooseTool(c, VexolithViewer::VertexSelect, false); }
void Vexolith::on_actionFaceSelect_toggled(bool c) { chooseTool(c, VexolithViewer::FaceSelect, false); }
void Vexolith::on_actionVolumeSelect_toggled(bool c) { chooseTool(c, VexolithViewer::VolumeSelect, false); }
void Vexolith::on_actionGrabSeed_triggered(bool c) { chooseTool(c, VexolithViewer::GrabSeed, false); }
void Vexolith::on_actionFillLabel_triggered(bool c) { chooseTool(c, VexolithViewer::FillLabel, false); }
void Vexolith::on_actionPickFillLabel_triggered(bool c) { chooseTool(c, VexolithViewer::PickFillLabel, false); }
void Vexolith::on_actionPickFillOther_triggered(bool c) { chooseTool(c, VexolithViewer::PickFillOther, false); }

void Vexolith::on_actionStop_triggered(bool) { vlt::progressCancel(); }

void Vexolith::stopProgressBar() { vlt::progressCancel(); }

// ---------------------------------------------------------------------------------------------
// Labels and colours

void Vexolith::makeLabelCurrent(int label) { ui.Viewer->setLabel(label); }

void Vexolith::setCurrentLabel()
{
  bool ok = false;
  // The input box keeps the number within 0 to 65535 and starts from the viewer's present label.
  // On cancel getInt still returns a number, so only ok tells whether it should be used.
  const int label = QInputDialog::getInt(this, "Set Current Label", "New value for the label:", ui.Viewer->currentLabel,
                                         0, 65535, 1, &ok);
  if(ok)
    makeLabelCurrent(label);
}

void Vexolith::setLabelColor(QIcon& icon) { ui.actionLabelColor->setIcon(icon); }

void Vexolith::labelColor() { ui.actionLabelColor->setIcon(QIcon()); }

void Vexolith::changeSelectLabel(int label) { setupProcess->setSelectedLabel(label); }

void Vexolith::colorPalette()
{
  // The palette object is created on first need and stays in the static pointer, so each opening
  // of the dialog works on the same instance.
  if(!vlt::Colors::_instance)
    vlt::Colors::_instance = new vlt::Colors;
  ColorEditorDlg dialog(vlt::Colors::_instance, this, Qt::WindowFlags());
  MessageBoxes::current().exec(dialog);
}

void Vexolith::labelsEdit(bool visible)
{
  // The editor is built on first use and afterwards only shown or hidden, so its connections are
  // made once. The QPointer becomes null if the dialog is deleted, and the next call then builds a
  // new one.
  if(!labelEditor) {
    labelEditor = new LabelEditorDlg(&vlt::labelColors(), this);
    // The signal connected next reports only later changes, so the label that is current now has
    // to be handed over once by hand.
    labelEditor->setCurrentLabel(ui.Viewer->currentLabel);
    connect(ui.Viewer, &VexolithViewer::selectLabelChanged, labelEditor, &LabelEditorDlg::setCurrentLabel);
    connect(labelEditor, &LabelEditorDlg::update, ui.Viewer, &VexolithViewer::updateLabels);
    // Closing the dialog flips the ticked action to unticked, which calls labelsEdit(false).
    // Without this the menu would still show the editor as open, and the next click would only
    // untick it. As toggle() inverts, it relies on the action being ticked while the dialog is up.
    connect(labelEditor, &QDialog::finished, ui.actionEditLabels, &QAction::toggle);
    connect(labelEditor, QOverload<int, int, bool>::of(&LabelEditorDlg::selectLabel), ui.Viewer,
            &VexolithViewer::selectMeshLabel);
    // Together with the selectLabelChanged connection this links both ways: a label made current
    // in the editor goes to the viewer, and a label change in the viewer goes to the editor.
    connect(labelEditor, QOverload<int>::of(&LabelEditorDlg::makeLabelCurrent), ui.Viewer, &VexolithViewer::setLabel);
  }
  labelEditor->setVisible(visible);
}

// ---------------------------------------------------------------------------------------------
// Help and window services

void Vexolith::userManual()
{
  // The manual is made of the README shipped in the documentation folder and the processes loaded.
  QString error;
  // The manual is written anew on each call, into the cache folder, so it matches the processes
  // loaded at that moment. An empty file name means failure, with the reason in error.
  const QString file = vlt::ProcessDocsDialog::writeManual(
    QStandardPaths::writableLocation(QStandardPaths::CacheLocation) + "/manual", &error);
  if(file.isEmpty())
    MessageBoxes::current().warning(this, "User Manual", error);
  else
    QDesktopServices::openUrl(QUrl::fromLocalFile(file));
}

void Vexolith::doxygen()
{
  const QString link = "file://" + vlt::docDir().canonicalPath() + "/html/index.html";
  std::cerr << "API documentation link:" << link << std::endl;
  QDesktopServices::openUrl(QUrl(link, QUrl::TolerantMode));
}

void Vexolith::qglViewerHelp() { ui.Viewer->aboutQGLViewer(); }

void Vexolith::debugDialog()
{
  // One dialog for the program, a child of the window; made again only if it was deleted.
  static QPointer<DebugDlg> dialog;
  // The dialog stays bound to the viewer and window of the call that created it. Since show()
  // returns at once, it has to live on the heap; a local object would vanish at the end of this
  // method.
  if(!dialog)
    dialog = new DebugDlg(ui.Viewer, this);
  dialog->show();
}

void Vexolith::resetCutSurf()
{
  // Takes the scene radius at the time of the call; a later change of the scene does not carry
  // over until the next reset. Without a cutting surface the command does nothing.
  if(cutSurf)
    cutSurf->reset(ui.Viewer->sceneRadius);
}

void Vexolith::swapSurfaces() { ui.Viewer->updateAll(); }

// ---------------------------------------------------------------------------------------------
// Opening files

void Vexolith::autoOpen() { autoOpen(QString(), QString()); }

// Shared end point of the file dialog, drops and the command line. It looks only at the suffix,
// never at the content. For example, "Scan.TIFF" for a stack S is lowered to "tiff" and launches
// Stack/System/Open with the values S, "", "Scan.TIFF".
void Vexolith::autoOpen(const QString& fileName, const QString& stackName)
{
  // Makes the opening after the first finished process a one-time event: the launches below end in
  // processFinished too, and with the connection still in place each end would open the file
  // again. A call with a file name removes the connection as well.
  disconnect(this, &Vexolith::processFinished, this, QOverload<>::of(&Vexolith::autoOpen));
  const QString name = fileName.isEmpty() ? autoOpenFile : fileName;
  // suffix() gives the part after the last dot, so "cells.ome.tif" counts as "tif". A name without
  // a suffix, or no name at all, ends the call without a message.
  const QString ext = QFileInfo(name).suffix().toLower();
  if(ext.isEmpty())
    return;
  const int run = vlt::Process::run_action;
  // Compares with the lowered suffix, so entries in these lists must be lower case; an entry such
  // as "TIF" would never match.
  const auto is = [&ext](std::initializer_list<const char*> list) {
    for(const char* e : list)
      if(ext == QLatin1String(e))
        return true;
    return false;
  };
  // The value lists are positional and have to follow the parameter order of each process. The
  // suffix lists do not overlap, so their order is free, but the last branch takes every suffix
  // not named before and must stay last. The final argument, useGui, is true for the plain images,
  // HDF5 files and the ITK reader, and false for the other launches.
  if(is({"vltv", "zrtv"}))
    fileOpen(name);
  else if(is({"vtu"}))
    launchProcess("Mesh/System/Import", {stackName, name, "Imported Vtu", "No", "No", "No"}, run, false);
  else if(is({"vlts", "zrts", "inr", "tif", "tiff"}))
    launchProcess("Stack/System/Open", {stackName, "", name}, run, false);
  else if(is({"jpg", "jpeg", "png", "bmp", "cimg"}))
    launchProcess("Stack/System/Import", {stackName, "", name, "Yes"}, run, true);
  else if(is({"vltm", "zrtm"}))
    launchProcess("Mesh/System/Open", {stackName, name, "no", "no"}, run, false);
  else if(is({"mesh"}))
    launchProcess("Mesh/System/Import", {stackName, name, "Imported", "No", "No", "No"}, run, false);
  else if(is({"ply"}))
    launchProcess("Mesh/System/Import", {stackName, name, "Imported Ply", "No", "No", "No"}, run, false);
  else if(is({"fct"}))
    ui.Viewer->loadFile(name, stackName, QString());  // no process: loaded at once
  else if(is({"py"})) {
    // A script from outside runs only when the user says so.
    const auto answer = MessageBoxes::current().question(
      this, "Run Python script", QString("Do you want to run the Python script '%1'?").arg(name),
      QMessageBox::Yes | QMessageBox::No, QMessageBox::No);
    // Nothing is launched on No, which is also the preselected button, so a stray Enter does not
    // start the script.
    if(answer == QMessageBox::Yes)
      launchProcess("Tools/Python/Python Script", {name}, run, false);
  } else if(is({"h5", "hdf5", "hdf"}))
    launchProcess("Stack/System/Open HDF5", {stackName, "", name, ""}, run, true);
  else
    launchProcess("Stack/ITK/System/ITK Image Reader", {stackName, "", name}, run, true);
}

void Vexolith::dragEnterEvent(QDragEnterEvent* event)
{
  // Alt alone asks for a move; the comparison is exact, so Alt together with another modifier
  // counts as a copy. The action is set first and confirmed with accept(), because
  // acceptProposedAction() would put the source's own proposal back.
  event->setDropAction(event->keyboardModifiers() == Qt::AltModifier ? Qt::MoveAction : Qt::CopyAction);
  const QMimeData* data = event->mimeData();
  // Exactly one URL is taken, as dropEvent() opens only the first. toLocalFile() is empty for a
  // URL that is not a file, such as a web link, and such a drag is refused along with missing and
  // unreadable files.
  if(data && data->hasUrls() && data->urls().size() == 1) {
    const QFileInfo fi(data->urls().first().toLocalFile());
    if(!data->urls().first().toLocalFile().isEmpty() && fi.exists() && fi.isReadable()) {
      event->accept();
      return;
    }
  }
  // Refusing here means Qt does not deliver the drop, so dropEvent() normally sees only what
  // passed the tests above.
  event->ignore();
}

void Vexolith::dropEvent(QDropEvent* event)
{
  const QMimeData* data = event->mimeData();
  if(!data || data->urls().isEmpty())
    return;
  const QString name = data->urls().first().toLocalFile();
  // The file goes to the current stack unless Shift is held, which sends it to the one named by
  // nextStackName().
  QString stack = setupProcess->currentStackName();
  // Asks the window system for the keys held right now. keyboardModifiers() reports the state as
  // of the last event the program received, which may be out of date while another program is the
  // source of the drag.
  if(QGuiApplication::queryKeyboardModifiers() & Qt::ShiftModifier)
    stack = setupProcess->nextStackName();
  autoOpen(name, stack);
}
