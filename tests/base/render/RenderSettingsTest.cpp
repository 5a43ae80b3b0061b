// The render settings processes: line widths, point sizes, polarity band settings and the empty
// colour of the current signal.

#include "RenderTestUtil.h"

#include "ThrownText.h"

#include "core/Registration.h"

#include <functional>
#include <typeinfo>
#include <utility>

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;

// A complex with a current render choice in the group.
void showChoice(CCDrawParms& dp, const QString& group, const QString& choice)
{
  dp.createDrawChoice(1, group, choice, "", "", "", "", "", "");
  dp.renderChoice(group, choice);
  // gtest allows ASSERT_TRUE only in a function that returns void, so this helper hands nothing
  // back.
  ASSERT_TRUE(dp.setRenderChoice(group, choice));
}

// The text comes back by reference, so the typed test below can also overwrite a stored setting.
// "unset" equals none of the values expected here, so a check that read it would fail.
QString& setting(RenderWorld& w, const QString& group, const QString& choice, const QString& key)
{
  return w.dp().drawParm("Mesh", group, choice, key, "unset");
}

} // namespace

// Each row gets its own world: prepare it, empty the change flags, run the registered process,
// then compare either the error text or the stored setting and the posted flags. Parameters a row
// leaves out keep their defaults, and an empty Choice stands for the current one that showChoice
// sets.
TEST(RenderSettings, ProcessesWriteTheSettingsOfTheirChoice)
{
  struct Row {
    const char* what;
    const char* process;
    std::vector<std::pair<QString, QString>> parms;
    std::function<void(RenderWorld&)> prepare;
    // Empty when the run has to succeed. With any other text, check and posted are not read.
    std::string error;
    std::function<void(RenderWorld&)> check;
    // The change flags the run has to post, 0 when the setting is already in place.
    std::uint32_t posted;
  };
  // Sizes are compared as numbers and written in short form: Point Size "1.0" is stored as "1",
  // while "2" against the stored "2.0" posts nothing and leaves the old text.
  const Row rows[] = {
    {"line width of the current edge choice", "Mesh/System/Render/Set Line Width", {{"Line Width", "2.5"}},
     [](RenderWorld& w) { showChoice(w.dp(), "Edges", "Cell Edges"); }, "",
     [](RenderWorld& w) { EXPECT_EQ(setting(w, "Edges", "Cell Edges", "Line Width"), "2.5"); }, CCD::DrawChoices},
    {"line width of the current choice of another group", "Mesh/System/Render/Set Line Width",
     {{"Group", "Faces"}, {"Line Width", "4"}}, [](RenderWorld& w) { showChoice(w.dp(), "Faces", "Labels"); }, "",
     [](RenderWorld& w) { EXPECT_EQ(setting(w, "Faces", "Labels", "Line Width"), "4"); }, CCD::DrawChoices},
    {"a new point size setting", "Mesh/System/Render/Set Point Size", {{"Choice", "Dots"}, {"Point Size", "1.0"}},
     [](RenderWorld&) {}, "", [](RenderWorld& w) { EXPECT_EQ(setting(w, "Vertices", "Dots", "Point Size"), "1"); },
     CCD::DrawChoices},
    {"point size already in place", "Mesh/System/Render/Set Point Size", {{"Choice", "Dots"}, {"Point Size", "2"}},
     [](RenderWorld&) {}, "", [](RenderWorld& w) { EXPECT_EQ(setting(w, "Vertices", "Dots", "Point Size"), "2.0"); },
     0},
    {"polarity corners switched off", "Mesh/System/Render/Set Polarity Properties",
     {{"Round Corners", "No"}}, [](RenderWorld& w) { showChoice(w.dp(), "Polarity", "PIN"); }, "",
     [](RenderWorld& w) {
       // The row gives no Width, so the default 0.5 applies and the width stays there while the
       // corners change.
       EXPECT_EQ(setting(w, "Polarity", "PIN", "Polarity Width"), "0.5");
       EXPECT_EQ(setting(w, "Polarity", "PIN", "Polarity Round Corners"), "No");
     },
     CCD::PolaritySignal},
    {"polarity width", "Mesh/System/Render/Set Polarity Properties", {{"Choice", "PIN"}, {"Width", "0.25"}},
     [](RenderWorld&) {}, "",
     [](RenderWorld& w) {
       EXPECT_EQ(setting(w, "Polarity", "PIN", "Polarity Width"), "0.25");
       EXPECT_EQ(setting(w, "Polarity", "PIN", "Polarity Round Corners"), "Yes");
     },
     CCD::PolaritySignal},
    {"polarity already in place", "Mesh/System/Render/Set Polarity Properties", {{"Choice", "PIN"}},
     [](RenderWorld&) {}, "", [](RenderWorld&) {}, 0},
    {"no current polarity choice", "Mesh/System/Render/Set Polarity Properties", {}, [](RenderWorld&) {},
     "Mesh/System/Render/Set Polarity Properties::run No current render choice", [](RenderWorld&) {}, 0},
    {"no current complex", "Mesh/System/Render/Set Line Width", {{"Choice", "Edges"}},
     [](RenderWorld& w) { w.mesh.setCCName(""); }, "Mesh/System/Render/Set Line Width::run No current cell complex",
     [](RenderWorld&) {}, 0},
    {"no current mesh", "Mesh/System/Render/Set Point Size", {{"Choice", "Dots"}},
     [](RenderWorld& w) { w.setup.processData()->meshes.clear(); },
     "Mesh/System/Render/Set Point Size::run No current mesh", [](RenderWorld&) {}, 0},
    {"empty colour", "Mesh/System/Render/Set Empty Color", {{"Empty Color", "0 0 0 0"}},
     [](RenderWorld& w) {
       // The colour goes into the colour map of the current signal, so Area has to exist and be
       // current before the run.
       w.mesh.signalAttr<double>("Area");
       w.mesh.setSignal("Area");
     },
     "", [](RenderWorld& w) { EXPECT_EQ(w.mesh.signalColorMap("Area").emptyColor, Colorb(0, 0, 0, 0)); },
     CCD::Properties},
    {"empty colour without a mesh", "Mesh/System/Render/Set Empty Color", {},
     [](RenderWorld& w) { w.setup.processData()->meshes.clear(); }, "RenderSetEmptyColor::run No current mesh",
     [](RenderWorld&) {}, 0},
  };
  for(const Row& row : rows) {
    RenderWorld w;
    // The complex has to be called "Mesh", since dp() and setting() look it up under that name.
    buildSurface(w.mesh, "Mesh", QuadStrip(1).pos, QuadStrip(1).faces);
    row.prepare(w);
    // Takes away what building and preparing posted, so that changes() below holds the flags of
    // the run alone.
    w.dp().takeChanges();
    Process* p = w.setup.getProcess(row.process);
    ASSERT_NE(p, nullptr) << row.what;
    // The one instance of each process keeps the values of the rows before.
    ASSERT_TRUE(p->setParms(p->parmDefaults()));
    for(const auto& parm : row.parms)
      p->setParm(parm.first, parm.second);
    if(!row.error.empty()) {
      EXPECT_EQ(thrownText([p] { p->run(); }), row.error) << row.what;
      continue;
    }
    // A setting already in place is no error.
    EXPECT_TRUE(p->run()) << row.what;
    // The check runs before the flags are read, so a check that posted a change itself would break
    // the comparison.
    row.check(w);
    EXPECT_EQ(w.dp().changes(), row.posted) << row.what;
  }
}

TEST(RenderSettings, TypedRunsTellWhetherTheSettingChanged)
{
  RenderWorld w;
  buildSurface(w.mesh, "Mesh", QuadStrip(1).pos, QuadStrip(1).faces);
  RenderSetLineWidth width(w.setup);
  // The first run writes 3 and returns true; the same call again finds 3 in place, returns false
  // and posts nothing.
  EXPECT_TRUE(width.run(w.mesh, "Mesh", "Edges", "Edges", 3));
  w.dp().takeChanges();
  EXPECT_FALSE(width.run(w.mesh, "Mesh", "Edges", "Edges", 3));
  EXPECT_EQ(w.dp().changes(), 0u);
  EXPECT_EQ(setting(w, "Edges", "Edges", "Line Width"), "3");

  RenderSetPolarityProperties polarity(w.setup);
  // PIN starts with width 0.5 and round corners, so these values change nothing; switching the
  // corners off does.
  EXPECT_FALSE(polarity.run(w.mesh, "Mesh", "Polarity", "PIN", 0.5, true));
  EXPECT_TRUE(polarity.run(w.mesh, "Mesh", "Polarity", "PIN", 0.5, false));
  // A setting that does not read as a number is rewritten.
  setting(w, "Polarity", "PIN", "Polarity Width") = "wide";
  EXPECT_TRUE(polarity.run(w.mesh, "Mesh", "Polarity", "PIN", 0.5, false));
  EXPECT_EQ(setting(w, "Polarity", "PIN", "Polarity Width"), "0.5");

  // The four register after the render process, in this order.
  QStringList registered;
  for(const Registration* r : Registration::registrations())
    registered << r->typeName();
  // From -1 a type at index 0 still passes, while a type missing from the list gives -1 and fails.
  // Other registrations may lie between the five.
  int last = -1;
  for(const char* type : {typeid(Render).name(), typeid(RenderSetLineWidth).name(), typeid(RenderSetPointSize).name(),
                          typeid(RenderSetPolarityProperties).name(), typeid(RenderSetEmptyColor).name()}) {
    const int at = registered.indexOf(type);
    EXPECT_GT(at, last) << type;
    last = at;
  }
  RenderSetPolarityProperties fresh(w.setup);
  // Names and defaults pair up by position, "0.5" with Width and "Yes" with Round Corners; the
  // polarity rows of the table above rest on these defaults.
  EXPECT_EQ(fresh.parmNames(), QStringList({"CC Name", "Group", "Choice", "Width", "Round Corners"}));
  EXPECT_EQ(fresh.parmDefaults(), QStringList({"", "Polarity", "", "0.5", "Yes"}));
}
