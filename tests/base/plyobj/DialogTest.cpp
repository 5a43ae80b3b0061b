// The import and export dialogs: file names follow the chosen type, and accepting stores them.

#include "MeshProcessSystemExport.hpp"
#include "MeshProcessSystemImport.hpp"

#include "DialogDriver.h"

#include "core/SetupProcess.h"
#include "data/Mesh.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QLineEdit>
#include <QTimer>
#include <QWidget>

#include <gtest/gtest.h>

#include <functional>

using namespace vlt;

namespace {

using vlt::test::whenDialogShows;

// Finds a widget by type and object name, nested ones included. The result is null when either
// differs, so the names used below must match those in the dialogs.
template <typename W> W* child(QDialog& d, const char* name) { return d.findChild<W*>(name); }

} // namespace

TEST(MeshDialogs, ImportFileNameFollowsTheType)
{
  SetupProcess setup;
  MeshImport imp(setup);
  QWidget parent;
  imp.setParm("File Name", "a.txt");
  imp.setParm("Add", "Yes");
  // Registered before initialize(), because that call opens the dialog and the callback has to act
  // while it is up. The callback ends by accepting or rejecting, which decides what initialize()
  // returns.
  whenDialogShows([](QDialog& d) {
    QLineEdit* file = child<QLineEdit>(d, "MeshFile");
    QComboBox* type = child<QComboBox>(d, "MeshType");
    EXPECT_EQ(d.objectName(), "ImportMeshDialog");
    EXPECT_EQ(file->text(), "a.txt");
    EXPECT_EQ(type->currentText(), "Text");
    EXPECT_TRUE(child<QCheckBox>(d, "Add")->isChecked());
    // Each change of type swaps the suffix and keeps the base name: a.txt, a.vtu, a.txt, a.obj.
    // "Text" and "Cells" share .txt.
    type->setCurrentText("VTK Mesh");
    EXPECT_EQ(file->text(), "a.vtu");
    type->setCurrentText("Cells");
    EXPECT_EQ(file->text(), "a.txt");
    type->setCurrentText("OBJ");
    child<QCheckBox>(d, "Transform")->setChecked(true);
    d.accept();
  });
  EXPECT_TRUE(imp.initialize(&parent));
  EXPECT_EQ(imp.parm("File Name"), "a.obj");
  EXPECT_EQ(imp.parm("Transform"), "yes");
  // The parameter was set as "Yes" and comes back as "yes", since accepting writes the check box
  // state anew.
  EXPECT_EQ(imp.parm("Add"), "yes");

  // An upper-case suffix is not recognised by the dialog: the first type, the name unchanged.
  imp.setParm("File Name", "cells.PLY");
  whenDialogShows([](QDialog& d) {
    EXPECT_EQ(child<QLineEdit>(d, "MeshFile")->text(), "cells.PLY");
    EXPECT_EQ(child<QComboBox>(d, "MeshType")->currentIndex(), 0);
    d.reject();
  });
  // Rejecting returns false and leaves the parameters alone. With no parent, the next call
  // succeeds without a dialog.
  EXPECT_FALSE(imp.initialize(&parent));
  EXPECT_EQ(imp.parm("File Name"), "cells.PLY");
  EXPECT_TRUE(imp.initialize(nullptr));
  // The dot in the folder name "b.c" does not count as a suffix. An unknown type has no suffix to
  // give, so the old one is just removed.
  EXPECT_EQ(imp.properFile("a/b.c/mesh", "MeshEdit"), "a/b.c/mesh.mesh");
  EXPECT_EQ(imp.properFile("mesh.ply", "Unknown"), "mesh");
}

TEST(MeshDialogs, ExportPicksPlyForUnknownSuffixes)
{
  SetupProcess setup;
  MeshExport exp(setup);
  ASSERT_NE(exp.getStack("Stack1", Process::CreateStack), nullptr);
  QWidget parent;
  // A missing suffix and one in capitals both end as surface.ply. Switching between the two PLY
  // types keeps that name.
  for(const char* name : {"surface", "surface.PLY"}) {
    exp.setParm("File Name", name);
    whenDialogShows([](QDialog& d) {
      EXPECT_EQ(child<QComboBox>(d, "MeshType")->currentText(), "PLY Binary");
      EXPECT_EQ(child<QLineEdit>(d, "MeshFile")->text(), "surface.ply");
      child<QComboBox>(d, "MeshType")->setCurrentText("PLY Ascii");
      d.accept();
    });
    EXPECT_TRUE(exp.initialize(&parent));
    EXPECT_EQ(exp.parm("File Name"), "surface.ply");
    EXPECT_EQ(exp.parm("File Type"), "PLY Ascii");
    EXPECT_EQ(exp.parm("Transform"), "No");
  }
  // The mesh's own file name comes first; a known suffix picks its type.
  exp.getMesh("Stack1", Process::CurrentStack)->setFile("cells.stl");
  // The File Name parameter still holds surface.ply from the loop, so seeing cells.stl proves that
  // the mesh's name is preferred.
  whenDialogShows([](QDialog& d) {
    EXPECT_EQ(child<QComboBox>(d, "MeshType")->currentText(), "STL");
    EXPECT_EQ(child<QLineEdit>(d, "MeshFile")->text(), "cells.stl");
    child<QComboBox>(d, "MeshType")->setCurrentText("VTK Mesh Ascii");
    EXPECT_EQ(child<QLineEdit>(d, "MeshFile")->text(), "cells.vtu");
    d.reject();
  });
  EXPECT_FALSE(exp.initialize(&parent));
}
