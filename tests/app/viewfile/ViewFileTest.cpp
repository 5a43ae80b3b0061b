/*
 * Checks that a view file carries the program's state out and back: settings, palette, stacks,
 * process parameters and tasks. The larger tests set globals and the window's objects, write with
 * writeParms or writeText, disturb the state, then read through load and compare. Values read for
 * processes land in the saved definitions, and recallProcessesParameters brings them into
 * vlt::processes. Because much of the state is global, tests and table cases put back what they
 * depend on before reading. Further tests cover failed writes, older layouts, damaged input and
 * the edit dialog.
 */
#include "FileSizeLimit.h"
#include "ViewFileSupport.h"

#include "DamagedFiles.h"

#include "base/StringParsers.h"
#include "core/SetupProcess.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"

#include <QPlainTextEdit>

#include <cmath>

namespace {

using vlt::ImgData;
using V3u = vlt::Vector<3, unsigned>;
using V3d = vlt::Vector<3, double>;

// Values go by position: {"t", "7"} means Text is t and Number is 7. The process must be
// registered, as the result of the lookup is dereferenced at once.
vlt::ProcessDefinition alphaWith(const QStringList& values)
{
  // Works on a copy, so the registered definition keeps its own values.
  vlt::ProcessDefinition def = *vlt::getProcessDefinition("Tools/Test/Alpha");
  def.parms = values;
  return def;
}

// A store function the user set: transparent below 0.1, orange from 0.5.
vlt::TransferFunction orangeRamp()
{
  // Built anew on each call with the same points, which lets a test compare a function read from a
  // file with a fresh one.
  vlt::TransferFunction f;
  f.add_rgba_point(0.1, {0, 0, 0, 0});
  f.add_rgba_point(0.5, {1, 0.5f, 0, 1});
  return f;
}

}

// A state unlike every default, the same in every test that uses it.
class StateTest : public ViewFileTest {
protected:
  // Needs the window and ui that SetUp makes. The golden file and the damaged-copy test spell out
  // lines these values produce, so a change here has to be made there too. Values differ from the
  // defaults so that a key left unwritten or unread shows up as a mismatch.
  void setState()
  {
    ImgData::Slices = 777;
    ImgData::SurfOffset = 0.25;
    ImgData::TileCount = 7;
    ImgData::MaxTexSize = vlt::Vector<3, unsigned>(512u, 256u, 128u);
    ImgData::DrawNormals = 0.5;
    ImgData::DrawOffset = 2.5;
    ImgData::DrawZeroLabels = 0.75;
    ImgData::DrawNhbds = 0.125;
    ImgData::DeleteBadVertex = true;
    ImgData::MeshPointSize = 4.5;
    ImgData::MeshLineWidth = 2;
    ImgData::SeedVoxels = true;
    ImgData::VoxelEditRadius = 33;
    ImgData::VoxelEditMaxPix = 5000;
    // Larger than 4294967295, so passing the value through 32 bits anywhere on the way would
    // change it.
    VexolithTestAccess::cudaHoldMem(*w) = 123456789012ull;
    ui->Viewer->screenSamplingFactor = 3.5;
    vlt::labelColors() = {vlt::Color<float>(1, 0, 0, 1), vlt::Color<float>(0, 0.5f, 1, 0.25f)};
    vlt::Colors* colors = vlt::Colors::instance();
    // Gives each palette entry its own colour, so entries swapped on the way are noticed. Entry 10
    // becomes (100, 155, 7), the colour the read test expects for Background.
    for(int i = 0; i < colors->count(); ++i)
      colors->setColor(i, QColor(i * 10, 255 - i * 10, 7));
    ImgData::scaleBar.shown = true;
    ImgData::scaleBar.scale = 2e-6;
    ImgData::scaleBar.wantedWidth = 0.3;
    ImgData::scaleBar.color = QColor(1, 2, 3);
    ImgData::colorBar.shown = false;
    ImgData::colorBar.width = 0.05;
    ImgData::colorBar.height = 0.5;
    vlt::CuttingSurface* cut = VexolithTestAccess::setup(*w)->cuttingSurface();
    cut->mode = vlt::CuttingSurface::ThreeAxis;
    cut->drawCut = true;
    cut->grid = true;
    cut->size = {{10, 20, 30}};
    cut->frame.setPosition(1, 2, 3);
    cut->frame.setOrientation(qglviewer::Quaternion(0, 0, 0, 1));

    ImgData* d = w->addImgData("Stack1");
    vlt::Store* main = d->stack->getStore(vlt::Stack::MainStore, vlt::Stack::CreateStore);
    // Only names are set here and in the calls below; no data file is created.
    // FailedWriteIsReportedAndKeepsTheOldFile relies on that when it lists the folder.
    main->setFile(file("cells.tif"));
    // Store1 gets no function of its own, so the read test can tell a store whose function was set
    // from one without.
    main->setTransferFct(orangeRamp());
    vlt::Store* labels = d->stack->getStore("Store1", vlt::Stack::CreateStore);
    labels->setFile(file("labels.tif"));
    labels->setLabels(true);
    labels->setVisible(true);
    labels->opacity = 0.5f;
    d->stack->setCurrentStoreName("Store1");
    d->stack->setScale(vlt::Vector<3, double>(1, 2, 0.5));
    d->stack->setShowBBox(false);
    d->mesh->setFile(file("cells.vltm"));
    d->surfaceOpacity = 0.75f;
    setViewerState(*ui->Viewer);

    vlt::processes["Tools/Test/Alpha"].parms = QStringList{"hello world", "42"};
    vlt::processes["Mesh/System/Open"].parms = QStringList{"Stack1", "mesh.vltm", "yes", "no"};
    // The second process has no parameters, so a task entry with a count of 0 is written and read
    // as well.
    tasks()["Task A"] = {alphaWith({"t", "7"}), *vlt::getProcessDefinition("Tools/Test/Empty")};
    tasks()["Kept*"] = {alphaWith({"s", "8"})};
  }
};

TEST_F(StateTest, WriteThenReadRestoresEveryKeyPaletteProcessAndTask)
{
  setState();
  const QString path = file("state.vltv");
  w->setProjectFile(path);
  // Raised by hand so that the check after writing shows writeParms clearing it.
  VexolithTestAccess::modified(*w) = true;
  ASSERT_TRUE(w->writeParms());
  EXPECT_FALSE(VexolithTestAccess::modified(*w));
  const QString text = readText(path);
  EXPECT_TRUE(text.startsWith("// Parameters for Vexolith\n[Main]\nVLTVersion: 2.0\n"));
  // Shared tasks stay in memory only.
  EXPECT_FALSE(text.contains("Kept"));

  // Everything back to defaults or elsewhere, then the file again.
  const vlt::Color<float> pink(1, 0.5f, 0.5f, 1);
  // Without this the values left by setState would pass the checks below even if reading did
  // nothing.
  resetSharedState();
  // One colour that setState does not use: the two colours expected later show that reading
  // replaces the list and does not append to it.
  vlt::labelColors() = {pink};
  VexolithTestAccess::cudaHoldMem(*w) = 0;
  ui->Viewer->screenSamplingFactor = 2;
  vlt::Colors::instance()->setColor(vlt::Colors::Background, Qt::black);
  ImgData::scaleBar = vlt::ScaleBar();
  ImgData::colorBar = vlt::Colorbar();
  vlt::CuttingSurface* cut = VexolithTestAccess::setup(*w)->cuttingSurface();
  cut->mode = vlt::CuttingSurface::Plane;
  cut->drawCut = cut->grid = false;
  cut->size = {{1, 1, 1}};
  cut->frame.setPosition(0, 0, 0);
  // With the stack gone, the reader has to create it again from its section. Pointers into the old
  // one must not be used after this, hence the new lookup below.
  w->deleteImgData("Stack1");
  vlt::processes["Tools/Test/Alpha"].parms = QStringList{"a", "1"};
  vlt::processes["Mesh/System/Open"].parms = QStringList{"", "", "no", "no"};
  // Kept* stays in place, since it is not in the file and the last checks want to see that reading
  // leaves it alone.
  tasks().remove("Task A");

  // load stores the current parameters first and then reads the file over them. The values reach
  // vlt::processes only with the recall that follows, so the order of these two calls matters.
  load(path);
  w->recallProcessesParameters();

  EXPECT_EQ(ImgData::Slices, 777);
  EXPECT_EQ(ImgData::SurfOffset, 0.25);
  EXPECT_EQ(ImgData::TileCount, 7u);
  EXPECT_EQ(ImgData::MaxTexSize, V3u(512u, 256u, 128u));
  EXPECT_EQ(ImgData::DrawNormals, 0.5);
  EXPECT_EQ(ImgData::DrawOffset, 2.5);
  EXPECT_EQ(ImgData::DrawZeroLabels, 0.75);
  EXPECT_EQ(ImgData::DrawNhbds, 0.125);
  EXPECT_TRUE(ImgData::DeleteBadVertex);
  EXPECT_EQ(ImgData::MeshPointSize, 4.5);
  EXPECT_EQ(ImgData::MeshLineWidth, 2);
  EXPECT_TRUE(ImgData::SeedVoxels);
  EXPECT_EQ(ImgData::VoxelEditRadius, 33);
  EXPECT_EQ(ImgData::VoxelEditMaxPix, 5000);
  EXPECT_EQ(VexolithTestAccess::cudaHoldMem(*w), 123456789012ull);
  EXPECT_EQ(ui->Viewer->screenSamplingFactor, 3.5);
  ASSERT_EQ(vlt::labelColors().size(), 2u);
  EXPECT_EQ(vlt::labelColors()[1], vlt::Color<float>(0, 0.5f, 1, 0.25f));
  EXPECT_EQ(vlt::Colors::instance()->color(vlt::Colors::Background), QColor(100, 155, 7));
  EXPECT_TRUE(ImgData::scaleBar.shown);
  // Compared exactly. Neither 2e-6 nor 0.05 has an exact binary form, so the file must hold enough
  // digits to give back the same number.
  EXPECT_EQ(ImgData::scaleBar.scale, 2e-6);
  EXPECT_EQ(ImgData::scaleBar.color, QColor(1, 2, 3));
  EXPECT_FALSE(ImgData::colorBar.shown);
  EXPECT_EQ(ImgData::colorBar.width, 0.05);
  EXPECT_EQ(cut->mode, int(vlt::CuttingSurface::ThreeAxis));
  EXPECT_TRUE(cut->drawCut && cut->grid);
  EXPECT_EQ(cut->size[2], 30);
  EXPECT_EQ(cut->frame.position(), qglviewer::Vec(1, 2, 3));

  ImgData* d = w->getImgData("Stack1");
  ASSERT_NE(d, nullptr);
  // The view's files are named to the reading of the data; the objects name none before they were read.
  const vlt::ViewFiles named = viewFiles("Stack1");
  // Work is listed with an empty name although setState never touches that store.
  EXPECT_EQ(named.stores,
            (QMap<QString, QString>{{"Main", file("cells.tif")}, {"Store1", file("labels.tif")}, {"Work", ""}}));
  EXPECT_EQ(named.mesh, file("cells.vltm"));
  EXPECT_EQ(d->stack->getStore(vlt::Stack::MainStore, 0)->file(), "");
  // The function set for the main store wins over the display's fit; the others are fitted.
  EXPECT_EQ(d->stack->getStore(vlt::Stack::MainStore, 0)->transferFct(), orangeRamp());
  EXPECT_TRUE(d->stack->getStore(vlt::Stack::MainStore, 0)->transferFctSet());
  vlt::Store* labels = d->stack->getStore("Store1", 0);
  ASSERT_NE(labels, nullptr);
  EXPECT_FALSE(labels->transferFctSet());
  EXPECT_EQ(labels->file(), "");
  EXPECT_TRUE(labels->labels());
  EXPECT_EQ(labels->opacity, 0.5f);
  EXPECT_EQ(d->stack->currentStoreName(), "Store1");
  EXPECT_EQ(d->stack->scale(), V3d(1, 2, 0.5));
  EXPECT_FALSE(d->stack->showBBox());
  EXPECT_EQ(d->mesh->file(), "");
  EXPECT_EQ(d->surfaceOpacity, 0.75f);

  EXPECT_EQ(vlt::processes["Tools/Test/Alpha"].parms, QStringList({"hello world", "42"}));
  EXPECT_EQ(vlt::processes["Mesh/System/Open"].parms, QStringList({"Stack1", "mesh.vltm", "yes", "no"}));
  // Checked before indexing, because operator[] on a QMap inserts an empty entry for a missing
  // key, and the list lookups below need two elements.
  ASSERT_TRUE(tasks().contains("Task A"));
  ASSERT_EQ(tasks()["Task A"].size(), 2);
  EXPECT_EQ(tasks()["Task A"][0].parms, QStringList({"t", "7"}));
  EXPECT_EQ(tasks()["Task A"][1].name, "Tools/Test/Empty");
  EXPECT_TRUE(tasks().contains("Kept*"));
  EXPECT_FALSE(VexolithTestAccess::modified(*w));
}

TEST_F(StateTest, WrittenFileMatchesTheGoldenFile)
{
  setState();
  const QString path = file("golden.vltv");
  w->setProjectFile(path);
  ASSERT_TRUE(w->writeParms());
  // The test's folder has a random name, so the match holds only while the data files inside it
  // are written without that folder's path.
  const QString golden = readText(VLT_FIXTURE_DIR "/viewfile/golden.vltv");
  // readText returns an empty string when the file can't be opened, so a missing golden file stops
  // the test here.
  ASSERT_FALSE(golden.isEmpty());
  const QStringList got = readText(path).split('\n'), want = golden.split('\n');
  // Stops at the first line that differs, as one extra line would shift all those after it. The
  // loop covers the shorter text only; the size check afterwards catches a file that merely starts
  // like the other.
  for(int i = 0; i < std::min(got.size(), want.size()); ++i)
    ASSERT_EQ(got[i], want[i]) << "line " << i + 1;
  EXPECT_EQ(got.size(), want.size());
}

TEST_F(StateTest, FailedWriteIsReportedAndKeepsTheOldFile)
{
  const QString path = file("view.vltv");
  w->setProjectFile(path);
  // A good file has to exist first. setState then changes nearly everything, so a write that got
  // through would leave text unlike before.
  ASSERT_TRUE(w->writeParms());
  const QString before = readText(path);
  setState();
  VexolithTestAccess::modified(*w) = true;

  // Writes past 256 bytes fail, as on a full disk.
  bool written = true;
  QString err;
  {
    ErrCapture capture;
    // Lives only in this block, so the reads and checks after it run without the limit. The error
    // text is taken inside, while the capture still exists.
    const vlt::test::FileSizeLimit limit(256);
    ASSERT_TRUE(limit.active());
    written = w->writeParms();
    err = capture.text();
  }

  EXPECT_FALSE(written);
  EXPECT_TRUE(err.contains("writeParms::Error writing parms file-" + path)) << err.toStdString();
  EXPECT_EQ(readText(path), before);
  EXPECT_TRUE(VexolithTestAccess::modified(*w));
  // No half-written or temporary file may stay beside the old one.
  EXPECT_EQ(files(), QStringList({"view.vltv"}));

  // A file that cannot be opened at all.
  const QString elsewhere = file("no/such/folder/view.vltv");
  // The folders do not exist and writeParms is not expected to make them. The modified flag, still
  // set from before the first failure, must survive this one too.
  w->setProjectFile(elsewhere);
  ErrCapture capture;
  EXPECT_FALSE(w->writeParms());
  EXPECT_TRUE(capture.text().contains("writeParms::Cannot open parms file for writing-" + elsewhere));
  EXPECT_TRUE(VexolithTestAccess::modified(*w));
}

TEST_F(ViewFileTest, ReadingAMissingFileCreatesNothingAndResetsTheKeys)
{
  // Neither value is a default. Slices must end at 1024, which is also not the 1014 of
  // resetSharedState, so the number can only come from reading.
  ImgData::Slices = 99;
  ImgData::DrawOffset = 3;
  load(file("absent"));
  EXPECT_FALSE(QFile::exists(file("absent")));
  // Also looks for the name with the extension, in case setting the project file or reading it
  // adds one.
  EXPECT_FALSE(QFile::exists(file("absent.vltv")));
  EXPECT_TRUE(files().isEmpty());
  EXPECT_EQ(w->windowTitle(), "Vexolith - " + QDir::current().relativeFilePath(file("absent")));
  EXPECT_EQ(ImgData::Slices, 1024);
  EXPECT_EQ(ImgData::DrawOffset, 1.0);
  EXPECT_EQ(vlt::labelColors(), vlt::ColorMap::defaultLabelColors);
}

TEST_F(ViewFileTest, LineBreaksInValuesAndNamesAreEscapedAndComeBack)
{
  // Written as it is, this value would break into three lines, the second of which reads as the
  // start of another process.
  const QString evil = "one\nProcessName: Tools/Test/Empty\r\nParmString: x";
  // Holds a backslash before an n and a t. Unless backslashes are escaped too, reading would turn
  // these pairs into a line break and a tab.
  const QString path = "C:\\new\\table";
  vlt::processes["Tools/Test/Alpha"].parms = QStringList{evil, path};
  // The first value has a real line break, the second a backslash and the letter n. They must
  // still differ after reading.
  tasks()["Two\nlines"] = {alphaWith({"a\nb", "\\n"})};
  w->setProjectFile(file("view.vltv"));
  ASSERT_TRUE(w->writeParms());
  const QString text = readText(file("view.vltv"));
  // The search starts with a line break, so the ProcessName inside the escaped value, which
  // follows a backslash and an n, is not counted.
  EXPECT_EQ(text.count("\nProcessName: "), 5);  // four processes, one task process
  EXPECT_TRUE(text.contains("ParmString: one\\nProcessName: Tools/Test/Empty\\r\\nParmString: x\n"));

  vlt::processes["Tools/Test/Alpha"].parms = QStringList{"a", "1"};
  tasks().clear();
  const QString err = load(file("view.vltv"));
  w->recallProcessesParameters();
  EXPECT_EQ(vlt::processes["Tools/Test/Alpha"].parms, QStringList({evil, path}));
  ASSERT_TRUE(tasks().contains("Two\nlines"));
  EXPECT_EQ(tasks()["Two\nlines"][0].parms, QStringList({"a\nb", "\\n"}));
  EXPECT_FALSE(err.contains("Error")) << err.toStdString();
}

TEST_F(ViewFileTest, MainKeysAndSectionsReadAsTheirRulesSay)
{
  // The text is a whole view file and check runs once it is loaded. A null message means the error
  // stream is not looked at.
  struct Case {
    const char* what;
    const char* text;
    std::function<void()> check;
    const char* message;
  };
  // A draw offset is raised to at least 1. A lone 2048 replaces the first texture size and keeps
  // the other two, while abc puts all three at 1024. Sampling becomes 2 when absent and 1 when
  // given as 0. A colour of three numbers gets alpha 0, one that does not parse is skipped, and
  // with none left the default colours return.
  const Case cases[] = {
    {"offset below 1", "[Main]\nDrawOffset: 0.5\n", [] { EXPECT_EQ(ImgData::DrawOffset, 1.0); }, nullptr},
    {"no offset", "[Main]\n", [] { EXPECT_EQ(ImgData::DrawOffset, 1.0); }, nullptr},
    {"one texture size", "[Main]\nMaxTexSize: 2048\n",
     [] { EXPECT_EQ(ImgData::MaxTexSize, V3u(2048u, 2u, 3u)); }, nullptr},
    {"bad texture size", "[Main]\nMaxTexSize: abc\n",
     [] { EXPECT_EQ(ImgData::MaxTexSize, V3u(1024u, 1024u, 1024u)); },
     "Parms::operator():Error getting value for key [Main]MaxTexSize value abc"},
    {"no sampling", "[Main]\nSlices: 300\n", [this] { EXPECT_EQ(ui->Viewer->screenSamplingFactor, 2.0); }, nullptr},
    {"sampling 0", "[Main]\nScreenSampling: 0\n", [this] { EXPECT_EQ(ui->Viewer->screenSamplingFactor, 1.0); },
     nullptr},
    {"three-number colour", "[Labels]\nColor: 1 0 0\nColor: red\n",
     [] { EXPECT_EQ(vlt::labelColors(), std::vector<vlt::Color<float>>({vlt::Color<float>(1, 0, 0, 0)})); },
     nullptr},
    {"no colour parses", "[Labels]\nColor: red\n",
     [] { EXPECT_EQ(vlt::labelColors(), vlt::ColorMap::defaultLabelColors); }, nullptr},
    {"two colons", "[Stack:A:B]\nMeshFile: m\n", [this] { EXPECT_EQ(w->getImgData("A"), nullptr); },
     "Invalid section found reading stacks:Stack:A:B"},
    {"older stack without files", "[Stack1]\nStackFile: \nMeshFile:\n",
     [this] { EXPECT_EQ(w->getImgData("Stack1"), nullptr); }, nullptr},
    {"a file without the escape mark keeps its backslashes",
     "[Stack:Mine\\n]\nStackFile: D:\\raw\\s.tif\n",
     [this] {
       ASSERT_NE(w->getImgData("Mine\\n"), nullptr);
       // The name is taken relative to the view's folder, and the backslash and r in it stay two
       // characters.
       EXPECT_EQ(viewFiles("Mine\\n").stores.value("Main"), file("D:\\raw\\s.tif"));
     },
     nullptr},
    {"older stack with a file", "[Stack2]\nWorkStackFile: w.tif\n",
     [this] {
       ASSERT_NE(w->getImgData("Stack2"), nullptr);
       // The older key WorkStackFile fills the store Work, and stores without a key get no entry.
       // One named file is enough to create the stack, whereas [Stack1] above, with both names
       // empty, creates none.
       EXPECT_EQ(viewFiles("Stack2").stores, (QMap<QString, QString>{{"Work", file("w.tif")}}));
     },
     nullptr},
  };
  // The cases share one window and the loop deletes no stack, so a case expecting none needs a
  // name that no earlier case creates.
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    resetSharedState();
    // Unlike the 1024 that resetSharedState sets, 1, 2, 3 show whether a size was kept or set to
    // its default. The sampling of 5 below likewise differs from both results, 2 and 1.
    ImgData::MaxTexSize = vlt::Vector<3, unsigned>(1u, 2u, 3u);
    ui->Viewer->screenSamplingFactor = 5;
    writeText(file("case.vltv"), c.text);
    const QString err = load(file("case.vltv"));
    c.check();
    if(c.message) {
      EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
  }
}

// Damaged copies of the golden file (cut anywhere, numbers made negative, huge, not a number or
// text) read to the end and leave the settings the reader keeps in range in range.
TEST_F(ViewFileTest, DamagedCopiesOfTheGoldenFileReadWithinTheRules)
{
  const QByteArray golden = readText(VLT_FIXTURE_DIR "/viewfile/golden.vltv").toUtf8();
  ASSERT_FALSE(golden.isEmpty());
  std::vector<vlt::test::Damaged> cases = vlt::test::cutCopies(golden, 24);
  // Adds 28 cases, seven lines with four values each. The lines must be spelled as in the golden
  // file. The long row of nines is too large for 64 bits.
  for(const char* key : {"Slices: 777", "ScreenSampling: 3.5", "TileCount: 7", "DrawOffset: 2.5", "CudaHoldMem: 123456789012",
                         "MaxTexSize: 512 256 128", "Color: 1 0 0 1"})
    for(const char* value : {"-1", "99999999999999999999", "nan", "x"}) {
      const QByteArray k(key);
      // Keeps the key, colon and blank and swaps the rest: in "Slices: 777" the colon is at 6, so
      // the first 8 characters stay and the line becomes "Slices: -1".
      cases.push_back({std::string(key) + " to " + value,
                       vlt::test::replaced(golden, k, k.left(k.indexOf(':') + 2) + value)});
    }
  for(const vlt::test::Damaged& c : cases) {
    SCOPED_TRACE(c.what);
    resetSharedState();
    writeText(file("damaged.vltv"), QString::fromUtf8(c.bytes));
    load(file("damaged.vltv"));
    // Fails for a NaN as well, since comparing with one is false. The sampling check below adds
    // isfinite because infinity would pass a plain lower bound.
    EXPECT_GE(ImgData::DrawOffset, 1.0);
    EXPECT_TRUE(std::isfinite(ui->Viewer->screenSamplingFactor) && ui->Viewer->screenSamplingFactor >= 1.0);
    EXPECT_GE(ImgData::Slices, 0);
    EXPECT_FALSE(vlt::labelColors().empty());
  }
}

TEST_F(ViewFileTest, ProcessSectionsOfEveryLayout)
{
  // alpha and meshOpen are the values expected by position after loading, for parameters the text
  // leaves out as well.
  struct Case {
    const char* what;
    const char* text;
    QStringList alpha, meshOpen;
    const char* message;
  };
  // The version picks the layout by comparing text: "10.0" comes after "1.1" because 0 sorts after
  // the dot, and "1.05" comes before it. In the first case the later Text wins, giving z, and
  // Number keeps 1. In layout 0.x the parameter names cover first the named strings, then the
  // named values: Text takes legacy, Number takes 9, and the surplus "unnamed" and 99 are dropped.
  const Case cases[] = {
    {"current layout: stored names, a gone parameter, a repeated one, a missing one",
     "[Main]\nVLTVersion: 2.0\n[Process]\nProcessName: Tools/Test/Alpha\nNumParms: 3\n"
     "ParmName: Text\nParmString: x\nParmName: Gone\nParmString: y\nParmName: Text\nParmString: z\n",
     {"z", "1"}, {"", "", "no", "no"}, "Parameter 'Number' not found for process 'Tools/Test/Alpha'"},
    {"10.0 sorts after 1.1 as text", "[Main]\nVLTVersion: 10.0\n[Process]\nProcessName: Tools/Test/Alpha\nNumParms: 2\n"
     "ParmName: Text\nParmString: ten\nParmName: Number\nParmString: 10\n",
     {"ten", "10"}, {"", "", "no", "no"}, nullptr},
    {"1.05 reads layout 1.0 with short names",
     "[Main]\nVLTVersion: 1.05\n[MeshProcess]\nProcessName: Open\nNumParms: 2\nParmName: Stack\nParmString: S\n"
     "ParmName: File Name\nParmString: f.vltm\n[GlobalProcess]\nProcessName: Alpha\nNumParms: 1\n"
     "ParmName: Text\nParmString: short\n",
     {"short", "1"}, {"S", "f.vltm", "no", "no"}, nullptr},
    {"no version reads layout 0.x, each section on its own",
     "[StackProcess]\nProcessName: Alpha\nNbProcessStrings: 2\nNbProcessValues: 2\nNbProcessNamedStrings: 1\n"
     "NbProcessNamedValues: 1\nProcessParameter: Text\nProcessParameter: Number\nProcessString: legacy\n"
     "ProcessString: unnamed\nProcessValue: 9\nProcessValue: 99\n"
     "[MeshProcess]\nProcessName: Open\nNbProcessStrings: 4\nNbProcessValues: 0\nNbProcessNamedStrings: 4\n"
     "NbProcessNamedValues: 0\nProcessParameter: Stack\nProcessParameter: File Name\nProcessParameter: Transform\n"
     "ProcessParameter: Add\nProcessString: S0\nProcessString: old.vltm\nProcessString: yes\nProcessString: yes\n",
     {"legacy", "9"}, {"S0", "old.vltm", "yes", "yes"}, nullptr},
    {"a name without its count stops before the tasks",
     "[Main]\nVLTVersion: 1.1\n[Process]\nProcessName: Tools/Test/Alpha\nNumParms: 1\nParmName: Text\n"
     "ParmString: first\nProcessName: Mesh/System/Open\n[Tasks]\nTask: Never\nNumProcs: 0\n",
     {"first", "1"}, {"", "", "no", "no"}, "Error reading Process definition for process Mesh/System/Open"},
    {"a file without the escape mark keeps its backslashes",
     "[Main]\nVLTVersion: 2.0\n[Process]\nProcessName: Tools/Test/Alpha\nNumParms: 2\n"
     "ParmName: Text\nParmString: C:\\new\\table\nParmName: Number\nParmString: 2\n",
     {"C:\\new\\table", "2"}, {"", "", "no", "no"}, nullptr},
    {"a process the program lacks", "[Main]\nVLTVersion: 2.0\n[Process]\nProcessName: Tools/Test/Gone\nNumParms: 0\n",
     {"a", "1"}, {"", "", "no", "no"}, "Process 'Tools/Test/Gone' not found."},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // load saves these values before it reads, so they are what a parameter missing from the text
    // falls back to.
    vlt::processes["Tools/Test/Alpha"].parms = QStringList{"a", "1"};
    vlt::processes["Mesh/System/Open"].parms = QStringList{"", "", "no", "no"};
    tasks().clear();
    writeText(file("case.vltv"), c.text);
    const QString err = load(file("case.vltv"));
    // Looks at the saved definitions, where reading puts its values, so no recall is needed here.
    EXPECT_EQ(saved()["Tools/Test/Alpha"].parms, c.alpha);
    EXPECT_EQ(saved()["Mesh/System/Open"].parms, c.meshOpen);
    EXPECT_FALSE(tasks().contains("Never"));
    if(c.message) {
      EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
  }
}

TEST_F(ViewFileTest, AProcessWithoutParametersWritesItsCountOnly)
{
  QString text;
  QTextStream out(&text);
  // The count is written even when it is 0, because the reader treats a process name without one
  // as an error and stops there.
  Vexolith::writeProcessParms(*vlt::getProcessDefinition("Tools/Test/Empty"), out);
  out.flush();
  EXPECT_EQ(text, "ProcessName: Tools/Test/Empty\nNumParms: 0\n");
}

TEST_F(ViewFileTest, EditDialogWritesBackOnlyWhenAccepted)
{
  // With no project file there is nothing to edit.
  w->editParms();
  EXPECT_EQ(boxes.titles, QStringList({"Cannot edit parameters"}));
  EXPECT_TRUE(files().isEmpty());

  // Plays the user: exec changes the text in the dialog's editor and then answers with result, so
  // both outcomes start from the same edit.
  struct Editing : RecordingBoxes {
    int result = QDialog::Rejected;
    int exec(QDialog& dialog) override
    {
      auto* editor = dialog.findChild<QPlainTextEdit*>("Parms");
      // Replaces nothing unless the text holds "ParmString: mine", which is why Alpha gets that
      // value before the dialog is opened.
      editor->setPlainText(editor->toPlainText().replace("ParmString: mine", "ParmString: edited"));
      return result;
    }
  } editing;
  MessageBoxes::install(&editing);
  vlt::processes["Tools/Test/Alpha"].parms = QStringList{"mine", "1"};
  w->setProjectFile(file("edit.vltv"));

  w->editParms();
  // The file did not exist before, so even a rejected dialog leaves one with the current values;
  // only the edit is dropped.
  EXPECT_TRUE(readText(file("edit.vltv")).contains("ParmString: mine\n"));
  EXPECT_EQ(vlt::processes["Tools/Test/Alpha"].parms, QStringList({"mine", "1"}));

  editing.result = QDialog::Accepted;
  w->editParms();
  EXPECT_TRUE(readText(file("edit.vltv")).contains("ParmString: edited\n"));
  // The test calls no load or recall itself: accepting both rewrites the file and brings its
  // values into the processes.
  EXPECT_EQ(vlt::processes["Tools/Test/Alpha"].parms, QStringList({"edited", "1"}));
}

TEST(StringToVector4, SplitsAtBlanksAndFillsWithZeros)
{
  using V = vlt::Vector<4, double>;
  // Two blanks in a row separate once; otherwise the 2 would land in the third place.
  EXPECT_EQ(vlt::stringTo<V>("1  2"), V(1, 2, 0, 0));
  EXPECT_EQ(vlt::stringTo<V>("1 2 3 4 5"), V(1, 2, 3, 4));
  // A word that is not a number counts as 0 but keeps its place, so the 2 stays second. In the
  // line above, the fifth number is dropped.
  EXPECT_EQ(vlt::stringTo<V>("a 2"), V(0, 2, 0, 0));
}
