/*
 * Drives the main window's file opening, menu actions, viewer controls and dialogs, and compares
 * what they would start with the expected launch strings. The recording processes append each
 * launch to the shared list behind launches(), and the tests drain it with take(), so a launch
 * left undrained turns up in the next comparison. Questions and messages go through the boxes
 * object: a test sets its answers beforehand and reads the titles and texts afterwards. Nothing is
 * really loaded or saved, because the recorders refuse to run.
 */
#include "../window/WindowTestSupport.h"
#include "RecordingProcesses.h"

#include "DebugDlg.h"
#include "LabelEditorDlg.h"
#include "ResetableSlider.h"
#include "VexolithViewer.h"

#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "draw/ImgData.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QGroupBox>
#include <QMouseEvent>
#include <QPushButton>
#include <QSpinBox>
#include <QUrl>

using vlt::ImgData;

// A window over the recording processes compiled into the test.
class CommandsTest : public WindowTest {
protected:
  // Owns the window under test. ui is taken from this window, so it must not be used once w is
  // reset.
  std::unique_ptr<Vexolith> w;
  Ui_MainWindow* ui = nullptr;
  // QTemporaryDir replaces the XXXXXX with a unique suffix and removes the directory along with
  // the fixture.
  QTemporaryDir dir{QDir::current().filePath("test-XXXXXX")};

  void SetUp() override
  {
    // The base fixture goes first, and ui and the set-up process can be fetched only once the
    // window exists. Only the name of the current stack is set here; it is the "Stack1" that drops
    // and File > Open pass on as their Stack value.
    WindowTest::SetUp();
    w = makeWindow();
    ui = &VexolithTestAccess::ui(*w);
    VexolithTestAccess::setup(*w)->processData()->currentStackName = "Stack1";
    // The list outlives a single test, so entries from an earlier test or from making the window
    // would otherwise appear in the first take().
    launches().clear();
  }
  void TearDown() override
  {
    // The window goes before the base class tears down what it set up, the reverse of the order in
    // SetUp.
    w.reset();
    WindowTest::TearDown();
  }
  QString file(const QString& name) const { return QDir(dir.path()).absoluteFilePath(name); }
  // Copies the list before clearing it, because launches() returns a reference to the one shared
  // list. Each comparison thus sees just the launches since the previous take().
  QStringList take()
  {
    const QStringList out = launches();
    launches().clear();
    return out;
  }
};

// The last suffix chooses the process and its case does not matter: "Cells.TIF" opens as a stack,
// while "cells.tif.old" has the suffix "old" and goes to the ITK reader, which takes unknown
// suffixes. A name without a suffix and a .fct file launch nothing.
TEST_F(CommandsTest, EveryExtensionOpensWithItsProcess)
{
  struct Case {
    const char* file;
    QString launch;  // empty: nothing is launched
  };
  // Reading an entry: "Stack/System/Open|nogui|S1||a.vlts" is the menu path, a launch without a
  // parent widget, then Stack "S1", an empty Store and the file name. Empty values keep their
  // bars, so the HDF5 entries end in a bar for the empty Dataset.
  const Case cases[] = {
    {"project.vltv", "Tools/System/Load View|nogui|project.vltv"},
    {"old.ZRTV", "Tools/System/Load View|nogui|old.ZRTV"},
    {"scan.vtu", "Mesh/System/Import|nogui|S1|scan.vtu|Imported Vtu|No|No|No"},
    {"a.vlts", "Stack/System/Open|nogui|S1||a.vlts"},
    {"a.zrts", "Stack/System/Open|nogui|S1||a.zrts"},
    {"a.inr", "Stack/System/Open|nogui|S1||a.inr"},
    {"Cells.TIF", "Stack/System/Open|nogui|S1||Cells.TIF"},
    {"a.tiff", "Stack/System/Open|nogui|S1||a.tiff"},
    {"photo.JPEG", "Stack/System/Import|gui|S1||photo.JPEG|Yes"},
    {"a.jpg", "Stack/System/Import|gui|S1||a.jpg|Yes"},
    {"a.png", "Stack/System/Import|gui|S1||a.png|Yes"},
    {"a.bmp", "Stack/System/Import|gui|S1||a.bmp|Yes"},
    {"a.cimg", "Stack/System/Import|gui|S1||a.cimg|Yes"},
    {"m.vltm", "Mesh/System/Open|nogui|S1|m.vltm|no|no"},
    {"m.zrtm", "Mesh/System/Open|nogui|S1|m.zrtm|no|no"},
    {"scan.mesh", "Mesh/System/Import|nogui|S1|scan.mesh|Imported|No|No|No"},
    {"Leaf.PLY", "Mesh/System/Import|nogui|S1|Leaf.PLY|Imported Ply|No|No|No"},
    {"map.fct", ""},
    {"a.h5", "Stack/System/Open HDF5|gui|S1||a.h5|"},
    {"a.hdf5", "Stack/System/Open HDF5|gui|S1||a.hdf5|"},
    {"a.hdf", "Stack/System/Open HDF5|gui|S1||a.hdf|"},
    {"volume.nrrd", "Stack/ITK/System/ITK Image Reader|gui|S1||volume.nrrd"},
    {"cells.tif.old", "Stack/ITK/System/ITK Image Reader|gui|S1||cells.tif.old"},
    {"noSuffix", ""},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.file);
    w->autoOpen(c.file, "S1");
    // No launch must compare with an empty list. A list holding one empty string has size 1 and
    // would not match.
    EXPECT_EQ(take(), c.launch.isEmpty() ? QStringList() : QStringList{c.launch});
  }
  // Neither a recorder's refusal to start nor a file that launches nothing, such as map.fct, may
  // raise a message box.
  EXPECT_TRUE(boxes.titles.isEmpty());

  // Has to follow the table, whose volume.nrrd and cells.tif.old cases need this process. With it
  // gone, the same file leads to a message naming the missing process.
  vlt::processes.remove("Stack/ITK/System/ITK Image Reader");
  w->autoOpen("volume.nrrd", "S1");
  EXPECT_EQ(boxes.texts, QStringList({"There is no process named 'Stack/ITK/System/ITK Image Reader'"}));
}

TEST_F(CommandsTest, AScriptRunsOnlyWhenTheUserSaysSo)
{
  // This is the reply the next question box will get. Refusing must leave the launch list empty,
  // yet exactly one box naming the script must have appeared.
  boxes.answer = QMessageBox::No;
  w->autoOpen("tool.py", "S1");
  EXPECT_TRUE(take().isEmpty());
  ASSERT_EQ(boxes.titles.size(), 1);
  EXPECT_TRUE(boxes.texts[0].contains("tool.py"));

  boxes.answer = QMessageBox::Yes;
  w->autoOpen("tool.py", "S1");
  // After a Yes the script runs without a parent widget, and the stack name "S1" is not passed on,
  // since the process has a single Script value.
  EXPECT_EQ(take(), QStringList({"Tools/Python/Python Script|nogui|tool.py"}));
}

TEST_F(CommandsTest, TheCommandLineFileOpensOnceAtTheFirstFinish)
{
  w->setAutoOpenFile("cells.tif");
  // autoOpen is overloaded, so QOverload<> picks the version without arguments, which works from
  // the file name stored by setAutoOpenFile.
  QObject::connect(w.get(), &Vexolith::processFinished, w.get(), QOverload<>::of(&Vexolith::autoOpen));
  // The signal is emitted twice but one launch is expected, so the first finish must use up the
  // stored name. The two empty fields before cells.tif are Stack and Store: this path passes no
  // stack name.
  Q_EMIT w->processFinished();
  Q_EMIT w->processFinished();
  EXPECT_EQ(take(), QStringList({"Stack/System/Open|nogui|||cells.tif"}));

  // Without a file the first finish does nothing, and a drop also ends the wait.
  w->setAutoOpenFile(QString());
  QObject::connect(w.get(), &Vexolith::processFinished, w.get(), QOverload<>::of(&Vexolith::autoOpen));
  Q_EMIT w->processFinished();
  EXPECT_TRUE(take().isEmpty());
  EXPECT_TRUE(boxes.titles.isEmpty());
}

TEST_F(CommandsTest, DragsOfOneReadableFileAreAcceptedAndDropsOpenIt)
{
  const QString ply = file("Leaf.PLY");
  // Creates an empty file, which is enough for the drag to be accepted. The temporary QFile closes
  // at the end of the statement.
  QFile(ply).open(QIODevice::WriteOnly);
  const QString other = file("b.tif");
  QFile(other).open(QIODevice::WriteOnly);
  struct Case {
    const char* what;
    QList<QUrl> urls;
    Qt::KeyboardModifiers modifiers;
    bool accepted;
    Qt::DropAction action;
  };
  // Alt alone turns the drop into a move, while Alt with Shift stays a copy. The refused cases
  // cover more than one file, a file that was never created, an address that is not local and no
  // address at all.
  const Case cases[] = {
    {"one file", {QUrl::fromLocalFile(ply)}, Qt::NoModifier, true, Qt::CopyAction},
    {"one file with Alt", {QUrl::fromLocalFile(ply)}, Qt::AltModifier, true, Qt::MoveAction},
    {"Alt and Shift", {QUrl::fromLocalFile(ply)}, Qt::AltModifier | Qt::ShiftModifier, true, Qt::CopyAction},
    {"two files", {QUrl::fromLocalFile(ply), QUrl::fromLocalFile(other)}, Qt::NoModifier, false, Qt::CopyAction},
    {"a missing file", {QUrl::fromLocalFile(file("gone.tif"))}, Qt::NoModifier, false, Qt::CopyAction},
    {"not a local file", {QUrl("http://example.org/a.tif")}, Qt::NoModifier, false, Qt::CopyAction},
    {"no url", {}, Qt::NoModifier, false, Qt::CopyAction},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Fresh for each case, so addresses from the previous one cannot remain. The event keeps just
    // a pointer to it, so it must live until sendEvent has returned.
    QMimeData data;
    // Skipping setUrls leaves the data without any address entry, which differs from setting an
    // empty list.
    if(!c.urls.isEmpty())
      data.setUrls(c.urls);
    QDragEnterEvent enter(QPoint(10, 10), Qt::CopyAction | Qt::MoveAction, &data, Qt::LeftButton, c.modifiers);
    QCoreApplication::sendEvent(w.get(), &enter);
    EXPECT_EQ(enter.isAccepted(), c.accepted);
    EXPECT_EQ(enter.dropAction(), c.action);
  }

  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(ply)});
  // sendEvent delivers the drop before it returns, so the launch can be read at once. The file
  // takes the same route by suffix as in autoOpen, with the current stack "Stack1" as the Stack
  // value.
  QDropEvent drop(QPointF(10, 10), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w.get(), &drop);
  EXPECT_EQ(take(), QStringList({"Mesh/System/Import|nogui|Stack1|" + ply + "|Imported Ply|No|No|No"}));
}

TEST_F(CommandsTest, MenuCommandsLaunchTheirProcesses)
{
  struct Case {
    const char* what;
    QAction* action;
    QStringList launched;
  };
  // Shows which values a menu command replaces and which it keeps. Select All is stored as
  // "Faces", "x"; the command puts "All" in place of "Faces" and leaves "x", giving "gui|All|x".
  // Invert Selection puts "Auto" there, and Stack Save passes its stored values unchanged.
  const Case cases[] = {
    {"select all", ui->actionSelectAll, {"Mesh/Selection/Action/Select All|gui|All|x"}},
    {"clear selection", ui->actionClearSelection, {"Mesh/Selection/Action/Clear Selection|gui|All"}},
    {"invert selection", ui->actionInvertSelection, {"Mesh/Selection/Action/Invert Selection|gui|Auto"}},
    {"copy selection", ui->actionCopySelection, {"Mesh/Selection/Action/Copy Selection|gui"}},
    {"stack save", ui->actionStackSave, {"Stack/System/Save|gui|S|Main|out.tif"}},
    {"stack import", ui->actionStackImport, {"Stack/System/Import|gui||||"}},
    {"import series", ui->actionStackImportSeries, {"Stack/System/Import|gui||||"}},
    {"save without a project file", ui->actionFileSave, {"Tools/System/Save View|gui|"}},
    {"save as", ui->actionFileSaveAs, {"Tools/System/Save View|gui|"}},
    {"save all", ui->actionFileSaveAll, {"Tools/System/Quick Save|gui"}},
  };
  // Four empty values give the four bars after "gui" that both import actions are expected to
  // record.
  vlt::processes["Stack/System/Import"].parms = QStringList{"", "", "", ""};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.action->trigger();
    EXPECT_EQ(take(), c.launched);
  }
  // The menu's own value does not replace the stored one.
  EXPECT_EQ(vlt::processes["Mesh/Selection/Action/Select All"].parms, QStringList({"Faces", "x"}));

  // With a project file set, Save passes its path and gives no parent widget. In the table above,
  // without one, the same action launched with a parent and an empty name.
  w->setProjectFile(file("p.vltv"));
  ui->actionFileSave->trigger();
  EXPECT_EQ(take(), QStringList({"Tools/System/Save View|nogui|" + file("p.vltv")}));
  EXPECT_TRUE(boxes.titles.isEmpty());

  // File > Open asks for a file and opens it by its suffix, as a dropped file; cancelled, nothing.
  ui->actionFileOpen->trigger();
  // No file answer has been queued yet, so this opening counts as cancelled. It still adds its
  // title, which makes four "Open file" titles with the three openings below.
  EXPECT_TRUE(take().isEmpty());
  // Answers are used up in order, one for each opening. The three suffixes lead to three different
  // processes: the view loader, the stack opener and the mesh import.
  boxes.fileAnswers = {{file("q.vltv"), QString()}, {file("cells.tif"), QString()}, {file("leaf.ply"), QString()}};
  for(int i = 0; i < 3; ++i)
    ui->actionFileOpen->trigger();
  EXPECT_EQ(take(), QStringList({"Tools/System/Load View|nogui|" + file("q.vltv"),
                                 "Stack/System/Open|nogui|Stack1||" + file("cells.tif"),
                                 "Mesh/System/Import|nogui|Stack1|" + file("leaf.ply") + "|Imported Ply|No|No|No"}));
  EXPECT_EQ(boxes.titles, QStringList({"Open file", "Open file", "Open file", "Open file"}));
}

TEST_F(CommandsTest, ResetMeshAsksFirstAndThenAsksNothingMore)
{
  boxes.answer = QMessageBox::No;
  ui->actionMeshReset->trigger();
  EXPECT_TRUE(take().isEmpty());
  // Checked before the Yes, so the single title belongs to the refused attempt, which must launch
  // nothing.
  EXPECT_EQ(boxes.titles, QStringList({"Reset Mesh"}));
  boxes.answer = QMessageBox::Yes;
  ui->actionMeshReset->trigger();
  // The agreed reset starts with "nogui": it gets no parent widget, because the user has already
  // answered.
  EXPECT_EQ(take(), QStringList({"Mesh/System/Reset|nogui|Stack1"}));
}

TEST_F(CommandsTest, MissingProcessesAreNamedInTheirOwnWords)
{
  // Import is the one process of this table that has a recorder, so it must be removed by hand. No
  // recorder provides the others, and their lookups fail as they are.
  vlt::processes.remove("Stack/System/Import");
  struct Case {
    QAction* action;
    const char* title;
    const char* text;
  };
  // The two import actions miss the same process but word it differently: one gives the full menu
  // path, the other the name "Import Stack". The texts are compared whole, so a change of wording
  // fails here.
  const Case cases[] = {
    {ui->actionStackImport, "Error loading stack", "Cannot find process: Stack/System/Import"},
    {ui->actionStackImportSeries, "Error loading stack", "There is no Stack process named 'Import Stack'"},
    {ui->actionStackExport, "Error exporting stack", "There is no Stack process named 'Export'"},
    {ui->actionMeshAttributes, "Error loading mesh", "There is no Mesh process named 'Manage Attributes'"},
    {ui->actionLoadSelection, "Error loading selection", "There is no Mesh process named 'Load Selection'"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.text);
    // Emptied for each action, so the comparisons below also prove that one action raises exactly
    // one box.
    boxes.titles.clear();
    boxes.texts.clear();
    c.action->trigger();
    EXPECT_EQ(boxes.titles, QStringList({c.title}));
    EXPECT_EQ(boxes.texts, QStringList({c.text}));
  }
  EXPECT_TRUE(take().isEmpty());
}

TEST_F(CommandsTest, ToolsSetTheViewerToolAndMeshSelection)
{
  using V = VexolithViewer;
  struct Step {
    QAction* action;
    V::GuiAction tool;
    bool meshSelect;
  };
  // The order makes the mesh selection flag go both ways: Pick Label must clear what the lasso
  // set, and selecting volumes must set it again. Without such changes a flag that is never
  // cleared could pass.
  const Step steps[] = {
    {ui->actionRectSelectVertices, V::RectSelectVertices, true},
    {ui->actionLassoSelectFaces, V::LassoSelectFaces, true},
    {ui->actionPickLabel, V::PickLabel, false},
    {ui->actionRectSelectVolumes, V::RectSelectVolumes, true},
    {ui->actionVertexSelect, V::VertexSelect, false},
    {ui->actionVoxelEdit, V::VoxelEdit, false},
  };
  for(const Step& s : steps) {
    SCOPED_TRACE(s.action->objectName().toStdString());
    s.action->trigger();
    EXPECT_EQ(ui->Viewer->guiAction, s.tool);
    EXPECT_EQ(ImgData::MeshSelect, s.meshSelect);
  }
  // The loop compares by name and would still pass if the enumerators were renumbered. These lines
  // fix the numbers themselves, so inserting an enumerator ahead of one of these tools fails here.
  EXPECT_EQ(int(V::LassoSelectFaces), 11);
  EXPECT_EQ(int(V::PickLabel), 17);
  EXPECT_EQ(int(V::VertexSelect), 20);
}

TEST_F(CommandsTest, ViewControlsFollowTheSettingsAndDriveThem)
{
  VexolithViewer* v = ui->Viewer;
  vlt::Process* setup = VexolithTestAccess::setup(*w);
  // Loading the controls at construction changed nothing.
  EXPECT_EQ(v->shininess, 32.0);
  // Shininess is the slider value times 0.0256: 1250 gives 32, 2500 gives 64 and the default 160
  // gives 4.096. The starting value and the default differ, so a reset does not return to the
  // starting value.
  EXPECT_EQ(ui->GlobalShininess->value(), 1250);
  EXPECT_EQ(ui->GlobalShininess->defaultValue(), 160);
  EXPECT_EQ(ui->Slices->defaultValue(), 1014);

  // Moves the slider away from the value expected later, so loadControls has to move it. The
  // settings are then changed directly, behind the controls' back.
  ui->GlobalBrightness->setValue(0);
  v->brightness = 0.12345;
  ImgData::Slices = 4000;
  v->screenSamplingFactor = 7;
  // Loading the controls also writes back what a slider can hold. Brightness 0.12345 becomes
  // (0.12345 + 1) * 5000 = 5617.25, the slider takes 5617, and that reads back as 5617 / 5000 - 1
  // = 0.1234 in both the viewer and the set-up process. Slices 4000 and sampling 7 lie past their
  // sliders' ends and come back as 2500 and 6.
  w->loadControls();
  EXPECT_EQ(ui->GlobalBrightness->value(), 5617);
  EXPECT_DOUBLE_EQ(v->brightness, 0.1234);
  EXPECT_DOUBLE_EQ(setup->globalBrightness(), 0.1234);
  EXPECT_EQ(ui->Slices->value(), 2500);
  EXPECT_EQ(ImgData::Slices, 2500);
  EXPECT_EQ(ui->ScreenSampling->value(), 50);
  EXPECT_EQ(v->screenSamplingFactor, 6.0);

  ui->GlobalBrightness->setValue(7500);
  EXPECT_EQ(v->brightness, 0.5);
  EXPECT_EQ(setup->globalBrightness(), 0.5);
  ui->GlobalShininess->setValue(2500);
  EXPECT_EQ(v->shininess, 64.0);
  // One double-click event serves both sliders. It returns them to their defaults, which also
  // reaches the viewer: shininess 160 * 0.0256 = 4.096, and brightness 0.
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(ui->GlobalShininess, &dbl);
  EXPECT_DOUBLE_EQ(v->shininess, 4.096);
  QCoreApplication::sendEvent(ui->GlobalBrightness, &dbl);
  EXPECT_EQ(v->brightness, 0.0);

  ui->VoxelEditRadius->setValue(40);
  EXPECT_EQ(ImgData::VoxelEditRadius, 40);
  // Set to the opposite of the current state, because a check box signals only on a change; asking
  // for the state it already has would test nothing.
  ui->FillVoxels->setChecked(!ImgData::FillVoxels);
  EXPECT_EQ(ImgData::FillVoxels, ui->FillVoxels->isChecked());
  ui->SeedVoxels->setChecked(true);
  EXPECT_TRUE(ImgData::SeedVoxels);
}

TEST_F(CommandsTest, LabelEditorIsMadeOnceAndFollowsItsAction)
{
  // Set before the editor exists, so the editor must pick up the viewer's label as it is made.
  ui->Viewer->currentLabel = 21;
  ui->actionEditLabels->setChecked(true);
  // The QPointer turns null if the dialog is destroyed. Comparing it with first after the second
  // opening shows that the dialog was hidden and reused.
  QPointer<LabelEditorDlg>& editor = VexolithTestAccess::labelEditor(*w);
  ASSERT_FALSE(editor.isNull());
  LabelEditorDlg* first = editor.data();
  EXPECT_TRUE(first->isVisible());
  EXPECT_EQ(first->currentLabel(), 21);
  // Closing the dialog from its own side must also clear the action's check mark. Otherwise the
  // setChecked(true) below would be no change and would not show the editor again.
  first->reject();
  EXPECT_FALSE(ui->actionEditLabels->isChecked());
  EXPECT_FALSE(first->isVisible());
  ui->actionEditLabels->setChecked(true);
  EXPECT_EQ(editor.data(), first);
  EXPECT_TRUE(first->isVisible());

  // Making a label current from the editor reaches the viewer and the set-up process.
  Q_EMIT first->makeLabelCurrent(7);
  EXPECT_EQ(ui->Viewer->currentLabel, 7);
  EXPECT_EQ(VexolithTestAccess::setup(*w)->selectedLabel(), 7);
  // The viewer tells the editor, and the "Label color" button shows the label's colour.
  EXPECT_EQ(first->currentLabel(), 7);
  EXPECT_FALSE(ui->actionLabelColor->icon().isNull());
  // The button makes label 0 current.
  ui->actionLabelColor->trigger();
  EXPECT_EQ(ui->Viewer->currentLabel, 0);
  EXPECT_EQ(VexolithTestAccess::setup(*w)->selectedLabel(), 0);
  EXPECT_EQ(first->currentLabel(), 0);
}

TEST_F(CommandsTest, TheDebugDialogChoosesThePeelToShow)
{
  VexolithViewer* v = ui->Viewer;
  // Planted values that differ from the expected -1 and 0, so making the dialog has to overwrite
  // them.
  v->debugPeelSlice = 9;
  v->debugPeelingType = 4;
  ui->actionDebug_Dialog->trigger();
  // The dialog is found as a child of the window. The size check must come first, because front()
  // on an empty list is undefined.
  const QList<DebugDlg*> dialogs = w->findChildren<DebugDlg*>();
  ASSERT_EQ(dialogs.size(), 1);
  DebugDlg* d = dialogs.front();
  EXPECT_TRUE(d->isVisible());
  EXPECT_FALSE(d->isModal());
  EXPECT_EQ(d->windowTitle(), "Debug Dialog");
  // Made with "Peeling" off: no peel shown, the first view type.
  EXPECT_EQ(v->debugPeelSlice, -1);
  EXPECT_EQ(v->debugPeelingType, 0);

  auto* peeling = d->findChild<QGroupBox*>("peeling");
  auto* slice = d->findChild<QSpinBox*>("peelingSlice");
  auto* type = d->findChild<QComboBox*>("peelingType");
  ASSERT_TRUE(peeling && slice && type);
  // Chosen while the group is off; the slice reaches the viewer when the group is checked. After
  // that, changes go through at once, and switching the group off puts -1 back.
  slice->setValue(3);
  peeling->setChecked(true);
  EXPECT_EQ(v->debugPeelSlice, 3);
  slice->setValue(5);
  EXPECT_EQ(v->debugPeelSlice, 5);
  peeling->setChecked(false);
  EXPECT_EQ(v->debugPeelSlice, -1);
  // The type number sent to the viewer is the position in this list, so "Occlusion test", the last
  // of seven entries, gives 6. Reordering the entries would change what the viewer shows.
  ASSERT_EQ(type->count(), 7);
  type->setCurrentText("Occlusion test");
  EXPECT_EQ(v->debugPeelingType, 6);

  // Close hides it; the action shows the same dialog again, its choices kept.
  d->findChild<QDialogButtonBox*>("buttonBox")->button(QDialogButtonBox::Close)->click();
  EXPECT_FALSE(d->isVisible());
  ui->actionDebug_Dialog->trigger();
  // The comparison is with the same pointer, so a second dialog made by the action would fail it.
  EXPECT_EQ(w->findChildren<DebugDlg*>(), QList<DebugDlg*>({d}));
  EXPECT_TRUE(d->isVisible());
  EXPECT_EQ(v->debugPeelingType, 6);
}
