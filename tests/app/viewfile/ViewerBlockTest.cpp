// The viewer's block of the view file: its keys in "[Main]", the camera, the clipping regions, and
// transfer-function files loaded into a store.
#include "PythonOracle.h"
#include "ViewFileSupport.h"

#include "data/Stack.h"
#include "data/Store.h"
#include "data/TransferFunction.h"

#include <QJsonObject>

#include <array>
#include <cmath>
#include <functional>

namespace {

using Matrix16 = std::array<double, 16>;

// The numbers run column by column, so elements 12 to 14 hold the translation. The -1000 in
// element 14 puts the scene's origin 1000 units in front of an unturned camera.
const Matrix16 DefaultFrame = {{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1000, 1}};

Matrix16 modelView(VexolithViewer& v)
{
  Matrix16 m{};
  v.camera->getModelViewMatrix(m.data());
  return m;
}

// The tolerance is relative for elements larger than one and absolute for the rest. With 2e-5, an
// element of -410 may be off by 0.0082, while a 0 may be off by 0.00002.
void expectSameMatrix(const Matrix16& got, const Matrix16& want, double relative)
{
  for(size_t k = 0; k < 16; ++k)
    EXPECT_NEAR(got[k], want[k], relative * std::max(1.0, std::abs(want[k]))) << "element " << k;
}

}

TEST_F(ViewFileTest, ViewerBlockComesBackAsWritten)
{
  VexolithViewer& v = *ui->Viewer;
  setViewerState(v);
  // A turned camera: the matrix comes back within the six digits it is written with.
  v.camera->setOrientation(qglviewer::Quaternion(qglviewer::Vec(1, 2, 3), 0.7));
  v.camera->setPosition(qglviewer::Vec(12.5, -3.25, 410));
  // This is a copy by value because the window, and the viewer that v refers to, are gone by the
  // time it is compared.
  const Matrix16 before = modelView(v);
  w->setProjectFile(file("view.vltv"));
  ASSERT_TRUE(w->writeParms());
  const QString text = readText(file("view.vltv"));
  // The file has more than one [Main] block, so the search includes the viewer's first three keys,
  // which also fixes their order. A block that is not found gives -1, which can't be greater than
  // the position of [Colors], so the assertion catches that as well.
  const int block = text.indexOf("\n\n[Main]\nDrawClipBox: true\nSpinning: 250\nFlySpeed: 0.0125\n");
  ASSERT_GT(block, text.indexOf("[Colors]")) << text.toStdString();
  EXPECT_TRUE(text.indexOf("[Clip1]\nEnabled: true\n") > block);
  EXPECT_TRUE(text.contains("\n[Clip3]\nEnabled: false\n"));

  // A fresh window has every setting at its start value.
  w.reset();
  w = makeWindow();
  // The old pointer led into the destroyed window and has to be fetched again before any use.
  ui = &VexolithTestAccess::ui(*w);
  VexolithViewer& r = *ui->Viewer;
  // A window that has loaded nothing holds 100, while loading a file without the key gives 10, as
  // the defaults in the next test show. Seeing 100 here proves that the 7 further down comes from
  // the file.
  EXPECT_EQ(r.maxNbPeels, 100);
  const QString err = load(file("view.vltv"));
  EXPECT_FALSE(err.contains("Error")) << err.toStdString();
  EXPECT_TRUE(r.drawClipBox);
  EXPECT_EQ(r.spinning, 250);
  // The spinning value is held twice, in the viewer and in the camera's frame, and loading has to
  // update both.
  EXPECT_EQ(r.camera->frame->spinningSensitivity(), 250);
  EXPECT_EQ(r.flySpeedValue, 0.0125);
  EXPECT_EQ(r.brightness, -0.25);
  EXPECT_EQ(r.contrast, 1.5);
  EXPECT_EQ(r.shininess, 64);
  EXPECT_EQ(r.specular, 0.75);
  EXPECT_EQ(r.unsharpStrength, 2);
  EXPECT_EQ(r.maxNbPeels, 7);
  EXPECT_EQ(r.sceneRadiusSetting, 750);
  EXPECT_EQ(r.sceneRadius, 750);
  EXPECT_EQ(r.camera->frame->zoom, -0.5);
  // Rounding to six significant digits shifts a number by at most 5e-6 of its size, so 2e-5 leaves
  // room for the trip through the camera's quaternion.
  expectSameMatrix(modelView(r), before, 2e-5);

  EXPECT_TRUE(r.clip1->enabled);
  EXPECT_FALSE(r.clip1->grid);
  EXPECT_EQ(r.clip1->width, 250.f);
  EXPECT_EQ(r.clip1->normal, (std::array<float, 3>{{0, 0, 1}}));
  EXPECT_EQ(r.clip1->frame.position(), qglviewer::Vec(1, 2, 3));
  // Loading has to leave the region marked as changed.
  EXPECT_TRUE(r.clip1->changed);
  EXPECT_FALSE(r.clip2->enabled);
  EXPECT_TRUE(r.clip2->grid);
  EXPECT_EQ(r.clip2->width, 100.f);
  EXPECT_EQ(r.clip2->frame.position(), qglviewer::Vec(4, 5, 6));
  // Elements 2 and 3 are the quaternion's z and its scalar part. 0.6 and 0.8 already have length
  // one (0.36 + 0.64), so normalising alters them by no more than rounding.
  EXPECT_NEAR(r.clip2->frame.orientation()[2], 0.6, 1e-12);
  EXPECT_NEAR(r.clip2->frame.orientation()[3], 0.8, 1e-12);
  EXPECT_FALSE(r.clip3->enabled || r.clip3->grid);
  EXPECT_EQ(r.clip3->normal, (std::array<float, 3>{{0, 0, 1}}));
}

TEST_F(ViewFileTest, ViewerKeysReadAsTheirRulesSay)
{
  VexolithViewer& v = *ui->Viewer;
  // These are the values a load gives to keys the file leaves out. They are set actively: the
  // viewer holds other values before the load.
  const auto defaults = [&v] {
    EXPECT_FALSE(v.drawClipBox);
    EXPECT_EQ(v.spinning, 10000);
    EXPECT_EQ(v.camera->frame->spinningSensitivity(), 10000);
    EXPECT_EQ(v.flySpeedValue, 0.005);
    EXPECT_EQ(v.brightness, 0);
    EXPECT_EQ(v.contrast, 1);
    EXPECT_EQ(v.shininess, 32);
    EXPECT_EQ(v.specular, 0.2);
    EXPECT_EQ(v.unsharpStrength, 1);
    EXPECT_EQ(v.maxNbPeels, 10);
    // The stored numbers must match exactly. The camera's matrix on the next line is rebuilt from
    // a position and a quaternion, so it gets a small tolerance.
    EXPECT_EQ(v.cameraFrame, DefaultFrame);
    expectSameMatrix(modelView(v), DefaultFrame, 1e-12);
    EXPECT_EQ(v.sceneRadiusSetting, 500);
    EXPECT_EQ(v.camera->frame->zoom, 1);
  };
  struct Case {
    const char* what;
    const char* text;
    std::function<void()> check;
    const char* message;  // expected on the error stream
    const char* absent;   // not expected there
  };
  const Case cases[] = {
    {"no viewer keys", "[Main]\nVLTVersion: 2.0\nSlices: 99\n", defaults, nullptr, "Error"},
    {"no peels", "[Main]\nMaxNbPeels: 0\n", [&v] { EXPECT_EQ(v.maxNbPeels, 1); }, nullptr, nullptr},
    {"negative peels", "[Main]\nMaxNbPeels: -5\n", [&v] { EXPECT_EQ(v.maxNbPeels, 1); }, nullptr, nullptr},
    {"eight camera numbers fill eight elements", "[Main]\nCameraFrame: 0 1 0 0 -1 0 0 0\n",
     [&v] {
       // The eight numbers replace elements 0 to 7, and 8 to 15 keep the default, including the
       // -1000. The first two columns become (0, 1, 0) and (-1, 0, 0), a quarter turn about z, so
       // the mixed matrix is still a rotation that the camera can reproduce.
       const Matrix16 m = {{0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 0, 0, -1000, 1}};
       EXPECT_EQ(v.cameraFrame, m);
       expectSameMatrix(modelView(v), m, 1e-12);
     },
     nullptr, "Error"},
    {"two camera lines in two blocks: the last", "[Main]\nCameraFrame: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 -5 1\n[Labels]\n"
     "[Main]\nCameraFrame: 1 0 0 0 0 1 0 0 0 0 1 0 0 0 -7 1\nSpinning: 3\n",
     [&v] {
       // The -7 of the second block wins over the -5 of the first, without a complaint about
       // multiple values.
       EXPECT_EQ(v.cameraFrame[14], -7);
       EXPECT_EQ(v.spinning, 3);
     },
     nullptr, "multiple value"},
    {"a camera word that is no number keeps the default", "[Main]\nCameraFrame: 1 0 zero\n",
     [&v] { EXPECT_EQ(v.cameraFrame, DefaultFrame); },
     "Parms::operator():Error getting value for key [Main]CameraFrame value 1 0 zero", nullptr},
    {"a real that is no number takes the default", "[Main]\nContrast: high\nSceneRadius: 42\n",
     [&v] {
       // A bad value costs only its own key: the SceneRadius after it in the same block is still
       // read.
       EXPECT_EQ(v.contrast, 1);
       EXPECT_EQ(v.sceneRadiusSetting, 42);
       EXPECT_EQ(v.sceneRadius, 42);
     },
     "Parms::operator():Error getting value for key [Main]Contrast value high", nullptr},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One viewer serves all the cases, so each starts from the same non-default state. Without
    // this, a default left by the previous case could pass for one set by this load.
    setViewerState(v);
    writeText(file("case.vltv"), c.text);
    const QString err = load(file("case.vltv"));
    c.check();
    if(c.message) {
      EXPECT_TRUE(err.contains(c.message)) << err.toStdString();
    }
    if(c.absent) {
      EXPECT_FALSE(err.contains(c.absent)) << err.toStdString();
    }
  }
}

// An independent reader checks the written file here, so an error shared by the program's own
// writer and reader would still show.
TEST_F(ViewFileTest, ConfigParserReadsTheViewerBlock)
{
  setViewerState(*ui->Viewer);
  w->setProjectFile(file("view.vltv"));
  ASSERT_TRUE(w->writeParms());
  const auto r = vlt::test::runPython("tests/app/viewfile/read_view.py", {file("view.vltv")});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject json = r.json();
  const QJsonObject main = json["Main"].toObject();
  // The program's keys and the viewer's, from the two [Main] blocks.
  const std::pair<const char*, const char*> keys[] = {
    {"VLTVersion", "2.0"},     {"DrawClipBox", "true"}, {"Spinning", "250"},       {"FlySpeed", "0.0125"},
    {"Brightness", "-0.25"},   {"Contrast", "1.5"},     {"Shininess", "64"},       {"Specular", "0.75"},
    {"UnsharpStrength", "2"},  {"MaxNbPeels", "7"},     {"SceneRadius", "750"},    {"CameraZoom", "-0.5"},
    {"CameraFrame", "1 0 0 0 0 1 0 0 0 0 1 0 -1 -2 -300 1"}};
  // Values are compared as text, which pins the written form: 0.0125 must not appear as 1.25e-02.
  // A missing key gives an empty string and fails too. The last row of CameraFrame, -1 -2 -300,
  // belongs to an unturned camera at (1, 2, 300), as the matrix holds the negated position.
  for(const auto& k : keys)
    EXPECT_EQ(main[k.first].toString(), k.second) << k.first;
  const QJsonObject clip1 = json["Clip1"].toObject(), clip2 = json["Clip2"].toObject();
  EXPECT_EQ(clip1["Enabled"].toString(), "true");
  EXPECT_EQ(clip1["Width"].toString(), "250");
  EXPECT_EQ(clip1["Normal"].toString(), "0 0 1");
  EXPECT_EQ(clip1["Position"].toString(), "1 2 3");
  EXPECT_EQ(clip2["Grid"].toString(), "true");
  EXPECT_EQ(clip2["Orientation"].toString(), "0 0 0.6 0.8");
  EXPECT_EQ(json["Clip3"].toObject()["Enabled"].toString(), "false");
}

TEST_F(ViewFileTest, TransferFunctionFilesLoadIntoTheStore)
{
  vlt::ImgData* d = w->addImgData("Stack1");
  vlt::Store* main = d->stack->getStore(vlt::Stack::MainStore, vlt::Stack::CreateStore);
  d->stack->setCurrentStoreName(vlt::Stack::MainStore);
  const vlt::TransferFunction grey = vlt::TransferFunction::greyscale();
  vlt::TransferFunction red;
  red.add_rgba_point(0.0, vlt::Color<float>(0, 0, 0, 0));
  red.add_rgba_point(0.25, vlt::Color<float>(1, 0, 0, 0.5f));
  // The points are listed from high to low, the reverse of how red was built, so a match shows
  // that their order in the file doesn't matter. The leading comment line has to be skipped.
  const char* redText = "// red from a quarter up\n[TransferFunction]\nPoint: 0.25 1 0 0 0.5\nPoint: 0 0 0 0 0\n";

  struct Case {
    const char* what;
    const char* name;
    const char* text;
    const char* stack;
    const char* store;
    // A reference is enough, since grey and red outlive the table.
    const vlt::TransferFunction& want;
    const char* message;
  };
  // Expecting grey means the load must leave the store untouched. A point takes five numbers,
  // position, red, green, blue and opacity, so "0.5 1 0" is refused, as is a Point outside its own
  // section.
  const Case cases[] = {
    {"capital suffix", "map.FCT", redText, "Stack1", "", red, nullptr},
    {"a named store", "map.fct", redText, "Stack1", "Main", red, nullptr},
    {"a stack the window does not know", "map.fct", redText, "Nope", "", grey, nullptr},
    {"another suffix", "map.txt", redText, "Stack1", "", grey, nullptr},
    {"a store the stack lacks", "map.fct", redText, "Stack1", "Store7", grey, "no store 'Store7' in stack 'Stack1'"},
    {"a short point", "map.fct", "[TransferFunction]\nPoint: 0.5 1 0\n", "Stack1", "", grey, "bad point '0.5 1 0'"},
    {"no points", "map.fct", "[Main]\nPoint: 0 0 0 0 0\n", "Stack1", "", grey, "no Point in section [TransferFunction]"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Starting from grey makes a red result attributable to this case's load alone.
    main->setTransferFct(grey);
    writeText(file(c.name), c.text);
    // The capture has to exist before the load, and a new one for each case keeps earlier messages
    // out.
    ErrCapture err;
    ui->Viewer->loadFile(file(c.name), c.stack, c.store);
    EXPECT_EQ(main->transferFct(), c.want);
    if(c.message) {
      EXPECT_TRUE(err.text().contains(c.message)) << err.text().toStdString();
    }
  }

  // Opening the file as a drop does it at once into the stack named, without a process.
  main->setTransferFct(grey);
  writeText(file("drop.Fct"), redText);
  // Only a stack is named, yet the function arrives in Main, which was made the current store
  // above.
  w->autoOpen(file("drop.Fct"), "Stack1");
  EXPECT_EQ(main->transferFct(), red);
  EXPECT_EQ(VexolithTestAccess::thread(*w), nullptr);
}
