// Signals as attributes: erase on a selection, delete, rename, units, transfers between faces and
// vertices, and signals from an axis attribute.

#include "SignalTestUtil.h"

#include "DialogDriver.h"

#include "MeshProcessSignalAttr.hpp"

#include "geom/SymmetricTensor.h"

#include <QDialog>
#include <QLineEdit>
#include <QWidget>

using namespace vlt;
using namespace sigtest;

namespace {

// Checks the mesh processes that erase, delete, rename, transfer and derive signals, by running
// each one on a small mesh and reading the attributes back. Before each test the fixture builds a
// 2 x 2 grid of squares split into triangles, fills signal S on its faces and vertices and makes S
// current. Processes that are given no signal name work on that current signal, so the tests steer
// them through setSignal and the cells' selected flags. Refusals are compared by their full
// message, which tells one cause from another.
class SignalAttr : public WithMesh {
protected:
  void SetUp() override
  {
    WithMesh::SetUp();
    cells = addSurface(*mesh, "Surface", plane(2, 2, 1.0, 0.0));
    signal = &mesh->signalAttr<double>("S");
    // The 8 faces get 1 to 8 and the 9 vertices -1 to -9, so the sign of a value tells which kind
    // of cell it came from.
    for(std::size_t i = 0; i < cells.faces.size(); ++i)
      (*signal)[cells.faces[i]] = double(i + 1);
    for(std::size_t i = 0; i < cells.vertices.size(); ++i)
      (*signal)[cells.vertices[i]] = -double(i + 1);
    mesh->setSignal("S");
  }
  Cells cells;
  // Not owned: it points at the mesh's attribute for S. After a rename the values have to be
  // looked up under the new name instead.
  AttrMap<CCIndex, double>* signal = nullptr;
};

} // namespace

TEST_F(SignalAttr, EraseRemovesTheSelectedCellsValues)
{
  MeshEraseSignal p(setup);
  // With nothing selected the first run must succeed and erase nothing; an empty selection does
  // not stand for all cells here, unlike in the transfers below.
  const std::size_t all = signal->size();
  ASSERT_TRUE(p.run());
  EXPECT_EQ(signal->size(), all);

  mesh->indexAttr()[cells.faces[2]].selected = true;
  mesh->indexAttr()[cells.vertices[4]].selected = true;
  ASSERT_TRUE(p.run());
  EXPECT_EQ(signal->size(), all - 2);
  EXPECT_EQ(signal->count(cells.faces[2]) + signal->count(cells.vertices[4]), 0u);
  EXPECT_EQ((*signal)[cells.faces[3]], 4.0);

  // The current signal can name an attribute that was never made; the run then refuses instead of
  // creating it.
  mesh->setSignal("None");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Signal/Erase Signal::run Signal 'None' does not exist");
}

TEST_F(SignalAttr, DeleteRenameAndUnit)
{
  mesh->signalAttr<double>("T")[cells.faces[0]] = 1.0;
  mesh->setSignalUnit("um", "S");
  mesh->setSignalBounds(Vector<2, double>(1, 6), "S");

  MeshDeleteSignal del(setup);
  del.setParm("Signal Name", "T");
  ASSERT_TRUE(del.run());
  EXPECT_FALSE(mesh->signalExists("T"));
  EXPECT_TRUE(mesh->signalExists("S"));
  // T is gone after the first run, so the same process run again is refused.
  EXPECT_EQ(thrownText([&] { del.run(); }), "Mesh/Signal/Delete Signal::run Signal 'T' does not exist");

  MeshSetSignalUnit unit(setup);
  unit.setParm("Signal Unit", "AU");
  ASSERT_TRUE(unit.run());
  EXPECT_EQ(mesh->signalUnit("S"), "AU");
  unit.setParm("Signal Unit", "");
  ASSERT_TRUE(unit.run());
  EXPECT_EQ(mesh->signalUnit("S"), "");
  // Puts back the unit that the rename below is expected to carry along.
  mesh->setSignalUnit("um", "S");

  // Rename moves values, range and unit; the current signal follows. No name, a taken name or a
  // missing signal change nothing.
  MeshRenameSignal ren(setup);
  mesh->signalAttr<double>("Taken")[cells.faces[0]] = 1.0;
  const std::size_t size = signal->size();
  struct Refusal {
    const char* from;
    const char* to;
    std::string text;
  };
  const Refusal refusals[] = {
    {"S", "", "Mesh/Signal/Rename Signal::run New signal name empty"},
    {"S", "Taken", "Mesh/Signal/Rename Signal::run Signal 'Taken' already exists"},
    {"Gone", "New", "Mesh/Signal/Rename Signal::run Signal 'Gone' does not exist"},
  };
  for(const Refusal& r : refusals) {
    SCOPED_TRACE(r.text);
    // This overload takes both names directly, so a refusal can be tried on a signal that is not
    // the current one.
    EXPECT_EQ(thrownText([&] { ren.run(*mesh, r.from, r.to); }), r.text);
    EXPECT_EQ(mesh->signalAttr<double>("S").size(), size);
  }
  ren.setNewName("Renamed");
  // Without arguments the run renames the current signal, S, to the name set just before.
  ASSERT_TRUE(ren.run());
  EXPECT_FALSE(mesh->signalExists("S"));
  EXPECT_EQ(mesh->signal(), "Renamed");
  const AttrMap<CCIndex, double>& renamed = mesh->signalAttr<double>("Renamed");
  EXPECT_EQ(renamed.size(), size);
  EXPECT_EQ(renamed[cells.faces[1]], 2.0);
  EXPECT_EQ(mesh->signalUnit("Renamed"), "um");
  EXPECT_EQ(mesh->signalBounds("Renamed"), (Vector<2, double>(1, 6)));
}

TEST_F(SignalAttr, RenameWithoutADialogHasNoName)
{
  // A name typed in an earlier dialog is not taken by a later run without one.
  MeshRenameSignal ren(setup);
  QWidget window;
  // The handler has to be in place before initialize opens the dialog, because it fills in the
  // name and accepts.
  test::whenDialogShows([](QDialog& dialog) {
    dialog.findChild<QLineEdit*>("newName")->setText("Typed");
    dialog.accept();
  });
  ASSERT_TRUE(ren.initialize(&window));
  ASSERT_TRUE(ren.run());
  EXPECT_EQ(mesh->signal(), "Typed");

  mesh->signalAttr<double>("Other")[cells.faces[0]] = 7.0;
  mesh->setSignal("Other");
  // The same object is initialized again without a window. Had it kept the name Typed, the run
  // would be refused because that name is taken, not because the name is empty.
  ASSERT_TRUE(ren.initialize(nullptr));
  EXPECT_EQ(thrownText([&] { ren.run(); }), "Mesh/Signal/Rename Signal::run New signal name empty");
  EXPECT_TRUE(mesh->signalExists("Other"));
  EXPECT_TRUE(mesh->signalExists("Typed"));
  EXPECT_EQ(mesh->signal(), "Other");
}

TEST_F(SignalAttr, FaceAndVertexTransfersWorkOnActiveCells)
{
  // Vertex 4 is the centre of the 2 x 2 grid, on six faces; vertex 0 a corner on two.
  mesh->indexAttr()[cells.vertices[0]].selected = true;
  MeshFaceSignalToVertices toVertices(setup);
  ASSERT_TRUE(toVertices.run());
  EXPECT_DOUBLE_EQ((*signal)[cells.vertices[0]], (1.0 + 2.0) / 2);
  EXPECT_EQ((*signal)[cells.vertices[4]], -5.0);  // not selected
  // With no cell selected the next run covers all vertices: the centre becomes 27 / 6 = 4.5, where
  // the run before left it at -5.
  mesh->indexAttr()[cells.vertices[0]].selected = false;
  ASSERT_TRUE(toVertices.run());
  EXPECT_DOUBLE_EQ((*signal)[cells.vertices[4]], (1.0 + 2.0 + 4.0 + 5.0 + 7.0 + 8.0) / 6);

  MeshFaceSignalFromVertices fromVertices(setup);
  mesh->indexAttr()[cells.faces[0]].selected = true;
  ASSERT_TRUE(fromVertices.run());
  const auto& s = *signal;
  // The expected mean uses the vertex values the previous run wrote, such as 1.5 at vertex 0. Face
  // 1 is unselected and keeps its 2.
  EXPECT_DOUBLE_EQ(s[cells.faces[0]], (s[cells.vertices[0]] + s[cells.vertices[1]] + s[cells.vertices[4]]) / 3);
  EXPECT_EQ(s[cells.faces[1]], 2.0);
}

TEST_F(SignalAttr, FromAxisCopiesAPrincipalValue)
{
  AttrMap<CCIndex, SymmetricTensor>& axis = mesh->axisAttr("Surface", "A");
  // Face i holds 10 + i, 20 + i and 30, so face 1 gives 11 for the first value and 21 for the
  // second; a wrong component or a wrong face would show.
  for(std::size_t i = 0; i < 3; ++i)
    axis[cells.faces[i]] = SymmetricTensor(P3(1, 0, 0), P3(0, 1, 0), P3(10.0 + i, 20.0 + i, 30.0));
  struct Case {
    const char* axisName;
    const char* type;
    const char* signalName;
    std::string error;
    const char* written;  // the signal written, and its value on face 1
    double face1;
  };
  const Case cases[] = {
    {"A", "First", "", "", "A-First", 11.0},
    {"A", "Second", "Out", "", "Out", 21.0},
    {"A", "Aniso", "", "Mesh/Signal/From Axis::run Anisotropy not implemented", "", 0},
    {"A", "Bogus", "", "Parameter 'Signal Type' must be one of 'First', 'Second', 'Aniso', got 'Bogus'", "", 0},
    {"A", "", "", "Parameter 'Signal Type' must be one of 'First', 'Second', 'Aniso', got ''", "", 0},
    {"", "First", "", "Mesh/Signal/From Axis::run No cell axis specified", "", 0},
    {"B", "First", "", "Mesh/Signal/From Axis::run Axis B for Surface does not exist", "", 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(std::string(c.axisName) + " " + c.type);
    MeshSignalFromAxis p(setup);
    p.setParm("Axis Name", c.axisName);
    p.setParm("Signal Type", c.type);
    p.setParm("Signal Name", c.signalName);
    // Refused rows stop here, since they name no signal to look up.
    if(!c.error.empty()) {
      EXPECT_EQ(thrownText([&] { p.run(); }), c.error);
      continue;
    }
    // Planted before the run to show that the output is not cleared: three faces with an axis plus
    // this one make the 4 entries expected below.
    mesh->signalAttr<double>(c.written)[cells.faces[5]] = 99.0;  // a cell without an axis value
    ASSERT_TRUE(p.run());
    const AttrMap<CCIndex, double>& out = mesh->signalAttr<double>(c.written);
    EXPECT_EQ(out.size(), 4u);
    EXPECT_EQ(out[cells.faces[1]], c.face1);
    EXPECT_EQ(out[cells.faces[5]], 99.0);
    // Writing a signal does not make it the current one.
    EXPECT_EQ(mesh->signal(), "S");
  }
}
