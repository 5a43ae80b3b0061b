// Key frames, their file, Play against scipy's Slerp, and rotation movies over a stand-in window.

#include "ToolsTestSupport.h"
#include "FinishesWithin.h"
#include "ThrownText.h"

#include "ToolsProcessAnimate.hpp"

#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "data/Mesh.h"
#include "data/Stack.h"

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedFrame.h>
#include <QJsonArray>

#include <chrono>
#include <cmath>

using namespace vlt;
using namespace vlt::test;

namespace {

class Animation : public WithToolWindow {
protected:
  void SetUp() override
  {
    WithToolWindow::SetUp();
    animVec.clear();
  }
  void TearDown() override { animVec.clear(); }

  // Makes a key frame whose slots differ from each other, so that swapped slots or components show
  // up in a comparison. With shift 2, slot 3 gets the position (6, -2, 4), and its angle is 0.3
  // more than the one passed in. Slots 0 and 4 are then overwritten.
  static Animate frame(double angle, int steps, double shift)
  {
    Animate a;
    for(std::size_t k = 0; k < Animate::Slots; ++k) {
      a.pos[k] = Vector<3, double>(shift * double(k), -shift, 2.0 * shift);
      a.orient[k] = Quaternion(Vector<3, double>(1.0, 2.0 * double(k) - 3.0, 0.5), angle + 0.1 * double(k));
      // The bits lie above the lower 32: k = 1 gives 8589934592, which a path through 32 bits
      // would turn into 0.
      a.word[k] = std::uint64_t(k) << 33;
    }
    // The camera looks along its z axis towards the centre (the position on its positive side).
    a.pos[0] = Vector<3, double>(3.0, -2.0, 400.0 + shift);
    a.orient[0] = Quaternion(Vector<3, double>(0.0, 1.0, 0.0), 0.2 * angle);
    // Clip2 stays put, exactly.
    a.pos[4] = Vector<3, double>();
    a.orient[4] = Quaternion();
    a.zoom = shift;
    a.centre = Vector<3, double>(1.0, shift, 0.0);
    a.steps = steps;
    return a;
  }
};

}

TEST_F(Animation, KeyFrameFileLayoutAndRoundTrip)
{
  AnimationSave save(setup);
  AnimationLoad load(setup);
  EXPECT_EQ(thrownText([&] { save.run(QString()); }), "Tools/Animate/Save::run Animation is empty");

  // A new key frame: zeros, identity orientations, 1 + 24 lines.
  animVec.resize(1);
  ASSERT_TRUE(save.run(path("one.txt")));
  const QList<QByteArray> lines = readFile(path("one.txt")).split('\n');
  ASSERT_EQ(lines.size(), 26);  // the last line end leaves an empty piece
  EXPECT_EQ(lines[0], "1");
  EXPECT_EQ(lines[1], "0 0 0");
  EXPECT_EQ(lines[8], "0 0 0 1");
  EXPECT_EQ(lines[24], "0");
  EXPECT_TRUE(lines[25].isEmpty());

  // Values come back to six significant digits; a file on one line reads the same.
  animVec = {frame(0.3, 10, 1.234567891), frame(1.1, -4, 7.0)};
  // All 64 bits set, the largest value a word can have; a signed reading of the text would not
  // take it.
  animVec[1].word[3] = ~std::uint64_t(0);
  const std::vector<Animate> saved = animVec;
  ASSERT_TRUE(save.run(path("two.txt")));
  // simplified() turns each run of whitespace, line ends included, into one blank, so the loader
  // cannot depend on lines.
  writeFile(folder, "flat.txt", readFile(path("two.txt")).simplified());
  for(const char* file : {"two.txt", "flat.txt"}) {
    // Five entries stand in the list before each load, so a size of 2 afterwards shows that load
    // replaces the list and does not append.
    animVec.resize(5);
    ASSERT_TRUE(load.run(path(file)));
    ASSERT_EQ(animVec.size(), 2u);
    for(std::size_t f = 0; f < 2; ++f) {
      for(std::size_t k = 0; k < Animate::Slots; ++k) {
        for(std::size_t i = 0; i < 3; ++i)
          EXPECT_NEAR(animVec[f].pos[k][i], saved[f].pos[k][i], 1e-5 * (1.0 + std::abs(saved[f].pos[k][i])));
        for(std::size_t i = 0; i < 4; ++i)
          EXPECT_NEAR(animVec[f].orient[k][i], saved[f].orient[k][i], 1e-6);
        EXPECT_EQ(animVec[f].word[k], saved[f].word[k]);
      }
      EXPECT_EQ(animVec[f].steps, saved[f].steps);
      EXPECT_NEAR(animVec[f].zoom, saved[f].zoom, 1e-5);
    }
  }
  // 1.234567891 is written as 1.23457. The bound in the loop, about 2e-5 here, would also accept
  // the unrounded value; this one does not.
  EXPECT_NEAR(animVec[0].pos[1][0], 1.23457, 1e-12);
}

// The text with one line replaced.
QByteArray withLine(const QByteArray& text, int line, const QByteArray& replacement)
{
  QList<QByteArray> lines = text.split('\n');
  lines[line] = replacement;
  return lines.join('\n');
}

TEST_F(Animation, DamagedFilesAreRefusedAndKeepTheList)
{
  animVec = {frame(0.2, 3, 1.0), frame(0.4, 3, 2.0)};
  AnimationSave(setup).run(path("good.txt"));
  const QByteArray good = readFile(path("good.txt"));
  // The body starts with the first line end, so any count can be put in front of it. "1000000000"
  // + body then promises a billion key frames over the data of two.
  const QByteArray body = good.mid(good.indexOf('\n'));
  const struct {
    const char* name;
    QByteArray text;
    const char* message;
  } cases[] = {
    {"zero", "0" + body, "Input file is empty"},
    {"no number", "frames" + body, "Input file is empty"},
    {"empty", "", "Input file is empty"},
    {"a billion", "1000000000" + body, "cut short"},
    {"cut", good.left(good.size() - 12), "cut short"},
    {"text for a number", withLine(good, 3, "1 x 2"), "no finite number"},
    {"nan", withLine(good, 3, "1 nan 2"), "no finite number"},
    {"word not a number", withLine(good, 16, "-1"), "no visibility word"},
  };
  for(const auto& c : cases) {
    writeFile(folder, "bad.txt", c.text);
    const std::string thrown = thrownText([&] { AnimationLoad(setup).run(path("bad.txt")); });
    EXPECT_NE(thrown.find(c.message), std::string::npos) << c.name << ": " << thrown;
    // The list must keep its two entries after every refusal, which also gives the next case the
    // same start.
    ASSERT_EQ(animVec.size(), 2u) << c.name;
    EXPECT_EQ(animVec[1].steps, 3) << c.name;
  }
  EXPECT_EQ(thrownText([&] { AnimationLoad(setup).run(path("none.txt")); }),
            "Tools/Animate/Load::run Cannot open file: " + path("none.txt").toStdString());
}

TEST_F(Animation, PlayInterpolatesLikeScipyAndSkipsUnchangedPlacements)
{
  AnimationPlay play(setup);
  animVec = {frame(0.2, 0, 1.0)};
  EXPECT_EQ(thrownText([&] { play.run(false); }), "Tools/Animate/Play::run There must be at least 2 key frames");

  // The third key frame's 0 steps make its segment a jump: still 11 redraws.
  animVec = {frame(0.2, 0, 1.0), frame(2.9, 10, 5.0), frame(0.0, 0, 9.0)};
  animVec[1].word[4] = animVec[0].word[4];
  ASSERT_TRUE(play.run(false));
  // The second key frame's 10 steps lead from the first key frame to it. Both ends are drawn,
  // steps 0 to 10, which makes 11 redraws and as many camera commands.
  EXPECT_EQ(window.count(0), 11);
  EXPECT_EQ(window.count(14), 11);

  std::vector<Quaternion> got;
  int clip2 = 0;
  for(const auto& c : window.commands) {
    if(c.code == 13 && c.args[0] == "Stack2") {
      // The rotation arrives as text, so the bound of 1e-12 below also requires that text to carry
      // nearly full double precision.
      const Vector<4, double> q = stringTo<Vector<4, double>>(c.args[3]);
      got.emplace_back(q[0], q[1], q[2], q[3]);
      EXPECT_EQ(c.args[1].toULongLong(), got.size() == 1 ? animVec[0].word[2] : animVec[1].word[2]);
    }
    clip2 += c.code == 13 && c.args[0] == "Clip2";
  }
  // An unchanging frame is placed once, at the first step.
  EXPECT_EQ(clip2, 1);
  ASSERT_EQ(got.size(), 11u);

  QJsonArray ts;
  for(int s = 0; s <= 10; ++s)
    ts.append(s / 10.0);
  const auto q = [](const Quaternion& v) { return QJsonArray{v[0], v[1], v[2], v[3]}; };
  const OracleResult r = toolsOracle({{"op", "slerp"}, {"q0", q(animVec[0].orient[2])}, {"q1", q(animVec[1].orient[2])}, {"t", ts}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray want = r.json()["q"].toArray();
  for(int s = 0; s <= 10; ++s) {
    const QJsonArray w = want[s].toArray();
    // q and -q are the same rotation, so the largest deviation is kept for either sign and the
    // smaller of the two has to pass.
    double same = 0.0, flipped = 0.0;
    for(int i = 0; i < 4; ++i) {
      same = std::max(same, std::abs(got[size_t(s)][size_t(i)] - w[i].toDouble()));
      flipped = std::max(flipped, std::abs(got[size_t(s)][size_t(i)] + w[i].toDouble()));
    }
    EXPECT_LT(std::min(same, flipped), 1e-12) << "step " << s;
  }

  // The camera lands on centre + position at both ends.
  for(const std::size_t at : {std::size_t(0), window.commands.size() - 1}) {
    // Other commands may stand at the ends of the list, so the search walks inward to the nearest
    // camera command: forwards from the start, backwards from the end. It relies on the camera
    // commands counted above.
    std::size_t i = at;
    while(window.commands[i].code != 14)
      at == 0 ? ++i : --i;
    // The jump to the third key frame draws nothing, so the last camera command belongs to the
    // second, index 1.
    const Animate& key = animVec[at == 0 ? 0 : 1];
    const Vector<3, double> p = stringTo<Vector<3, double>>(window.commands[i].args[0]);
    EXPECT_LT((p - key.centre - key.pos[0]).norm(), 1e-9);
  }
}

TEST_F(Animation, LoopOfJumpsIsRefusedAndALoopStopsOnRequest)
{
  // Nothing of these runs reaches the window, so they may run off the GUI thread.
  AnimationPlay play(setup);
  // Steps of 0, -3 and 0 leave no segment with anything to draw; a negative count acts like 0.
  // Looped, they would turn forever without a redraw, hence the refusal and the time limit.
  animVec = {frame(0.2, 0, 1.0), frame(2.9, -3, 5.0), frame(0.0, 0, 9.0)};
  std::string refused;
  finishesWithin(std::chrono::seconds(20), "a loop of jumps", [&] { refused = thrownText([&] { play.run(true); }); });
  EXPECT_EQ(refused, "Tools/Animate/Play::run A looped animation needs a key frame with steps above 0");
  EXPECT_TRUE(window.commands.empty());
  // Played once, the same key frames are a run of jumps that draws nothing.
  EXPECT_TRUE(play.run(false));
  EXPECT_TRUE(window.commands.empty());

  // One key frame with 4 steps is enough to allow the loop, so now only the cancel request can end
  // it.
  animVec[2].steps = 4;
  // Requested before play starts: the loop must notice it before its first command, as the window
  // has to stay empty.
  progressCancel();
  bool cancelled = false;
  finishesWithin(std::chrono::seconds(20), "a cancelled loop", [&] {
    // Caught inside the function handed to finishesWithin, so that no exception has to cross from
    // one thread to another.
    try {
      play.run(true);
    } catch(const UserCancelException&) {
      cancelled = true;
    }
  });
  // Cleared so that the request cannot end the runs of later tests.
  progressClearCancel();
  EXPECT_TRUE(cancelled);
  EXPECT_TRUE(window.commands.empty());
}

TEST_F(Animation, AddKeyFrameTakesTheViewOrFails)
{
  AnimationAddKeyFrame add(setup);
  EXPECT_NE(thrownText([&] { add.run(5); }).find("No viewer camera"), std::string::npos);
  EXPECT_TRUE(animVec.empty());

  qglviewer::Camera camera;
  camera.setSceneCenter(qglviewer::Vec(1, 2, 3));
  camera.setPosition(qglviewer::Vec(4, 6, 300));
  setup.processData()->camera = &camera;
  // With a camera set, the call gets one check further and now asks for the two stacks.
  EXPECT_NE(thrownText([&] { add.run(5); }).find("Stack1, Stack2"), std::string::npos);
  makeStack("Stack1")->frame().setPosition(7, 8, 9);
  makeStack("Stack2");
  ASSERT_TRUE(add.run(5));
  ASSERT_EQ(animVec.size(), 1u);
  EXPECT_EQ(animVec[0].steps, 5);
  // The key frame holds the camera position relative to the scene centre: (4, 6, 300) - (1, 2, 3)
  // = (3, 4, 297). Play adds the centre again.
  EXPECT_LT((animVec[0].pos[0] - Vector<3, double>(3, 4, 297)).norm(), 1e-9);
  EXPECT_EQ(animVec[0].centre, (Vector<3, double>(1, 2, 3)));
  EXPECT_EQ(animVec[0].pos[1], (Vector<3, double>(7, 8, 9)));
  // The camera is a local of this test, so its address must not stay in the process data.
  setup.processData()->camera = nullptr;
}

TEST_F(Animation, RotationMovieNamesFramesAndStopsAtAFailedSnapshot)
{
  Stack* stack = makeStack("Stack1");
  Mesh* mesh = setup.getMesh("Stack1", 0);
  mesh->ccStructure("cc");
  mesh->setCCName("cc");
  AnimateRotation rotate(setup);
  // The fraction is dropped: 2.9 gives 2 steps, so 90 degrees are turned in two parts of 45 with
  // one snapshot each.
  rotate.setParm("Steps", "2.9");
  rotate.setParm("Rotation", "90");
  rotate.setParm("Start Frame", "7");
  rotate.setParm("Snapshot File", path("Frame"));
  // Without faces there is no centre to turn about.
  EXPECT_NE(thrownText([&] { rotate.run(); }).find("No faces in mesh for translation"), std::string::npos);
  // Turning this off gets run past the face check to the check of the vector, where zero length
  // gives no axis.
  rotate.setParm("Translate Origin", "No");
  rotate.setParm("Vector", "0 0 0");
  EXPECT_NE(thrownText([&] { rotate.run(); }).find("Bad vector"), std::string::npos);
  rotate.setParm("Vector", "x");
  EXPECT_EQ(thrownText([&] { rotate.run(); }), "Parameter 'Vector' must be a number, got 'x'");
  rotate.setParm("Vector", "0 2 0");
  ASSERT_TRUE(rotate.run()) << rotate.errorMessage().toStdString();
  const auto shots = commands(11);
  ASSERT_EQ(shots.size(), 2u);
  // Numbers begin at Start Frame and are padded to five digits, so 7 becomes 00007 and the next
  // step 00008.
  EXPECT_EQ(shots[0].args.value(0), path("Frame-00007.jpg"));
  EXPECT_EQ(shots[1].args.value(0), path("Frame-00008.jpg"));
  EXPECT_EQ(shots[0].args.mid(1), QStringList({"-1", "-1", "95", "1"}));
  // Two steps of 45 degrees about y.
  const qglviewer::Vec x = stack->frame().inverseTransformOf(qglviewer::Vec(1, 0, 0));
  // A turn of 90 degrees about y takes (1, 0, 0) to (0, 0, -1). This holds only if the refused
  // runs above left the stack unturned and the axis length of 2 does not scale the angle.
  EXPECT_NEAR(x.x, 0.0, 1e-9);
  EXPECT_NEAR(x.z, -1.0, 1e-9);

  // The second snapshot fails: the run stops there with an error.
  window.commands.clear();
  window.snapshotsTaken = 1;
  EXPECT_NE(thrownText([&] { rotate.run(); }).find("Frame-00008.jpg failed"), std::string::npos);
  // The failed attempt counts too: one snapshot that works and one that fails.
  EXPECT_EQ(window.count(11), 2);
  EXPECT_EQ(window.count(0), 2);
}
