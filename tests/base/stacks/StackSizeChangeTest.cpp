// Reads that give a stack another size, run without a window: the other stores are emptied, forget
// their files and are named in the status; a read of the stack's own size leaves them alone.

#include "FolderTest.h"
#include "StackTestUtil.h"
#include "StatusTexts.h"

#include "StackProcessSystem.hpp"
#include "ToolsProcessSystem.hpp"

#include "base/Progress.h"
#include "core/SetupProcess.h"

#include <QDir>
#include <QImage>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using namespace vlt;
using namespace vlt::test;

namespace {

const Vector3u OldSize(4u, 3u, 2u);

bool allZero(const Store& s) { return std::all_of(s.data().begin(), s.data().end(), [](ushort v) { return v == 0; }); }

class StackSizeChange : public FolderTest {
protected:
  // A stack file of that size through the save; voxels 1, 2, 3, ...
  void writeStack(const QString& name, const Vector3u& size)
  {
    Stack stack("W");
    stack.setSize(size);
    Store& s = *stack.getStore("Main");
    for(size_t i = 0; i < s.size(); ++i)
      s.data()[i] = ushort(i + 1);
    StackSave save(setup);
    ASSERT_TRUE(save.run(stack, s, path(name), 5));
  }
  void writePng(const QString& name, int w, int h)
  {
    QImage image(w, h, QImage::Format_Grayscale16);
    image.fill(QColor(90, 90, 90));
    ASSERT_TRUE(image.save(path(name)));
  }

  SetupProcess setup;
};

}

// Every reader, into Main or Work, with the other store holding voxels and a file or only zeros:
// a file of another size (also one of the same voxel count in another shape) leaves the other
// store zeros of the new count, without a file and with nothing unsaved, and the status names it
// with its old file when it held something. A file of the stack's own size changes nothing there.
TEST_F(StackSizeChange, AnotherSizeEmptiesTheOtherStoresAndNamesThem)
{
  const Vector3u n(5u, 4u, 3u);
  for(const char* name : {"new.vlts", "new.inr", "new.tif"})
    writeStack(name, n);
  writeStack("shape.vlts", Vector3u(2u, 3u, 4u));
  writeStack("same.tif", OldSize);
  writePng("new.png", 5, 4);
  writePng("s0.png", 5, 4);
  writePng("s1.png", 5, 4);

  using Read = std::function<bool(Stack&, Store&)>;
  const auto open = [this](const char* file) -> Read {
    return [this, file](Stack& stack, Store& store) { return StackOpen(setup).run(stack, store, path(file)); };
  };
  const struct {
    const char* reader;
    Vector3u size;
    Read read;
  } readers[] = {
    {"new.vlts", n, open("new.vlts")},
    {"new.inr", n, open("new.inr")},
    {"new.tif", n, open("new.tif")},
    {"shape.vlts", Vector3u(2u, 3u, 4u), open("shape.vlts")},
    {"same.tif", OldSize, open("same.tif")},
    {"import new.png", Vector3u(5u, 4u, 1u),
     [this](Stack& stack, Store& store) { return StackImport(setup).run(stack, store, path("new.png")); }},
    {"series s0.png s1.png", Vector3u(5u, 4u, 2u),
     [this](Stack& stack, Store& store) {
       StackImportSeries series(setup);
       series.setImageFiles({path("s0.png"), path("s1.png")});
       return series.run(stack, store, Vector3d(1, 1, 1), 1.0, "");
     }},
  };
  const QString oldFile = path("old.vlts");
  for(const auto& r : readers)
    for(const char* target : {"Main", "Work"})
      for(const bool holds : {true, false}) {
        SCOPED_TRACE(
          QString("%1 into %2, other store %3").arg(r.reader, target, holds ? "with data" : "of zeros").toStdString());
        const bool emptied = r.size != OldSize;
        Stack stack("S");
        stack.setSize(OldSize);
        Store& into = *stack.getStore(target);
        Store& other = *stack.getStore(QString(target) == "Main" ? "Work" : "Main");
        std::fill(into.data().begin(), into.data().end(), ushort(1));
        if(holds) {
          std::fill(other.data().begin(), other.data().end(), ushort(7));
          other.setFile(oldFile);
          other.markSaved();
        }
        const std::vector<ushort> before(other.data().begin(), other.data().end());

        StatusTexts status;
        ASSERT_TRUE(r.read(stack, into));
        EXPECT_EQ(stack.size(), r.size);
        EXPECT_EQ(into.size(), stack.storeSize());
        EXPECT_EQ(other.size(), stack.storeSize());
        EXPECT_FALSE(other.unsaved());
        const QString last = status.texts.value(status.texts.size() - 1);
        if(emptied) {
          EXPECT_TRUE(allZero(other));
          EXPECT_TRUE(other.file().isEmpty()) << other.file().toStdString();
        } else {
          EXPECT_EQ(std::vector<ushort>(other.data().begin(), other.data().end()), before);
          EXPECT_EQ(other.file().toStdString(), holds ? oldFile.toStdString() : std::string());
        }
        if(emptied && holds)
          EXPECT_TRUE(last.endsWith(QString("; the new size emptied store %1 (file %2)").arg(other.name(), oldFile)))
            << last.toStdString();
        else
          EXPECT_FALSE(last.contains("emptied")) << last.toStdString();
      }
}

// Load All, as a view is read, reads every store again. A store still to be read keeps its file
// whatever the stack held before; a later file of another size empties the store read before it,
// which then forgets its file, and the status says so.
TEST_F(StackSizeChange, LoadAllEmptiesWhatALaterFileOfAnotherSizeLeaves)
{
  writeStack("a.vlts", Vector3u(5u, 4u, 3u));
  writeStack("b.vlts", Vector3u(5u, 4u, 3u));
  writeStack("c.tif", Vector3u(6u, 5u, 2u));
  Stack& stack = *setup.getStack("S", Process::CreateStack);
  stack.setSize(OldSize);
  Store& main = *stack.getStore("Main");
  Store& work = *stack.getStore("Work");
  std::fill(work.data().begin(), work.data().end(), ushort(7));
  main.setFile(path("a.vlts"));
  work.setFile(path("b.vlts"));

  StatusTexts status;
  LoadAllData load(setup);
  ASSERT_TRUE(load.run()) << load.errorMessage().toStdString();
  EXPECT_EQ(stack.size(), Vector3u(5u, 4u, 3u));
  EXPECT_EQ(main.file().toStdString(), path("a.vlts").toStdString());
  EXPECT_EQ(work.file().toStdString(), path("b.vlts").toStdString());
  EXPECT_EQ(main.data()[0], 1);
  EXPECT_EQ(work.data()[59], 60);

  work.setFile(path("c.tif"));
  ASSERT_TRUE(load.run()) << load.errorMessage().toStdString();
  EXPECT_EQ(stack.size(), Vector3u(6u, 5u, 2u));
  EXPECT_EQ(work.data()[59], 60);
  EXPECT_TRUE(allZero(main));
  EXPECT_TRUE(main.file().isEmpty()) << main.file().toStdString();
  EXPECT_FALSE(main.unsaved());
  ASSERT_FALSE(status.texts.isEmpty());
  EXPECT_TRUE(status.texts.last().endsWith(QString("; the new size emptied store Main (file %1)").arg(path("a.vlts"))))
    << status.texts.last().toStdString();
}
