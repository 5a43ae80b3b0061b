/*
 * Follows process definitions from loaded libraries into the window's trees, from a selected tree
 * item into the parameter table, and from edited values back into the global definitions.
 * TreesTest loads a small plugin before it builds the window, while the tests at the end start
 * from the shipped libraries. The window also keeps a saved copy of the values, which lets them
 * survive a reload, and several tests compare that copy, the table and the global map with each
 * other.
 */
#include "ProcessParmsModel.h"
#include "WindowTestSupport.h"

#include "core/ProcessDefinition.h"
#include "core/Registration.h"
#include "core/SetupProcess.h"

#include <QApplication>
#include <QClipboard>
#include <QTreeWidget>

namespace {

// Lists the direct children in tree order, so a comparison checks the order as well as the names.
QStringList childTexts(const QTreeWidgetItem* item)
{
  QStringList out;
  for(int i = 0; i < item->childCount(); ++i)
    out << item->child(i)->text(0);
  return out;
}

// Returns null when no top-level item has the text, which callers assert on or compare with.
QTreeWidgetItem* topLevel(QTreeWidget* tree, const QString& text)
{
  for(int i = 0; i < tree->topLevelItemCount(); ++i)
    if(tree->topLevelItem(i)->text(0) == text)
      return tree->topLevelItem(i);
  return nullptr;
}

// Accepts a null item and then returns null, so a failed search for the folder does not crash the
// next one.
QTreeWidgetItem* child(QTreeWidgetItem* item, const QString& text)
{
  for(int i = 0; item && i < item->childCount(); ++i)
    if(item->child(i)->text(0) == text)
      return item->child(i);
  return nullptr;
}

}

class TreesTest : public WindowTest {
protected:
  std::unique_ptr<Vexolith> w;
  Ui_MainWindow* ui = nullptr;

  void SetUp() override
  {
    WindowTest::SetUp();
    // The plugin has to be in place before the window is built, because the trees are already
    // filled when makeWindow returns.
    addPlugin("apptreeprocs", "trees.so");
    w = makeWindow();
    ui = &VexolithTestAccess::ui(*w);
  }
  ProcessParmsModel& model() { return VexolithTestAccess::model(*w); }
};

TEST_F(TreesTest, FilesEveryProcessUnderItsTabAndFolders)
{
  // "_" shows as a blank, in the tree and in the key.
  ASSERT_TRUE(vlt::processes.contains("Stack/Filters/Gaussian Blur"));
  EXPECT_FALSE(vlt::processes.contains("Stack/Filters/Gaussian_Blur"));
  QTreeWidgetItem* filters = topLevel(ui->ProcessStackCommand, "Filters");
  ASSERT_NE(filters, nullptr);
  // Enabled but not selectable: a folder can be opened, not chosen like a process.
  EXPECT_EQ(filters->flags(), Qt::ItemIsEnabled);
  EXPECT_FALSE(filters->isExpanded());
  // The hidden second column holds the path. For a folder it leaves out the tab, "Filters"; for a
  // process it is the full key, "Stack/Filters/Gaussian Blur".
  EXPECT_EQ(filters->text(1), "Filters");
  QTreeWidgetItem* blur = child(filters, "Gaussian Blur");
  ASSERT_NE(blur, nullptr);
  EXPECT_EQ(blur->text(1), "Stack/Filters/Gaussian Blur");
  EXPECT_EQ(blur->toolTip(0), "Blurs the stack");

  // Two processes share the folder A; B is a folder inside it.
  QTreeWidgetItem* a = topLevel(ui->ProcessMeshCommand, "A");
  ASSERT_NE(a, nullptr);
  // P2 lies directly in A, and P1 comes from "Mesh/A/B/P1", so A is made once and shared by both
  // paths.
  EXPECT_EQ(childTexts(a), QStringList({"B", "P2"}));
  QTreeWidgetItem* b = child(a, "B");
  EXPECT_EQ(b->text(1), "A/B");
  EXPECT_EQ(childTexts(b), QStringList({"P1"}));

  // A path of two elements is a top-level item of its tree.
  QTreeWidgetItem* x = topLevel(ui->ProcessToolsCommand, "X");
  // In "Tools/X" the first element picks the tree, and the one left over becomes the item, with no
  // folder around it.
  ASSERT_NE(x, nullptr);
  EXPECT_EQ(x->childCount(), 0);
  EXPECT_NE(topLevel(ui->ProcessModelCommand, "Growth"), nullptr);

  // A menu path whose first folder has no tab: in the Model tree under that folder, unreported.
  EXPECT_FALSE(log.contains("cannot find correct tab")) << log.toStdString();
  QTreeWidgetItem* odd = topLevel(ui->ProcessModelCommand, "Odd");
  ASSERT_NE(odd, nullptr);
  EXPECT_EQ(childTexts(odd), QStringList{"Elsewhere"});
  // The key keeps its own first folder and gets no "Model" in front, although the item sits in the
  // Model tree.
  EXPECT_EQ(child(odd, "Elsewhere")->text(1), "Odd/Elsewhere");
  for(QTreeWidget* tree : {ui->ProcessStackCommand, ui->ProcessMeshCommand, ui->ProcessToolsCommand,
                           ui->ProcessModelCommand}) {
    EXPECT_EQ(tree->columnCount(), 3);
    EXPECT_TRUE(tree->isColumnHidden(1));
    EXPECT_TRUE(tree->isColumnHidden(2));
    // A filled tree starts with its first item current.
    EXPECT_EQ(tree->currentItem(), tree->topLevelItem(0));
  }
}

TEST_F(TreesTest, SelectionFillsAndClearsTheParameterTable)
{
  QTreeWidgetItem* x = topLevel(ui->ProcessToolsCommand, "X");
  // Setting an item that is already current emits no signal. Clearing first makes the next call a
  // real change, so the table is filled whatever was current before.
  ui->ProcessToolsCommand->setCurrentItem(nullptr);
  ui->ProcessToolsCommand->setCurrentItem(x);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "Tools/X");
  EXPECT_EQ(model().names, QStringList({"Text", "Flag"}));
  EXPECT_EQ(model().parms, QStringList({"hello", "Yes"}));
  EXPECT_EQ(model().parmChoice(1), QStringList({"Yes", "No"}));

  // A folder empties the table.
  ui->ProcessMeshCommand->setCurrentItem(nullptr);
  ui->ProcessMeshCommand->setCurrentItem(topLevel(ui->ProcessMeshCommand, "A"));
  // A folder has no process, so the name is emptied along with the table.
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "");
  EXPECT_EQ(model().rowCount(), 0);

  // Changing tabs shows the current item of the new tab.
  ui->ProcessTabs->setCurrentWidget(ui->ProcessTools);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "Tools/X");
  ui->ProcessTabs->setCurrentWidget(ui->ProcessStack);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "");
}

TEST_F(TreesTest, AnEditedValueSurvivesAReload)
{
  ui->ProcessToolsCommand->setCurrentItem(topLevel(ui->ProcessToolsCommand, "X"));
  // The edit goes through the model's signal to the window, which writes the values into the
  // global definition.
  ASSERT_TRUE(model().setData(model().index(0, 1), "changed"));
  EXPECT_EQ(vlt::processes["Tools/X"].parms, QStringList({"changed", "Yes"}));

  {
    // Takes up what the reload prints on standard error, which is not checked here.
    ErrCapture err;
    w->reloadProcesses();
  }
  EXPECT_EQ(vlt::processes["Tools/X"].parms, QStringList({"changed", "Yes"}));
  // The saved copy carries the values across the reload, during which the definitions are set up
  // anew.
  EXPECT_EQ(VexolithTestAccess::saved(*w)["Tools/X"].parms, QStringList({"changed", "Yes"}));
  // The process itself runs with them.
  EXPECT_EQ(VexolithTestAccess::setup(*w)->getProcess("Tools/X")->parm("Text"), "changed");

  // "Reset to default" changes the table only, until the user edits a value.
  ui->ProcessToolsCommand->setCurrentItem(nullptr);
  ui->ProcessToolsCommand->setCurrentItem(topLevel(ui->ProcessToolsCommand, "X"));
  // From here the table shows "hello", "Yes" while the definition still holds "changed", "Yes".
  w->resetDefaultParameters();
  EXPECT_EQ(model().parms, QStringList({"hello", "Yes"}));
  EXPECT_EQ(vlt::processes["Tools/X"].parms, QStringList({"changed", "Yes"}));
  // Editing one value stores the whole table, so the default "hello" reaches the definition
  // together with "No".
  ASSERT_TRUE(model().setData(model().index(1, 1), "No"));
  EXPECT_EQ(vlt::processes["Tools/X"].parms, QStringList({"hello", "No"}));
}

TEST_F(TreesTest, SavedValuesThatDoNotFitGiveTheDefaults)
{
  // Taken by reference, so the entries written below are the ones that the window recalls.
  auto& saved = VexolithTestAccess::saved(*w);
  struct Row {
    QStringList names;
    QStringList values;
    QStringList expected;
  };
  // The rows run on the same definition one after the other. After the first it holds "kept",
  // "No", so the next has to bring back the defaults actively and not just leave the values alone.
  const Row rows[] = {
    {{"Text", "Flag"}, {"kept", "No"}, {"kept", "No"}},
    // An older version with another parameter list.
    {{"Text"}, {"old"}, {"hello", "Yes"}},
    // A damaged entry: the right names but too few values. The process stays.
    {{"Text", "Flag"}, {"lost"}, {"hello", "Yes"}},
  };
  for(const Row& row : rows) {
    vlt::ProcessDefinition entry;
    entry.name = "Tools/X";
    entry.parmNames = row.names;
    entry.parms = row.values;
    saved["Tools/X"] = entry;
    ErrCapture err;
    w->recallProcessesParameters();
    ASSERT_TRUE(vlt::processes.contains("Tools/X"));
    EXPECT_EQ(vlt::processes["Tools/X"].parms, row.expected);
  }
}

TEST_F(TreesTest, ModelPathSelectsTheProcess)
{
  // One call opens the Process page, the right tab and the item, and the selection then fills the
  // table.
  w->setModelPath("Mesh/A/B/P1");
  EXPECT_EQ(ui->ControlsTab->currentIndex(), 2);
  EXPECT_EQ(ui->ProcessTabs->currentWidget(), ui->ProcessMesh);
  EXPECT_EQ(ui->ProcessMeshCommand->currentItem()->text(1), "Mesh/A/B/P1");
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "Mesh/A/B/P1");
  EXPECT_EQ(model().parms, QStringList({"3"}));

  w->setModelPath("Model/Growth/Grow");
  EXPECT_EQ(ui->ProcessTabs->currentWidget(), ui->ProcessModel);

  // Set back to the first page so that the switch below can be seen. An unknown path still opens
  // the Process page but leaves the selected process as it was.
  ui->ControlsTab->setCurrentIndex(0);
  w->setModelPath("Mesh/Nothing/Here");
  EXPECT_EQ(ui->ControlsTab->currentIndex(), 2);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "Model/Growth/Grow");
}

// "--model" with a path that no library defines says so in a box and on standard error, and no
// run follows the first process that finishes.
TEST_F(TreesTest, AMisspelledModelIsReportedAndNotRun)
{
  // A known model is accepted without a box.
  ASSERT_TRUE(w->startModel("Model/Growth/Grow", false));
  EXPECT_TRUE(boxes.texts.isEmpty());

  ErrCapture err;
  EXPECT_FALSE(w->startModel("Model/Growth/Grwo", true));
  const QString text = "No loaded library defines the model 'Model/Growth/Grwo'";
  EXPECT_EQ(err.text(), text + "\n");
  EXPECT_EQ(boxes.titles, QStringList{"Model not found"});
  EXPECT_EQ(boxes.texts, QStringList{text});
  // Emitted by hand to act as the end of some other process. A model still waiting to run would
  // start a thread here, so a null thread shows that the failed start left nothing pending.
  Q_EMIT w->processFinished();
  EXPECT_EQ(VexolithTestAccess::thread(*w), nullptr);
}

TEST_F(TreesTest, CopiesTheProcessNameOnlyWhenOneIsShown)
{
  ui->ProcessMeshCommand->setCurrentItem(nullptr);
  ui->ProcessMeshCommand->setCurrentItem(topLevel(ui->ProcessMeshCommand, "A"));
  // A known text on the clipboard, so that it can be seen to stay untouched when a folder is
  // selected.
  QGuiApplication::clipboard()->setText("before");
  {
    // Captured in a block of its own, which ends before the second capture begins.
    ErrCapture err;
    w->copyProcessName();
    EXPECT_EQ(err.text(), "");
  }
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "before");

  w->setModelPath("Stack/Filters/Gaussian Blur");
  ErrCapture err;
  w->copyProcessName();
  EXPECT_EQ(err.text(), "Copied to clipboard:Stack/Filters/Gaussian Blur\n");
  EXPECT_EQ(QGuiApplication::clipboard()->text(), "Stack/Filters/Gaussian Blur");
}

TEST(Definitions, DuplicateKeepsOnlyTheSavedCopyAndRemovesNothing)
{
  vlt::ProcessDefinition full;
  full.name = "Tools/A";
  full.sortName = "Tools/A";
  full.description = "text";
  full.parmNames = QStringList{"p"};
  full.parmDescs = QStringList{"d"};
  full.parms = QStringList{"1"};
  full.parmChoice = {QStringList{"1", "2"}};
  QMap<QString, vlt::ProcessDefinition> src{{"Tools/A", full}};
  vlt::ProcessDefinition other;
  other.name = "Tools/Gone";
  // Not among the source definitions, and still expected after the call.
  QMap<QString, vlt::ProcessDefinition> dst{{"Tools/Gone", other}};

  duplicateDefinitions(src, dst);
  ASSERT_EQ(dst.keys(), QStringList({"Tools/A", "Tools/Gone"}));
  const vlt::ProcessDefinition& copy = dst["Tools/A"];
  EXPECT_EQ(copy.parms, QStringList{"1"});
  EXPECT_EQ(copy.parmNames, QStringList{"p"});
  // The copy keeps the names and values, which are enough to recognise and restore the parameters,
  // and drops the descriptions and choices.
  EXPECT_TRUE(copy.description.isEmpty());
  EXPECT_TRUE(copy.parmDescs.isEmpty());
  EXPECT_TRUE(copy.parmChoice.isEmpty());
  EXPECT_EQ(copy.factory, nullptr);
}

// A first start, from the program's own process folder, lists the shipped models; naming the
// model again on the command line registers nothing twice.
TEST_F(WindowTest, AFreshStartListsTheShippedModels)
{
  qunsetenv("VEXOLITH_PROCESS_PATH");
  // The first round adds nothing, the second names a library that the start finds anyway. The same
  // expectations hold for both.
  for(const QStringList& added : {QStringList(), QStringList{VLT_PROCESS_DIR "/libfemmodel.so"}}) {
    SCOPED_TRACE(added.join(" ").toStdString());
    auto w = makeWindow(added);
    Ui_MainWindow& ui = VexolithTestAccess::ui(*w);
    EXPECT_TRUE(log.contains("Loaded library libfemmodel.so\n")) << log.toStdString();
    // Naming the library twice must not lead to a warning either.
    EXPECT_FALSE(log.contains(", Warning,")) << log.toStdString();
    const struct {
      const char* folder;
      const char* process;
    } models[] = {{"FEM Test", "FEM Solver"},
                  {"FEM Test", "Set Dirichlet"},
                  {"FEM Morphogen", "Morphogen Solver"},
                  {"Distance Field", "05 Compute Distance Field"}};
    for(const auto& m : models) {
      SCOPED_TRACE(m.process);
      QTreeWidgetItem* folder = topLevel(ui.ProcessModelCommand, m.folder);
      ASSERT_NE(folder, nullptr);
      QStringList children = childTexts(folder);
      EXPECT_TRUE(children.contains(m.process));
      // removeDuplicates returns how many entries it took out, so 0 means that each name is listed
      // once. It alters the list and therefore comes after the lookup.
      EXPECT_EQ(children.removeDuplicates(), 0);
    }
  }
}

TEST_F(WindowTest, AddedFemModelListsItsProcessesInTheModelTree)
{
  auto w = makeWindow({VLT_PROCESS_DIR "/libfemmodel.so"});
  Ui_MainWindow& ui = VexolithTestAccess::ui(*w);
  QTreeWidgetItem* fem = topLevel(ui.ProcessModelCommand, "FEM Test");
  ASSERT_NE(fem, nullptr) << log.toStdString();
  // The model's solver and providers, and its set-up and display processes, in name order.
  const QStringList children = childTexts(fem);
  // The names have to be present, but the folder may hold others too.
  for(const char* name : {"Air Mesh Derivs", "Collision 2D Derivs", "Collision 3D Derivs", "Dirichlet Derivs",
                          "Element Derivs", "Extensometer Dirichlet", "FEM Solver", "Indent Dirichlet",
                          "Indenter Derivs", "Neumann Derivs", "Pressure Derivs", "Pressure Edge Derivs",
                          "Set Dirichlet", "Set Faces For Indenter", "Set Growth Ext", "Stress Strain",
                          "Vector Render", "Visualize Growth"})
    EXPECT_TRUE(children.contains(name)) << name;
  // The order is checked against a sorted copy, so it holds for names not listed above as well.
  QStringList sorted = children;
  sorted.sort();
  EXPECT_EQ(children, sorted);
  // Here the path begins with "Model", so the key has the tab in front. The distance-field keys
  // below begin with their own folder.
  EXPECT_EQ(child(fem, "FEM Solver")->text(1), "Model/FEM Test/FEM Solver");

  // The distance-field processes registered under their own first folder.
  QTreeWidgetItem* distance = topLevel(ui.ProcessModelCommand, "Distance Field");
  ASSERT_NE(distance, nullptr);
  // The complete list in order, so a process added to this folder has to be added here too.
  EXPECT_EQ(childTexts(distance),
            QStringList({"01 Initialize attribute from selected vertices", "02b Solve Symmetric Poisson Equation",
                         "03 Solve Heat Equation", "04 Solve Diffusion Equation", "05 Compute Distance Field",
                         "Compute 2D Hodge Values"}));
  EXPECT_EQ(child(distance, "03 Solve Heat Equation")->text(1), "Distance Field/03 Solve Heat Equation");
  // A path that does not begin with a tab's name is still found, and it opens the Model tab.
  w->setModelPath("Distance Field/05 Compute Distance Field");
  EXPECT_EQ(ui.ProcessTabs->currentWidget(), ui.ProcessModel);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "Distance Field/05 Compute Distance Field");
}
