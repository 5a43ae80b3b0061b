// Save Global Transform against numpy's inv(F1) F2.

#include "ToolsTestSupport.h"

#include "ToolsProcessTransform.hpp"

#include "data/Stack.h"
#include "geom/FrameMatrix.h"

#include <QJsonArray>

#include <QGLViewer/manipulatedFrame.h>

#include <random>

using namespace vlt;
using namespace vlt::test;

namespace {

// Checks the file that Save Global Transform writes for the frames of Stack1 and Stack2. Equal
// frames must give the identity. Random frames are saved one pair at a time, then handed to the
// Python oracle in a single job, and its matrices are compared with the numbers read back. The
// last test covers a missing stack and the file name's suffix.
class GlobalTransform : public WithToolWindow {
protected:
  // Splits on spaces alone, so a count of 16 also shows that the rows are not parted by newlines.
  // A word that is no number would still count, as 0.
  std::vector<double> numbers(const QString& file)
  {
    std::vector<double> out;
    for(const QString& w : QString::fromUtf8(readFile(file)).split(' ', Qt::SkipEmptyParts))
      out.push_back(w.toDouble());
    return out;
  }
};

// Row by row, so element (i, j) lands at 4 * i + j, the order in which the file's numbers are
// compared.
QJsonArray json(const Matrix<4, 4, double>& m)
{
  QJsonArray a;
  for(size_t i = 0; i < 4; ++i)
    for(size_t j = 0; j < 4; ++j)
      a.append(m(i, j));
  return a;
}

}

TEST_F(GlobalTransform, EqualAndRandomRigidFrames)
{
  Stack* s1 = makeStack("Stack1");
  Stack* s2 = makeStack("Stack2");
  SaveGlobalTransform save(setup);
  const qglviewer::Quaternion turn(qglviewer::Vec(1, 2, 3), 0.7);
  for(Stack* s : {s1, s2}) {
    s->frame().setPosition(5, -3, 2);
    s->frame().setOrientation(turn);
  }
  ASSERT_TRUE(save.run(path("same.txt"))) << save.errorMessage().toStdString();
  const std::vector<double> id = numbers(path("same.txt"));
  ASSERT_EQ(id.size(), 16u);
  // In a flat 4x4 matrix the diagonal sits at 0, 5, 10 and 15.
  for(size_t k = 0; k < 16; ++k)
    EXPECT_NEAR(id[k], k % 5 == 0 ? 1.0 : 0.0, 1e-5) << k;
  EXPECT_TRUE(readFile(path("same.txt")).endsWith("\n"));

  // Random placements; Stack2 shown with its transform uses that frame.
  std::mt19937 rng(43);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  QJsonArray pairs;
  std::vector<std::vector<double>> written;
  for(int trial = 0; trial < 4; ++trial) {
    for(Stack* s : {s1, s2}) {
      // Must come before the activeFrame() calls, as it decides which frame they return; trials 1
      // and 3 switch it on for Stack2.
      s->setShowTrans(trial % 2 == 1 && s == s2);
      s->activeFrame().setPosition(100 * u(rng), 100 * u(rng), 100 * u(rng));
      s->activeFrame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(u(rng), u(rng), u(rng)), 3 * u(rng)));
    }
    ASSERT_TRUE(save.run(path("r.txt")));
    // Read at once, because the next trial overwrites r.txt.
    written.push_back(numbers(path("r.txt")));
    ASSERT_EQ(written.back().size(), 16u);
    // The oracle gets the frames as the stacks hold them, so the unspecified order in which the
    // u(rng) arguments are evaluated does not matter.
    pairs.append(QJsonArray{json(frameMatrix(s1->activeFrame())), json(frameMatrix(s2->activeFrame()))});
  }
  const OracleResult r = toolsOracle({{"op", "transform"}, {"pairs", pairs}});
  VLT_PYTHON_OR_SKIP(r);
  for(int trial = 0; trial < 4; ++trial) {
    const QJsonArray want = r.json()["m"].toArray()[trial].toArray();
    // The tolerance grows with the value: an expected 100 may be off by 0.00101, an expected 0 by
    // 0.00001.
    for(int k = 0; k < 16; ++k)
      EXPECT_NEAR(written[size_t(trial)][size_t(k)], want[k].toDouble(), 1e-5 * (1.0 + std::abs(want[k].toDouble())))
        << trial << ":" << k;
  }
}

TEST_F(GlobalTransform, MissingStackKeepsTheOldFileAndNamesGetTheSuffix)
{
  makeStack("Stack1");
  writeFile(folder, "old.txt", "old");
  SaveGlobalTransform save(setup);
  EXPECT_FALSE(save.run(path("old.txt")));
  EXPECT_TRUE(save.errorMessage().contains("Stack2")) << save.errorMessage().toStdString();
  // The failure has to come before the file is opened for writing, or the old text would be lost.
  EXPECT_EQ(readFile(path("old.txt")), "old");

  // A suffix in capitals counts as present, so M.TXT does not become M.TXT.txt.
  for(const auto& [given, stored] : {std::pair<const char*, const char*>{"m", "m.txt"}, {"M.TXT", "M.TXT"}}) {
    save.setParm("File Name", given);
    ASSERT_TRUE(save.initialize(nullptr));
    EXPECT_EQ(save.parm("File Name"), stored);
  }
  save.setParm("File Name", "");
  EXPECT_FALSE(save.initialize(nullptr));
}
