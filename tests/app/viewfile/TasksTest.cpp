/*
 * Exercises the editing, storing and showing of named tasks, which are lists of processes with
 * parameter values. Plain model tests drive TasksModel alone; the fixture tests add TaskEditDlg
 * with its task files, and the window's merge, task tree and edit command. Data travels as a
 * TaskMap from task name to process list, through a dialog's model or a file, and back. Since QMap
 * sorts its keys, row numbers in these tests follow name order, so renaming a task in a test may
 * shift the rows it addresses.
 */
#include "ViewFileSupport.h"

#include "ProcessParmsModel.h"
#include "TaskEditDlg.h"
#include "TasksView.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// Starts from the registered definition, so parameter names and descriptions come along, then puts
// in the given values. Their count is not checked against the parameters: tests rely on this to
// build entries that do not fit, such as one value for Alpha's two parameters. An unregistered
// name yields a definition with only name and values.
vlt::ProcessDefinition process(const QString& name, const QStringList& values)
{
  vlt::ProcessDefinition def;
  // The definition is copied through the pointer, so changing the copy leaves the registered one
  // as it was.
  if(const vlt::ProcessDefinition* known = vlt::getProcessDefinition(name))
    def = *known;
  def.name = name;
  def.parms = values;
  return def;
}

// Keeps order and duplicates, so one list comparison checks both.
QStringList namesOf(const QList<vlt::ProcessDefinition>& list)
{
  QStringList out;
  for(const vlt::ProcessDefinition& d : list)
    out << d.name;
  return out;
}

}

using TaskMap = QMap<QString, QList<vlt::ProcessDefinition>>;

// Adds nothing to the fixture; the type gives these tests a suite name of their own.
class TasksTest : public ViewFileTest {};

TEST_F(TasksTest, ExportedTasksImportUnderTheirLocalNames)
{
  TaskMap original;
  original["Local"] = {process("Tools/Test/Alpha", {"p", "2"}), process("Tools/Test/Empty", {})};
  original["Shared*"] = {process("Tools/Test/Alpha", {"q", "3"})};
  original["Other"] = {process("Tools/Test/Alpha", {"r", "4"})};
  TaskEditDlg out(original, saved(), w.get());
  auto* view = out.findChild<TasksView*>("tasks");
  ASSERT_NE(view, nullptr);
  // Rows in name order: Local, Other, Shared*; a process row of Other is selected too.
  view->selectionModel()->select(out.model->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  view->selectionModel()->select(out.model->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
  // The parent index is row 1, Other. Selecting a process row must not pull its task into the
  // export, which the check for "Task: Other" below confirms.
  view->selectionModel()->select(out.model->index(0, 0, out.model->index(1, 0)),
                                 QItemSelectionModel::Select | QItemSelectionModel::Rows);
  ASSERT_TRUE(out.exportTasksTo(file("mine.TASK")));
  // The extension test is case-sensitive.
  const QString text = readText(file("mine.TASK.task"));
  // NumProcs is 2 because Local holds Alpha and Empty. The EscapedValues line tells readTasks to
  // undo the escaping.
  EXPECT_TRUE(text.startsWith("[Tasks]\nEscapedValues: true\nTask: Local\nNumProcs: 2\n"));
  // The newlines on both sides make this match a whole line, so a name still ending in '*' would
  // fail.
  EXPECT_TRUE(text.contains("\nTask: Shared\n"));
  EXPECT_FALSE(text.contains("Task: Other"));

  // Shared is already here, and empty, so a wrongly merged import would show as processes in it.
  // Of the file's two tasks only Local can be added, hence the result 1.
  TaskEditDlg in(TaskMap{{"Shared", {}}}, saved(), w.get());
  ErrCapture err;
  EXPECT_EQ(in.importTasksFrom(file("mine.TASK.task")), 1);
  EXPECT_TRUE(err.text().contains("Added 1 of 2 tasks."));
  // A task whose name exists is skipped whole.
  EXPECT_TRUE(in.model->tasks["Shared"].isEmpty());
  const QList<vlt::ProcessDefinition>& local = in.model->tasks["Local"];
  // Stops the test here if the import fell short, as the next lines index the list. An absent task
  // also ends here, because operator[] of QMap inserts an empty list.
  ASSERT_EQ(local.size(), 2);
  EXPECT_EQ(local[0].name, "Tools/Test/Alpha");
  EXPECT_EQ(local[0].parms, QStringList({"p", "2"}));
  EXPECT_EQ(local[1].name, "Tools/Test/Empty");
  // Asks the model's rows as well as its map, since the two have to agree after an import. Local
  // sorts before Shared and so is row 0.
  EXPECT_EQ(in.model->rowCount(in.model->index(0, 0)), 2);
}

// Feeds readTasks files whose counts disagree with the entries they announce. The failing cases
// expect an empty map: tasks ahead of the error are not kept.
TEST_F(TasksTest, ReadingTaskBlocksChecksEveryCount)
{
  const QString alpha = "ProcessName: Tools/Test/Alpha\nNumParms: 2\nParmName: Text\nParmString: t\n"
                        "ParmName: Number\nParmString: 5\n";
  struct Case {
    const char* what;
    QString text;
    QStringList tasks;  // the tasks read, by name
    // Null where no message is checked.
    const char* message;
  };
  // The numbers in a message are totals by key. Three Task lines against two NumProcs lines give 3
  // and 2; "NumProcs: one" is not counted, giving 1 and 0. One ProcessName with no ProcessType
  // reads as 1/0. The last case groups equal keys together and still reads, as entries are matched
  // by their order within a key: A takes the first process with two parameters, B the second with
  // none.
  const Case cases[] = {
    {"well formed", "[Tasks]\nTask: A\nNumProcs: 1\n" + alpha + "Task: B\nNumProcs: 0\n", {"A", "B"},
     "Tasks read from file:"},
    {"more names than counts", "[Tasks]\nTask: A\nTask: B\nTask: C\nNumProcs: 0\nNumProcs: 0\n", {},
     "Error reading tasks. Name count (3) does not match task definition count (2)"},
    {"a count that is a word", "[Tasks]\nTask: A\nNumProcs: one\n", {},
     "Error reading tasks. Name count (1) does not match task definition count (0)"},
    {"too few processes", "[Tasks]\nTask: A\nNumProcs: 2\n" + alpha, {},
     "Error reading tasks. Process name/type count (1/0) does not match process definition count (2)"},
    {"too few values", "[Tasks]\nTask: A\nNumProcs: 1\nProcessName: Tools/Test/Alpha\nNumParms: 2\nParmName: Text\n"
     "ParmString: t\n", {},
     "Error reading tasks. Parameter name/string count (1/1) does not match parameter definition count (2)"},
    {"too few names", "[Tasks]\nTask: A\nNumProcs: 1\nProcessName: Tools/Test/Alpha\nNumParms: 2\nParmName: Text\n"
     "ParmString: t\nParmString: u\n", {}, "Error reading Parameters for task A"},
    {"keys in another interleaving",
     "[Tasks]\nTask: A\nTask: B\nNumProcs: 1\nNumProcs: 1\nProcessName: Tools/Test/Alpha\nProcessName: Tools/Test/Empty\n"
     "NumParms: 2\nNumParms: 0\nParmName: Text\nParmName: Number\nParmString: t\nParmString: 5\n",
     {"A", "B"}, nullptr},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeText(file("t.task"), c.text);
    // A fresh copy for each case, because readTasks may add unknown processes to the map it is
    // given.
    QMap<QString, vlt::ProcessDefinition> defs = saved();
    TaskMap read;
    ErrCapture err;
    TaskEditDlg::readTasks(file("t.task"), defs, read);
    // The keys come out sorted, so a case has to list its expected tasks in name order.
    EXPECT_EQ(read.keys(), c.tasks);
    if(c.message) {
      EXPECT_TRUE(err.text().contains(c.message)) << err.text().toStdString();
    }
    // Without this test, operator[] would insert an empty A and the index 0 would run past its
    // end.
    if(read.contains("A")) {
      EXPECT_EQ(read["A"][0].parms, QStringList({"t", "5"}));
    }
  }
}

TEST_F(TasksTest, OnlyMarkedFilesAreUnescaped)
{
  // A task file of an earlier version, or written by hand, holds its values as they stand; one
  // that the writer marked comes back as it was written.
  const QString block = "Task: A\\n\nNumProcs: 1\nProcessName: Tools/Test/Alpha\nNumParms: 2\n"
                        "ParmName: Text\nParmString: C:\\new\\table\nParmName: Number\nParmString: 5\n";
  // The second member holds the expected task name and Text value. In the marked file, backslash-n
  // becomes a line break in both, while the backslash-t of "\table" is no escape here and stays
  // two characters.
  const std::pair<QString, QStringList> cases[] = {
    {"[Tasks]\n" + block, {"A\\n", "C:\\new\\table"}},
    {"[Tasks]\nEscapedValues: true\n" + block, {"A\n", "C:\new\\table"}},
  };
  for(const auto& c : cases) {
    SCOPED_TRACE(c.first.toStdString());
    writeText(file("t.task"), c.first);
    QMap<QString, vlt::ProcessDefinition> defs = saved();
    TaskMap read;
    TaskEditDlg::readTasks(file("t.task"), defs, read);
    // Has to stop the test on a mismatch, since first() needs a map that is not empty.
    ASSERT_EQ(read.keys(), QStringList{c.second[0]});
    EXPECT_EQ(read.first()[0].parms, QStringList({c.second[1], "5"}));
  }
  TaskMap tasks;
  // Name and value hold a real backslash followed by n. If the writer marked the file without
  // escaping the backslash, reading would turn the pair into a line break and the name would not
  // be found again.
  tasks["B\\n"] = {process("Tools/Test/Alpha", {"C:\\new\\table", "5"})};
  QString text;
  QTextStream out(&text);
  TaskEditDlg::writeTasks(out, tasks);
  writeText(file("w.task"), text);
  QMap<QString, vlt::ProcessDefinition> defs = saved();
  TaskMap back;
  TaskEditDlg::readTasks(file("w.task"), defs, back);
  ASSERT_TRUE(back.contains("B\\n"));
  EXPECT_EQ(back["B\\n"][0].parms, QStringList({"C:\\new\\table", "5"}));
}

// The definitions passed to readTasks work both ways: they complete the processes read, and they
// gain an entry for a name they lack.
TEST_F(TasksTest, ProcessesAreCompletedFromTheKnownDefinitions)
{
  // Alpha's block has two names and two values for NumParms 2, so it passes the count checks
  // although Gone is no parameter of Alpha. What is tested is the matching by name that follows.
  writeText(file("t.task"), "[Tasks]\nTask: A\nNumProcs: 2\n"
                            "ProcessName: Tools/Test/Alpha\nNumParms: 2\nParmName: Text\nParmString: t\n"
                            "ParmName: Gone\nParmString: g\n"
                            "ProcessName: Tools/Test/Unknown\nNumParms: 1\nParmName: X\nParmString: x\n");
  // A copy, so the unknown process added during the read does not enter the global definitions.
  QMap<QString, vlt::ProcessDefinition> defs = vlt::processes;
  TaskMap read;
  ErrCapture err;
  TaskEditDlg::readTasks(file("t.task"), defs, read);
  ASSERT_EQ(read["A"].size(), 2);
  // A missing parameter keeps the process's value and is named; a gone one is dropped.
  EXPECT_EQ(read["A"][0].parms, QStringList({"t", "1"}));
  // The file carries no descriptions; these can only come from the definitions.
  EXPECT_EQ(read["A"][0].parmDescs, QStringList({"Some text", "A number"}));
  EXPECT_TRUE(err.text().contains("Parameter 'Number' not found for process 'Tools/Test/Alpha'', task 'A'"));
  // An unknown process keeps its name, has no parameters, and enters the definitions empty.
  EXPECT_EQ(read["A"][1].name, "Tools/Test/Unknown");
  EXPECT_TRUE(read["A"][1].parmNames.isEmpty());
  EXPECT_TRUE(defs.contains("Tools/Test/Unknown"));

  // Older files carry process types; their names may be only the end of a menu path.
  writeText(file("old.task"), "[Tasks]\nTask: B\nNumProcs: 1\nProcessType: Tools\nProcessName: Alpha\nNumParms: 0\n");
  TaskMap old;
  // Type Tools and name Alpha leave out the middle part, Test, so the full name has to be found
  // among the definitions by its ending.
  TaskEditDlg::readTasks(file("old.task"), defs, old);
  ASSERT_EQ(old["B"].size(), 1);
  EXPECT_EQ(old["B"][0].name, "Tools/Test/Alpha");
}

// Values fit when there are as many as the process has parameters, two for Alpha. Incoming values
// that fit are taken; otherwise those of the paired process in the existing task; without a
// partner, the loaded process's current values, here "a" and "1".
TEST_F(TasksTest, MergingPairsProcessesInOrderAndKeepsValuesThatFit)
{
  const QString a = "Tools/Test/Alpha";
  struct Case {
    const char* what;
    TaskMap existing, incoming;
    QList<QStringList> expected;  // the values of task "T" after the merge
  };
  // In the last case the first incoming Alpha pairs with the existing one, though its own values
  // fit and are used. The second therefore finds no partner and gets {"a", "1"}, not {"e", "1"}.
  const Case cases[] = {
    {"new task with fitting values", {}, {{"T", {process(a, {"x", "2"})}}}, {{"x", "2"}}},
    {"new task with one value too few takes the current values", {}, {{"T", {process(a, {"x"})}}}, {{"a", "1"}}},
    {"same process twice pairs first with first", {{"T", {process(a, {"e1", "1"}), process(a, {"e2", "2"})}}},
     {{"T", {process(a, {"short"}), process(a, {"n"})}}}, {{"e1", "1"}, {"e2", "2"}}},
    {"fitting values win over the existing task", {{"T", {process(a, {"old", "0"})}}},
     {{"T", {process(a, {"new", "9"})}}}, {{"new", "9"}}},
    {"an unmatched process takes the current values", {{"T", {process(a, {"e", "1"})}}},
     {{"T", {process(a, {"n", "1"}), process(a, {})}}}, {{"n", "1"}, {"a", "1"}}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tasks() = c.existing;
    // Other is not among the incoming tasks, so the merge has to leave it untouched.
    tasks()["Other"] = {process(a, {"o", "0"})};
    w->updateCurrentTasks(c.incoming);
    ASSERT_EQ(tasks()["T"].size(), c.expected.size());
    for(int i = 0; i < c.expected.size(); ++i) {
      EXPECT_EQ(tasks()["T"][i].parms, c.expected[i]);
      // Texts come from the loaded process.
      EXPECT_EQ(tasks()["T"][i].description, "First test process");
    }
    EXPECT_EQ(tasks()["Other"][0].parms, QStringList({"o", "0"}));
  }
}

TEST_F(TasksTest, TasksTreeListsProcessesAndShowsTheirOwnValues)
{
  // One entry that fits, one whose process is not registered, and one with a value too few.
  tasks()["B task"] = {process("Tools/Test/Alpha", {"mine", "3"}), process("Tools/Test/Gone", {"z"}),
                       process("Tools/Test/Alpha", {"short"})};
  tasks()["A task"] = {};
  // Besides building the tree, this corrects values in the task map itself, as the checks on
  // tasks() below show.
  w->reloadTasks();
  QTreeWidget* tree = ui->ProcessTasksCommand;
  ASSERT_EQ(tree->topLevelItemCount(), 2);
  EXPECT_EQ(tree->topLevelItem(0)->text(0), "A task");
  QTreeWidgetItem* b = tree->topLevelItem(1);
  ASSERT_EQ(b->childCount(), 3);
  EXPECT_TRUE(b->isExpanded());
  EXPECT_FALSE(b->child(1)->flags() & Qt::ItemIsEnabled);
  // A process row carries its task's name and, one role further, its position in that task. The
  // position is needed because Alpha occurs twice in B task and the process name cannot tell the
  // rows apart.
  EXPECT_EQ(b->child(0)->data(0, Qt::UserRole).toString(), "B task");
  EXPECT_EQ(b->child(2)->data(0, Qt::UserRole + 1).toInt(), 2);
  // Values that do not fit are replaced by the process's own; a missing process keeps its values.
  EXPECT_EQ(tasks()["B task"][2].parms, QStringList({"a", "1"}));
  EXPECT_EQ(tasks()["B task"][1].parms, QStringList({"z"}));

  ProcessParmsModel& table = VexolithTestAccess::model(*w);
  // Choosing the row loads the task's own values into the parameter table, not Alpha's registered
  // ones.
  w->processTasksCommand(b->child(0), nullptr);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "Tools/Test/Alpha");
  EXPECT_EQ(table.parms, QStringList({"mine", "3"}));
  // A task row stands for no process, so both the current process and the table are emptied.
  w->processTasksCommand(b, nullptr);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "");
  EXPECT_TRUE(table.parms.isEmpty());
  w->processTasksCommand(b->child(1), nullptr);
  EXPECT_EQ(VexolithTestAccess::currentProcess(*w), "");
}

TEST(TasksModel, KeepsTasksInCaseSensitiveOrderThroughEdits)
{
  TasksModel m(TaskMap{{"beta", {process("Tools/X", {"1"}), process("Tools/Y", {})}}});
  EXPECT_TRUE(m.addTask("Alpha"));
  EXPECT_TRUE(m.addTask("alpha"));
  // Uppercase sorts before lowercase by character code, so Alpha and alpha are distinct tasks with
  // Alpha first.
  EXPECT_EQ(m.names(), QStringList({"Alpha", "alpha", "beta"}));
  // Rows and map keys have to stay in the same order, so this is checked again after removals.
  EXPECT_EQ(m.names(), m.tasks.keys());

  // Taken and empty names are refused on each of these paths. The list of names after the next
  // rename would reveal a refused call that still changed something.
  EXPECT_FALSE(m.addTask("beta"));
  EXPECT_FALSE(m.renameTask("Alpha", "beta"));
  EXPECT_FALSE(m.copyTask("Alpha", "alpha"));
  EXPECT_FALSE(m.setData(m.index(0, 0), QString(), Qt::DisplayRole));
  EXPECT_FALSE(m.renameTask("Alpha", ""));

  // The new name sorts ahead of Alpha, as 'a' comes before 'l', so the task moves from row 2 to
  // row 0 and has to take its two processes along.
  EXPECT_TRUE(m.renameTask("beta", "Aa"));
  EXPECT_EQ(m.names(), QStringList({"Aa", "Alpha", "alpha"}));
  EXPECT_EQ(m.rowCount(m.index(0, 0)), 2);
  EXPECT_EQ(namesOf(m.tasks["Aa"]), QStringList({"Tools/X", "Tools/Y"}));
  EXPECT_TRUE(m.copyTask("Aa", "zz"));
  EXPECT_EQ(m.rowCount(m.index(3, 0)), 2);

  // Removes two rows from row 1 on: Alpha and alpha.
  EXPECT_TRUE(m.removeRows(1, 2));
  EXPECT_EQ(m.names(), QStringList({"Aa", "zz"}));
  EXPECT_EQ(m.names(), m.tasks.keys());
  EXPECT_TRUE(m.deleteTask("zz"));
  EXPECT_FALSE(m.deleteTask("zz"));
  EXPECT_EQ(m.names(), QStringList({"Aa"}));
}

TEST(TasksModel, DropsLandBeforeAProcessOrAtTheEndOfATask)
{
  TasksModel m(TaskMap{{"T", {process("Tools/X", {}), process("Tools/Y", {})}}, {"Empty", {}}});
  // What the editor's process list carries for one process.
  QTreeWidget list;
  auto* item = new QTreeWidgetItem(&list);
  item->setText(0, "Tools/New");
  // The first role past UserRole holds the parameter values, the next one the parameter names; a
  // drop has to read them in this arrangement.
  item->setData(0, Qt::UserRole + 1, QStringList({"v"}));
  item->setData(0, Qt::UserRole + 2, QStringList({"P"}));
  const auto drag = [&] {
    return list.model()->mimeData(QModelIndexList{list.model()->index(0, 0)});
  };
  // Plain indexes do not follow row changes. They can be kept here because only process rows are
  // added and removed below, while the two task rows stay in place.
  const QModelIndex t = m.index(1, 0), empty = m.index(0, 0);

  // mimeData hands over ownership of its result. The one object serves all the drops.
  std::unique_ptr<QMimeData> data(drag());
  // Row and column -1 mean a drop onto the parent item itself, here Tools/Y in row 1, so the new
  // process takes row 1 and Y moves down.
  ASSERT_TRUE(m.dropMimeData(data.get(), Qt::CopyAction, -1, -1, m.index(1, 0, t)));
  EXPECT_EQ(namesOf(m.tasks["T"]), QStringList({"Tools/X", "Tools/New", "Tools/Y"}));
  EXPECT_EQ(m.tasks["T"][1].parms, QStringList({"v"}));
  EXPECT_EQ(m.tasks["T"][1].parmNames, QStringList({"P"}));
  ASSERT_TRUE(m.dropMimeData(data.get(), Qt::CopyAction, -1, -1, t));
  EXPECT_EQ(namesOf(m.tasks["T"]).last(), "Tools/New");
  ASSERT_TRUE(m.dropMimeData(data.get(), Qt::CopyAction, -1, -1, empty));
  EXPECT_EQ(m.rowCount(empty), 1);
  // An invalid parent is the empty area of the view, which belongs to no task.
  EXPECT_FALSE(m.dropMimeData(data.get(), Qt::CopyAction, -1, -1, QModelIndex()));
  EXPECT_EQ(m.rowCount(), 2);

  // Selected processes of two tasks go, highest first; the selected task row stays.
  m.deleteItems(QModelIndexList{m.index(0, 0, t), m.index(2, 0, t), m.index(0, 0, empty), t});
  // T held X, New, Y, New, and rows 0 and 2 were to go. Removing row 0 first would shift Y to row
  // 1, and row 2 would then hit the last New, leaving New and Y.
  EXPECT_EQ(namesOf(m.tasks["T"]), QStringList({"Tools/New", "Tools/New"}));
  EXPECT_TRUE(m.tasks["Empty"].isEmpty());
  EXPECT_EQ(m.rowCount(t), 2);
  EXPECT_EQ(m.rowCount(), 2);
}

TEST_F(TasksTest, EditorButtonsAndTheDeleteKey)
{
  TaskMap start{{"A", {process("Tools/Test/Alpha", {"1", "1"}), process("Tools/Test/Empty", {})}},
                {"B", {process("Tools/Test/Alpha", {"2", "2"})}},
                {"B*", {}}};
  TaskEditDlg dialog(start, saved(), w.get());
  auto* view = dialog.findChild<TasksView*>("tasks");
  QItemSelectionModel* sel = view->selectionModel();
  TasksModel& m = *dialog.model;
  const auto select = [&](const QModelIndexList& rows) {
    sel->clearSelection();
    for(const QModelIndex& i : rows)
      sel->select(i, QItemSelectionModel::Select | QItemSelectionModel::Rows);
  };
  // sendEvent delivers the key directly and returns once it is handled, so results can be checked
  // at once and the view needs no focus.
  const auto press = [&](int key) {
    QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
    QCoreApplication::sendEvent(view, &e);
  };

  // One process selected: the whole task is offered for deletion; No keeps it.
  boxes.answer = QMessageBox::No;
  select({m.index(1, 0, m.index(0, 0))});
  press(Qt::Key_Delete);
  EXPECT_EQ(boxes.titles, QStringList({"Deleting task"}));
  EXPECT_EQ(boxes.texts, QStringList({"You are about to delete the task 'A'. Are you sure?"}));
  EXPECT_EQ(m.names(), QStringList({"A", "B", "B*"}));
  // Processes of two rows go without a question.
  select({m.index(0, 0, m.index(0, 0)), m.index(1, 0, m.index(0, 0))});
  press(Qt::Key_Delete);
  // The answer is still No, so a question would have kept the processes and also raised this
  // count.
  EXPECT_EQ(boxes.titles.size(), 1);
  EXPECT_TRUE(m.tasks["A"].isEmpty());

  // A shared copy of B exists already; a shared task is not made shared again.
  select({m.index(1, 0)});
  // Sharing B would rename it to B*, which is taken, so the names stay as they were.
  dialog.findChild<QPushButton*>("makeSharedTask")->click();
  EXPECT_EQ(boxes.titles.last(), "Error renaming task");
  EXPECT_EQ(m.names(), QStringList({"A", "B", "B*"}));
  select({m.index(2, 0)});
  dialog.findChild<QPushButton*>("makeSharedTask")->click();
  // The local name of B* is B, which exists, so the copy is refused.
  dialog.findChild<QPushButton*>("copyTaskToLocal")->click();
  EXPECT_EQ(boxes.titles.last(), "Error copying task");
  select({m.index(0, 0)});
  dialog.findChild<QPushButton*>("makeSharedTask")->click();
  EXPECT_EQ(m.names(), QStringList({"A*", "B", "B*"}));
  // Nothing is selected anew, so this also relies on the selection staying with the task when it
  // is renamed to A*.
  dialog.findChild<QPushButton*>("copyTaskToLocal")->click();
  EXPECT_EQ(m.names(), QStringList({"A", "A*", "B", "B*"}));
}

TEST_F(TasksTest, TheWindowTakesTheEditedTasksOnlyWhenAccepted)
{
  tasks()["Old"] = {process("Tools/Test/Alpha", {"o", "1"})};
  // Stands in for the user: makes the same edits in the dialog's model whenever it is run, then
  // returns the preset result without showing anything.
  struct Editing : RecordingBoxes {
    int result = QDialog::Rejected;
    int exec(QDialog& dialog) override
    {
      // A cast to a reference throws if some other dialog is passed, so the test cannot go on with
      // the wrong one.
      auto& editor = dynamic_cast<TaskEditDlg&>(dialog);
      editor.model->deleteTask("Old");
      editor.model->addTask("New");
      editor.model->addProcess("New", process("Tools/Test/Alpha", {"n", "2"}));
      return result;
    }
  } editing;
  MessageBoxes::install(&editing);
  w->editTasks();
  // The edits were made in the dialog's own model, so after a rejection the window's tasks are
  // unchanged and the second run starts from Old again.
  EXPECT_EQ(tasks().keys(), QStringList({"Old"}));
  editing.result = QDialog::Accepted;
  w->editTasks();
  EXPECT_EQ(tasks().keys(), QStringList({"New"}));
  EXPECT_EQ(tasks()["New"][0].parms, QStringList({"n", "2"}));
  // Accepting has to rebuild the tree too, not just replace the map.
  EXPECT_EQ(ui->ProcessTasksCommand->topLevelItem(0)->text(0), "New");
}
