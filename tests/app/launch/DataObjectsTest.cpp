/*
 * Tests how the window keeps stacks and meshes by name, refreshes itself after a process, renders
 * changed complexes and edits selections. Adding a data object puts its stack and mesh under the
 * same name in the set-up process's record, and renaming or deleting must keep that record and the
 * window in step. The refresh passes values from the record and the process to the controls, title
 * and stores while holding the shared mutex. Test processes leave their traces in seen().renders
 * and calls(), which the tests read back.
 */
#include "LaunchTestSupport.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/ProcessData.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/ImgData.h"

#include <QGuiApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QSlider>

#include <thread>

namespace {

// One triangle: three vertices, three edges and the face. Returns the face.
vlt::CCIndex addTriangle(vlt::CCStructure& cs)
{
  // The triangle {0, 1, 2} refers to positions in v, and f becomes its face. The check is an
  // EXPECT because an ASSERT cannot be used in a function that returns a value.
  std::vector<vlt::CCIndex> v;
  for(int i = 0; i < 3; ++i)
    v.push_back(vlt::CCIndexFactory.getIndex());
  const vlt::CCIndex f = vlt::CCIndexFactory.getIndex();
  EXPECT_TRUE(vlt::ccFromTriangles(cs, v, {f}, {{0, 1, 2}}));
  return f;
}

}

class DataObjects : public LaunchTest {
protected:
  QString active() const { return VexolithTestAccess::activeStack(*w)->text(); }
};

TEST_F(DataObjects, AddGetRenameDelete)
{
  // An empty name or one with a colon is refused and leaves no entry behind.
  EXPECT_EQ(w->addImgData("a:b"), nullptr);
  EXPECT_EQ(w->addImgData(""), nullptr);
  EXPECT_TRUE(setup->stacks().isEmpty());

  vlt::ImgData* one = w->addImgData("Stack1");
  ASSERT_NE(one, nullptr);
  // Adding a name that is already taken returns the existing object instead of replacing it.
  EXPECT_EQ(w->addImgData("Stack1"), one);
  EXPECT_EQ(w->getImgData("Stack1"), one);
  EXPECT_EQ(w->getImgData("Stack9"), nullptr);
  EXPECT_EQ(one->name, "Stack1");
  EXPECT_EQ(setup->stacks().value("Stack1"), one->stack);
  EXPECT_EQ(setup->meshes().value("Stack1"), one->mesh);
  EXPECT_EQ(one->mesh->stack(), one->stack);
  EXPECT_EQ(setup->stacks().size(), 1);

  ASSERT_TRUE(setup->setCurrentStack("Stack1", ""));
  // With a single stack there is no other one, and the answer is an empty name.
  EXPECT_EQ(w->otherStack(), "");
  vlt::ImgData* two = w->addImgData("Stack2");
  ASSERT_TRUE(setup->setCurrentStack("Stack2", ""));
  EXPECT_EQ(w->currentStack(), "Stack2");
  EXPECT_EQ(w->otherStack(), "Stack1");

  // The current stack stays current under its new name.
  w->renameImgData("Stack2", "Second");
  EXPECT_EQ(w->getImgData("Second"), two);
  EXPECT_EQ(w->getImgData("Stack2"), nullptr);
  EXPECT_EQ(two->name, "Second");
  EXPECT_EQ(two->stack->name(), "Second");
  EXPECT_EQ(two->mesh->name(), "Second");
  EXPECT_EQ(setup->stacks().keys(), QStringList({"Second", "Stack1"}));
  EXPECT_EQ(setup->meshes().keys(), QStringList({"Second", "Stack1"}));
  EXPECT_EQ(w->currentStack(), "Second");
  EXPECT_EQ(setup->processData()->currentStoreName, "Main");

  // A taken or impossible name loses nothing.
  for(const QString& bad : {QString("Stack1"), QString(""), QString("x:y")}) {
    ErrCapture err;
    w->renameImgData("Second", bad);
    EXPECT_EQ(w->getImgData("Second"), two);
    EXPECT_EQ(w->getImgData("Stack1"), one);
    EXPECT_EQ(setup->stacks().size(), 2);
  }
  w->renameImgData("Nope", "Other");
  EXPECT_EQ(setup->stacks().size(), 2);

  // Deleting an empty or unknown name does nothing; only "Second" disappears, from the stacks and
  // the meshes alike.
  w->deleteImgData("");
  w->deleteImgData("Nope");
  w->deleteImgData("Second");
  EXPECT_EQ(w->getImgData("Second"), nullptr);
  EXPECT_EQ(setup->stacks().keys(), QStringList{"Stack1"});
  EXPECT_EQ(setup->meshes().keys(), QStringList{"Stack1"});

  // A data object's notice of a changed interface marks the window modified.
  VexolithTestAccess::modified(*w) = false;
  Q_EMIT one->changedInterface();
  EXPECT_TRUE(VexolithTestAccess::modified(*w));
}

TEST_F(DataObjects, ActiveStackText)
{
  w->updateActiveText();
  EXPECT_EQ(active(), "No active stack");
  vlt::ImgData* d = w->addImgData("Stack1");
  ASSERT_TRUE(setup->setCurrentStack("Stack1", ""));
  w->updateActiveText();
  EXPECT_EQ(active(), "Stack1:Main active");

  addTriangle(d->mesh->ccStructure("Tissue"));
  d->mesh->setCCName("Tissue");
  d->stack->setCurrentStoreName("Work");
  w->updateActiveText();
  // The cells of all dimensions are counted: 3 vertices, 3 edges and 1 face make 7.
  EXPECT_EQ(active(), "Stack1:Work active - Tissue (2D CCF, 7 cells)");

  // Asking for the structure by name creates it. The "%1" in the name must appear as it is,
  // although it looks like a placeholder of QString::arg.
  d->mesh->ccStructure("Empty %1");
  d->mesh->setCCName("Empty %1");
  w->updateActiveText();
  EXPECT_EQ(active(), "Stack1:Work active - Empty %1 (2D CCF, no cells)");

  // A current name without a complex shows no complex (and makes none).
  d->mesh->setCCName("Gone");
  w->updateActiveText();
  EXPECT_EQ(active(), "Stack1:Work active");
  // Asked through exists, because ccStructure would itself create the complex.
  EXPECT_FALSE(d->mesh->exists("Gone"));
}

TEST_F(DataObjects, RefreshWithoutStacks)
{
  // The refresh finds these sliders by object name among the window's children. The wide range is
  // needed because a QSlider otherwise ends at 99 and would clamp the expected values.
  QSlider* sliders[4];
  const char* names[] = {"GlobalBrightness", "GlobalContrast", "GlobalShininess", "GlobalSpecular"};
  for(int i = 0; i < 4; ++i) {
    sliders[i] = new QSlider(w.get());
    sliders[i]->setObjectName(names[i]);
    sliders[i]->setRange(0, 10000);
  }
  vlt::Process* three = setup->getProcess("Tools/Test/Three");
  ASSERT_NE(three, nullptr);
  // The definition and the running instance are given different values; the refresh must bring the
  // definition's "x", "y", "z" into the instance.
  vlt::getProcessDefinition("Tools/Test/Three")->parms = QStringList{"x", "y", "z"};
  three->setParms({"a", "b", "c"});

  w->updateStateFromProcess(three, true);
  EXPECT_EQ(sliders[0]->value(), 5000);
  EXPECT_EQ(sliders[1]->value(), 5000);
  EXPECT_EQ(sliders[2]->value(), 1250);
  EXPECT_EQ(sliders[3]->value(), 1000);
  EXPECT_EQ(w->windowTitle(), "Vexolith");
  EXPECT_EQ(active(), "No active stack");
  EXPECT_EQ(three->parm("A") + three->parm("B") + three->parm("C"), "xyz");

  // Brightness -0.5 gives (-0.5 + 1) * 5000 = 2500, and shininess 64 gives 64 / 0.0256 = 2500.
  setup->setGlobalBrightness(-0.5);
  setup->setGlobalShininess(64.0);
  setup->setSelectedLabel(7);
  setup->actingFile("acting.txt");
  w->updateStateFromProcess(setup, true);
  EXPECT_EQ(sliders[0]->value(), 2500);
  EXPECT_EQ(sliders[2]->value(), 2500);
  EXPECT_EQ(w->windowTitle(), "Vexolith - acting.txt");
  // The refresh uses up the acting file once it is in the title.
  EXPECT_TRUE(setup->actingFile().isEmpty());
  EXPECT_EQ(ui->Viewer->currentLabel, 7);
}

TEST_F(DataObjects, RefreshResetsStoresThatNoLongerFit)
{
  vlt::ImgData* d = w->addImgData("Stack1");
  d->stack->setSize(vlt::Vector<3, unsigned>(2, 2, 2));
  vlt::Store* main = d->stack->getStore("Main", 0);
  vlt::Store* work = d->stack->getStore("Work", 0);
  ASSERT_TRUE(main && work);
  // A 2 x 2 x 2 stack needs 8 values, so Main fits and Work, with 3, does not. The changed flags
  // are cleared next, so that a flag seen afterwards comes from the refresh.
  work->data().resize(3);
  main->clearChanged();
  work->clearChanged();
  d->mesh->setLabeling("");

  // A null stack in the record is reported and passed over.
  setup->processData()->stacks.insert("Broken", nullptr);
  ErrCapture err;
  w->updateStateFromProcess(setup, true);
  // Taken out again at once, so the null entry does not reach later code that uses the stacks.
  setup->processData()->stacks.remove("Broken");

  EXPECT_TRUE(err.text().contains("Vexolith::updateStateFromProcess Error, found empty stack, name:Broken\n"));
  EXPECT_EQ(main->size(), 8u);
  EXPECT_FALSE(main->wasChanged());
  EXPECT_NE(work->size(), 3u);
  EXPECT_TRUE(work->wasChanged());
  EXPECT_EQ(d->mesh->labeling(), "Labels");
}

// The refresh holds the shared mutex; a refresh asked for while it is held (here: by another
// thread) gives up instead of waiting for ever.
TEST_F(DataObjects, RefreshNeverWaitsForAHeldMutex)
{
  vlt::ProcessData* data = setup->processData();
  std::atomic<bool> locked{false}, unlock{false};
  // The same thread has to lock and unlock the mutex, so the holder waits for a flag between the
  // two. The test goes on only when locked is set, so the refresh certainly meets a held mutex.
  std::thread holder([&] {
    data->mutex.lock();
    locked = true;
    while(!unlock)
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    data->mutex.unlock();
  });
  while(!locked)
    std::this_thread::yield();
  setup->actingFile("acting.txt");
  ErrCapture err;
  w->updateStateFromProcess(setup, true);
  // Must come before join, or the holder would loop for ever and join would never return.
  unlock = true;
  holder.join();
  EXPECT_TRUE(err.text().contains("refresh skipped"));
  // A skipped refresh uses nothing up: the acting file is still there for the next one.
  EXPECT_EQ(setup->actingFile(), "acting.txt");
  EXPECT_TRUE(data->mutex.tryLock());
  data->mutex.unlock();
}

// Which complexes get rendered, by which process, and when the panel is told to refresh.
TEST_F(DataObjects, RenderingChangedComplexes)
{
  vlt::ImgData* d = w->addImgData("Stack1");
  vlt::ImgData* empty = w->addImgData("Stack2");
  vlt::Mesh& mesh = *d->mesh;
  // Building a complex may leave change marks, so they are taken away here. Only the marks set
  // below count, and A, which gets none, must not be rendered.
  for(const char* cc : {"A", "B", "C", "D"}) {
    addTriangle(mesh.ccStructure(cc));
    mesh.drawParms(cc).takeChanges();
  }
  mesh.drawParms("B").changed(vlt::CCDrawParms::ChangeDrawChoices);
  mesh.drawParms("C").changed(vlt::CCDrawParms::ChangeProperties);
  mesh.ccAttr("C", "RenderProcess") = "Mesh/Test/Missing";
  mesh.drawParms("D").changed(vlt::CCDrawParms::ChangePositions);
  mesh.ccAttr("D", "RenderProcess") = "Mesh/Test/Own Render";

  QSignalSpy refresh(w.get(), &Vexolith::refreshCCWidget);
  ErrCapture err;
  w->updateCCData("Stack1");
  // C names a process that does not exist, so it falls back to the default render and its
  // attribute is cleared. D goes to the process it names.
  EXPECT_EQ(seen().renders, QStringList({"default Stack1 B", "default Stack1 C", "own Stack1 D"}));
  EXPECT_EQ(err.text(), "Vexolith: Can't make render process Mesh/Test/Missing\n");
  EXPECT_TRUE(mesh.ccAttr("C", "RenderProcess").isEmpty());
  EXPECT_EQ(refresh.count(), 1);

  // Rendered complexes are clean now; nothing happens a second time.
  seen().renders.clear();
  refresh.clear();
  w->updateCCData("Stack1");
  EXPECT_TRUE(seen().renders.isEmpty());
  EXPECT_EQ(refresh.count(), 0);

  // A mesh without complexes only asks the panel to refresh.
  w->updateCCData(empty->name);
  EXPECT_TRUE(seen().renders.isEmpty());
  EXPECT_EQ(refresh.count(), 1);

  ErrCapture err2;
  w->updateCCData("Nope");
  EXPECT_EQ(err2.text(), "Vexolith::updateCCData Invalid stack:Nope\n");

  // The mesh's own notice renders the stack too.
  mesh.drawParms("A").changed(vlt::CCDrawParms::ChangeProperties);
  mesh.updateCC();
  EXPECT_EQ(seen().renders, QStringList{"default Stack1 A"});
}

TEST_F(DataObjects, EraseFillAndDeleteSelection)
{
  // There is no stack yet, so both calls must return without effect and without leaving an
  // override cursor behind.
  w->eraseSelect();
  w->fillSelect();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  vlt::ImgData* d = w->addImgData("Stack1");
  ASSERT_TRUE(setup->setCurrentStack("Stack1", ""));
  w->eraseSelect();
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  vlt::Mesh& mesh = *d->mesh;
  const vlt::CCIndex face = addTriangle(mesh.ccStructure("Tissue"));
  mesh.setCCName("Tissue");
  mesh.drawParms("Tissue").takeChanges();
  // Labelled but not selected, so the first erase must leave the 5 alone and render nothing.
  mesh.indexAttr()[face].label = 5;
  w->eraseSelect();
  EXPECT_EQ(mesh.indexAttr()[face].label, 5);
  EXPECT_TRUE(seen().renders.isEmpty());

  mesh.indexAttr()[face].selected = true;
  w->eraseSelect();
  EXPECT_EQ(mesh.indexAttr()[face].label, 0);
  EXPECT_EQ(seen().renders, QStringList{"default Stack1 Tissue"});
  ui->Viewer->currentLabel = 9;
  // Fill writes the viewer's current label, 9, into the selected face, where erase wrote 0.
  w->fillSelect();
  EXPECT_EQ(mesh.indexAttr()[face].label, 9);
  EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);

  // Deleting goes through the process the complex names, with its stored values.
  w->deleteSelection();
  // The complex names no delete process yet, so nothing starts and no box appears. An unknown
  // name, set next, does raise one.
  EXPECT_FALSE(running());
  mesh.ccAttr("Tissue", "DeleteProcess") = "Mesh/Test/Gone";
  w->deleteSelection();
  EXPECT_EQ(boxes.titles, QStringList{"Error deleting selection"});
  EXPECT_EQ(boxes.texts, QStringList{"Cannot find process Mesh/Test/Gone"});
  mesh.ccAttr("Tissue", "DeleteProcess") = "Mesh/Test/Delete";
  w->deleteSelection();
  // The process runs on after deleteSelection returns, so its recorded call can be read only when
  // the window is idle again.
  ASSERT_TRUE(waitIdle());
  EXPECT_TRUE(calls().contains("delete all"));
}

TEST_F(DataObjects, ProjectFile)
{
  w->setProjectFile("view.vltv");
  // A relative name is stored as an absolute path, and the set-up process gets the same one. An
  // empty name stays empty and does not turn into the current directory.
  EXPECT_TRUE(QFileInfo(w->projectFile()).isAbsolute());
  EXPECT_TRUE(w->projectFile().endsWith("/view.vltv"));
  EXPECT_EQ(setup->file(), w->projectFile());
  w->setProjectFile("");
  EXPECT_EQ(w->projectFile(), "");
}
