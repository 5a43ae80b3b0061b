// The runs that clear voxels by their place (outside clipping planes, a mesh, a cutting surface),
// erode or delete labels or add voxels to the canvas, on a store of mapped values: the voxels
// they clear hold the number 0 of the store's values, whatever level that takes, in memory and in
// the TIFF saved after, and the others keep their values.

#include "MeasuresTestUtil.h"
#include "Surfaces.h"
#include "ThrownText.h"

#include "data/Clip.h"
#include "data/CuttingSurface.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/FloatVoxels.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <vector>

using namespace measuretest;

namespace {

// Values -500 to 1000 on a linear scale: 0 lies between two levels, far above the levels held.
FloatMapping signedValues()
{
  FloatMapping m;
  m.mapped = true;
  m.low = -500;
  m.high = 1000;
  return m;
}

// Counts 72 to 160598 from level 1: no level holds 0, which lies below every value.
FloatMapping counts()
{
  FloatMapping m;
  m.mapped = true;
  m.low = 72;
  m.high = 160598;
  m.lowLevel = 1;
  return m;
}

} // namespace

// The same run on plain voxels (none of them 0) tells the voxels it clears: on each mapped store
// those read as 0 and every other voxel as the value of the plain run's level.
TEST(ClearedVoxels, HoldTheZeroOfTheStoresValues)
{
  struct Row {
    const char* path;
    std::map<QString, QString> parms;
    bool labels = false;
  };
  const Row rows[] = {
    {"Stack/Canvas/Clip Stack", {}},
    {"Stack/Canvas/Clip Stack", {{"Labels", "Yes"}}, true},
    {"Stack/Canvas/Resize Canvas", {{"Relative", "Yes"}, {"Center", "Yes"}, {"X", "4"}, {"Y", "2"}}},
    {"Stack/Canvas/Shift Stack", {{"X", "3"}, {"Y", "-2"}, {"Z", "1"}}},
    {"Stack/Morphology/Trim Stack to Bezier", {{"Distance", "3"}, {"Points", "20"}}},
    {"Stack/Mesh Interaction/Trim Stack", {}},
    {"Stack/Mesh Interaction/Fill Stack from Mesh", {{"Fill Value", "0"}}},
    {"Stack/Mesh Interaction/Annihilate", {}},
    {"Stack/Mesh Interaction/Annihilate", {{"Invert", "Yes"}, {"By Label", "Yes"}}, true},
    {"Stack/Mesh Interaction/Delete Outside Mesh", {{"Store", ""}, {"Threshold", "2"}}, true},
    {"Stack/Morphology/Erode", {}, true},
    {"Stack/Morphology/Opening", {}, true},
    {"Stack/Morphology/Erode by Label", {}, true},
    {"Stack/Morphology/Open by Label", {}, true},
    {"Stack/Segmentation/Delete Labels by Threshold", {{"Min Voxels", "250"}}, true},
  };
  const unsigned n = 16;
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  for(const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + (row.labels ? " on labels" : ""));
    MeasureMesh m;
    test::addSurface(m.mesh, "Mesh", test::sphere(5.0, 3));
    for(const CCIndex v : m.cs().cellsOfDimension(0))
      m.ia()[v].label = 1;
    Clip& clip = *m.setup.clip1();
    clip.enabled = true;
    clip.width = 6.f;
    clip.normal = {{1.f, 0.f, 0.f}};
    CuttingSurface& surface = m.setup.processData()->cuttingSurface;
    surface.mode = CuttingSurface::Plane;
    surface.size = {{6.0, 4.0, 1.0}};

    // The plain run's levels, then each mapped run's values.
    std::vector<ushort> plain;
    for(const FloatMapping& mapping : {FloatMapping(), signedValues(), counts()}) {
      m.stack.setSize(Vector<3, unsigned>(n, n, n));
      m.stack.setStep(Vector<3, double>(1, 1, 1));
      m.stack.setOrigin(Vector<3, double>(-0.5 * n, -0.5 * n, -0.5 * n));
      Store& store = *m.stack.currentStore();
      store.setLabels(row.labels);
      // Labels: the cell of the mesh, and a label per column of x around it.
      for(std::size_t i = 0; i < store.data().size(); ++i) {
        const Point c = m.stack.imageToWorld(Vector<3, std::size_t>(i % n, (i / n) % n, i / (n * n)));
        store.data()[i] = ushort(!row.labels ? 1 + i % 1000 : norm(c) < 4.5 ? 1 : 2 + i % n);
      }
      store.setFloatMapping(mapping);
      Process* p = m.setup.getProcess(row.path);
      ASSERT_NE(p, nullptr);
      for(const auto& parm : row.parms)
        p->setParm(parm.first, parm.second);
      bool ran = false;
      ASSERT_EQ(test::thrownText([&] { ran = p->run(); }), "");
      ASSERT_TRUE(ran) << p->errorMessage().toStdString();
      if(!mapping.mapped) {
        plain.assign(store.data().begin(), store.data().end());
        EXPECT_NE(std::count(plain.begin(), plain.end(), ushort(0)), 0);
        EXPECT_NE(std::count(plain.begin(), plain.end(), ushort(0)), std::ptrdiff_t(plain.size()));
        continue;
      }
      SCOPED_TRACE(mapping.text().toStdString());
      const FloatMapping& written = store.floatMapping();
      ASSERT_EQ(store.data().size(), plain.size());
      std::size_t off = 0, first = 0;
      for(std::size_t i = 0; i < plain.size(); ++i) {
        const double want = plain[i] == 0 ? 0.0 : mapping.value(plain[i]);
        if(written.value(store.data()[i]) != want && off++ == 0)
          first = i;
      }
      EXPECT_EQ(off, 0u) << "first at " << first << ": " << written.value(store.data()[first]) << " for level "
                         << plain[first] << ", " << written.text().toStdString();

      // The TIFF it saves holds them: 0 where cleared, the others within a step of the scale.
      const QString saved = folder.filePath("cleared.tif");
      Process* save = m.setup.getProcess("Stack/System/Save");
      ASSERT_NE(save, nullptr);
      save->setParm("File Name", saved);
      ASSERT_TRUE(save->initialize(nullptr));
      ASSERT_TRUE(save->run()) << save->errorMessage().toStdString();
      Process* open = m.setup.getProcess("Stack/System/Open");
      ASSERT_NE(open, nullptr);
      open->setParm("File Name", saved);
      ASSERT_TRUE(open->run()) << open->errorMessage().toStdString();
      const Store& back = *m.stack.currentStore();
      ASSERT_EQ(back.data().size(), plain.size());
      const double step = (mapping.high - mapping.low) / 65535;
      std::size_t far = 0;
      for(std::size_t i = 0; i < plain.size(); ++i) {
        const double got = back.floatMapping().value(back.data()[i]);
        far += plain[i] == 0 ? got != 0.0 : !(std::fabs(got - mapping.value(plain[i])) <= step);
      }
      EXPECT_EQ(far, 0u) << back.floatMapping().text().toStdString();
    }
  }
}
