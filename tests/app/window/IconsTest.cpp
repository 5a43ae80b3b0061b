// The icon set: every image of the resource is its own drawing and has a source to redraw it from,
// every icon the program names is there, and every tool and tool-bar action explains itself.
#include "WindowTestSupport.h"

#include <QActionGroup>
#include <QDirIterator>
#include <QImage>
#include <QRegularExpression>
#include <QSet>
#include <QTextStream>
#include <QToolBar>
#include <QWidgetAction>

namespace {

QStringList resourceIcons()
{
  QStringList names;
  QDirIterator it(":/images", QDir::Files);
  while(it.hasNext())
    names << QFileInfo(it.next()).fileName();
  names.sort();
  return names;
}

// The ":/images/NAME.png" the program's sources and forms name.
QSet<QString> namedIcons()
{
  static const QRegularExpression icon(":/images/([A-Za-z0-9_]+\\.png)");
  QSet<QString> names;
  for(const char* folder : {"src", "libvlt", "cellmaker", "femlib"}) {
    QDirIterator it(QString(VLT_SOURCE_DIR "/%1").arg(folder), {"*.cpp", "*.h", "*.hpp", "*.ui"}, QDir::Files,
                    QDirIterator::Subdirectories);
    while(it.hasNext()) {
      QFile f(it.next());
      if(!f.open(QIODevice::ReadOnly | QIODevice::Text))
        continue;
      const QString text = QTextStream(&f).readAll();
      for(auto m = icon.globalMatch(text); m.hasNext();)
        names.insert(m.next().captured(1));
    }
  }
  return names;
}

}

TEST(Icons, EveryImageIsItsOwnVisibleDrawingWithASource)
{
  const QStringList names = resourceIcons();
  ASSERT_GT(names.size(), 100);
  QHash<QByteArray, QString> seen;
  for(const QString& name : names) {
    SCOPED_TRACE(name.toStdString());
    const QImage image = QImage(":/images/" + name).convertToFormat(QImage::Format_ARGB32);
    ASSERT_FALSE(image.isNull());
    EXPECT_EQ(image.size(), QSize(32, 32));
    // Not blank: a share of drawn pixels (line drawings are thin), in more than one colour.
    int drawn = 0;
    QSet<QRgb> colours;
    for(int y = 0; y < image.height(); ++y)
      for(int x = 0; x < image.width(); ++x)
        if(qAlpha(image.pixel(x, y)) > 128) {
          ++drawn;
          colours.insert(image.pixel(x, y));
        }
    EXPECT_GT(drawn, 32 * 32 / 20);
    EXPECT_GT(colours.size(), 1);
    const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()), int(image.sizeInBytes()));
    EXPECT_FALSE(seen.contains(pixels)) << "the same image as " << seen.value(pixels).toStdString();
    seen.insert(pixels, name);
    QString base = name;
    base.chop(4);
    EXPECT_TRUE(QFile::exists(QString(VLT_SOURCE_DIR "/resources/images/src/%1.svg").arg(base)));
  }

  // Every icon a process, panel or form names is in the resource.
  const QSet<QString> present(names.begin(), names.end());
  const QSet<QString> named = namedIcons();
  EXPECT_TRUE(named.contains("Default.png"));
  for(const QString& name : named)
    EXPECT_TRUE(present.contains(name)) << name.toStdString() << " is named but not in the resource";
}

TEST_F(WindowTest, EveryToolAndToolBarActionHasAnIconATipAndAStatusTip)
{
  auto w = makeWindow();
  QList<QAction*> actions = VexolithTestAccess::tools(*w)->actions();
  ASSERT_EQ(actions.size(), 27);
  for(QToolBar* bar : w->findChildren<QToolBar*>())
    for(QAction* a : bar->actions())
      if(!a->isSeparator() && !qobject_cast<QWidgetAction*>(a))
        actions << a;
  for(QAction* a : actions) {
    SCOPED_TRACE(a->objectName().toStdString());
    EXPECT_FALSE(a->icon().isNull());
    EXPECT_FALSE(a->toolTip().isEmpty());
    EXPECT_FALSE(a->statusTip().isEmpty());
  }
  // A tip of its own stays; without one the text tells.
  EXPECT_EQ(VexolithTestAccess::ui(*w).actionRun->statusTip(), "Run");
  EXPECT_EQ(VexolithTestAccess::ui(*w).actionStop->statusTip(), "Stop");
  EXPECT_EQ(VexolithTestAccess::ui(*w).actionAddNewSeed->statusTip(), "Add new seed (Alt + click or drag)");
}

TEST_F(WindowTest, EveryMouseToolNamesTheKeyItNeeds)
{
  auto w = makeWindow();
  QString status;
  QObject::connect(w.get(), &Vexolith::updateStatusBar, [&status](const QString& text) { status = text; });
  for(QAction* a : VexolithTestAccess::tools(*w)->actions()) {
    SCOPED_TRACE(a->objectName().toStdString());
    EXPECT_TRUE(a->toolTip().contains("Alt + ")) << a->toolTip().toStdString();
    // Chosen, the tool says in the status bar what to press.
    status.clear();
    a->trigger();
    EXPECT_TRUE(status.contains("Alt + ")) << status.toStdString();
  }
}
