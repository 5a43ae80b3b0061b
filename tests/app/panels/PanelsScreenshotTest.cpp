// The window on a real display with data loaded: the dock's panels are drawn filled in.
#include "WindowTestSupport.h"

#include "CCRenderGroupWidget.h"
#include "CCViewWidget.h"
#include "ImgDataWidget.h"
#include "MeshWidget.h"
#include "StackWidget.h"

#include "core/Process.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "draw/ImgData.h"

#define VLT_PANELS_NO_PRINTTO
#include "PanelsFixture.h"

#include <QImage>
#include <QSet>
#include <QTest>

class PanelsScreenshot : public WindowTest {};

TEST_F(PanelsScreenshot, ShowsTheFilledPanels)
{
  std::unique_ptr<Vexolith> w = makeWindow();
  // Set before the window is first shown, so no frame is drawn with another peel count.
  VexolithTestAccess::ui(*w).Viewer->maxNbPeels = 4;  // the panels are what is looked at
  vlt::ImgDataWidget* dock = VexolithTestAccess::ui(*w).imgDataWidget;
  for(const QString name : {"Stack1", "Stack2"}) {
    vlt::ImgData* d = w->addImgData(name);
    d->stack->setStep({0.5, 0.5, 1.0});
    d->stack->setSize({32u, 32u, 8u});
    d->stack->addStore(vlt::Stack::MainStore);
    d->stack->addStore(vlt::Stack::WorkStore);
    d->stack->setCurrentStoreName(vlt::Stack::MainStore);
  }
  vlt::Mesh* mesh = w->globalProcess()->getMesh("Stack1", 0);
  mesh->ccStructure("Cells");
  mesh->ccStructure("Tissue");
  mesh->setCCName("Tissue");
  // The signal box is expected to offer this name further down, so the attribute has to exist
  // before the dock reloads.
  mesh->signalAttr<double>("Signal");
  panels::setGroups(mesh->drawParms("Tissue"), {{"Faces", {"Labels", "Signal"}, "Labels", true},
                                                {"Edges", {"Lines"}, "Lines", false}});
  w->globalProcess()->setCurrentStack("Stack1", "Main");
  w->resize(1448, 983);
  w->show();
  // Nothing below means much without a window on the display, so the test stops here if exposure
  // never comes.
  ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
  // Stores, complexes and attributes were set directly on the data objects, so the panels are told
  // to read them again before their texts are compared.
  dock->reload();
  dock->ui.imgDataTree->expandAll();
  // Runs the event loop for 300 ms, which lets queued layout and paint events finish before the
  // grab.
  QTest::qWait(300);

  EXPECT_EQ(dock->ui.stackWidget->ui.stackSize->text(), vlt::stackSizeText({32u, 32u, 8u}, {0.5, 0.5, 1.0}));
  EXPECT_EQ(dock->ui.ccViewWidget->listModel().names(), QStringList({"Cells", "Tissue"}));
  EXPECT_EQ(dock->ui.meshWidget->ui.signal->currentText(), "Signal");
  EXPECT_TRUE(dock->isVisible());

  const QImage shot = w->grab().toImage();
  const QString file = qEnvironmentVariableIsSet("VLT_SCREENSHOT_DIR")
                         ? QDir(qEnvironmentVariable("VLT_SCREENSHOT_DIR")).filePath("panels.png")
                         : QString("panels.png");
  // QImage::save creates no folders and returns false when it cannot write, so a missing target
  // folder ends the test here.
  ASSERT_TRUE(shot.save(file));
  // The dock's area holds drawn controls and text, not one flat colour.
  const QRect area(dock->mapTo(w.get(), QPoint(0, 0)), dock->size());
  const QImage part = shot.copy(area);
  QSet<QRgb> colours;
  // Every second pixel in both directions is enough: a quarter of the area is read, and the set
  // keeps each colour once.
  for(int y = 0; y < part.height(); y += 2)
    for(int x = 0; x < part.width(); x += 2)
      colours.insert(part.pixel(x, y));
  EXPECT_GT(colours.size(), 20);
  w->close();
}
