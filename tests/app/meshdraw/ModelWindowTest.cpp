// A model run from the main window (the FEM model's morphogen solver, added as with
// --addlibrary): the signal it writes is offered in the face choices, drawn through its range map
// with the colour bar, which follows each later run unless its range was set by hand, the status
// bar tells how far the run came, and a run that diverges is drawn as the mesh it left as it was.
#include "ModelWindowFixture.h"

#include "core/ProcessThread.h"
#include "data/ColorMapLookup.h"

#include <QRegularExpression>
#include <QStatusBar>
#include <QToolButton>

using namespace vlt;
using namespace vlt::meshdraw;

TEST_F(ModelWindow, TheSignalOfARunIsOfferedAndDrawnThroughItsRangeMap)
{
  // With decay the steady state falls from 1 to about 0.05 at the right end.
  Mesh& mesh = *data->mesh;
  const Geometry g = triangleStrip(6, 3);
  const Cells c = elementStrip(g);
  ASSERT_FALSE(HasFailure());
  CCDrawParms& dp = mesh.drawParms("Mesh");
  solve("0.04");

  // Offered and shown on the faces, through a range map over the values.
  EXPECT_EQ(mesh.signal(), "Morphogen");
  EXPECT_TRUE(dp.renderGroup("Faces").renderChoices.count("Morphogen"));
  EXPECT_EQ(dp.currentRenderChoice("Faces"), QString("Morphogen"));
  const ColorMap& cm = mesh.signalColorMap("Morphogen");
  ASSERT_EQ(cm.type, ColorMap::RANGE);
  ASSERT_FALSE(cm.channels.empty());
  const auto& values = mesh.signalAttr<double>("Morphogen");
  EXPECT_DOUBLE_EQ(cm.channels[0].bounds[1], values[c.vertices[0]]);
  EXPECT_DOUBLE_EQ(cm.channels[0].bounds[0], values[c.vertices.back()]);
  EXPECT_LT(cm.channels[0].bounds[0], 0.1);

  // Drawn: the two ends of the strip in two colours of the map, neither the labels' one, and the
  // map as a colour bar.
  lookDown(*viewer);
  const QImage img = viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
  const QColor left = img.pixelColor(squarePixel(*viewer, g, 0)), right = img.pixelColor(squarePixel(*viewer, g, 5));
  EXPECT_FALSE(near(left, right, 40)) << name(left) << " " << name(right);
  EXPECT_TRUE(near(right, cm.colors.front(), 60)) << name(right) << " " << name(cm.colors.front());
  EXPECT_FALSE(near(left, background, 10));
  const ColorBarBox bar = colorBarBox(*viewer);
  const QColor foot = img.pixelColor(bar.foot), head = img.pixelColor(bar.head);
  const auto mapped = [&](double t) {
    const double v = cm.channels[0].bounds[0] + t * (cm.channels[0].bounds[1] - cm.channels[0].bounds[0]);
    return getColorImpl(cm, 0, 1, &v);
  };
  EXPECT_TRUE(near(foot, mapped(0.03), 12)) << name(foot) << " " << name(mapped(0.03));
  EXPECT_TRUE(near(head, mapped(0.97), 12)) << name(head) << " " << name(mapped(0.97));

  // The status bar ends with the step count and the solver's last norm.
  QCoreApplication::processEvents();
  const QString status = w->statusBar()->currentMessage();
  EXPECT_TRUE(QRegularExpression("^Model/FEM Morphogen/Morphogen Solver: step [1-9]\\d*, norm [0-9.e+-]+$")
                .match(status)
                .hasMatch())
    << status.toStdString();
}

TEST_F(ModelWindow, ADivergingRunIsDrawnAsTheMeshItLeftAsItWas)
{
  Mesh& mesh = *data->mesh;
  const Geometry g = triangleStrip(6, 3);
  elementStrip(g);
  ASSERT_FALSE(HasFailure());
  lookDown(*viewer);
  const auto squares = [&] {
    QCoreApplication::processEvents();
    const QImage img = viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888);
    QStringList colours;
    for(std::size_t k = 0; k < 6; ++k)
      colours << img.pixelColor(squarePixel(*viewer, g, k)).name();
    return colours;
  };
  const auto names = [&] {
    QStringList l = mesh.attributes.attrList();
    l.sort();
    return l;
  };
  const QString path = Model + "Morphogen Solver";
  // The labels of a fresh set-up, then the field of a good run under its colour bar.
  for(const bool shownBefore : {false, true}) {
    SCOPED_TRACE(shownBefore ? "after a good run" : "fresh set-up");
    if(shownBefore) {
      define("Morphogen Solver", "Method", "Backward Euler");
      define("Diffusion Derivs", "Solver Method", "Backward Euler");
      solve("0.04");
      ASSERT_EQ(mesh.signal(), "Morphogen");
    }
    const QStringList before = names();
    const QStringList drawn = squares();
    const QString signal = mesh.signal();
    // Explicit steps far beyond their stability, from a field that is no steady state of the decay.
    define("Morphogen Solver", "Method", "Euler");
    define("Diffusion Derivs", "Solver Method", "Euler");
    define("Diffusion Derivs", "Decay Constant", "0.2");
    define("Morphogen Solver", "Dt", "10");
    define("Morphogen Solver", "Step", "10");
    ASSERT_TRUE(w->launchProcess(path, processes[path].parms, Process::run_action, true));
    ASSERT_TRUE(waitIdle());
    EXPECT_EQ(boxes.texts, QStringList(path + "::step The solution diverged (the norm is not a number); try a "
                                              "smaller Dt"));
    boxes.texts.clear();
    EXPECT_EQ(names(), before);
    EXPECT_EQ(mesh.signal(), signal);
    EXPECT_EQ(squares(), drawn);
  }
}

TEST_F(ModelWindow, EachRunRefitsTheColourBarAndARangeSetByHandStays)
{
  Mesh& mesh = *data->mesh;
  const Cells c = elementStrip(triangleStrip(6, 3));
  ASSERT_FALSE(HasFailure());
  solve("0.04");
  ASSERT_EQ(mesh.signal(), "Morphogen");
  const auto& values = mesh.signalAttr<double>("Morphogen");
  const ColorMap& cm = mesh.signalColorMap("Morphogen");
  const auto bar = [&] { return cm.channels.at(0).bounds; };
  const double firstFoot = bar()[0];

  // The second run falls lower; the bar follows it, and the faces show it again.
  mesh.drawParms("Mesh").setRenderChoice("Faces", "Labels");
  solve("0.2");
  EXPECT_LT(values[c.vertices.back()], firstFoot / 2);
  EXPECT_EQ(bar(), (Vector<2, double>(values[c.vertices.back()], values[c.vertices[0]])));
  EXPECT_EQ(mesh.drawParms("Mesh").currentRenderChoice("Faces"), QString("Morphogen"));

  // A range set by hand outlasts the next run.
  define("Mesh/Signal/Rescale Signal", "Percentile", "0");
  define("Mesh/Signal/Rescale Signal", "Maximum", "2");
  run("Mesh/Signal/Rescale Signal");
  solve("0.04");
  EXPECT_EQ(mesh.signalBounds("Morphogen"), (Vector<2, double>(0, 2)));
  EXPECT_EQ(bar(), (Vector<2, double>(0, 2)));
}

// A run that ends early, stopped on its way or diverging, leaves a range the program fitted to the
// program: the stopped run shows its last values with the bar over them, and the next run fits the
// bar to the state it reaches.
TEST_F(ModelWindow, ARunThatEndsEarlyLeavesTheColourBarFittedByTheNextRun)
{
  struct Case {
    const char* what;
    const char* method;
    const char* dt;
    bool stopped;  // else it diverges
  };
  // Steps that never count as converged. The short ones change the values for minutes before the
  // run ends by itself at the step that changes nothing: it is stopped long before.
  const Case cases[] = {
    {"stopped", "Backward Euler", "0.0001", true},
    {"diverged", "Euler", "1000", false},
  };
  // How long the waits for the run and the window may take on a busy machine.
  const int generous = 120000;
  const auto status = [&] { return w->statusBar()->currentMessage(); };
  Mesh& mesh = *data->mesh;
  const Cells c = elementStrip(triangleStrip(6, 3));
  ASSERT_FALSE(HasFailure());
  const auto bar = [&] { return mesh.signalColorMap("Morphogen").channels.at(0).bounds; };
  // The values fall from the held end to the other.
  const auto range = [&] {
    const auto& values = mesh.signalAttr<double>("Morphogen");
    return Vector<2, double>(values[c.vertices.back()], values[c.vertices[0]]);
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.what);
    solve("0.2");
    ASSERT_EQ(mesh.signal(), "Morphogen");

    define("Diffusion Derivs", "Decay Constant", "0.04");
    define("Morphogen Solver", "Method", k.method);
    define("Diffusion Derivs", "Solver Method", k.method);
    define("Morphogen Solver", "Dt", k.dt);
    define("Morphogen Solver", "Step", k.dt);
    define("Morphogen Solver", "Converge Threshold", "0");
    const QString solver = path("Morphogen Solver");
    ASSERT_TRUE(w->launchProcess(solver, processes[solver].parms, Process::run_action, true));
    if(k.stopped) {
      // Past the first refresh, which names the step in the status bar, and some steps on; the
      // mesh is the worker's until the run ends.
      const Process* running = VexolithTestAccess::thread(*w)->process();
      ASSERT_TRUE(waitFor([&] { return status().startsWith(solver + ": step"); }, generous)) << status().toStdString();
      const unsigned shown = running->stepsDone();
      ASSERT_TRUE(waitFor([&] { return running->stepsDone() > shown + 3; }, generous));
      w->findChild<QToolButton*>("progressStop")->click();
    }
    ASSERT_TRUE(waitIdle(generous));
    if(k.stopped) {
      // The status bar gets its text through the event loop.
      EXPECT_TRUE(waitFor([&] { return status().startsWith("Cancelled: " + solver); }, generous))
        << status().toStdString();
      EXPECT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
      EXPECT_EQ(bar(), range()) << "the bar over the values the run stopped at";
    } else {
      ASSERT_EQ(boxes.texts.size(), 1);
      EXPECT_TRUE(boxes.texts.front().contains("diverged")) << boxes.texts.front().toStdString();
      boxes.texts.clear();
      boxes.titles.clear();
    }

    // A run to another steady state: the bar spans it.
    define("Morphogen Solver", "Method", "Backward Euler");
    define("Diffusion Derivs", "Solver Method", "Backward Euler");
    solve("0.04");
    EXPECT_GT(range()[0], 0.01);
    EXPECT_EQ(bar(), range());
    EXPECT_EQ(mesh.signalBounds("Morphogen"), bar());
  }
}
