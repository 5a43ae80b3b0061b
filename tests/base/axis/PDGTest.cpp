// Principal directions of growth of the cells of one mesh into a later one.

#include "AxisTestUtil.h"

#include "MeshProcessAxis.hpp"
#include "MeshProcessPDG.hpp"

#include "cc/CCStructure.h"
#include "data/ColorMap.h"


#include <set>

using namespace vlt;
using namespace axistest;

namespace {

// 6 x 6 cells of 2 x 2 squares, cell (i, j) labelled 1 + i + 6 j; the later mesh is the earlier
// one stretched 2 along x, with cell 8 (i = 1, j = 1) unlabelled.
class Growth : public Axes {
protected:
  void SetUp() override
  {
    Axes::SetUp();
    ASSERT_NE(setup.getStack("Stack2", Process::CreateStack), nullptr);
    other = setup.getMesh("Stack2", Process::CurrentStack);
    ASSERT_NE(other, nullptr);
    const auto label = [](const P3& c) { return 1 + int(c[0] / 2) + 6 * int(c[1] / 2); };
    grid("Earlier", 12, 12, 1.0, label);
    vlt::test::Surface later = vlt::test::plane(12, 12, 1.0, 0.0);
    for(auto& p : later.points)
      p[0] *= 2;
    labelledSurface(*other, "Later", later, [&](const P3& c) {
      const int l = label(P3(c[0] / 2, c[1], c[2]));
      return l == 8 ? 0 : l;
    });
    mesh->setLabeling("Labels");
    other->setLabeling("Labels");
  }
  Mesh* other = nullptr;
};

} // namespace

TEST_F(Growth, ScaledCopyGivesStretchTwoAlongX)
{
  ComputePDGs p(setup);
  StderrCapture err;
  ASSERT_EQ(thrownText([&] { EXPECT_TRUE(p.run()); }), "");
  const CellAxisAttr& pdg1 = mesh->cellAxisAttr("Earlier", "PDG", "Labels");
  const CellAxisAttr& pdg2 = other->cellAxisAttr("Later", "PDG", "Labels");
  // Cell 8 and the four cells that share a wall with it are skipped (their neighbours differ by a
  // 0 where 8 was), 31 computed.
  const std::set<int> skipped{2, 7, 8, 9, 14};
  EXPECT_EQ(pdg1.size(), 31u);
  EXPECT_EQ(pdg2.size(), 31u);
  for(int label = 1; label <= 36; ++label) {
    SCOPED_TRACE(label);
    const std::string computing = "Computing PDGs for cell " + std::to_string(label) + "\n";
    const std::string skipping = "Skipping PDGs for cell " + std::to_string(label);
    if(skipped.count(label)) {
      EXPECT_EQ(pdg1.count(label), 0u);
      EXPECT_NE(err.text().find(skipping), std::string::npos);
      continue;
    }
    EXPECT_NE(err.text().find(computing), std::string::npos);
    ASSERT_EQ(pdg1.count(label), 1u);
    EXPECT_LT(norm(pdg1[label].evals() - P3(2, 1, 0)), 1e-6);
    EXPECT_LT(parallelError(pdg1[label].ev1(), P3(1, 0, 0)), 1e-6);
    EXPECT_LT(parallelError(pdg2[label].ev1(), P3(1, 0, 0)), 1e-6);
    EXPECT_NEAR(mesh->heatAttr<double>("PDG_Ratio_Stretch", "Labels")[label], 2.0, 1e-6);
    EXPECT_NEAR(other->heatAttr<double>("PDG_Ratio_Stretch", "Labels")[label], 2.0, 1e-6);
  }
  EXPECT_EQ(mesh->heatAttr<double>("PDG_Ratio_Stretch", "Labels").size(), 31u);
  // A new axis: scale 10 / bound, no limit, lines 2 wide.
  const ColorMap& cm = mesh->cellAxisColorMap("Earlier", "PDG", "Labels");
  ASSERT_EQ(cm.channels.size(), 3u);
  EXPECT_NEAR(cm.channels[2].bounds[0], 5.0, 1e-5);
  EXPECT_EQ(cm.channels[2].bounds[1], 0.0);
  EXPECT_EQ(mesh->cellAxisLineWidth("Earlier", "PDG", "Labels"), 2.0);
  EXPECT_EQ(other->cellAxisLineWidth("Later", "PDG", "Labels"), 2.0);
  EXPECT_EQ(mesh->cellAxisCentersNormals("Earlier", "Labels").size(), 36u);

  // A second run keeps the bounds; "None" writes no heat map.
  mesh->cellAxisSetBounds("Earlier", "PDG", "Labels", 0, Vector<2, double>(7.0, 1.0));
  p.setParm("Compute Heat", "None");
  ASSERT_EQ(thrownText([&] { p.run(); }), "");
  const Vector<2, double> kept(7.0, 1.0);
  EXPECT_EQ(mesh->cellAxisColorMap("Earlier", "PDG", "Labels").channels[0].bounds, kept);
  EXPECT_FALSE(mesh->heatExists("PDG_None", "Labels"));
}

TEST_F(Growth, NamesAreCheckedAndFewLabelsGiveEmptyAxes)
{
  ComputePDGs p(setup);
  const struct {
    const char* cc1;
    const char* labeling1;
    const char* axis1;
    const char* cc2;
    const char* error;
  } rows[] = {
    {"", "Labels", "PDG", "Later", "Invalid CC name for mesh 1"},
    {"Earlier", "", "PDG", "Later", "Labeling empty for mesh 1"},
    {"Earlier", "Labels", "", "Later", "Invalid axis name for mesh 1"},
    {"Earlier", "Labels", "PDG", "", "Invalid CC name for mesh 2"},
  };
  for(const auto& r : rows)
    EXPECT_EQ(thrownText([&] { p.run(*mesh, r.cc1, r.labeling1, r.axis1, true, *other, r.cc2, "Labels", "PDG", false); }),
              std::string("Mesh/Cell Axis/PDG/Compute PDGs::run ") + r.error);
  EXPECT_TRUE(mesh->cellAxisAttrList("Earlier", "Labels").isEmpty());

  // Through an empty labeling every face is one region: nothing to compare, empty axes.
  mesh->labelMap("Tissue");
  other->labelMap("Tissue");
  StderrCapture err;
  ASSERT_EQ(thrownText([&] { p.run(*mesh, "Earlier", "Tissue", "PDG", true, *other, "Later", "Tissue", "PDG", true); }), "");
  EXPECT_TRUE(mesh->cellAxisAttr("Earlier", "PDG", "Tissue").empty());
  EXPECT_NE(err.text().find("Skipping PDGs for cell 0"), std::string::npos);
  p.setParm("Other Stack", "Nowhere");
  EXPECT_EQ(thrownText([&] { p.run(); }),
            "Mesh/Cell Axis/PDG/Compute PDGs::run Invalid stack name or no current stack: Nowhere");
}
