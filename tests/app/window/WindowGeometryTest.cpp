#include "WindowGeometry.h"
#include "WindowTestSupport.h"

#include <QGuiApplication>
#include <QScreen>

TEST(WindowGeometry, FirstStartTakesAtMostNinetyPercentCentred)
{
  struct Case {
    QSize preferred;
    QRect available;
    QRect want;
  };
  const Case cases[] = {
    // Smaller than 90 % of the screen: the preferred size, centred.
    {{1000, 700}, {0, 0, 1920, 1050}, {460, 175, 1000, 700}},
    // Wider and taller than a 1366x768 screen with a panel at its top.
    {{1448, 983}, {0, 28, 1366, 740}, {68, 65, 1229, 666}},
    // A second screen right of the first.
    {{1448, 983}, {1920, 0, 1400, 900}, {1990, 45, 1260, 810}},
  };
  for(const Case& c : cases) {
    const QRect got = firstStartGeometry(c.preferred, c.available);
    EXPECT_EQ(got, c.want) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
    EXPECT_TRUE(c.available.contains(got));
  }
}

TEST(WindowGeometry, ASavedFrameIsShrunkAndMovedOntoTheScreen)
{
  struct Case {
    QRect frame;
    QRect want;
  };
  const QRect available(0, 28, 1366, 740);
  const Case cases[] = {
    {{100, 100, 800, 500}, {100, 100, 800, 500}},      // fits: stays
    {{0, 0, 1448, 983}, {0, 28, 1366, 740}},           // larger both ways
    {{900, 300, 800, 600}, {566, 168, 800, 600}},      // sticks out at the right and the bottom
    {{-300, 50, 1600, 300}, {0, 50, 1366, 300}},       // wider, and left of the screen
  };
  for(const Case& c : cases) {
    const QRect got = fittedGeometry(c.frame, available);
    EXPECT_EQ(got, c.want) << got.x() << "," << got.y() << " " << got.width() << "x" << got.height();
  }
}

// A window saved larger than the screen it comes back on is shrunk to fit.
TEST_F(WindowTest, ASavedWindowLargerThanTheScreenComesBackInsideIt)
{
  const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
  {
    auto w = makeWindow();
    w->setGeometry(QRect(available.topLeft() + QPoint(40, 40), available.size() * 2));
    w->saveSettings();
  }
  auto w = makeWindow();
  EXPECT_TRUE(available.contains(w->frameGeometry()))
    << w->frameGeometry().width() << "x" << w->frameGeometry().height();
}
