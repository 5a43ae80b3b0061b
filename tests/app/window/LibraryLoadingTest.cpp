/*
 * Loads small plugin libraries, mostly by building whole windows, and checks which are taken, in
 * what order and what is reported. A test first puts copies of plugins into the process folder
 * with addPlugin and then calls makeWindow, which loads them while the window is built. The
 * results are read from the log text, the window's library count and the global table
 * vlt::processes. Files therefore have to be in place before makeWindow, except where a reload is
 * meant to find them.
 */
#include "Library.h"
#include "WindowTestSupport.h"

#include "core/ProcessDefinition.h"

#include <QRegularExpression>
#include <QStatusBar>

TEST(Library, RecognisesLibrariesByTheirLastSuffix)
{
  EXPECT_TRUE(Library::isLibrary("a.so"));
  EXPECT_TRUE(Library::isLibrary("/x/a.SO"));
  // The last suffix here is "1", so a versioned name doesn't count, while the case of "so" makes
  // no difference.
  EXPECT_FALSE(Library::isLibrary("libx.so.1"));
  EXPECT_FALSE(Library::isLibrary("notes.txt"));

  // Creating the object loads nothing. A failed load returns false and leaves an error that names
  // the file.
  Library missing("/no/such/library.so");
  EXPECT_FALSE(missing.load());
  EXPECT_FALSE(missing.isLoaded());
  EXPECT_TRUE(missing.error().contains("/no/such/library.so")) << missing.error().toStdString();
}

TEST_F(WindowTest, LoadsAFolderInCharacterOrderAndSkipsWhatIsNoLibrary)
{
  // Upper case sorts before lower case by character code, so the expected order is A.so, a.SO,
  // b.so, which differs from the order of adding.
  addPlugin("appprobeprocs", "b.so");
  addPlugin("appprobeprocs", "A.so");
  addPlugin("appprobeprocs", "a.SO");
  addPlugin("appprobeprocs", "libx.so.1");
  QFile notes(processDir.filePath("notes.txt"));
  ASSERT_TRUE(notes.open(QIODevice::WriteOnly));
  notes.close();
  // A folder with a library's suffix shows that the name alone isn't enough: the entry must be a
  // file.
  ASSERT_TRUE(QDir(processDir.path()).mkdir("folder.so"));

  auto w = makeWindow();
  const QRegularExpression header("Base processes\n processes: (\\d+)\n\nLoading system processes\n"
                                  " added 0 processes, total: (\\d+)\n\nLoading libraries from '(.*)'\n");
  const auto h = header.match(log);
  ASSERT_TRUE(h.hasMatch()) << log.toStdString();
  // The system step adds nothing, so the total after it equals the number of base processes.
  EXPECT_EQ(h.captured(1), h.captured(2));
  EXPECT_EQ(h.captured(3), processDir.path());
  EXPECT_EQ(linesStarting(log, "Loaded library "),
            QStringList({"Loaded library A.so", "Loaded library a.SO", "Loaded library b.so"}));
  EXPECT_EQ(linesStarting(log, " added 3 processes, total: ").size(), 3) << log.toStdString();
  EXPECT_FALSE(log.contains("libx")) << log.toStdString();
  EXPECT_FALSE(log.contains("folder.so")) << log.toStdString();
  EXPECT_FALSE(log.contains("notes")) << log.toStdString();
  EXPECT_EQ(VexolithTestAccess::libraryCount(*w), 3u);

  // The three copies define the same three paths, so the later ones replace the earlier.
  EXPECT_TRUE(vlt::processes.contains("Tools/Probe/One"));
  const QRegularExpression status("Created (\\d+) processes, Warning, (\\d+) registered: (.*)\n");
  const auto m = status.match(log);
  ASSERT_TRUE(m.hasMatch()) << log.toStdString();
  EXPECT_EQ(m.captured(1).toInt(), vlt::processes.size());
  // The status bar receives its message through the event loop, so pending events must run before
  // it is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(w->statusBar()->currentMessage(), m.captured(0).trimmed());
  // Every registration counts, including those replaced later: three copies with three processes
  // each register nine, of which three remain, hence at least six more than the table holds.
  EXPECT_GE(m.captured(2).toInt(), vlt::processes.size() + 6);
  EXPECT_TRUE(m.captured(3).contains("duplicate path Tools/Probe/One of vlt::(anonymous namespace)::ProbeOne replaces "
                                     "vlt::(anonymous namespace)::ProbeOne"))
    << m.captured(3).toStdString();
}

// Each process dropped at the start is named in the warning, with what became of it. (The shipped
// libraries start without a warning: the program's smoke test.)
TEST_F(WindowTest, TheStartUpWarningNamesEachDroppedProcess)
{
  addPlugin("twinpathprocs", "twins.so");
  addPlugin("refusedprocs", "refused.so");
  auto w = makeWindow();
  const QStringList created = linesStarting(log, "Created ");
  // Both libraries' dropped processes must share one line, not get a line per library.
  ASSERT_EQ(created.size(), 1) << log.toStdString();
  const QString line = created[0];
  EXPECT_TRUE(line.contains(", Warning, ")) << line.toStdString();
  EXPECT_TRUE(line.contains("duplicate path Tools/Twin/Process of vlt::(anonymous namespace)::TwinSecond replaces "
                            "vlt::(anonymous namespace)::TwinFirst"))
    << line.toStdString();
  EXPECT_TRUE(line.contains("rejected vlt::(anonymous namespace)::RefusedProcess")) << line.toStdString();
  EXPECT_TRUE(log.contains("Error, creating a process: parameters don't match their defaults\n")) << log.toStdString();
  // Rejecting one process leaves the others of the same library usable.
  EXPECT_TRUE(vlt::processes.contains("Tools/Refused/Working"));
  EXPECT_FALSE(vlt::processes.contains("Tools/Refused/Broken"));
  QCoreApplication::processEvents();
  EXPECT_EQ(w->statusBar()->currentMessage(), line);
}

TEST_F(WindowTest, ReportsALibraryWithAMissingDependencyAndGoesOn)
{
  // The name broken.so sorts before good.so, so the good library is tried only after the failure.
  addPlugin("needsabsent", "broken.so");
  addPlugin("appprobeprocs", "good.so");

  auto w = makeWindow();
  const int at = log.indexOf("Failed to load library file broken.so: \n");
  ASSERT_GE(at, 0) << log.toStdString();
  // The loader's own error text follows on the line after the file name. It has to name the absent
  // dependency, not just the library that needs it.
  const QString next = log.mid(at).section('\n', 1, 1);
  EXPECT_TRUE(next.contains("libvltabsentdep.so")) << next.toStdString();
  EXPECT_TRUE(next.contains("cannot open shared object file")) << next.toStdString();
  EXPECT_EQ(linesStarting(log, "Loaded library "), QStringList({"Loaded library good.so"}));
  EXPECT_EQ(VexolithTestAccess::libraryCount(*w), 1u);
}

TEST_F(WindowTest, FiltersTheAddedLibraries)
{
  QTemporaryDir elsewhere;
  const QString extra = addPlugin("apptreeprocs", "extra.so", elsewhere.path());
  const QString inFolder = addPlugin("appprobeprocs", "infolder.so");
  const QString missing = elsewhere.filePath("missing.so");
  const QString notLibrary = addPlugin("appprobeprocs", "plain.so.2", elsewhere.path());

  // The extra file is given three times, the last time through "/./", so duplicates must be found
  // by the file meant and not by the spelling of its path.
  auto w = makeWindow({extra, missing, extra, inFolder, notLibrary, elsewhere.path() + "/./extra.so"});
  EXPECT_TRUE(log.contains(QString("Library file %1 does not exist.\n").arg(missing))) << log.toStdString();
  EXPECT_TRUE(log.contains(
    QString("Library file %1 is already included in process directory %2\n").arg(inFolder, processDir.path())))
    << log.toStdString();
  // The plain.so.2 file exists and is no duplicate, so it stays in this list although its suffix
  // keeps it from being loaded.
  EXPECT_TRUE(log.contains(QString("Libraries added from command line: %1 %2\n\n").arg(extra, notLibrary)))
    << log.toStdString();
  // Each file loads once: the folder's copy from the folder, the extra file once, the other never.
  EXPECT_EQ(linesStarting(log, "Loaded library "),
            QStringList({"Loaded library infolder.so", "Loaded library extra.so"}));
  EXPECT_EQ(VexolithTestAccess::libraryCount(*w), 2u);
}

TEST_F(WindowTest, ReloadKeepsLibrariesLoadedAndTakesUpNewFiles)
{
  addPlugin("appprobeprocs", "first.so");
  auto w = makeWindow();
  ASSERT_EQ(VexolithTestAccess::libraryCount(*w), 1u);
  addPlugin("apptreeprocs", "second.so");
  const vlt::Process* global = w->globalProcess();
  // The variable log holds the start-up output, so the reload gets a capture of its own.
  ErrCapture err;
  w->reloadProcesses();
  // The same pointer must come back: a reload keeps the global process object instead of making a
  // new one.
  EXPECT_EQ(w->globalProcess(), global);
  const QString again = err.text();
  EXPECT_TRUE(again.contains("Library first.so is already loaded\n")) << again.toStdString();
  EXPECT_EQ(linesStarting(again, "Loaded library "), QStringList({"Loaded library second.so"}));
  EXPECT_EQ(VexolithTestAccess::libraryCount(*w), 2u);
  EXPECT_TRUE(vlt::processes.contains("Stack/Filters/Gaussian Blur"));
  // This process comes from first.so, which the reload doesn't load again, so its registration has
  // to survive.
  EXPECT_TRUE(vlt::processes.contains("Tools/Probe/One"));
}

TEST_F(WindowTest, ALibraryOfTheSameNameInASecondFolderIsNotLoadedAgain)
{
  QTemporaryDir second;
  // The variable takes several folders separated by colons and must be set before the window is
  // built.
  qputenv("VEXOLITH_PROCESS_PATH", (processDir.path() + ":" + second.path()).toLocal8Bit());
  addPlugin("appprobeprocs", "probe.so");
  addPlugin("appprobeprocs", "probe.so", second.path());
  // This is the same plugin as probe.so under another name. It does load, so libraries are told
  // apart by file name and not by content.
  addPlugin("appprobeprocs", "other.so", second.path());

  auto w = makeWindow();
  // Character order holds only within a folder: other.so comes after probe.so because its folder
  // is second in the list.
  EXPECT_EQ(linesStarting(log, "Loaded library "), QStringList({"Loaded library probe.so", "Loaded library other.so"}));
  EXPECT_TRUE(log.contains("Library probe.so is already loaded\n")) << log.toStdString();
  EXPECT_EQ(VexolithTestAccess::libraryCount(*w), 2u);
}
