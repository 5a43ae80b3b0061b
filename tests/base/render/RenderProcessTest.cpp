// The render process: parameters, binding to a complex, and the order in which the change word
// calls the handlers.

#include "RenderTestUtil.h"
#include "ThrownText.h"

#include <QStringList>

#include <sstream>

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;

// Records the handlers finalize calls; optionally sets more bits from one of them.
class RecordingRender : public Render {
public:
  using Render::Render;
  QStringList calls;
  // Names the handler that raises setBits on the complex's change word. The match is on the full
  // recorded name, so propertiesChanged would need its digits too, as in
  // "propertiesChanged(1111)".
  QString setFrom;
  std::uint32_t setBits = 0;

  // Shared body of the overrides: it records the name, optionally raises bits and reports success.
  // The base handlers are not called, so a test sees only which handlers finalize picks and in
  // what order, with no arrays built.
  bool note(const QString& name, Mesh& m, const QString& cc)
  {
    calls << name;
    if(name == setFrom)
      m.drawParms(cc).changed(setBits);
    return true;
  }
  bool defaultDrawChoices(Mesh& m, const QString& c) override { return note("defaultDrawChoices", m, c); }
  bool updateRenderChoices(Mesh& m, const QString& c) override { return note("updateRenderChoices", m, c); }
  bool topologyChanged(Mesh& m, const QString& c) override { return note("topologyChanged", m, c); }
  bool positionsChanged(Mesh& m, const QString& c) override { return note("positionsChanged", m, c); }
  bool propertiesChanged(Mesh& m, const QString& c, bool a, bool b, bool s, bool h) override
  {
    // The four flags become digits in the recorded name, so a wrong flag fails the comparison just
    // as a wrong handler would. A word holding only ChangeLabels gives 0100, ChangeSignal 0010 and
    // ChangeHeat 0001, while a full properties update gives 1111.
    return note(QString("propertiesChanged(%1%2%3%4)").arg(int(a)).arg(int(b)).arg(int(s)).arg(int(h)), m, c);
  }
  bool axisChanged(Mesh& m, const QString& c) override { return note("axisChanged", m, c); }
  bool cellAxisChanged(Mesh& m, const QString& c) override { return note("cellAxisChanged", m, c); }
  bool polaritySignalChanged(Mesh& m, const QString& c) override { return note("polaritySignalChanged", m, c); }
  bool attributesChanged(Mesh& m, const QString& c) override { return note("attributesChanged", m, c); }
  bool customVertexChanged(Mesh& m, const QString& c) override { return note("customVertexChanged", m, c); }
  bool vertexSelectChanged(Mesh& m, const QString& c) override { return note("vertexSelectChanged", m, c); }
  bool faceSelectChanged(Mesh& m, const QString& c) override { return note("faceSelectChanged", m, c); }
  bool volumeSelectChanged(Mesh& m, const QString& c) override { return note("volumeSelectChanged", m, c); }
  bool selectPositionsChanged(Mesh& m, const QString& c) override { return note("selectPositionsChanged", m, c); }
  bool faceLabelsChanged(Mesh& m, const QString& c) override { return note("faceLabelsChanged", m, c); }
  bool createSelectedVertexEA(Mesh& m, const QString& c) override { return note("createSelectedVertexEA", m, c); }
  bool createCellEdgeEA(Mesh& m, const QString& c) override { return note("createCellEdgeEA", m, c); }
};

QStringList split(const char* s)
{
  // Skipping empty parts turns an empty text into an empty list, which is what a row expecting no
  // calls is compared with. Without it the list would hold one empty string.
  return QString(s).split(' ', Qt::SkipEmptyParts);
}

} // namespace

TEST(RenderProcess, DispatchOrderFollowsTheChangeWord)
{
  struct Row {
    const char* what;
    std::uint32_t bits;
    const char* calls;
  };
  // The rows fix two rules. A broad bit pulls in the handlers that depend on it: topology leads on
  // to positions, properties and the glyphs. A broad bit also replaces the narrower handler it
  // covers: with ChangePositions set, selectPositionsChanged is not called, although
  // ChangeSelectPositions alone calls it. A handler wanted for two reasons still runs once, as
  // polaritySignalChanged does in the topology row.
  const Row rows[] = {
    {"topology", CCD::ChangeTopology,
     "topologyChanged positionsChanged propertiesChanged(1111) createSelectedVertexEA axisChanged cellAxisChanged "
     "polaritySignalChanged attributesChanged customVertexChanged createCellEdgeEA"},
    {"labels only", CCD::ChangeLabels, "propertiesChanged(0100) createCellEdgeEA"},
    {"signal only", CCD::ChangeSignal, "propertiesChanged(0010)"},
    {"heat only", CCD::ChangeHeat, "propertiesChanged(0001)"},
    {"draw choices", CCD::ChangeDrawChoices, "defaultDrawChoices updateRenderChoices"},
    {"positions with dragged vertices", CCD::ChangePositions | CCD::ChangeSelectPositions,
     "positionsChanged polaritySignalChanged"},
    {"dragged vertices", CCD::ChangeSelectPositions, "selectPositionsChanged"},
    {"polarity and face selection", CCD::ChangePolaritySignal | CCD::ChangeFaceSelect,
     "polaritySignalChanged faceSelectChanged"},
    {"vertex selection", CCD::ChangeVertexSelect, "customVertexChanged vertexSelectChanged"},
    {"volume selection", CCD::ChangeVolumeSelect, "polaritySignalChanged volumeSelectChanged"},
    {"face labels", CCD::ChangeFaceLabels, "faceLabelsChanged"},
    {"properties swallow the partial handlers",
     CCD::ChangeProperties | CCD::ChangeLabels | CCD::ChangeVertexSelect | CCD::ChangeFaceLabels,
     "propertiesChanged(1111) createSelectedVertexEA axisChanged cellAxisChanged polaritySignalChanged "
     "attributesChanged customVertexChanged createCellEdgeEA"},
    {"unread bits", 0x10 | 0x200, ""},
  };
  for(const Row& row : rows) {
    // Each row gets its own world and recorder, so neither bits nor recorded calls carry over from
    // the row before.
    RenderWorld w;
    w.cs("Mesh");
    RecordingRender r(w.setup);
    r.setParm("CC Name", "Mesh");
    w.dp().changed(row.bits);
    EXPECT_TRUE(r.finalize(&w.window)) << row.what;
    EXPECT_EQ(r.calls, split(row.calls)) << row.what << ": " << r.calls.join(' ').toStdString();
    // A successful finalize clears the whole word, including bits that lead to no handler, as the
    // last row shows.
    EXPECT_EQ(w.dp().changes(), 0u) << row.what;
  }

  // Bits a handler sets are seen by the later steps.
  RenderWorld w;
  w.cs("Mesh");
  RecordingRender r(w.setup);
  r.setParm("CC Name", "Mesh");
  // The word starts with ChangePositions alone, and ChangeLabels is raised only while
  // positionsChanged runs. The expected propertiesChanged(0100) and createCellEdgeEA therefore
  // appear only if finalize reads the live word at each step, not a copy taken at the start.
  r.setFrom = "positionsChanged";
  r.setBits = CCD::ChangeLabels;
  w.dp().changed(CCD::ChangePositions);
  EXPECT_TRUE(r.finalize(&w.window));
  EXPECT_EQ(r.calls, split("positionsChanged polaritySignalChanged propertiesChanged(0100) createCellEdgeEA"));
  EXPECT_EQ(w.dp().changes(), 0u);
}

TEST(RenderProcess, FinalizeWithoutMeshOrParentKeepsTheWord)
{
  RenderWorld w;
  w.cs("Mesh");
  RecordingRender r(w.setup);
  // This word must survive each refused call below, so that the pending work is still known when a
  // later call succeeds.
  w.dp().changed(CCD::ChangeTopology | CCD::ChangeLabels);

  // No parent: nothing happens.
  r.setParm("CC Name", "Mesh");
  EXPECT_TRUE(r.finalize(nullptr));
  EXPECT_TRUE(r.calls.isEmpty());

  // A stack that does not exist.
  r.setParm("Stack", "Nowhere");
  std::ostringstream err;
  // The messages go to std::cerr, so its buffer is swapped for a local one. It must be put back
  // before err is destroyed. The checks in between are EXPECT, not ASSERT, because an ASSERT would
  // return early and skip the restore.
  std::streambuf* old = std::cerr.rdbuf(err.rdbuf());
  EXPECT_FALSE(r.finalize(&w.window));
  // The stack is reset first, so that the next failure comes from the complex name and not from
  // the stack.
  r.setParm("Stack", "");
  r.setParm("CC Name", "");
  EXPECT_FALSE(r.finalize(&w.window));
  // A name without a complex would otherwise make one.
  r.setParm("CC Name", "Ghost");
  EXPECT_FALSE(r.finalize(&w.window));
  std::cerr.rdbuf(old);
  EXPECT_NE(err.str().find("Mesh/System/Render/Render::finalize Invalid mesh: Nowhere"), std::string::npos);
  EXPECT_NE(err.str().find("Mesh/System/Render/Render::finalize Invalid CC name: \n"), std::string::npos);
  EXPECT_FALSE(w.mesh.exists("Ghost"));
  EXPECT_TRUE(r.calls.isEmpty());
  EXPECT_EQ(w.dp().changes(), CCD::ChangeTopology | CCD::ChangeLabels);

  // A handler that throws leaves the word as it was.
  class Throwing : public RecordingRender {
  public:
    using RecordingRender::RecordingRender;
    bool positionsChanged(Mesh&, const QString&) override { throw QString("stop"); }
  } t(w.setup);
  t.setParm("CC Name", "Mesh");
  EXPECT_THROW(t.finalize(&w.window), QString);
  // Two bits more than were set above. The recorded topologyChanged raises none, so finalize
  // itself adds ChangePositions and ChangeProperties to the word before it reaches
  // positionsChanged. They remain after the throw, along with the original two.
  EXPECT_EQ(w.dp().changes(), CCD::ChangeTopology | CCD::ChangeLabels | CCD::ChangePositions | CCD::ChangeProperties);
}

TEST(RenderProcess, ParametersAndBinding)
{
  RenderWorld w;
  // The list is compared as a whole, so order counts as well as spelling. The choices are looked
  // up by the same position: index 4 is "Cell Edges".
  const QStringList names = {"Stack", "CC Name", "Default Choices", "Selected Edges", "Cell Edges",
                             "Volume Face Signal", "Volume Face Heat", "Face Normals", "Triangle Fan", "Blending",
                             "Hide Selection", "Axis Offset", "Axis Center Offset", "Cell Axis Offset",
                             "Cell Axis Center Offset", "Default Color"};
  Render r(w.setup);
  EXPECT_EQ(r.name(), "Mesh/System/Render/Render");
  EXPECT_EQ(r.parmNames(), names);
  EXPECT_EQ(r.parmChoice()[4], QStringList({"Yes", "No", "Default"}));

  // No mesh or complex is bound yet, and processParms reports that by throwing.
  EXPECT_THROW(r.processParms(), QString);
  buildTriMesh(w.mesh, "Tri", TriGrid(1).pos, TriGrid(1).tris);
  buildSurface(w.mesh, "Mesh", QuadStrip(1).pos, QuadStrip(1).faces);

  // "Cell Edges": Default follows the complex's type; Yes and No (and the words that read as
  // them) are a Boolean; anything else is refused.
  struct Row {
    const char* value;
    const char* cc;
    bool cellEdges;
  };
  // Yes and No are each paired with the complex whose default is the opposite, so a value that was
  // ignored would show. The last row checks that case does not matter.
  const Row rows[] = {{"Default", "Tri", true}, {"Default", "Mesh", false}, {"Yes", "Mesh", true},
                      {"no", "Tri", false}, {"default", "Tri", true}};
  // Mesh and complex name are set by hand here, in place of a call to initialize.
  r.mesh = &w.mesh;
  for(const Row& row : rows) {
    r.ccName = row.cc;
    r.setParm("Cell Edges", row.value);
    r.processParms();
    EXPECT_EQ(r.cellEdges, row.cellEdges) << row.value << " " << row.cc;
  }
  r.setParm("Cell Edges", "Usual");
  EXPECT_EQ(thrownText([&] { r.processParms(); }),
            "Parameter 'Cell Edges' must be one of 'Yes', 'No', 'Default', got 'Usual'");
  // Back to an accepted value, since the refused one would make the following processParms calls
  // throw as well.
  r.setParm("Cell Edges", "Default");
  r.setParm("Default Color", "1 2 3 4");
  r.setParm("Axis Offset", "2.5");
  r.processParms();
  EXPECT_EQ(r.defaultColor, Colorb(1, 2, 3, 4));
  EXPECT_EQ(r.axisOffset, 2.5f);
  r.setParm("Axis Offset", "junk");
  EXPECT_EQ(thrownText([&] { r.processParms(); }), "Parameter 'Axis Offset' must be a number, got 'junk'");

  // initialize binds the current complex, names this process for it and asks for a full draw.
  Render b(w.setup);
  // run needs a bound process: it throws here and succeeds after initialize below.
  EXPECT_THROW(b.run(), QString);
  EXPECT_TRUE(b.initialize(nullptr));
  EXPECT_TRUE(b.initialize(&w.window));
  EXPECT_EQ(b.parm("CC Name"), "Mesh");
  EXPECT_EQ(b.ccName, "Mesh");
  EXPECT_EQ(w.mesh.ccAttr("Mesh", "RenderProcess"), "Mesh/System/Render/Render");
  EXPECT_TRUE(w.dp().isChanged(CCD::ChangeTopology));
  EXPECT_TRUE(w.dp().isChanged(CCD::ChangeDrawChoices));
  EXPECT_TRUE(b.run());
  b.setParm("Stack", "Nowhere");
  // An unknown stack makes initialize throw, whereas finalize prints a message and returns false
  // for the same value.
  EXPECT_THROW(b.initialize(&w.window), QString);

  // rewind shows the faces only and leaves the draw-choice bit for the next refresh.
  Render c(w.setup);
  EXPECT_THROW(c.rewind(nullptr), QString);
  c.initialize(&w.window);
  // initialize has already raised ChangeDrawChoices. Finalize clears it here, so the bit found at
  // the end can only come from rewind.
  EXPECT_TRUE(c.finalize(&w.window));
  EXPECT_EQ(w.dp().changes(), 0u);
  EXPECT_TRUE(c.rewind(nullptr));
  EXPECT_FALSE(w.dp().isGroupVisible("Vertices"));
  EXPECT_FALSE(w.dp().isGroupVisible("Edges"));
  EXPECT_TRUE(w.dp().isGroupVisible("Faces"));
  EXPECT_TRUE(w.dp().isChanged(CCD::ChangeDrawChoices));
}
