// The processes that manage stacks and stores, each case run as the window runs it: initialize
// (with a window for the GUI, without for scripts), then run only when initialize agreed.

#include "DialogDriver.h"

#include "StackProcessSystem.hpp"

#include "core/SetupProcess.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QApplication>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace vlt;
using vlt::test::whenDialogShows;

namespace {

// Stack1 (current, store Main current, 2 x 2 x 1, Main read from "a.vlts") and Stack2.
struct Record {
  // The setup is also the parent that every process under test is built from, so a process sees
  // the stacks created here.
  SetupProcess setup;
  Record()
  {
    // Stack2 is created first, yet the key lists expected below are in name order, Stack1 before
    // Stack2.
    for(const char* name : {"Stack2", "Stack1"}) {
      Stack* stack = setup.getStack(name, Process::CreateStack);
      // 2 x 2 x 1 makes the 4 voxels that filledWith insists on; another size here needs another
      // count there.
      stack->setSize(Vector<3, unsigned>(2u, 2u, 1u));
    }
    // Cases that leave out the Stack or Store parameter rely on this choice to know what "current"
    // means.
    setup.setCurrentStack("Stack1", "Main");
    // A single marked voxel: Rename Store from a script looks for the 9 under the new name to show
    // that the data came along.
    main().data()[1] = 9;
    main().setFile("a.vlts");
  }
  // Gives null for an unknown name, so a check can test for absence. main() and stores()
  // dereference the result untested and therefore only work while the stack exists under that
  // name, for example not after Stack1 became Other.
  Stack* stack(const QString& name) const { return setup.stacks().value(name, nullptr); }
  Store& main() const { return *stack("Stack1")->getStore("Main"); }
  QStringList stores(const QString& stack) const { return this->stack(stack)->stores().keys(); }
};

// Gui hands initialize a window, Script hands it a null parent, and RunOnly skips initialize so
// that the guards inside run itself are reached.
enum class Mode { Gui, Script, RunOnly };
// None also asserts that no dialog appears. Yes and No answer a message box, Accept and Cancel the
// rename dialog.
enum class Answer { None, Yes, No, Accept, Cancel };

// The table fills these fields by position, so a field added or moved here shifts the values of
// every row.
struct Case {
  const char* what;
  std::function<std::unique_ptr<Process>(const Process&)> make;
  // Parameters that are not listed keep the defaults of the process. Names and values must come in
  // pairs, as a trailing name without a value is skipped.
  QStringList parms;  // name, value, name, value, ...
  Mode mode;
  Answer answer;
  QString dialogTitle;
  QString dialogText;  // the question, or the preset name of the rename dialog
  QString typed;       // the name entered before accepting the rename dialog
  // Compared, like result, only when error is empty; in a row that expects a throw neither value
  // is checked.
  bool started;        // initialize agreed
  bool result;         // of run
  // Only for text that is thrown. A run that fails by returning false leaves this empty, and its
  // check reads errorMessage() instead.
  QString error;       // thrown by initialize or run
  // May be null when the error text says enough.
  std::function<void(const Record&, const Process&)> check;
};

template <typename P> std::unique_ptr<Process> make(const Process& parent) { return std::make_unique<P>(parent); }

bool filledWith(const Store& store, ushort value)
{
  for(ushort v : store.data())
    if(v != value)
      return false;
  // Without the count an empty store would pass, since the loop finds no wrong voxel in it.
  return store.size() == 4;
}

// Must stay above the table: objects of one source file are initialized in order of definition,
// and the rows copy this text.
const QString Q = "Are you sure you want to delete stack: Stack1?";

const Case cases[] = {
  {"Clear caps the value and forgets the file", make<ClearStack>, {"Fill Value", "70000"}, Mode::Script, Answer::None,
   "", "", "", true, true, "",
   [](const Record& r, const Process&) {
     // 70000 does not fit 16 bits. A plain conversion would wrap to 70000 - 65536 = 4464, so 65535
     // shows that the value is capped.
     EXPECT_TRUE(filledWith(r.main(), 65535));
     EXPECT_EQ(r.main().file(), "");
     // The flag is cleared before the process runs, so it can only have been set by the clear.
     EXPECT_TRUE(r.main().wasChanged());
   }},
  {"Clear with text fills 0", make<ClearStack>, {"Fill Value", "lots"}, Mode::Script, Answer::None, "", "", "", true,
   true, "", [](const Record& r, const Process&) { EXPECT_TRUE(filledWith(r.main(), 0)); }},
  {"Clear sizes an empty store", make<ClearStack>, {"Store", "Work", "Fill Value", "7"}, Mode::Script, Answer::None,
   "", "", "", true, true, "",
   [](const Record& r, const Process&) { EXPECT_TRUE(filledWith(*r.stack("Stack1")->getStore("Work"), 7)); }},
  {"Clear of a missing stack", make<ClearStack>, {"Stack", "Nope"}, Mode::Script, Answer::None, "", "", "", true, false,
   "Stack/System/Clear Stack::run No current stack or bad stack name: Nope", nullptr},
  {"Clear of a missing store", make<ClearStack>, {"Store", "Nope"}, Mode::Script, Answer::None, "", "", "", true, false,
   "Stack/System/Clear Stack::run No current store or bad store name: Nope", nullptr},
  {"Set Current Stack", make<SetCurrentStack>, {"Stack", "Stack2", "Store", "Work"}, Mode::Script, Answer::None, "", "",
   "", true, true, "",
   [](const Record& r, const Process&) {
     EXPECT_EQ(r.setup.currentStackName(), "Stack2");
     EXPECT_EQ(r.stack("Stack2")->currentStoreName(), "Work");
   }},
  {"Delete Stack pins the current stack, then asks", make<DeleteStack>, {}, Mode::Gui, Answer::Yes, "Delete Stack", Q,
   "", true, true, "",
   [](const Record& r, const Process& p) {
     // The row sets no Stack parameter, so initialize has written the name back; run then deletes
     // the very stack the question named.
     EXPECT_EQ(p.parm("Stack"), "Stack1");
     EXPECT_EQ(r.setup.stacks().keys(), QStringList({"Stack2"}));
   }},
  {"Delete Stack answered No", make<DeleteStack>, {}, Mode::Gui, Answer::No, "Delete Stack", Q, "", false, false, "",
   [](const Record& r, const Process&) { EXPECT_EQ(r.setup.stacks().size(), 2); }},
  {"Delete Stack of a missing stack", make<DeleteStack>, {"Stack", "Nope"}, Mode::Gui, Answer::None, "", "", "", false,
   false, "Stack/System/Delete Stack::initialize Stack name empty and no current stack", nullptr},
  {"Reset Stack removes every store", make<ResetStack>, {}, Mode::Gui, Answer::Yes, "Reset Stack",
   "Are you sure you want to delete all the stores for stack: Stack1?", "", true, true, "",
   [](const Record& r, const Process&) {
     EXPECT_TRUE(r.stores("Stack1").isEmpty());
     // The other stack keeps both its stores, so the reset stays within the one that was asked
     // about.
     EXPECT_EQ(r.stores("Stack2").size(), 2);
   }},
  {"Reset Stack run with no name", make<ResetStack>, {}, Mode::RunOnly, Answer::None, "", "", "", true, false,
   "Stack/System/Reset Stack::run Unable to get stack: ", nullptr},
  {"Rename Stack with the name given asks nothing", make<RenameStack>, {"Stack", "Stack1", "New Stack", "Other"},
   Mode::Gui, Answer::None, "", "", "", true, true, "",
   [](const Record& r, const Process&) {
     EXPECT_EQ(r.setup.stacks().keys(), QStringList({"Other", "Stack2"}));
     // Stack1 was current before the rename, so the current name has to follow it.
     EXPECT_EQ(r.setup.currentStackName(), "Other");
     // The key in the map and the name held by the stack are checked apart, because a rename has
     // to change both.
     EXPECT_EQ(r.stack("Other")->name(), "Other");
   }},
  {"Rename Stack through the dialog", make<RenameStack>, {"Stack", "Stack1"}, Mode::Gui, Answer::Accept,
   "Rename Stack", "Stack1", "Renamed", true, true, "",
   [](const Record& r, const Process& p) {
     // The typed name reaches run through the parameter, which initialize fills in once the dialog
     // is accepted.
     EXPECT_EQ(p.parm("New Stack"), "Renamed");
     EXPECT_NE(r.stack("Renamed"), nullptr);
   }},
  {"Rename Stack cancelled", make<RenameStack>, {"Stack", "Stack1"}, Mode::Gui, Answer::Cancel, "Rename Stack",
   "Stack1", "", false, false, "", [](const Record& r, const Process&) { EXPECT_NE(r.stack("Stack1"), nullptr); }},
  {"Rename Stack without a stack in the GUI", make<RenameStack>, {}, Mode::Gui, Answer::None, "", "", "", false, false,
   "Stack/System/Rename Stack::initialize Stack name empty", nullptr},
  {"Rename Stack run without a new name", make<RenameStack>, {"Stack", "Stack1"}, Mode::RunOnly, Answer::None, "", "",
   "", true, false, "Stack/System/Rename Stack::initialize New stack name empty", nullptr},
  {"Rename Stack onto a taken name fails", make<RenameStack>, {"Stack", "Stack1", "New Stack", "Stack2"}, Mode::Script,
   Answer::None, "", "", "", true, false, "",
   [](const Record& r, const Process& p) {
     EXPECT_EQ(r.setup.stacks().size(), 2);
     // A taken name is reported by returning false with a message, not by throwing, hence the
     // empty error in the row.
     EXPECT_EQ(p.errorMessage(), "Stack/System/Rename Stack::run There is a stack named 'Stack2' already");
   }},
  {"Rename Stack run on a missing stack", make<RenameStack>, {"Stack", "Nope", "New Stack", "Other"}, Mode::RunOnly,
   Answer::None, "", "", "", true, false, "",
   [](const Record& r, const Process& p) {
     EXPECT_EQ(r.setup.stacks().keys(), QStringList({"Stack1", "Stack2"}));
     EXPECT_EQ(p.errorMessage(), "Stack/System/Rename Stack::run No stack named 'Nope'");
   }},
  {"Delete Stack run on a missing stack", make<DeleteStack>, {"Stack", "Nope"}, Mode::RunOnly, Answer::None, "", "", "",
   true, false, "",
   [](const Record& r, const Process& p) {
     EXPECT_EQ(r.setup.stacks().size(), 2);
     // The same bad name throws from initialize in the GUI case above; here run meets it alone and
     // returns false.
     EXPECT_EQ(p.errorMessage(), "Stack/System/Delete Stack::run No stack named 'Nope'");
   }},
  {"Delete Store from a script takes the current store", make<DeleteStore>, {}, Mode::Script, Answer::None, "", "", "",
   true, true, "", [](const Record& r, const Process&) { EXPECT_EQ(r.stores("Stack1"), QStringList({"Work"})); }},
  {"Delete Store answered No", make<DeleteStore>, {"Stack", "Stack1", "Store", "Work"}, Mode::Gui, Answer::No,
   "Delete Store", "Are you sure you want to delete store Work of stack Stack1?", "", false, false, "",
   [](const Record& r, const Process&) { EXPECT_EQ(r.stores("Stack1").size(), 2); }},
  {"Delete Store in the GUI needs a store name", make<DeleteStore>, {"Stack", "Stack1"}, Mode::Gui, Answer::None, "",
   "", "", false, false, "Stack/System/Delete Store::initialize Store name empty", nullptr},
  {"Delete Store of a missing stack", make<DeleteStore>, {"Stack", "Nope"}, Mode::Script, Answer::None, "", "", "", true,
   false, "Stack/System/Delete Store::run No current stack or bad stack name: Nope", nullptr},
  {"Rename Store from a script takes the current store", make<RenameStore>, {"New Store", "Fresh"}, Mode::Script,
   Answer::None, "", "", "", true, true, "",
   [](const Record& r, const Process&) {
     EXPECT_EQ(r.stores("Stack1"), QStringList({"Fresh", "Work"}));
     // Voxel 1 still holds the 9 written by Record, so the store was renamed with its contents,
     // not replaced by a new one.
     EXPECT_EQ(r.stack("Stack1")->getStore("Fresh")->data()[1], 9);
   }},
  {"Rename Store through the dialog", make<RenameStore>, {"Stack", "Stack1", "Store", "Work"}, Mode::Gui,
   Answer::Accept, "Rename Store", "Work", "W2", true, true, "",
   [](const Record& r, const Process&) { EXPECT_EQ(r.stores("Stack1"), QStringList({"Main", "W2"})); }},
  {"Rename Store in the GUI needs a stack name", make<RenameStore>, {"Store", "Work"}, Mode::Gui, Answer::None, "", "",
   "", false, false, "Stack/System/Rename Store::initialize Stack name empty", nullptr},
  {"Rename Store of a missing store", make<RenameStore>, {"Store", "Nope", "New Store", "X"}, Mode::Script,
   Answer::None, "", "", "", true, false, "Stack/System/Rename Store::run No current store or bad store name: Nope",
   nullptr},
  {"Rename Store onto a taken name fails", make<RenameStore>, {"New Store", "Work"}, Mode::Script, Answer::None, "", "",
   "", true, false, "",
   [](const Record& r, const Process& p) {
     EXPECT_EQ(r.stores("Stack1"), QStringList({"Main", "Work"}));
     EXPECT_EQ(p.errorMessage(), "Stack/System/Rename Store::run Stack Stack1 has a store named 'Work' already");
   }},
  {"Rename Store run without a new name", make<RenameStore>, {}, Mode::RunOnly, Answer::None, "", "", "", true, false,
   "", [](const Record&, const Process& p) {
     // Skipping initialize leaves the new name empty, which run has to refuse by itself.
     EXPECT_EQ(p.errorMessage(), "Stack/System/Rename Store::run New store name empty");
   }},
};

}

TEST(StackManagement, EachCaseAsTheWindowRunsIt)
{
  QWidget window;
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Built anew for each case, since many of them delete or rename what the next one needs.
    Record record;
    // Leaves Work without voxels, so the clear case on it must size the store before filling it.
    record.stack("Stack1")->getStore("Work")->reset();
    record.main().clearChanged();
    std::unique_ptr<Process> p = c.make(record.setup);
    for(int i = 0; i + 1 < c.parms.size(); i += 2)
      p->setParm(c.parms[i], c.parms[i + 1]);

    // The handlers below set this by reference from inside an event loop, so it has to outlive any
    // pending timer.
    bool shown = false;
    if(c.answer == Answer::None)
      QTimer::singleShot(0, [&shown] {
        // Runs in the loop of an unexpected dialog, or in processEvents when there is none.
        // Rejecting the dialog keeps the test from hanging, and shown then fails the case.
        if(auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
          shown = true;
          dialog->reject();
        }
      });
    else
      whenDialogShows([&](QDialog& dialog) {
        shown = true;
        EXPECT_EQ(dialog.windowTitle().toStdString(), c.dialogTitle.toStdString());
        // The delete and reset questions are message boxes; anything else is taken for the rename
        // dialog.
        if(auto* box = qobject_cast<QMessageBox*>(&dialog)) {
          EXPECT_EQ(box->text().toStdString(), c.dialogText.toStdString());
          // Every answer except Yes clicks No.
          box->button(c.answer == Answer::Yes ? QMessageBox::Yes : QMessageBox::No)->click();
          return;
        }
        auto* edit = dialog.findChild<QLineEdit*>("newName");
        ASSERT_NE(edit, nullptr);
        // The dialog must open with the old name filled in, which is what dialogText holds for
        // rename rows.
        EXPECT_EQ(edit->text().toStdString(), c.dialogText.toStdString());
        edit->setText(c.typed);
        if(c.answer == Answer::Accept)
          dialog.accept();
        else
          dialog.reject();
      });

    bool started = false, result = false;
    QString error;
    try {
      // RunOnly short-circuits, so initialize is not called at all and the case counts as started.
      started = c.mode == Mode::RunOnly || p->initialize(c.mode == Mode::Gui ? &window : nullptr);
      if(started)
        result = p->run();
    } catch(const QString& text) {
      // A throw from initialize leaves started false, one from run leaves it true; result stays
      // false in both.
      error = text;
    }
    // When no dialog ran a loop of its own, the zero timer is still waiting; it has to fire before
    // shown goes out of scope.
    QApplication::processEvents();
    EXPECT_EQ(shown, c.answer != Answer::None);
    EXPECT_EQ(error.toStdString(), c.error.toStdString());
    if(c.error.isEmpty()) {
      EXPECT_EQ(started, c.started);
      EXPECT_EQ(result, c.result);
    }
    if(c.check)
      c.check(record, *p);
  }
}
