// Starts the real program on the X display, looks at its window and closes it as a user would.
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QScreen>
#include <QSet>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cstring>
#include <functional>

namespace {

// The first viewable window named name below root, depth first.
Window findWindow(Display* display, Window root, const char* name)
{
  char* title = nullptr;
  if(XFetchName(display, root, &title) && title) {
    const bool match = std::strcmp(title, name) == 0;
    XFree(title);
    XWindowAttributes attributes;
    if(match && XGetWindowAttributes(display, root, &attributes) && attributes.map_state == IsViewable)
      return root;
  }
  Window rootReturn, parent, *children = nullptr;
  unsigned count = 0;
  Window found = 0;
  if(XQueryTree(display, root, &rootReturn, &parent, &children, &count)) {
    for(unsigned i = 0; i < count && !found; ++i)
      found = findWindow(display, children[i], name);
    if(children)
      XFree(children);
  }
  return found;
}

// What a window manager sends when the user closes a window.
void askToClose(Display* display, Window window)
{
  XEvent event{};
  event.xclient.type = ClientMessage;
  event.xclient.window = window;
  event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
  event.xclient.format = 32;
  event.xclient.data.l[0] = long(XInternAtom(display, "WM_DELETE_WINDOW", False));
  event.xclient.data.l[1] = CurrentTime;
  XSendEvent(display, window, False, NoEventMask, &event);
  XFlush(display);
}

bool waitFor(const std::function<bool()>& condition, int ms)
{
  QElapsedTimer timer;
  timer.start();
  while(!condition()) {
    if(timer.elapsed() > ms)
      return false;
    QThread::msleep(50);
  }
  return true;
}

}

TEST(Program, StartsShowsItsProcessesAndQuitsCleanly)
{
  if(qEnvironmentVariableIsEmpty("DISPLAY"))
    GTEST_SKIP() << "needs an X display (run under xvfb-run)";
  Display* display = XOpenDisplay(nullptr);
  ASSERT_NE(display, nullptr);

  QTemporaryDir home;
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("QT_QPA_PLATFORM");
  env.remove("VEXOLITH_PROCESS_PATH");
  env.insert("XDG_CONFIG_HOME", home.filePath("config"));
  env.insert("XDG_DATA_HOME", home.filePath("data"));
  env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
  QProcess program;
  program.setProcessEnvironment(env);
  program.setWorkingDirectory(home.path());
  QString err;
  auto readErr = [&] {
    program.waitForReadyRead(50);
    err += QString::fromUtf8(program.readAllStandardError());
  };
  program.start(VLT_BIN_DIR "/Vexolith", QStringList());
  ASSERT_TRUE(program.waitForStarted(10000));

  Window window = 0;
  const bool shown = waitFor(
    [&] {
      readErr();
      window = findWindow(display, DefaultRootWindow(display), "Vexolith");
      return window != 0 || program.state() == QProcess::NotRunning;
    },
    60000);
  ASSERT_TRUE(shown && window) << err.toStdString();

  // The trees come from the libraries of the process folder.
  const auto created = QRegularExpression("Created (\\d+) processes").match(err);
  ASSERT_TRUE(created.hasMatch()) << err.toStdString();
  EXPECT_GT(created.captured(1).toInt(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains("Loaded library ")) << err.toStdString();

  // Look at it until it has painted (the first frame of the software renderer can take a while):
  // a window of menus, tool bars, tabs and trees has many colours, none covering almost everything.
  QImage shot;
  int colourCount = 0, largest = 0, samples = 1;
  auto painted = [&] {
    shot = QGuiApplication::primaryScreen()->grabWindow(WId(window)).toImage();
    if(shot.isNull())
      return false;
    QHash<QRgb, int> colours;
    for(int y = 0; y < shot.height(); y += 2)
      for(int x = 0; x < shot.width(); x += 2)
        ++colours[shot.pixel(x, y)];
    largest = 0;
    for(int n : colours)
      largest = std::max(largest, n);
    colourCount = colours.size();
    samples = ((shot.width() + 1) / 2) * ((shot.height() + 1) / 2);
    return colourCount > 20 && largest < samples * 9 / 10;
  };
  const bool notBlank = waitFor(
    [&] {
      readErr();
      QThread::msleep(500);
      return painted() || program.state() == QProcess::NotRunning;
    },
    150000);
  EXPECT_TRUE(notBlank) << colourCount << " colours, the largest covering " << largest << " of " << samples;
  EXPECT_GT(shot.width(), 500);
  EXPECT_GT(shot.height(), 300);
  EXPECT_GT(colourCount, 20);
  EXPECT_LT(largest, samples * 9 / 10);

  // Nothing went wrong at the start: no error box stands in the way of closing.
  EXPECT_EQ(findWindow(display, DefaultRootWindow(display), "Error starting process"), Window(0));

  askToClose(display, window);
  ASSERT_TRUE(waitFor(
    [&] {
      readErr();
      return program.state() == QProcess::NotRunning;
    },
    30000))
    << err.toStdString();
  err += QString::fromUtf8(program.readAllStandardError());
  EXPECT_EQ(program.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.exitCode(), 0);
  EXPECT_TRUE(err.contains("Bye bye!\n")) << err.toStdString();
  EXPECT_FALSE(err.contains("Error initializing OpenGL")) << err.toStdString();
  XCloseDisplay(display);
}
