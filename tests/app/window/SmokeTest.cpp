// Starts the real program on an X display of its own, looks at its window and closes it as a user would.
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>
#include <QSet>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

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

// How long the program may take to answer before it is taken for hung: far beyond what it needs
// on the busiest machine, where a window's size and place can come a minute late.
constexpr int hung = 10 * 60 * 1000;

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

// The real program on an X display, with a home of its own and its error stream collected.
class Program {
public:
  QProcess process;
  QString err;
  Window window = 0;

  Program(const QString& display, const QStringList& args)
  {
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.remove("QT_QPA_PLATFORM");
    env.remove("VEXOLITH_PROCESS_PATH");
    env.insert("DISPLAY", display);
    env.insert("XDG_CONFIG_HOME", home.filePath("config"));
    env.insert("XDG_DATA_HOME", home.filePath("data"));
    env.insert("LIBGL_ALWAYS_SOFTWARE", "1");
    process.setProcessEnvironment(env);
    process.setWorkingDirectory(home.path());
    process.start(VLT_BIN_DIR "/Vexolith", args);
  }
  ~Program()
  {
    if(process.state() != QProcess::NotRunning) {
      process.kill();
      process.waitForFinished(10000);
    }
  }

  void readErr()
  {
    process.waitForReadyRead(50);
    err += QString::fromUtf8(process.readAllStandardError());
  }
  bool running() const { return process.state() != QProcess::NotRunning; }

  // Waits for the main window to be mapped; false when the program ended first.
  bool waitForWindow(Display* display)
  {
    waitFor(
      [&] {
        readErr();
        window = findWindow(display, DefaultRootWindow(display), "Vexolith");
        return window != 0 || !running();
      },
      60000);
    return window != 0;
  }

  // Waits until the error stream holds the text (or the program ended).
  bool waitForErr(const QString& text, int ms)
  {
    return waitFor(
             [&] {
               readErr();
               return err.contains(text) || !running();
             },
             ms)
           && err.contains(text);
  }

  // Closes the window as a user would and waits for the program to end.
  bool closeAndWait(Display* display)
  {
    askToClose(display, window);
    const bool ended = waitFor(
      [&] {
        readErr();
        return !running();
      },
      30000);
    err += QString::fromUtf8(process.readAllStandardError());
    return ended;
  }

private:
  QTemporaryDir home;
};

// A display of the test's own, of the given screen size, ended with the object.
class OwnDisplay {
public:
  QString name;

  explicit OwnDisplay(const QString& screen)
  {
    server.start("Xvfb", {"-displayfd", "1", "-screen", "0", screen, "-nolisten", "tcp"});
    if(!server.waitForStarted(10000))
      return;
    QByteArray number;
    waitFor(
      [&] {
        server.waitForReadyRead(50);
        number += server.readAllStandardOutput();
        return number.contains('\n') || server.state() == QProcess::NotRunning;
      },
      20000);
    if(number.contains('\n'))
      name = ":" + QString::fromLatin1(number.trimmed());
  }
  ~OwnDisplay()
  {
    server.terminate();
    if(!server.waitForFinished(5000))
      server.kill();
  }

private:
  QProcess server;
};

// Where a window stands on the screen, its border included; empty when it cannot be asked.
QRect frameOnScreen(Display* display, Window window)
{
  XWindowAttributes attributes;
  if(!XGetWindowAttributes(display, window, &attributes))
    return QRect();
  int x = 0, y = 0;
  Window child = 0;
  XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
  return QRect(x, y, attributes.width + 2 * attributes.border_width, attributes.height + 2 * attributes.border_width);
}

// What a window shows, read from its display; null when it cannot be read.
QImage windowImage(Display* display, Window window)
{
  XWindowAttributes attributes;
  if(!XGetWindowAttributes(display, window, &attributes) || attributes.map_state != IsViewable)
    return QImage();
  // A window gone meanwhile gives a null image rather than Xlib's exit on the error.
  const auto previous = XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
  XImage* x = XGetImage(display, window, 0, 0, unsigned(attributes.width), unsigned(attributes.height), AllPlanes,
                        ZPixmap);
  XSetErrorHandler(previous);
  if(!x)
    return QImage();
  QImage image(attributes.width, attributes.height, QImage::Format_RGB32);
  for(int y = 0; y < image.height(); ++y)
    for(int i = 0; i < image.width(); ++i)
      image.setPixel(i, y, QRgb(XGetPixel(x, i, y)) | 0xff000000u);
  XDestroyImage(x);
  return image;
}

// An octahedron of radius 30 um centred at (100, 80, 40), as an ascii PLY file.
QString writeOctahedron(const QString& path)
{
  QFile f(path);
  if(!f.open(QIODevice::WriteOnly | QIODevice::Text))
    return QString();
  f.write("ply\nformat ascii 1.0\nelement vertex 6\nproperty float x\nproperty float y\nproperty float z\n"
          "element face 8\nproperty list uchar int vertex_indices\nend_header\n"
          "130 80 40\n70 80 40\n100 110 40\n100 50 40\n100 80 70\n100 80 10\n"
          "3 0 2 4\n3 2 1 4\n3 1 3 4\n3 3 0 4\n3 2 0 5\n3 1 2 5\n3 3 1 5\n3 0 3 5\n");
  return path;
}

}

TEST(Program, StartsShowsItsProcessesAndQuitsCleanly)
{
  // On a display of its own the window read below is this program's alone, with no other window
  // over it.
  if(QStandardPaths::findExecutable("Xvfb").isEmpty())
    GTEST_SKIP() << "needs Xvfb";
  const OwnDisplay screen("1280x1024x24");
  ASSERT_FALSE(screen.name.isEmpty());
  Display* display = XOpenDisplay(screen.name.toLocal8Bit().constData());
  ASSERT_NE(display, nullptr);

  Program program(screen.name, QStringList());
  ASSERT_TRUE(program.process.waitForStarted(10000));
  ASSERT_TRUE(program.waitForWindow(display)) << program.err.toStdString();
  const QString& err = program.err;
  const Window window = program.window;

  // The trees come from the libraries of the process folder.
  const auto created = QRegularExpression("Created (\\d+) processes").match(err);
  ASSERT_TRUE(created.hasMatch()) << err.toStdString();
  EXPECT_GT(created.captured(1).toInt(), 0) << err.toStdString();
  EXPECT_TRUE(err.contains("Loaded library ")) << err.toStdString();
  // The shipped libraries give one process per factory: none is dropped at the start.
  EXPECT_FALSE(err.contains(", Warning,")) << err.toStdString();

  // Look at it until it has painted (the first frame of the software renderer can take a while):
  // a window of menus, tool bars, tabs and trees has many colours, none covering almost everything.
  QImage shot;
  int colourCount = 0, largest = 0, samples = 1;
  auto painted = [&] {
    shot = windowImage(display, window);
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
      program.readErr();
      QThread::msleep(500);
      return painted() || !program.running();
    },
    150000);
  EXPECT_TRUE(notBlank) << colourCount << " colours, the largest covering " << largest << " of " << samples;
  EXPECT_GT(shot.width(), 500);
  EXPECT_GT(shot.height(), 300);
  EXPECT_GT(colourCount, 20);
  EXPECT_LT(largest, samples * 9 / 10);

  // Nothing went wrong at the start: no error box stands in the way of closing.
  EXPECT_EQ(findWindow(display, DefaultRootWindow(display), "Error starting process"), Window(0));

  ASSERT_TRUE(program.closeAndWait(display)) << err.toStdString();
  EXPECT_EQ(program.process.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(program.process.exitCode(), 0);
  EXPECT_TRUE(err.contains("Bye bye!\n")) << err.toStdString();
  EXPECT_FALSE(err.contains("Error initializing OpenGL")) << err.toStdString();
  XCloseDisplay(display);
}

// On a laptop-sized screen the first start fits the window, and with it both docks, on the screen,
// with a PLY file from the command line imported.
TEST(Program, OnASmallScreenTheWholeWindowIsInView)
{
  if(QStandardPaths::findExecutable("Xvfb").isEmpty())
    GTEST_SKIP() << "needs Xvfb";
  const OwnDisplay screen("1366x768x24");
  ASSERT_FALSE(screen.name.isEmpty());
  Display* display = XOpenDisplay(screen.name.toLocal8Bit().constData());
  ASSERT_NE(display, nullptr);

  QTemporaryDir files;
  const QString ply = writeOctahedron(files.filePath("octahedron.ply"));
  ASSERT_FALSE(ply.isEmpty());
  Program program(screen.name, {ply});
  ASSERT_TRUE(program.process.waitForStarted(10000));
  ASSERT_TRUE(program.waitForWindow(display)) << program.err.toStdString();
  EXPECT_TRUE(program.waitForErr("Loaded cell complex from file: " + ply, 60000)) << program.err.toStdString();

  const QRect frame = frameOnScreen(display, program.window);
  EXPECT_TRUE(QRect(0, 0, 1366, 768).contains(frame))
    << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

  ASSERT_TRUE(program.closeAndWait(display)) << program.err.toStdString();
  EXPECT_EQ(program.process.exitCode(), 0) << program.err.toStdString();
  XCloseDisplay(display);
}

// "--geom WxH" sizes the window, panels and all: a window nearly as large as the screen stands
// whole on it.
TEST(Program, GeomSetsTheWindowSize)
{
  if(QStandardPaths::findExecutable("Xvfb").isEmpty())
    GTEST_SKIP() << "needs Xvfb";
  const OwnDisplay screen("1920x1200x24");
  ASSERT_FALSE(screen.name.isEmpty());
  Display* display = XOpenDisplay(screen.name.toLocal8Bit().constData());
  ASSERT_NE(display, nullptr);

  Program program(screen.name, {"--geom", "1900x1150"});
  ASSERT_TRUE(program.process.waitForStarted(10000));
  ASSERT_TRUE(program.waitForWindow(display)) << program.err.toStdString();
  // Size and place come once the window is up, one after the other.
  const QRect screenArea(0, 0, 1920, 1200);
  QRect frame;
  waitFor(
    [&] {
      program.readErr();
      frame = frameOnScreen(display, program.window);
      return (frame.size() == QSize(1900, 1150) && screenArea.contains(frame)) || !program.running();
    },
    hung);
  EXPECT_EQ(frame.size(), QSize(1900, 1150)) << frame.width() << "x" << frame.height();
  EXPECT_TRUE(screenArea.contains(frame))
    << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();

  ASSERT_TRUE(program.closeAndWait(display)) << program.err.toStdString();
  EXPECT_EQ(program.process.exitCode(), 0) << program.err.toStdString();
  XCloseDisplay(display);
}
