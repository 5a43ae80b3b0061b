// The main window's repaints under a real display: a run of steps goes on while the window draws,
// shows how far it has come and ends with its last step drawn; afterwards the window at rest
// paints nothing.
#include "../meshdraw/MeshWindowFixture.h"

#include "core/Process.h"
#include "core/Registration.h"

#include <QOpenGLContext>
#include <QOpenGLExtraFunctions>
#include <QOpenGLFramebufferObject>
#include <QOpenGLWidget>
#include <QThread>

#include <atomic>
#include <vector>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

const QString Name = "Tools/Test/Painting Steps";

// What the test tells the stepping process and the faces it paints.
struct Steering {
  std::atomic<bool> enough{false};
  std::vector<CCIndex> faces;
};

Steering& steering()
{
  static Steering s;
  return s;
}

// Steps of a millisecond until the test has seen enough, giving the faces label 1 and, at the last
// step, label 2.
class PaintingSteps : public Process {
public:
  PaintingSteps(const Process& parent) : Process(parent) { setName(Name); }
  bool step() override
  {
    const bool last = steering().enough || stepsDone() >= 20000;
    Mesh* mesh = currentMesh();
    for(CCIndex f : steering().faces)
      mesh->indexAttr()[f].label = last ? 2 : 1;
    mesh->updateProperties();
    QThread::msleep(1);
    return !last;
  }
};

VLT_REGISTER_PROCESS(PaintingSteps);

// What the viewer drew last, read from its own framebuffer: no new frame (grabFramebuffer draws one
// first) and nothing of another window over it on a shared display.
QImage lastFrame(QOpenGLWidget& viewer)
{
  viewer.makeCurrent();
  QOpenGLExtraFunctions* gl = viewer.context()->extraFunctions();
  const QSize size = viewer.size() * viewer.devicePixelRatioF();
  const int w = size.width(), h = size.height();
  // A multisampled framebuffer is read through a plain copy.
  QOpenGLFramebufferObject copy(size);
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, viewer.defaultFramebufferObject());
  gl->glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy.handle());
  gl->glBlitFramebuffer(0, 0, w, h, 0, 0, w, h, GL_COLOR_BUFFER_BIT, GL_NEAREST);
  gl->glBindFramebuffer(GL_READ_FRAMEBUFFER, copy.handle());
  QImage image(size, QImage::Format_RGBA8888);
  gl->glPixelStorei(GL_PACK_ALIGNMENT, 4);
  gl->glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, image.bits());
  gl->glBindFramebuffer(GL_FRAMEBUFFER, viewer.defaultFramebufferObject());
  return image.mirrored().convertToFormat(QImage::Format_RGB888);
}

// Counts the repaints the window's widgets ask for (update(), as a style animation or a timer
// would). A display's own exposures (other windows on a shared server) paint without asking and
// are not counted.
class RepaintRequests : public QObject {
public:
  explicit RepaintRequests(QWidget& window) : _window(window) { QCoreApplication::instance()->installEventFilter(this); }
  ~RepaintRequests() override { QCoreApplication::instance()->removeEventFilter(this); }
  bool eventFilter(QObject* watched, QEvent* event) override
  {
    if(event->type() == QEvent::UpdateRequest && watched->isWidgetType()
       && (watched == &_window || _window.isAncestorOf(static_cast<QWidget*>(watched))))
      ++count;
    return false;
  }
  int count = 0;

private:
  QWidget& _window;
};

class Pacing : public MeshWindowFixture {
protected:
  Pacing() { libraries = QStringList{VLT_PROCESS_DIR "/libvltBase.so"}; }
  void SetUp() override
  {
    MeshWindowFixture::SetUp();
    ASSERT_FALSE(HasFatalFailure());
    steering().enough = false;
    g = strip(3, 20);
    steering().faces = buildComplex(*data->mesh, g).faces;
    data->surfaceShading = false;
    data->mesh->updateAll("Mesh", true);
    w->updateStateFromProcess(nullptr, false);
    data->mesh->drawParms("Mesh").setGroupVisible("Faces", true);
    lookDown(*viewer);
  }

  // The colour the window draws the middle square in once its faces hold the label.
  QColor drawn()
  {
    return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888).pixelColor(squarePixel(*viewer, g, 1));
  }
  QColor labelled(int label)
  {
    for(CCIndex f : steering().faces)
      data->mesh->indexAttr()[f].label = label;
    data->mesh->updateAll("Mesh", true);
    w->updateStateFromProcess(nullptr, false);
    return drawn();
  }

  void pump(int ms)
  {
    QElapsedTimer t;
    t.start();
    while(t.elapsed() < ms)
      QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }

  Geometry g;
};

}

TEST_F(Pacing, StepsGoOnWhileTheWindowDrawsAndTheLastStepIsShown)
{
  const QColor one = labelled(1), two = labelled(2);
  ASSERT_NE(one, two);
  labelled(0);
  Process* process = VexolithTestAccess::setup(*w)->getProcess(Name);
  ASSERT_NE(process, nullptr);

  // How far the run has come, as the status bar shows it; two such refreshes are enough.
  QStringList shown;
  bool slowFrame = false;
  QObject::connect(w.get(), &Vexolith::updateStatusBar, viewer, [&](const QString& text) {
    if(!text.startsWith(Name + ": step "))
      return;
    shown << text;
    if(slowFrame && shown.size() >= 2)
      steering().enough = true;
  });
  // The frame that shows the first refresh takes the window long: the steps must not wait for it.
  std::vector<unsigned> during;
  QObject::connect(viewer, &QOpenGLWidget::aboutToCompose, viewer, [&] {
    if(slowFrame || shown.isEmpty() || !VexolithTestAccess::thread(*w))
      return;
    slowFrame = true;
    for(int i = 0; i < 6; ++i) {
      during.push_back(process->stepsDone());
      QThread::msleep(150);
    }
    during.push_back(process->stepsDone());
  });

  ASSERT_TRUE(w->launchProcess(Name, {}, Process::run_action, true));
  ASSERT_TRUE(waitIdle(60000));
  ASSERT_TRUE(boxes.texts.isEmpty()) << boxes.texts.join("\n").toStdString();
  ASSERT_TRUE(slowFrame);
  for(std::size_t i = 1; i < during.size(); ++i)
    EXPECT_GT(during[i], during[i - 1]) << "the steps stood still during part " << i << " of the frame";

  // The count went up from refresh to refresh and ends with the last step.
  ASSERT_GE(shown.size(), 3) << shown.join("\n").toStdString();
  const unsigned steps = process->stepsDone();
  EXPECT_TRUE(steering().enough) << "the run ended at its step limit";
  unsigned previous = 0;
  for(int i = 0; i + 1 < shown.size(); ++i) {
    const unsigned k = shown[i].mid((Name + ": step ").size()).toUInt();
    EXPECT_GT(k, previous) << shown[i].toStdString();
    EXPECT_LT(k, steps) << shown[i].toStdString();
    previous = k;
  }
  EXPECT_EQ(shown.last(), QString("%1: step %2").arg(Name).arg(steps));

  // The window draws the last step by itself: its viewer's frame shows that step's labels (soon,
  // though a busy machine may hold the frame back).
  const QPoint at = squarePixel(*viewer, g, 1);
  QColor shownColour;
  for(int i = 0; i < 20 && shownColour != two; ++i) {
    pump(500);
    shownColour = lastFrame(*viewer).pixelColor(at);
  }
  EXPECT_EQ(shownColour, two) << name(shownColour) << " instead of " << name(two);
}

TEST_F(Pacing, AWindowAtRestPaintsNothing)
{
  labelled(1);
  // A run leaves the progress bar as before it: busy while the run goes, then empty and still.
  steering().enough = true;
  ASSERT_TRUE(w->launchProcess(Name, {}, Process::run_action, true));
  ASSERT_TRUE(waitIdle());
  // What the run's end still has drawn comes first; on a busy machine that may take a while.
  for(int i = 0; i < 20; ++i) {
    RepaintRequests settling(*w);
    pump(500);
    if(settling.count == 0)
      break;
  }

  // A request now and then may come from the shared display (another test's window taking the
  // focus); an animation or a timer asks in every stretch.
  QStringList counts;
  for(int i = 0; i < 3 && !counts.contains("0"); ++i) {
    RepaintRequests atRest(*w);
    pump(1500);
    counts << QString::number(atRest.count);
  }
  EXPECT_TRUE(counts.contains("0")) << "repaints asked for in each 1.5 s at rest: "
                                    << counts.join(", ").toStdString();
}
