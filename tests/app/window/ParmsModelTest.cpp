/*
 * Checks the table model that holds a process's parameters, and the delegate that edits them,
 * without building a window. A small definition with lists of uneven length feeds the tests. They
 * read cells by role, commit edits through setData or through an editor, and use signal spies to
 * tell loading values apart from editing them.
 */
#include "ProcessParmsModel.h"

#include "core/ProcessDefinition.h"

#include <QComboBox>
#include <QLineEdit>
#include <QSignalSpy>
#include <QStyleOptionViewItem>
#include <QWidget>

#include <gtest/gtest.h>

#include <memory>

namespace {

// The lists are uneven on purpose: three names but two descriptions, two values and two choice
// lists. Row 2, "Extra", therefore has a name and nothing else.
vlt::ProcessDefinition definition()
{
  vlt::ProcessDefinition d;
  d.parmNames = QStringList{"Radius", "Mode", "Extra"};
  d.parmDescs = QStringList{"Blur radius", "How to blur"};
  d.parms = QStringList{"2.5", "Fast"};
  d.parmChoice = {QStringList{}, QStringList{"Fast", "Exact"}};
  return d;
}

}

TEST(ParmsModel, ShowsNamesAndValuesAndToleratesShortLists)
{
  ProcessParmsModel model(nullptr);
  EXPECT_EQ(model.rowCount(), 0);
  EXPECT_EQ(model.columnCount(), 2);
  EXPECT_EQ(model.headerData(0, Qt::Horizontal).toString(), "Parameter");
  EXPECT_EQ(model.headerData(1, Qt::Horizontal).toString(), "Value");
  EXPECT_FALSE(model.headerData(2, Qt::Horizontal).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Vertical).isValid());
  EXPECT_FALSE(model.headerData(0, Qt::Horizontal, Qt::ToolTipRole).isValid());

  QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
  QSignalSpy values(&model, &ProcessParmsModel::valuesChanged);
  model.setParms(definition());
  EXPECT_EQ(resets.size(), 1);
  EXPECT_EQ(model.rowCount(), 3);

  // One expected answer for a cell and role. An invalid QVariant means that the model has nothing
  // to say there.
  struct Cell {
    int row, column, role;
    QVariant expected;
  };
  const Cell cells[] = {
    {0, 0, Qt::DisplayRole, "Radius"},
    {0, 0, Qt::ToolTipRole, "Blur radius"},
    {2, 0, Qt::ToolTipRole, "Extra"},  // no description: the name
    {0, 0, Qt::EditRole, QVariant()},
    {1, 1, Qt::DisplayRole, "Fast"},
    {1, 1, Qt::EditRole, "Fast"},
    {2, 1, Qt::DisplayRole, QVariant()},  // no value
    {1, 1, ProcessParmsModel::ChoiceRole, QStringList{"Fast", "Exact"}},
    {2, 1, ProcessParmsModel::ChoiceRole, QStringList{}},
    {1, 1, Qt::ToolTipRole, QVariant()},
  };
  for(const Cell& c : cells) {
    SCOPED_TRACE(testing::Message() << c.row << "," << c.column << " role " << c.role);
    EXPECT_EQ(model.data(model.index(c.row, c.column), c.role), c.expected);
  }
  EXPECT_EQ(model.data(model.index(0, 0), Qt::BackgroundRole).value<QBrush>().color(), QColor(220, 255, 220));
  EXPECT_FALSE(model.data(QModelIndex()).isValid());

  EXPECT_EQ(model.flags(model.index(0, 0)), Qt::ItemIsEnabled);
  EXPECT_EQ(model.flags(model.index(0, 1)), Qt::ItemIsSelectable | Qt::ItemIsEditable | Qt::ItemIsEnabled);
  EXPECT_EQ(model.flags(QModelIndex()), Qt::ItemIsEnabled);

  // This overload replaces the values and keeps the names. Like the other one it resets the model
  // without valuesChanged, so filling the table is not taken for a user's edit.
  model.setParms(QStringList{"1", "Exact", "x"});
  EXPECT_EQ(model.names, definition().parmNames);
  EXPECT_EQ(model.parms, QStringList({"1", "Exact", "x"}));
  EXPECT_EQ(values.size(), 0);

  model.clear();
  EXPECT_EQ(model.rowCount(), 0);
  model.clear();
  // Two calls of setParms and two of clear. Clearing an empty model resets it as well.
  EXPECT_EQ(resets.size(), 4);
  EXPECT_EQ(values.size(), 0);
}

TEST(ParmsModel, EveryCommittedValueIsKeptAndReported)
{
  ProcessParmsModel model(nullptr);
  model.setParms(definition());
  QSignalSpy values(&model, &ProcessParmsModel::valuesChanged);
  QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

  struct Edit {
    int row, column, role;
    QString text;
    bool accepted;
  };
  // Accepted are edits in the value column with the edit role on an existing row. Row 3 lies past
  // the three names.
  const Edit edits[] = {
    {1, 1, Qt::EditRole, "Neither", true},  // free text beside the choices
    {1, 1, Qt::EditRole, "Neither", true},  // unchanged, still reported
    {2, 1, Qt::EditRole, "lost", true},     // no value slot: nothing stored, still reported
    {0, 0, Qt::EditRole, "Name", false},
    {0, 1, Qt::DisplayRole, "3", false},
    {3, 1, Qt::EditRole, "3", false},
  };
  int reported = 0;
  for(const Edit& e : edits) {
    SCOPED_TRACE(e.text.toStdString());
    EXPECT_EQ(model.setData(model.index(e.row, e.column), e.text, e.role), e.accepted);
    // Adds one for an accepted edit and nothing otherwise, so both spies are expected at 1, 2, 3,
    // 3, 3, 3 after the six edits.
    reported += e.accepted;
    EXPECT_EQ(values.size(), reported);
    EXPECT_EQ(changed.size(), reported);
  }
  // Still two values: the edit of row 2 did not lengthen the list.
  EXPECT_EQ(model.parms, QStringList({"2.5", "Neither"}));
  EXPECT_EQ(model.names[0], "Radius");
}

TEST(ParmsModel, DelegateEditsChoicesInAnEditableComboBox)
{
  ProcessParmsModel model(nullptr);
  model.setParms(definition());
  FreeFloatDelegate delegate(nullptr);
  QWidget parent;
  QStyleOptionViewItem option;
  option.rect = QRect(3, 4, 50, 20);

  const QModelIndex mode = model.index(1, 1);
  // Held by its own pointer although it has a parent widget. It is declared after the parent and
  // so deleted first, which takes it out of the parent's children and avoids a second delete.
  std::unique_ptr<QWidget> editor(delegate.createEditor(&parent, option, mode));
  auto* combo = qobject_cast<QComboBox*>(editor.get());
  ASSERT_NE(combo, nullptr);
  // The editor is created empty. setEditorData fills in the choices and selects the current value,
  // so the two calls belong together in this order.
  EXPECT_EQ(combo->count(), 0);
  delegate.setEditorData(combo, mode);
  EXPECT_TRUE(combo->isEditable());
  EXPECT_EQ(combo->count(), 2);
  EXPECT_EQ(combo->currentText(), "Fast");
  // Text that is not among the choices is written back as it was typed.
  combo->setEditText("Typed");
  delegate.setModelData(combo, &model, mode);
  EXPECT_EQ(model.parms[1], "Typed");
  delegate.updateEditorGeometry(combo, option, mode);
  EXPECT_EQ(combo->geometry(), option.rect);

  // The choice list of this row is empty, which makes the delegate give a line edit in place of a
  // combo box.
  const QModelIndex radius = model.index(0, 1);
  std::unique_ptr<QWidget> lineEditor(delegate.createEditor(&parent, option, radius));
  auto* line = qobject_cast<QLineEdit*>(lineEditor.get());
  ASSERT_NE(line, nullptr);
  delegate.setEditorData(line, radius);
  EXPECT_EQ(line->text(), "2.5");
  line->setText("7");
  delegate.setModelData(line, &model, radius);
  EXPECT_EQ(model.parms[0], "7");
}
