// The frame of the selection processes (registration, failure texts, notices) and the Action
// group: select all, clear, invert, clipboard, select by index.

#include "SelectionTestUtil.h"

#include "Registrations.h"

#include "MeshProcessSelection.hpp"
#include "MeshProcessSelectionFaces.hpp"
#include "MeshProcessSelectionFiles.hpp"
#include "MeshProcessSelectionGeometry.hpp"
#include "MeshProcessSelectionLabels.hpp"
#include "MeshProcessSelectionTopology.hpp"
#include "MeshProcessSelectionVertices.hpp"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QStringList>
#include <QThread>

#include <functional>
#include <memory>
#include <type_traits>
#include <typeinfo>

using namespace vlt;
using namespace seltest;

namespace {

// Fixture for the tests that need a mesh. gtest builds a new object for each test, so a test may
// rename the current complex or change the selection without disturbing the next one.
class Actions : public WithMesh {
protected:
  void SetUp() override
  {
    // An override replaces the base SetUp, so the base part runs only through this call, and it
    // comes before mesh is dereferenced.
    WithMesh::SetUp();
    cells = addShape(*mesh, "Grid", grid(2, 2));
  }
  // Asks the complex for its cells of dimension 1 and returns a reference to the vector the
  // complex holds, not a copy.
  const std::vector<CCIndex>& edges() { return mesh->ccStructure("Grid").cellsOfDimension(1); }
  Cells cells;
};

// Runs f on a thread of its own while this thread answers its calls to the GUI thread.
void onWorker(const std::function<void()>& f)
{
  // QThread::create returns a thread that has not started and belongs to the caller, hence the
  // unique_ptr.
  std::unique_ptr<QThread> worker(QThread::create(f));
  worker->start();
  // wait(5) gives false after 5 ms if the thread is still running, and the pending events are then
  // handled. One unbounded wait would hang as soon as f blocks on a call to this thread. When the
  // loop ends f has finished, so the caller may read variables that f wrote without a lock.
  while(!worker->wait(5))
    QCoreApplication::processEvents();
}

} // namespace

// Needs no mesh, so it is a plain TEST with a SetupProcess of its own.
TEST(SelectionRegistration, The43ProcessesRegisterInTheMenuOrder)
{
  // One after the other: no process of another file comes between them.
  SetupProcess setup;
  // Each row ties a class to its menu path. The spelling of a type name is up to the compiler, so
  // it comes from typeid and not from a literal. Rows follow registration order, not menu groups:
  // Select Cells by Index sits far below the other Action rows. A new process needs its row at the
  // place where it registers.
  vlt::test::expectRegisteredInOrder(setup, {
    {typeid(MeshSelectAll).name(), "Mesh/Selection/Action/Select All"},
    {typeid(MeshClearSelection).name(), "Mesh/Selection/Action/Clear Selection"},
    {typeid(MeshInvertSelection).name(), "Mesh/Selection/Action/Invert Selection"},
    {typeid(MeshCopySelection).name(), "Mesh/Selection/Action/Copy Selection"},
    {typeid(MeshPasteSelection).name(), "Mesh/Selection/Action/Paste Selection"},
    {typeid(MeshSaveSelection).name(), "Mesh/Selection/Action/Save Selection"},
    {typeid(MeshLoadSelection).name(), "Mesh/Selection/Action/Load Selection"},
    {typeid(MeshSaveSelectedLabels).name(), "Mesh/Selection/Action/Save Selected Labels"},
    {typeid(MeshLoadSelectedLabels).name(), "Mesh/Selection/Action/Load Selected Labels"},
    {typeid(MeshSelectByDistance).name(), "Mesh/Selection/Distance/Select By Distance"},
    {typeid(MeshSelectIncidentCells).name(), "Mesh/Selection/Topology/Select Incident Cells"},
    {typeid(MeshSelectVerticesOfFaces).name(), "Mesh/Selection/Vertices/Select Vertices of Faces"},
    {typeid(MeshSelectVerticesOfVolumes).name(), "Mesh/Selection/Vertices/Select Vertices of Volumes"},
    {typeid(MeshSelectVerticesShortEdges).name(), "Mesh/Selection/Vertices/Select Vertices of Short Edges"},
    {typeid(MeshSelectFacesOfVertices).name(), "Mesh/Selection/Faces/Select Faces of Vertices"},
    {typeid(MeshSelectFacesOfVolumes).name(), "Mesh/Selection/Faces/Select Faces of Volumes"},
    {typeid(MeshSelectVolumesOfVertices).name(), "Mesh/Selection/Volumes/Select Volumes of Vertices"},
    {typeid(MeshSelectVolumesOfFaces).name(), "Mesh/Selection/Volumes/Select Volumes of Faces"},
    {typeid(MeshSelectIncidentSize).name(), "Mesh/Selection/Topology/Select Incident Size"},
    {typeid(MeshSelectAdjacentCells).name(), "Mesh/Selection/Topology/Select Adjacent Cells"},
    {typeid(MeshSelectAdjacentFaces).name(), "Mesh/Selection/Faces/Select Adjacent Faces"},
    {typeid(MeshSelectAdjacentVolumes).name(), "Mesh/Selection/Volumes/Select Adjacent Volumes"},
    {typeid(MeshSelectAdjacentFaces3DBoundary).name(), "Mesh/Selection/Faces/Select Adjacent Faces 3D Boundary"},
    {typeid(MeshSelectBoundaryFaces).name(), "Mesh/Selection/Faces/Select Boundary Faces"},
    {typeid(MeshSelectFacesSelfIntersect).name(), "Mesh/Selection/Faces/Select Faces Self Intersect"},
    {typeid(MeshExtendFaceSelectionByNormal).name(), "Mesh/Selection/Faces/Extend Faces Normal Distance"},
    {typeid(MeshSelectLabel).name(), "Mesh/Selection/Labels/Select Label"},
    {typeid(MeshSelectHeat).name(), "Mesh/Selection/Heat/Select Heat"},
    {typeid(MeshSelectHeatMapPercentile).name(), "Mesh/Selection/Heat/Percentile"},
    {typeid(MeshSelectBetweenLabels).name(), "Mesh/Selection/Labels/Select Between Labels"},
    {typeid(MeshSelectCellEdges).name(), "Mesh/Selection/Labels/Select Cell Edges"},
    {typeid(MeshSelectFacesByAngle).name(), "Mesh/Selection/Faces/Select Faces by Angle"},
    {typeid(MeshSelectCellsByIndex).name(), "Mesh/Selection/Action/Select Cells by Index"},
    {typeid(MeshSelectBorder).name(), "Mesh/Selection/Topology/Select Border"},
    {typeid(MeshSelectMarginWedge).name(), "Mesh/Selection/Wedge/Select Margin Wedge"},
    {typeid(MeshSelectDuplicateEdges).name(), "Mesh/Selection/Edges/Select Duplicate Edges"},
    {typeid(MeshSelectBorderVertices).name(), "Mesh/Selection/Vertices/Select Border Vertices"},
    {typeid(MeshSelectTriangleAspectRatio).name(), "Mesh/Selection/Triangle/Select Aspect Ratio"},
    {typeid(MeshSelectBoundarySize).name(), "Mesh/Selection/Topology/Select Boundary Size"},
    {typeid(MeshSelectNeighborsSize).name(), "Mesh/Selection/Topology/Select Neighbors Size"},
    {typeid(MeshSelectVerticesOfMultipleVolumes).name(), "Mesh/Selection/Vertices/Select Vertices of Multiple Volumes"},
    {typeid(MeshSelectVerticesExtend).name(), "Mesh/Selection/Vertices/Select Vertices Extend"},
    {typeid(ExtendSelectConnected).name(), "Mesh/Selection/Topology/Extend Selection by Connectivity"},
  }, true);
}

// Pins the whole text of each failure. The prefixes differ from process to process: some begin
// with the class name, others with the menu path, and two have a single colon before run. Callers
// or users who compare these texts depend on such details.
TEST_F(Actions, FrameFailureTexts)
{
  SetupProcess empty;  // no stack, so no current mesh
  struct Case {
    // A factory and not a finished process, because the parent to construct it with is chosen per
    // row in the loop.
    std::function<std::unique_ptr<Process>(const Process&)> make;
    bool withMesh;  // the mesh is there but has no current complex
    std::string expected;
  };
  // The argument carries nothing but a type. The null pointer is never dereferenced; decltype
  // reads the class from it.
  auto make = [](auto* type) {
    using P = std::remove_pointer_t<decltype(type)>;
    // Captures nothing, so the returned lambda stays valid after make has returned. The new
    // process belongs to the unique_ptr.
    return [](const Process& parent) { return std::unique_ptr<Process>(new P(parent)); };
  };
  const Case cases[] = {
    {make((MeshSelectAll*)nullptr), false, "MeshSelectAll::run No current mesh"},
    {make((MeshSelectAll*)nullptr), true, "MeshSelectAll::run No cell complex"},
    {make((MeshClearSelection*)nullptr), false, "MeshClearSelection::run No current mesh"},
    {make((MeshClearSelection*)nullptr), true, "MeshClearSelection::run No cell complex"},
    {make((MeshInvertSelection*)nullptr), false, "Mesh/Selection/Action/Invert Selection::run No current mesh"},
    {make((MeshInvertSelection*)nullptr), true, "Mesh/Selection/Action/Invert Selection:run No cell complex"},
    {make((MeshCopySelection*)nullptr), false, "Mesh/Selection/Action/Copy Selection::run No current mesh"},
    {make((MeshPasteSelection*)nullptr), false, "Mesh/Selection/Action/Paste Selection::run No current mesh"},
    {make((MeshSelectCellsByIndex*)nullptr), true, "Mesh/Selection/Action/Select Cells by Index::run No cell complex"},
    {make((MeshSelectBorder*)nullptr), true, "Mesh/Selection/Topology/Select Border:run No cell complex"},
    {make((ExtendSelectConnected*)nullptr), true,
     "Mesh/Selection/Topology/Extend Selection by Connectivity::run No cell complex name"},
    {make((MeshSelectCellEdges*)nullptr), false, "Mesh/Selection/Labels/Select Cell Edges::run No mesh selected"},
    // The presets fail with the name of the process they run.
    {make((MeshSelectVolumesOfVertices*)nullptr), false,
     "Mesh/Selection/Topology/Select Incident Cells::run No current mesh"},
    {make((MeshSelectFacesOfVolumes*)nullptr), true, "Mesh/Selection/Topology/Select Incident Cells::run No cell complex"},
    {make((MeshSelectAdjacentVolumes*)nullptr), true, "Mesh/Selection/Topology/Select Adjacent Cells::run No cell complex"},
    {make((MeshSelectHeat*)nullptr), false, "Mesh/Selection/Heat/Select Heat::run Invalid stack name or no current stack: "},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    // Rows with a mesh get an empty current name and so find no complex. The other rows run under
    // the parent without a stack, where the name on this mesh plays no part.
    mesh->setCCName(c.withMesh ? "" : "Grid");
    // The casts give both arms the type Process&, so the choice yields a reference to the parent
    // itself and not a copy.
    const std::unique_ptr<Process> p = c.make(c.withMesh ? static_cast<Process&>(setup) : static_cast<Process&>(empty));
    EXPECT_EQ(thrownText([&] { p->run(); }), c.expected);
  }
  // A current name whose complex is gone is no complex either (and makes none).
  mesh->setCCName("Gone");
  MeshSelectAll all(setup);
  EXPECT_EQ(thrownText([&] { all.run(); }), "MeshSelectAll::run No cell complex");
  EXPECT_FALSE(mesh->exists("Gone"));
}

// Compares the full set of change bits after a run, so a notice too many fails just like a missing
// one. The selection is not reset between rows: each process starts from what the row before it
// left.
TEST_F(Actions, ProcessesSendTheirNotices)
{
  using CCD = CCDrawParms;
  struct Case {
    const char* path;
    // Parameter names and values to set before the run; what is not listed is left alone.
    std::vector<std::pair<const char*, const char*>> parms;
    // Bits joined with OR. 0 means that the process must announce nothing, as for saving, which
    // leaves the selection as it is.
    std::uint32_t bits;
  };
  const Case cases[] = {
    {"Mesh/Selection/Action/Select All", {}, CCD::Properties},
    {"Mesh/Selection/Action/Invert Selection", {{"Dimension", "Faces"}}, CCD::Properties},
    {"Mesh/Selection/Topology/Select Incident Cells", {}, CCD::Properties},
    {"Mesh/Selection/Topology/Extend Selection by Connectivity", {}, CCD::VertexSelect | CCD::FaceSelect | CCD::VolumeSelect},
    {"Mesh/Selection/Labels/Select Label", {{"Label", "0"}}, CCD::VertexSelect | CCD::FaceSelect | CCD::VolumeSelect},
    {"Mesh/Selection/Labels/Select Between Labels", {}, CCD::FaceSelect | CCD::Properties},
    {"Mesh/Selection/Faces/Extend Faces Normal Distance", {}, CCD::FaceSelect},
    {"Mesh/Selection/Faces/Select Faces by Angle", {}, CCD::Properties},
    {"Mesh/Selection/Action/Save Selection", {{"File Name", "notice.txt"}}, 0},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Empties the collected bits first, so that those from building the mesh or from the previous
    // row are not counted for this one.
    drawParms().takeChanges();
    Process* p = setup.getProcess(c.path);
    // ASSERT and not EXPECT, since p is dereferenced next. A wrong path ends the test here.
    ASSERT_NE(p, nullptr);
    for(const auto& parm : c.parms)
      p->setParm(parm.first, parm.second);
    StderrCapture quiet;
    p->run();
    EXPECT_EQ(drawParms().changes(), c.bits);
  }
}

// Each row starts from a known selection, runs one process and compares vertices and faces. The
// wanted lists are vectors, so they must be in the order of the lists given to selectedOf.
TEST_F(Actions, SelectAllClearAndInvertByDimension)
{
  const std::vector<CCIndex>& v = cells.vertices;
  const std::vector<CCIndex>& f = cells.faces;
  const std::vector<CCIndex> none;
  std::vector<CCIndex> notFirst(f.begin() + 1, f.end());
  struct Case {
    const char* name;
    std::function<void()> before;  // the selection to start from
    std::function<bool()> act;
    std::vector<CCIndex> vertices, faces;
  };
  // Returns a closure to be run later in the loop. The inner lambda copies dim, because a
  // reference to this parameter would dangle once selectAll has returned.
  auto selectAll = [&](const char* dim) {
    return [this, dim] {
      MeshSelectAll p(setup);
      p.setParm("Dimension", dim);
      return p.run();
    };
  };
  auto invert = [&](const char* dim) {
    return [this, dim] {
      MeshInvertSelection p(setup);
      p.setParm("Dimension", dim);
      return p.run();
    };
  };
  // Calls the overload that takes the dimensions as numbers, which bypasses the Dimension
  // parameter and its check of the choices.
  auto typedInvert = [&](std::vector<int> dims) {
    return [this, dims] {
      MeshInvertSelection p(setup);
      return p.run(mesh->ccStructure("Grid"), mesh->indexAttr(), dims);
    };
  };
  auto nothing = [] {};
  auto firstFace = [&] { select(*mesh, {f[0]}); };
  auto everything = [&] {
    select(*mesh, v);
    select(*mesh, f);
  };
  // Auto flips only dimensions that hold a selection: with f[0] selected the vertices stay
  // unselected and the faces become f[1] to the last. All flips the vertices too, from none to v.
  // In the typed rows {0, 0} flips the vertices twice, which cancels out, and 5 and -1 match no
  // dimension and change nothing. Every row returns true, even when nothing changes.
  const Case cases[] = {
    {"select All", nothing, selectAll("All"), v, f},
    {"select Edges", nothing, selectAll("Edges"), none, none},
    {"select Volumes of a surface", nothing, selectAll("Volumes"), none, none},
    {"select keeps the rest", firstFace, selectAll("Vertices"), v, {f[0]}},
    {"clear Faces", everything,
     [this] {
       MeshClearSelection p(setup);
       p.setParm("Dimension", "Faces");
       return p.run();
     },
     v, none},
    {"clear All", everything, [this] { return MeshClearSelection(setup).run(); }, none, none},
    {"invert Auto, nothing selected", nothing, invert("Auto"), none, none},
    {"invert Auto, faces selected", firstFace, invert("Auto"), none, notFirst},
    {"invert All", firstFace, invert("All"), v, notFirst},
    {"typed invert twice is none", firstFace, typedInvert({0, 0}), none, {f[0]}},
    {"typed invert of edges", firstFace, typedInvert({1}), none, {f[0]}},
    {"typed invert past the top", firstFace, typedInvert({5, -1}), none, {f[0]}},
    {"typed invert of vertices", firstFace, typedInvert({0}), v, {f[0]}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Makes the rows independent of each other, so they can be reordered or extended freely.
    clearAll(*mesh);
    c.before();
    EXPECT_TRUE(c.act());
    EXPECT_EQ(selectedOf(*mesh, v), c.vertices);
    EXPECT_EQ(selectedOf(*mesh, f), c.faces);
    // No row may leave an edge selected, not even Select All with Edges or All, or the typed
    // invert of dimension 1.
    EXPECT_TRUE(selectedOf(*mesh, edges()).empty());
  }

  // A dimension outside the choices, another spelling included, is refused.
  MeshSelectAll singular(setup);
  // The choices are matched as whole words, so the singular does not pass for Faces.
  singular.setParm("Dimension", "Face");
  EXPECT_EQ(thrownText([&] { singular.run(); }),
            "Parameter 'Dimension' must be one of 'Vertices', 'Edges', 'Faces', 'Volumes', 'All', got 'Face'");
  MeshInvertSelection p(setup);
  // Invert has its own list of choices, with Auto and without Edges. The same word that Select All
  // accepts above is refused here.
  p.setParm("Dimension", "Edges");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', 'Auto', got 'Edges'");
  p.setParm("Dimension", "Cells");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Parameter 'Dimension' must be one of 'Vertices', 'Faces', 'Volumes', 'All', 'Auto', got 'Cells'");
}

// Round trip through the clipboard with indices that do not fit in 32 bits. Cut to 32 bits,
// 4294967397 would become 101 and name another cell or none.
TEST_F(Actions, CopyClearPasteRestoresTheSelectionPastThirtyTwoBits)
{
  QClipboard* board = QGuiApplication::clipboard();
  ASSERT_NE(board, nullptr);
  // Indices beyond 2^32, as a long session or a loaded mesh gives them.
  CCIndexFactory.raiseTo((1ul << 32) + 100);
  // Built after raiseTo, because the cells receive their indices when the shape is made.
  const Cells big = addShape(*mesh, "Big", grid(3, 2));
  // Guards the premise: with small indices the rest would pass without testing anything beyond 32
  // bits.
  ASSERT_GT(big.vertices[0].value, 1ul << 32);
  select(*mesh, {big.vertices[1], big.vertices[4], big.faces[0], big.faces[5]});
  const std::set<CCIndex::value_type> chosen = selection(*mesh);

  // Nothing selected: the clipboard keeps what it held.
  board->setText("kept");
  {
    // Unlike a setup without any stack, where Copy Selection throws, this one has a stack with
    // nothing selected. Copying then succeeds and leaves the text alone.
    SetupProcess other;
    ASSERT_NE(other.getStack("Other", Process::CreateStack), nullptr);
    EXPECT_TRUE(MeshCopySelection(other).run());
    EXPECT_EQ(board->text(), "kept");
  }

  // Copy and paste run on the worker thread and reach the clipboard through the GUI thread.
  bool copied = false;
  onWorker([&] { copied = MeshCopySelection(setup).run(); });
  EXPECT_TRUE(copied);
  // split keeps empty parts by default, so a doubled blank or one at an end would show up as an
  // extra part. The set leaves the order of the indices open.
  const QStringList parts = board->text().split(' ');
  std::set<CCIndex::value_type> onBoard;
  for(const QString& part : parts)
    onBoard.insert(part.toULongLong());
  EXPECT_EQ(onBoard, chosen);
  EXPECT_EQ(parts.size(), int(chosen.size()));  // single blanks, none at the ends

  // Pasting adds to the selection, so without clearing first the final comparison would hold even
  // if nothing were pasted.
  MeshClearSelection clear(setup);
  EXPECT_TRUE(clear.run());
  EXPECT_TRUE(selection(*mesh).empty());
  bool pasted = false;
  onWorker([&] { pasted = MeshPasteSelection(setup).run(); });
  EXPECT_TRUE(pasted);
  EXPECT_EQ(selection(*mesh), chosen);

  // One selected cell: its index alone.
  clearAll(*mesh);
  select(*mesh, {big.faces[1]});
  // Runs directly on the GUI thread this time, so the copy must also work when no second thread is
  // there to answer it.
  EXPECT_TRUE(MeshCopySelection(setup).run());
  EXPECT_EQ(board->text(), QString::number(big.faces[1].value));
}

// Both processes parse free text. Anything that is not the index of an existing record is passed
// over without failing the run.
TEST_F(Actions, PasteAndSelectByIndexTakeOnlyIndicesOfRecords)
{
  QClipboard* board = QGuiApplication::clipboard();
  // One face and one vertex, so the text is shown to select across dimensions.
  const CCIndex a = cells.faces[3], b = cells.vertices[7];
  const CCIndex unknown = CCIndexFactory.getIndex();  // no record anywhere
  const QString a_ = QString::number(a.value), b_ = QString::number(b.value), u_ = QString::number(unknown.value);
  auto& ia = mesh->indexAttr();
  // The number of records before any paste. A lookup that inserts missing keys would make it grow,
  // which the comparisons below would catch.
  const std::size_t records = ia.size();
  struct Case {
    const char* name;
    QString text;
    bool result;
    std::set<CCIndex::value_type> selected;
  };
  // In the first row only the plain a_ counts; tabs and line breaks separate words just as blanks
  // do. The long number is ten times 2^64, so wrapping would turn it into 0. A text of blanks is a
  // success that selects nothing, whereas an empty clipboard gives false.
  const Case cases[] = {
    {"words, signs, zero and reserved indices are skipped", "abc\t-3\n0 4 +" + a_ + " " + a_, true, {a.value}},
    {"past 64 bits", "184467440737095516160 " + b_, true, {b.value}},
    {"an index without a record makes none", u_ + "\n\n" + b_, true, {b.value}},
    {"empty clipboard", "", false, {}},
    {"only blanks", " \n ", true, {}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    clearAll(*mesh);
    board->setText(c.text);
    // A new process for each row, so an error message cannot be carried over from the row before.
    MeshPasteSelection paste(setup);
    EXPECT_EQ(paste.run(), c.result);
    // An empty clipboard is reported through the return value and errorMessage, not by throwing as
    // a missing mesh is.
    EXPECT_EQ(paste.errorMessage(),
              c.result ? QString() : QString("Mesh/Selection/Action/Paste Selection::run The clipboard holds no cells"));
    EXPECT_EQ(selection(*mesh), c.selected);
    EXPECT_EQ(ia.size(), records);
  }

  // Pasting adds to what is selected.
  clearAll(*mesh);
  select(*mesh, {b});
  board->setText(a_);
  EXPECT_TRUE(MeshPasteSelection(setup).run());
  EXPECT_EQ(selection(*mesh), (std::set<CCIndex::value_type>{a.value, b.value}));

  // Select Cells by Index reads the same way and also makes no record.
  clearAll(*mesh);
  MeshSelectCellsByIndex byIndex(setup);
  // The word x and the index without a record are skipped, which leaves a and b.
  byIndex.setParm("Index", a_ + " x " + u_ + "  " + b_);
  // Drops earlier notices, so the Properties bit checked below must come from this run.
  drawParms().takeChanges();
  EXPECT_TRUE(byIndex.run());
  EXPECT_EQ(selection(*mesh), (std::set<CCIndex::value_type>{a.value, b.value}));
  EXPECT_EQ(ia.size(), records);
  EXPECT_TRUE(drawParms().isChanged(CCDrawParms::Properties));
  // Here a list of blanks throws, unlike pasting blanks, which returns true.
  for(const char* blank : {"", "  \t "}) {
    byIndex.setParm("Index", blank);
    EXPECT_EQ(thrownText([&] { byIndex.run(); }), "Mesh/Selection/Action/Select Cells by Index::run No indices specified");
  }
}
