#include "MeshMgmtTestUtil.h"

#include "MeshProcessAttributes.hpp"
#include "MeshProcessSystem.hpp"
#include "MeshProcessSystemManage.hpp"

#include "cc/CCStructure.h"
#include "core/Registration.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <typeinfo>

using namespace vlt;
using mmtest::thrownText;

namespace {

// Two complexes: "A" (current, one vertex, faces visible) and "B" (two vertices).
class CCManageTest : public mmtest::WithMesh {
protected:
  void SetUp() override
  {
    mmtest::WithMesh::SetUp();
    mesh->ccStructure("A").addCell(CCIndexFactory.getIndex(), ccf::OrientedSet());
    for(int i = 0; i < 2; ++i)
      mesh->ccStructure("B").addCell(CCIndexFactory.getIndex(), ccf::OrientedSet());
    mesh->drawParms("A").setGroupVisible("Faces", true);
    mesh->drawParms("A").setGroupVisible("Volumes", false);
    mesh->setCCName("A");
    rename.setParm("Stack", "");
  }

  unsigned cells(const QString& cc) { return mesh->ccStructure(cc).cellCount(); }

  CCRename rename{setup};
  CCDelete del{setup};
  ResetMesh reset{setup};
};

}

TEST_F(CCManageTest, RenameMovesTheComplexAndItsDrawParameters)
{
  // Old Name empty: the current complex; New Name given: no dialog.
  rename.setParm("New Name", "C");
  ASSERT_TRUE(rename.initialize(nullptr));
  ASSERT_TRUE(rename.run());
  EXPECT_EQ(mesh->ccNames(), QStringList({"B", "C"}));
  EXPECT_EQ(cells("C"), 1u);
  EXPECT_TRUE(mesh->drawParms("C").isGroupVisible("Faces"));
  EXPECT_FALSE(mesh->drawParms("C").isGroupVisible("Volumes"));
  EXPECT_TRUE(mesh->drawParms("C").hasGroup("Faces"));
  EXPECT_TRUE(mesh->drawParms("C").isChanged(CCDrawParms::DrawChoices));
  // The current complex follows, so nothing recreates the old name empty.
  EXPECT_EQ(mesh->ccName(), "C");

  // The names stay in the process for a later run without initialize.
  mesh->ccStructure("A");
  ASSERT_TRUE(rename.run(*mesh, "C", "D"));
  EXPECT_EQ(mesh->ccNames(), QStringList({"A", "B", "D"}));
}

// No rename may drop a complex: every refusal leaves the mesh as it was and says why.
TEST_F(CCManageTest, RenameRefusesWhatWouldLoseAComplex)
{
  struct Case {
    QString oldName, newName;
    std::string message;
  } cases[] = {
    {"A", "B", "Mesh/System/Rename Cell Complex::run Cell complex 'B' already exists"},
    {"A", "", "Mesh/System/Rename Cell Complex::run New cell complex name empty"},
    {"Nope", "C", "Mesh/System/Rename Cell Complex::run Cell complex 'Nope' does not exist"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.oldName.toStdString() + " -> " + c.newName.toStdString());
    EXPECT_EQ(thrownText([&] { rename.run(*mesh, c.oldName, c.newName); }), c.message);
    EXPECT_EQ(mesh->ccNames(), QStringList({"A", "B"}));
    EXPECT_EQ(cells("A"), 1u);
    EXPECT_EQ(cells("B"), 2u);
    EXPECT_TRUE(mesh->drawParms("A").isGroupVisible("Faces"));
  }
  // Onto itself: nothing changes.
  EXPECT_TRUE(rename.run(*mesh, "A", "A"));
  EXPECT_EQ(mesh->ccNames(), QStringList({"A", "B"}));
  EXPECT_EQ(cells("A"), 1u);

  // Without a window and without a new name there is no way to ask.
  rename.setParm("New Name", "");
  EXPECT_EQ(thrownText([&] { rename.initialize(nullptr); }),
            "Mesh/System/Rename Cell Complex::run New cell complex name empty");
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { rename.initialize(nullptr); }),
            "Mesh/System/Rename Cell Complex::run Bad cell complex name or current cell complex not found");
  rename.setParm("Stack", "Nope");
  EXPECT_EQ(thrownText([&] { rename.initialize(nullptr); }),
            "Mesh/System/Rename Cell Complex::run Bad stack name or current mesh not found");
}

TEST_F(CCManageTest, RenameDialogAsksForTheName)
{
  QWidget window;
  rename.setParm("Old Name", "B");
  rename.setParm("New Name", "");

  bool checked = false;
  mmtest::whenDialogShows([&](QDialog& dialog) {
    EXPECT_EQ(dialog.objectName(), "RenameDlg");
    EXPECT_EQ(dialog.windowTitle(), "Rename");
    EXPECT_EQ(dialog.size(), QSize(533, 115));
    auto* label = dialog.findChild<QLabel*>("label");
    auto* edit = dialog.findChild<QLineEdit*>("newName");
    auto* box = dialog.findChild<QDialogButtonBox*>("buttonBox");
    ASSERT_TRUE(label && edit && box);
    EXPECT_EQ(label->text(), "New Name:");
    EXPECT_EQ(edit->text(), "B");  // filled with the old name
    edit->setText("Beta");
    box->button(QDialogButtonBox::Ok)->click();
    checked = true;
  });
  ASSERT_TRUE(rename.initialize(&window));
  EXPECT_TRUE(checked);
  // The parameters keep their values; the chosen names live in the process.
  EXPECT_EQ(rename.parm("New Name"), "");
  ASSERT_TRUE(rename.run());
  EXPECT_EQ(mesh->ccNames(), QStringList({"A", "Beta"}));
  EXPECT_EQ(cells("Beta"), 2u);
  EXPECT_EQ(mesh->ccName(), "A");

  // Cancel is reported, not silent.
  mmtest::whenDialogShows([](QDialog& dialog) { dialog.reject(); });
  rename.setParm("Old Name", "");
  EXPECT_EQ(thrownText([&] { rename.initialize(&window); }),
            "Mesh/System/Rename Cell Complex::run New cell complex name empty");
}

TEST_F(CCManageTest, DeleteAndReset)
{
  // CC Name empty: the current complex goes, with its draw parameters.
  EXPECT_TRUE(del.run());
  EXPECT_EQ(mesh->ccNames(), QStringList({"B"}));
  EXPECT_FALSE(mesh->drawParms("A").isGroupVisible("Faces"));
  // A name the mesh lacks is refused, and nothing is erased.
  del.setParm("CC Name", "Nope");
  EXPECT_EQ(thrownText([&] { del.run(); }), "Mesh/System/Delete Cell Complex::run No cell complex named: Nope");
  EXPECT_EQ(mesh->ccNames(), QStringList({"B"}));
  del.setParm("CC Name", "");
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { del.run(); }),
            "Mesh/System/Delete Cell Complex::run Bad cell complex name or no current cell complex");
  del.setParm("Stack", "Nope");
  EXPECT_EQ(thrownText([&] { del.run(); }), "Mesh/System/Delete Cell Complex::run Bad stack name or current mesh not found");

  reset.setParm("Stack", "Nope");
  EXPECT_EQ(thrownText([&] { reset.run(); }), "Mesh/System/Reset::run Invalid mesh: Nope");
  EXPECT_EQ(mesh->ccNames(), QStringList({"B"}));
  reset.setParm("Stack", "Stack1");
  EXPECT_TRUE(reset.run());
  EXPECT_TRUE(mesh->ccNames().isEmpty());

  // No current mesh at all: the name part is empty.
  SetupProcess empty;
  ResetMesh lonely(empty);
  EXPECT_EQ(thrownText([&] { lonely.run(); }), "Mesh/System/Reset::run Invalid mesh: ");
}

// The mesh-system and attribute processes register in their files' order.
TEST(MeshMgmtRegistration, ProcessesRegisterInOrder)
{
  std::vector<QString> names;
  for(const Registration* r : Registration::registrations())
    names.push_back(r->typeName());
  auto position = [&](const char* typeName) {
    const auto it = std::find(names.begin(), names.end(), QString(typeName));
    return it == names.end() ? -1 : int(it - names.begin());
  };
  const std::vector<const char*> system = {typeid(MeshOpen).name(),  typeid(ResetMesh).name(),
                                           typeid(DeleteSelection).name(), typeid(CCDelete).name(),
                                           typeid(CCRename).name(),  typeid(MeshSave).name()};
  const std::vector<const char*> attributes = {typeid(ManageAttributes).name(), typeid(SaveAttributesCSV).name(),
                                               typeid(CleanIndexAttr).name()};
  for(const auto* list : {&system, &attributes})
    for(std::size_t i = 0; i < list->size(); ++i) {
      SCOPED_TRACE((*list)[i]);
      ASSERT_GE(position((*list)[i]), 0);
      if(i > 0) {
        EXPECT_LT(position((*list)[i - 1]), position((*list)[i]));
      }
    }

  // Found by menu path, with their declared parameters.
  SetupProcess setup;
  Process* p = setup.getProcess("Mesh/System/Delete Selection");
  ASSERT_NE(dynamic_cast<DeleteSelection*>(p), nullptr);
  EXPECT_EQ(p->parmNames(), QStringList({"Delete Dangling Cells", "Dimension"}));
  EXPECT_EQ(p->parmDefaults(), QStringList({"Yes", "All"}));
  EXPECT_NE(dynamic_cast<CleanIndexAttr*>(setup.getProcess("Mesh/Attributes/Clean Index Attributes")), nullptr);
}
