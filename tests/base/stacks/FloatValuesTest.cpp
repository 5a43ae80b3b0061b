// Stacks read from float32 TIFFs and from INRs of wide integers hold the file's numbers on 16-bit
// levels: every value keeps a level of its own where they fit, thresholds at and between the
// values act as numpy's do on the file (written and read by tifffile), a label is filled by the
// file's number, Import leaves the levels where the mapping put them, a save writes the file's
// numbers to a TIFF, and a save that would lose them is refused without a window and asked about
// over one in the same words.

#include "DialogDriver.h"
#include "GreyTiff.h"
#include "InrFile.h"
#include "StackFixture.h"
#include "StackTestUtil.h"
#include "ThrownText.h"

#include "StackProcessSystem.hpp"
#include "ToolsProcessSystem.hpp"

#include "io/FloatVoxels.h"

#include <QAbstractButton>
#include <QApplication>
#include <QFileDialog>
#include <QJsonArray>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <set>
#include <utility>
#include <vector>

using namespace vlt;
using namespace vlt::test;

namespace {

using FloatValues = StackFixture;

// The store's voxels as the values they stand for.
std::vector<double> valuesOf(const Store& store)
{
  std::vector<double> values;
  for(const ushort v : store.data())
    values.push_back(store.floatMapping().value(v));
  return values;
}

std::vector<double> numbers(const QJsonValue& list)
{
  std::vector<double> out;
  for(const QJsonValue& v : list.toArray())
    out.push_back(v.toDouble());
  return out;
}

// What every level stands for.
std::vector<double> levelValues(const FloatMapping& mapping)
{
  std::vector<double> values;
  for(int level = 0; level < 65536; ++level)
    values.push_back(mapping.value(level));
  return values;
}

QString numberText(double v) { return QString::number(v, 'g', 17); }

// Answers the dialogs of a save over the window: the file dialog with the file and its question
// whether to replace it, then the box of that title with `answer`, keeping its text in `asked`.
void answerSave(const QString& file, const QString& title, QMessageBox::StandardButton answer, QString& asked,
                int tries = 500)
{
  QTimer::singleShot(10, [=, &asked] {
    QWidget* shown = QApplication::activeModalWidget();
    auto* box = qobject_cast<QMessageBox*>(shown);
    if(box && box->windowTitle() == title) {
      asked = box->text();
      box->button(answer)->click();
      return;
    }
    if(tries > 0)
      answerSave(file, title, answer, asked, tries - 1);
    if(auto* files = qobject_cast<QFileDialog*>(shown)) {
      files->selectFile(file);
      QMetaObject::invokeMethod(files, "accept", Qt::QueuedConnection);
    } else if(box)
      box->button(QMessageBox::Yes)->click();
  });
}

}

// Every file of the oracle read by Open (and the TIFFs by Import, whose Auto Scale is on): each
// voxel stands for its value, the values keep as many levels, and Binarize, Trim's High Threshold,
// AutoTrim and Fill Label give what numpy gives at every value, between them and below them, also
// on the whole numbers 0 to 8 that a float file keeps as they are.
TEST_F(FloatValues, ThresholdsLabelsAndFillsFollowNumpyOnTheFilesValues)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const OracleResult r = runOracle({"float-cases", folder.path()});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject oracle = r.json();
  const QJsonArray size = oracle["size"].toArray();
  const Vector<3, unsigned> stackSize(unsigned(size[0].toInt()), unsigned(size[1].toInt()), unsigned(size[2].toInt()));
  ASSERT_FALSE(oracle["cases"].toArray().isEmpty());
  for(const QJsonValue& c : oracle["cases"].toArray()) {
    const QJsonObject item = c.toObject();
    const QString file = item["file"].toString();
    const std::vector<double> values = numbers(item["values"]);
    for(const char* reader : {"Stack/System/Open", "Stack/System/Import"}) {
      if(std::string(reader) == "Stack/System/Import" && !file.endsWith(".tif"))
        continue;
      SCOPED_TRACE(QString("%1 by %2").arg(QFileInfo(file).fileName(), reader).toStdString());
      ASSERT_TRUE(process(reader, {{"Stack", "S"}, {"Store", "Main"}, {"File Name", file}}).run());
      Store& main = store("Main");
      ASSERT_EQ(stack->size(), stackSize);
      const Voxels opened = voxels(main);
      const FloatMapping mapping = main.floatMapping();
      EXPECT_EQ(valuesOf(main), values);
      EXPECT_EQ(std::set<ushort>(opened.begin(), opened.end()).size(), std::size_t(item["distinct"].toInt()));
      EXPECT_TRUE(status.endsWith(mapping.text())) << status.toStdString();
      const auto restore = [&]() -> Store& {
        Store& s = fill(stackSize, opened);
        s.setFloatMapping(mapping);
        return s;
      };

      for(const QJsonValue& t : item["thresholds"].toArray()) {
        const QJsonObject th = t.toObject();
        const QString text = th["text"].toString();
        SCOPED_TRACE("threshold " + text.toStdString());
        {
          Store& s = restore();
          const std::string error =
            thrownText([&] { process("Stack/Filters/Binarize", {{"Threshold", text}}).run(); });
          if(th["binarize"].isNull())
            EXPECT_NE(error.find("No voxel is above the threshold"), std::string::npos) << error;
          else {
            EXPECT_EQ(error, "");
            std::vector<double> mask;
            for(const ushort v : s.data())
              mask.push_back(v == 65535 ? 1 : 0);
            EXPECT_EQ(mask, numbers(th["binarize"]));
          }
        }
        if(!th["trim"].isNull()) {
          Store& s = restore();
          EXPECT_EQ(thrownText([&] {
                      process("Stack/Filters/Trim high-low values",
                              {{"Low Threshold", numberText(*std::min_element(values.begin(), values.end()))},
                               {"High Threshold", text}})
                        .run();
                    }),
                    "");
          EXPECT_EQ(valuesOf(s), numbers(th["trim"]));
        }
        {
          restore();
          const std::string error = thrownText([&] { process("Stack/Canvas/AutoTrim", {{"Threshold", text}}).run(); });
          if(th["autotrim"].isNull())
            EXPECT_NE(error.find("No voxel is above the threshold"), std::string::npos) << error;
          else {
            EXPECT_EQ(error, "");
            const QJsonArray box = th["autotrim"].toArray();
            const Vector<3, unsigned> trimmed(unsigned(box[0].toInt()), unsigned(box[1].toInt()), unsigned(box[2].toInt()));
            EXPECT_EQ(stack->size(), trimmed);
          }
        }
      }

      for(const QJsonValue& f : item["fills"].toArray()) {
        const QJsonObject fill = f.toObject();
        const QString a = numberText(fill["a"].toDouble()), b = numberText(fill["b"].toDouble());
        SCOPED_TRACE("fill " + a.toStdString() + " with " + b.toStdString());
        Store& s = restore();
        EXPECT_EQ(thrownText([&] {
                    process("Stack/Segmentation/Fill Label", {{"Filled Label", a}, {"New Label", b}}).run();
                  }),
                  "");
        EXPECT_EQ(valuesOf(s), numbers(fill["out"]));
      }
    }
  }
}

namespace {

// Slabs along z of the values, one per slice of a w x h page.
std::vector<float> slabs(unsigned w, unsigned h, const std::vector<float>& values)
{
  std::vector<float> out;
  for(const float v : values)
    out.insert(out.end(), std::size_t(w) * h, v);
  return out;
}

}

// A value a process writes is a number of the file's: the voxels it writes read as that number
// and the others keep theirs, whether a level holds the number or it takes a level of its own.
TEST_F(FloatValues, AValueAProcessWritesIsTheFilesNumber)
{
  // Columns along x of 131073 up to the heights 4, 2, 2, 4 and of 1 or 3 above: Fill Holes at
  // the threshold 2 fills the middle ones.
  std::vector<float> dip(64);
  for(unsigned z = 0; z < 4; ++z)
    for(unsigned y = 0; y < 4; ++y)
      for(unsigned x = 0; x < 4; ++x) {
        const bool side = x == 0 || x == 3;
        dip[x + 4 * (y + 4 * z)] = z < (side ? 3u : 2u) ? 131073.0f : side ? 3.0f : 1.0f;
      }
  // Two voxels of 131073 that meet only at a corner, and labels 1 and 3 away from them.
  std::vector<float> pinch(4 * 3 * 3, 0.0f);
  pinch[1 + 4 * (1 + 3 * 1)] = pinch[0] = 131073.0f;
  pinch[3 + 4 * (2 + 3 * 2)] = 3.0f;
  pinch[3 + 4 * (0 + 3 * 2)] = 1.0f;
  const struct Row {
    const char* path;
    Parms parms;
    Vector<3, unsigned> size;
    std::vector<float> values;
    double written;
  } rows[] = {
    {"Stack/Segmentation/Fill Label", {{"Filled Label", "3"}, {"New Label", "5"}}, {2, 2, 3},
     slabs(2, 2, {2, 3, 70000}), 5},
    {"Stack/Segmentation/Fill Label", {{"Filled Label", "70000"}, {"New Label", "131073"}}, {2, 2, 3},
     slabs(2, 2, {2, 3, 70000}), 131073},
    {"Stack/Segmentation/Fill Label", {{"Filled Label", "3"}, {"New Label", "0"}}, {2, 2, 3},
     slabs(2, 2, {2, 3, 70000}), 0},
    {"Stack/Morphology/Fill Holes", {{"X Radius", "3"}, {"Y Radius", "0"}, {"Threshold", "2"}, {"Fill Value", "3"}},
     {4, 4, 4}, dip, 3},
    {"Stack/Morphology/Fix Topology", {{"Mark Bad", "3"}}, {4, 3, 3}, pinch, 3},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(std::string(row.path) + " " + row.parms.rbegin()->second.toStdString());
    Voxels levels(row.values.size());
    const FloatMapping mapping = mapFloatVoxels(row.values.data(), row.values.size(), levels.data());
    ASSERT_TRUE(mapping.mapped);
    fill(row.size, levels).setFloatMapping(mapping);
    EXPECT_EQ(thrownText([&] { process(row.path, row.parms).run(); }), "");
    const std::vector<double> after = valuesOf(store("Main"));
    std::size_t written = 0;
    for(std::size_t i = 0; i < after.size(); ++i)
      if(after[i] != double(row.values[i])) {
        EXPECT_EQ(after[i], row.written) << "voxel " << i << " was " << row.values[i];
        ++written;
      }
    EXPECT_GT(written, 0u);
  }
}

// A number no level holds (alone) where one must, or one that finds no level left between the
// levels of the values around it, is refused naming the stack's values, before any voxel or the
// mapping changes.
TEST_F(FloatValues, ANumberWithoutALevelIsRefusedBeforeAnythingChanges)
{
  const struct Row {
    const char* path;
    Parms parms;
    std::vector<float> values;
    std::string error;
  } rows[] = {
    {"Stack/Segmentation/Fill Label", {{"Filled Label", "131073"}}, {2, 3, 70000},
     "Stack/Segmentation/Fill Label::run Filled Label 131073 is no value of the stack; the stack's values are 2 to "
     "70000"},
    // 0 and 1e-9 share the level 0.
    {"Stack/Segmentation/Fill Label", {{"Filled Label", "0"}}, {0, 1e-9f, 1},
     "Stack/Segmentation/Fill Label::run Filled Label 0 shares its voxel level with other values of the stack, which "
     "it cannot be told from; the stack's values are 0 to 1"},
    // 0, 1, 2 and 131073 take the levels 0 to 3: 0.5 lies between two of them.
    {"Stack/Segmentation/Fill Label", {{"Filled Label", "2"}, {"New Label", "0.5"}}, {0, 1, 2, 131073},
     "Stack/Segmentation/Fill Label::run New Label 0.5 is no value of the stack and has no level of its own: the "
     "levels of the values around it are next to each other; the stack's values are 0 to 131073"},
    {"Stack/Morphology/Fix Topology", {{"Mark Bad", "1.5"}}, {0, 1, 2, 131073},
     "Stack/Morphology/Fix Topology::run Mark Bad 1.5 is no value of the stack and has no level of its own: the "
     "levels of the values around it are next to each other; the stack's values are 0 to 131073"},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.error);
    const std::vector<float> values = slabs(2, 2, row.values);
    Voxels levels(values.size());
    const FloatMapping mapping = mapFloatVoxels(values.data(), values.size(), levels.data());
    Store& main = fill({2, 2, unsigned(row.values.size())}, levels);
    main.setFloatMapping(mapping);
    EXPECT_EQ(thrownText([&] { process(row.path, row.parms).run(); }), row.error);
    EXPECT_EQ(voxels(main), levels);
    EXPECT_EQ(levelValues(main.floatMapping()), levelValues(mapping));
    EXPECT_FALSE(main.wasChanged());
  }
}

namespace {

// Slabs of six voxels (the 3 x 2 pages of the save tests), one per value.
template <typename T> std::vector<T> slabsOf(const std::vector<T>& values)
{
  std::vector<T> out;
  for(const T v : values)
    out.insert(out.end(), 6, v);
  return out;
}

std::vector<quint32> labelSlabs() { return slabsOf<quint32>({1, 3, 131073}); }

}

// Stack/System/Save with no file name of a store read from an INR of 32-bit labels: refused
// without a window, naming the values it would lose; over a window asked in the same words, which
// declined writes nothing and agreed replaces the file, which then holds levels that a later save
// writes unasked. Save All asks in the same words.
TEST_F(FloatValues, ASaveOverTheFileOfTheValuesIsRefusedOrAskedInTheSameWords)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("labels.inr");
  writeIntegerInr(file, 3, 2, 3, labelSlabs());
  const QByteArray before = fileBytes(file);
  const auto open = [&] {
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", file}}).run());
  };
  open();
  const QString lost = QString("Store S/Main holds the unsigned 32-bit voxels 1 to 131073 mapped onto 1 to 65535 of "
                               "'%1'. A save writes 16-bit voxels: it would replace the file's values with those levels")
                         .arg(file);
  const QString question = lost + QString(".\n\nReplace '%1' with the levels?").arg(file);

  Process& save = process("Stack/System/Save");
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_FALSE(save.run());
  EXPECT_EQ(save.errorMessage(),
            "Stack/System/Save::run " + lost + ". Save the store to a TIFF file, which holds the values");
  EXPECT_EQ(fileBytes(file), before);

  QWidget window;
  for(const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
    SCOPED_TRACE(answer == QMessageBox::Yes ? "agreed" : "declined");
    save.setParm("File Name", "");
    QString asked;
    answerSave(file, "Save Stack", answer, asked);
    const bool started = save.initialize(&window);
    EXPECT_EQ(asked, question);
    EXPECT_EQ(started, answer == QMessageBox::Yes);
    if(!started) {
      EXPECT_EQ(fileBytes(file), before);
      continue;
    }
    ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
    EXPECT_NE(fileBytes(file), before);
    EXPECT_TRUE(status.startsWith("Saved Stack")) << status.toStdString();
  }
  // The file holds the levels now: saved again without a question.
  save.setParm("File Name", file);
  ASSERT_TRUE(save.initialize(nullptr));
  EXPECT_TRUE(save.run()) << save.errorMessage().toStdString();

  writeIntegerInr(file, 3, 2, 3, labelSlabs());
  open();
  store("Main").changed();
  setup.actingFile(folder.filePath("view.vltv"), true);
  QuickSaveFile saveAll(setup);
  QString asked;
  whenDialogShows([&](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr);
    asked = box->text();
    box->button(QMessageBox::No)->click();
  });
  ASSERT_TRUE(saveAll.initialize(&window));
  EXPECT_EQ(asked, question);
  saveAll.run();
  EXPECT_EQ(fileBytes(file), before);
}

// A high limit of Trim at or below the lowest value clips every voxel: the store then holds numpy's
// min(v, t) of the file, which Binarize reads as numpy does at each of the file's thresholds, or
// Trim refuses and changes nothing.
TEST_F(FloatValues, TrimAtOrBelowTheLowestValueGivesNumpysMinOrIsRefused)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const OracleResult r = runOracle({"float-cases", folder.path()});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject oracle = r.json();
  const QJsonArray size = oracle["size"].toArray();
  const Vector<3, unsigned> stackSize(unsigned(size[0].toInt()), unsigned(size[1].toInt()), unsigned(size[2].toInt()));
  int rows = 0;
  for(const QJsonValue& c : oracle["cases"].toArray()) {
    const QJsonObject item = c.toObject();
    const std::vector<double> values = numbers(item["values"]);
    const QJsonArray thresholds = item["thresholds"].toArray();
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", item["file"].toString()}})
                  .run());
    const Voxels opened = voxels(store("Main"));
    const FloatMapping mapping = store("Main").floatMapping();
    if(!mapping.mapped)
      continue;
    for(const QJsonValue& t : thresholds) {
      const QJsonObject th = t.toObject();
      if(!th.contains("clipped"))
        continue;
      ++rows;
      const QString text = th["text"].toString();
      SCOPED_TRACE(QFileInfo(item["file"].toString()).fileName().toStdString() + " High Threshold " + text.toStdString());
      Store& s = fill(stackSize, opened);
      s.setFloatMapping(mapping);
      const std::string error = thrownText([&] {
        process("Stack/Filters/Trim high-low values",
                {{"Low Threshold", numberText(*std::min_element(values.begin(), values.end()))}, {"High Threshold", text}})
          .run();
      });
      if(!error.empty()) {
        EXPECT_NE(error.find("would clip every voxel"), std::string::npos) << error;
        EXPECT_EQ(voxels(s), opened);
        EXPECT_EQ(levelValues(s.floatMapping()), levelValues(mapping));
        continue;
      }
      const QJsonObject clipped = th["clipped"].toObject();
      EXPECT_EQ(valuesOf(s), numbers(clipped["values"]));
      const Voxels trimmed = voxels(s);
      const FloatMapping trimmedMapping = s.floatMapping();
      const QJsonArray masks = clipped["binarize"].toArray();
      for(int k = 0; k < thresholds.size(); ++k) {
        const QString then = thresholds[k].toObject()["text"].toString();
        SCOPED_TRACE("then Binarize " + then.toStdString());
        Store& b = fill(stackSize, trimmed);
        b.setFloatMapping(trimmedMapping);
        const std::string missed = thrownText([&] { process("Stack/Filters/Binarize", {{"Threshold", then}}).run(); });
        if(masks[k].isNull()) {
          EXPECT_NE(missed.find("No voxel is above the threshold"), std::string::npos) << missed;
          continue;
        }
        EXPECT_EQ(missed, "");
        std::vector<double> mask;
        for(const ushort v : b.data())
          mask.push_back(v == 65535 ? 1 : 0);
        EXPECT_EQ(mask, numbers(masks[k]));
      }
    }
  }
  EXPECT_GT(rows, 10);
}

namespace {

std::vector<float> floatFile(const QString& path)
{
  const QByteArray bytes = fileBytes(path);
  std::vector<float> v(std::size_t(bytes.size()) / sizeof(float));
  std::memcpy(v.data(), bytes.constData(), v.size() * sizeof(float));
  return v;
}


// The sample format and bits of a TIFF's first page.
std::pair<int, int> tiffSamples(const QString& file)
{
  const std::unique_ptr<TIFF, void (*)(TIFF*)> tif(TIFFOpen(QFile::encodeName(file).constData(), "r"), TIFFClose);
  if(!tif)
    return {-1, -1};
  uint16_t format = 0, bits = 0;
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_SAMPLEFORMAT, &format);
  TIFFGetFieldDefaulted(tif.get(), TIFFTAG_BITSPERSAMPLE, &bits);
  return {format, bits};
}

}

// Whole numbers spanning more than 65535 with fewer distinct values (photon counts, an exponential
// ramp) take a level each; the processes that compute with the voxels' values put them on a
// linear scale of the values first, saying so, and give what scipy gives on the file's values to
// within the steps of that scale; a threshold after the blur keeps the voxels scipy's blur puts
// above it. The recursive Gaussian of Stack/CImage, which scipy has no peer of, gives what it gives
// on the file's values put on that scale by hand.
TEST_F(FloatValues, FiltersThatComputeWithValuesFollowScipyOnAStoreOfALevelPerValue)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const OracleResult r = runOracle({"ranked-filters", folder.path()});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject oracle = r.json();
  const Parms sigmaOne = {{"X Sigma", "1"}, {"Y Sigma", "1"}, {"Z Sigma", "1"}};
  const struct Row {
    const char* key;  // scipy's result, or "values" for the run on the values put on the scale by hand
    const char* path;
    Parms parms;
    // The steps of the linear scale the result may be off by: the levels the voxels are put on and
    // the level of the result, each half a step, and the value a level records.
    double steps;
  } rows[] = {
    {"gaussian", "Stack/Filters/Gaussian Blur Stack", sigmaOne, 1.5},
    {"average", "Stack/Filters/Average", {{"X Radius", "1"}, {"Y Radius", "1"}, {"Z Radius", "1"}}, 1.5},
    {"values", "Stack/CImage/Gaussian Blur", {{"Radius", "3"}}, 1.5},
    {"sharpen", "Stack/Filters/Sharpen Stack",
     {{"X Sigma", "1"}, {"Y Sigma", "1"}, {"Z Sigma", "1"}, {"Amount", "0.5"}, {"Passes", "1"}}, 2.5},
    {"combine", "Stack/MultiStack/Combine Stacks", {{"Store", "Main"}, {"Other Store", "Blur"}, {"Method", "Average"}},
     1.5},
  };
  for(const QJsonValue& f : oracle["files"].toArray()) {
    const QJsonObject file = f.toObject();
    const double low = file["low"].toDouble(), high = file["high"].toDouble(), step = (high - low) / 65535;
    for(const char* reader : {"Stack/System/Open", "Stack/System/Import"}) {
      for(const Row& row : rows) {
        SCOPED_TRACE(QFileInfo(file["file"].toString()).fileName().toStdString() + " by " + reader + ", " + row.path);
        std::vector<float> want = floatFile(file[row.key].toString());
        if(std::string(row.key) == "values") {
          // The same process on the values put on a linear scale of low to high, from the level 1
          // for whole numbers above 0.
          FloatMapping linear;
          linear.mapped = true;
          linear.low = low;
          linear.high = high;
          linear.lowLevel = low > 0 ? 1 : 0;
          Voxels levels;
          for(const float v : want)
            levels.push_back(
              ushort(linear.lowLevel + std::lround((v - low) / (high - low) * (65535 - linear.lowLevel))));
          fill({96, 96, 16}, levels).setFloatMapping(linear);
          ASSERT_TRUE(process(row.path, row.parms).run());
          want.clear();
          for(const double v : valuesOf(store("Main")))
            want.push_back(float(v));
        }
        ASSERT_TRUE(process(reader, {{"Stack", "S"}, {"Store", "Main"}, {"File Name", file["file"].toString()}}).run());
        ASSERT_EQ(stack->step(), (Vector<3, double>(1, 1, 1)));
        const FloatMapping opened = store("Main").floatMapping();
        ASSERT_TRUE(opened.ranked) << opened.text().toStdString();
        EXPECT_EQ(opened.valueCount, std::size_t(file["distinct"].toInt()));
        const char* written = "Main";
        if(std::string(row.key) == "combine") {
          // The average of the store and its blur.
          ASSERT_TRUE(process("Stack/MultiStack/Copy Store", {{"Store", "Main"}, {"New Store", "Blur"}}).run());
          Parms blur = sigmaOne;
          blur["Store"] = "Blur";
          ASSERT_TRUE(process("Stack/Filters/Gaussian Blur Stack", blur).run());
          written = "Blur";
        }
        status.clear();
        EXPECT_EQ(thrownText([&] { EXPECT_TRUE(process(row.path, row.parms).run()); }), "");
        EXPECT_NE(status.indexOf("put on a linear scale of them, float voxels"), -1) << status.toStdString();
        const Store& out = store(written);
        EXPECT_FALSE(out.floatMapping().ranked);
        const std::vector<double> got = valuesOf(out);
        ASSERT_EQ(got.size(), want.size());
        double worst = 0;
        std::size_t off = 0;
        for(std::size_t i = 0; i < got.size(); ++i) {
          const double d = std::fabs(got[i] - double(want[i]));
          worst = std::max(worst, d);
          off += d > row.steps * step;
        }
        EXPECT_EQ(off, 0u) << "off by up to " << worst << ", the step is " << step;

        if(std::string(row.key) == "gaussian") {
          // Binarize 60000 after the blur: scipy's voxels above 60000, but those within the
          // tolerance of it.
          ASSERT_EQ(thrownText([&] { process("Stack/Filters/Binarize", {{"Threshold", "60000"}}).run(); }), "");
          std::size_t differ = 0;
          for(std::size_t i = 0; i < want.size(); ++i) {
            const bool set = store("Main").data()[i] == 65535;
            differ += set != (want[i] > 60000) && std::fabs(want[i] - 60000) > row.steps * step;
          }
          EXPECT_EQ(differ, 0u);
        }
      }
    }
  }
}

// A process that clears voxels sets them to the number 0 of the file's values, as numpy's where(.., 0, v)
// does, on whole numbers above 0, on negative and positive ones that a level each holds, and on
// fractions: in memory, for a threshold after it, and in the TIFF it saves.
TEST_F(FloatValues, ClearedVoxelsHoldTheFilesZeroInMemoryAndInTheSavedTiff)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const OracleResult r = runOracle({"cleared", folder.path()});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonObject oracle = r.json();
  const QJsonArray size = oracle["size"].toArray();
  const Vector<3, unsigned> stackSize(unsigned(size[0].toInt()), unsigned(size[1].toInt()), unsigned(size[2].toInt()));
  const QByteArray maskBytes = fileBytes(oracle["mask"].toString());
  Voxels mask(maskBytes.size() / 2);
  std::memcpy(mask.data(), maskBytes.constData(), std::size_t(maskBytes.size()));
  for(const QJsonValue& f : oracle["files"].toArray()) {
    const QJsonObject file = f.toObject();
    const struct Row {
      const char* key;
      const char* path;
      Parms parms;
    } rows[] = {
      {"trim", "Stack/Filters/Trim high-low values", {{"Low Threshold", numberText(file["low"].toDouble())}}},
      {"mask", "Stack/Morphology/Apply Mask to Stack", {{"Mask Store", "Work"}, {"Mode", "Normal"}}},
      {"invert", "Stack/Morphology/Apply Mask to Stack", {{"Mask Store", "Work"}, {"Mode", "Invert"}}},
      {"labels", "Stack/Morphology/Apply Mask to Labels", {{"Threshold", numberText(file["labels_at"].toDouble())}}},
      {"border", "Stack/Segmentation/Erase at Border", {}},
    };
    for(const Row& row : rows) {
      const QString name = QFileInfo(file["file"].toString()).fileName();
      // Erase at Border erases whole levels: labels, which fractions sharing levels are not.
      if(std::string(row.key) == "border" && name.contains("fractions"))
        continue;
      SCOPED_TRACE(name.toStdString() + ", " + row.path + " " + row.key);
      ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", file["file"].toString()}})
                    .run());
      fill(stackSize, voxels(store("Main")));
      fill(stackSize, mask, "Work");
      // numpy's 0s, and else what the voxel read before: a level of several fractions reads as
      // one of them.
      const std::vector<double> before = valuesOf(store("Main"));
      std::vector<double> want = numbers(file[row.key]);
      for(std::size_t i = 0; i < want.size(); ++i)
        want[i] = want[i] == 0 ? 0 : before[i];
      ASSERT_EQ(thrownText([&] { EXPECT_TRUE(process(row.path, row.parms).run()); }), "");
      const Store& main = store("Main");
      const std::vector<double> got = valuesOf(main);
      std::size_t off = 0, first = 0;
      for(std::size_t i = 0; i < want.size(); ++i)
        if(got[i] != want[i] && off++ == 0)
          first = i;
      EXPECT_EQ(off, 0u) << "first at " << first << ": " << got[first] << " for " << want[first] << ", "
                         << main.floatMapping().text().toStdString();

      // Binarize at a value between the lowest and 0 sets the cleared voxels as numpy does.
      const Voxels done = voxels(main);
      const FloatMapping doneMapping = main.floatMapping();
      const double low = *std::min_element(want.begin(), want.end());
      if(low < 0) {
        const double t = low / 2;
        ASSERT_EQ(thrownText([&] { process("Stack/Filters/Binarize", {{"Threshold", numberText(t)}}).run(); }), "");
        std::size_t set = 0, numpy = 0;
        for(std::size_t i = 0; i < want.size(); ++i) {
          set += main.data()[i] == 65535;
          numpy += want[i] > t;
        }
        EXPECT_EQ(set, numpy);
        fill(stackSize, done).setFloatMapping(doneMapping);
      }

      const QString saved = folder.filePath(QString("%1-%2.tif").arg(row.key, name));
      Process& save = process("Stack/System/Save", {{"File Name", saved}});
      ASSERT_TRUE(save.initialize(nullptr));
      ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
      // Read back, fractions land on the levels of a new scale: within a step of it.
      const double step = doneMapping.ranked ? 0.0 : (doneMapping.high - doneMapping.low) / 65535;
      ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", saved}}).run());
      const std::vector<double> back = valuesOf(store("Main"));
      ASSERT_EQ(back.size(), want.size());
      std::size_t far = 0;
      for(std::size_t i = 0; i < want.size(); ++i)
        far += !(std::fabs(back[i] - want[i]) <= step);
      EXPECT_EQ(far, 0u);
    }
  }
}

// A store read from floats or wide integers saved to another TIFF writes the file's numbers, in
// samples of the file's kind: the store then names that file and keeps its mapping, and the file
// reads back as the same values.
TEST_F(FloatValues, ASaveToATiffWritesTheFilesNumbersInTheirKind)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const struct Row {
    const char* name;
    std::function<void(const QString&)> write;
    std::pair<int, int> samples;
    bool kept;
  } rows[] = {
    {"labels.tif", [](const QString& f) { writeTiff(f, 3, 2, 3, slabsOf<float>({1, 3, 131073}), SAMPLEFORMAT_IEEEFP); },
     {SAMPLEFORMAT_IEEEFP, 32}, false},
    {"kept.tif", [](const QString& f) { writeTiff(f, 3, 2, 3, slabsOf<float>({0, 2, 8}), SAMPLEFORMAT_IEEEFP); },
     {SAMPLEFORMAT_IEEEFP, 32}, true},
    {"doubles.tif",
     [](const QString& f) { writeTiff(f, 3, 2, 3, slabsOf<double>({-3.25, 0.1, 2.5}), SAMPLEFORMAT_IEEEFP); },
     {SAMPLEFORMAT_IEEEFP, 64}, false},
    {"floats.inr", [](const QString& f) { writeFloatInr(f, 3, 2, 3, slabsOf<float>({-1.5f, 0.1f, 7.25f})); },
     {SAMPLEFORMAT_IEEEFP, 32}, false},
    {"u32.inr", [](const QString& f) { writeIntegerInr(f, 3, 2, 3, slabsOf<quint32>({1, 65537, 4294967295u})); },
     {SAMPLEFORMAT_UINT, 32}, false},
    {"s32.inr", [](const QString& f) { writeIntegerInr(f, 3, 2, 3, slabsOf<qint32>({-70000, 0, 3})); },
     {SAMPLEFORMAT_INT, 32}, false},
    {"s16.inr", [](const QString& f) { writeIntegerInr(f, 3, 2, 3, slabsOf<qint16>({-100, 0, 5})); },
     {SAMPLEFORMAT_INT, 32}, false},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString source = folder.filePath(row.name), saved = folder.filePath(QString("saved-%1.tif").arg(row.name));
    row.write(source);
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", source}}).run());
    Store& main = store("Main");
    const std::vector<double> values = valuesOf(main);
    const FloatMapping mapping = main.floatMapping();
    EXPECT_EQ(mapping.wholeNumbers, row.kept);
    Process& save = process("Stack/System/Save", {{"File Name", saved}});
    ASSERT_TRUE(save.initialize(nullptr));
    ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
    EXPECT_TRUE(status.startsWith("Saved Stack")) << status.toStdString();
    EXPECT_EQ(tiffSamples(saved), row.samples);
    EXPECT_EQ(main.file(), saved);
    EXPECT_EQ(main.floatMapping().text(), mapping.text());
    EXPECT_EQ(main.floatMapping().source, saved);
    EXPECT_EQ(valuesOf(main), values);

    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Back"}, {"File Name", saved}}).run());
    EXPECT_EQ(valuesOf(store("Back")), values);
  }
}

// NaN and the infinities of a float file are saved to another TIFF as they were, whichever way the
// values were put on levels (linear, ranked, kept whole numbers, a label file with a NaN
// background): tifffile reads the copy as the file, NaN where the file has NaN.
TEST_F(FloatValues, ASaveToATiffWritesNaNAndTheInfinitiesBack)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const float nan = std::nanf(""), inf = std::numeric_limits<float>::infinity();
  // Pages of 3 x 2 voxels, three of them.
  const auto page = [](std::vector<float> v) {
    v.resize(18, v.back());
    return v;
  };
  const struct Row {
    const char* name;
    std::vector<float> values;
    bool doubles;
  } rows[] = {
    {"fractions.tif", page({-1.5f, 0.25f, nan, inf, -inf, 3.75f, 0.25f, nan, 2.0f}), false},
    {"nan-background-labels.tif", page({nan, 1, nan, 3, 131073, nan, 3, 1, nan}), false},
    {"nan-background-kept.tif", page({nan, 1, nan, 3, 5, nan, 3, 2, nan}), false},
    {"counts-from-0.tif", page({0, 8, nan, -inf, 4, 0, inf, 65535}), false},
    {"ranked.tif", page({0, 2, 1048576, nan, inf, 5, 2, -inf, 0}), false},
    {"doubles.tif", page({0.1f, -2, nan, inf, -inf, 7}), true},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.name);
    const QString source = folder.filePath(row.name), saved = folder.filePath(QString("saved-%1").arg(row.name));
    if(row.doubles)
      writeTiff(source, 3, 2, 3, std::vector<double>(row.values.begin(), row.values.end()), SAMPLEFORMAT_IEEEFP);
    else
      writeTiff(source, 3, 2, 3, row.values, SAMPLEFORMAT_IEEEFP);
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", source}}).run());
    Process& save = process("Stack/System/Save", {{"File Name", saved}});
    ASSERT_TRUE(save.initialize(nullptr));
    ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();

    VLT_ORACLE(r, "tiff-compare", source, saved);
    const QJsonObject read = r.json();
    EXPECT_EQ(read["dtypes"].toArray()[0], read["dtypes"].toArray()[1]);
    EXPECT_TRUE(read["equal"].toBool()) << read["differ"].toInt() << " voxels differ";
    const auto count = [&](const std::function<bool(float)>& is) {
      return int(std::count_if(row.values.begin(), row.values.end(), is));
    };
    EXPECT_EQ(read["nan"].toInt(), count([](float v) { return std::isnan(v); }));
    EXPECT_EQ(read["posinf"].toInt(), count([](float v) { return std::isinf(v) && v > 0; }));
    EXPECT_EQ(read["neginf"].toInt(), count([](float v) { return std::isinf(v) && v < 0; }));
  }

  // Trimmed between kept whole numbers, which then take levels that record them, the NaN stay; so
  // they do when fractions and -inf below the low threshold are cleared to 0 (numpy's
  // where(v < low, 0, min(v, high))).
  const struct Trim {
    const Row& row;
    float low, high;
  } trims[] = {{rows[2], 0, 2.5f}, {rows[0], 0.5f, 1e9f}};
  for(const Trim& t : trims) {
    SCOPED_TRACE(std::string("trimmed ") + t.row.name);
    std::vector<float> trimmed;
    for(const float v : t.row.values)
      trimmed.push_back(std::isnan(v) ? v : v < t.low ? 0.0f : std::min(v, t.high));
    const QString source = folder.filePath(t.row.name), saved = folder.filePath("trimmed.tif"),
                  expected = folder.filePath("numpy-trimmed.tif");
    writeTiff(expected, 3, 2, 3, trimmed, SAMPLEFORMAT_IEEEFP);
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", source}}).run());
    ASSERT_TRUE(process("Stack/Filters/Trim high-low values", {{"Stack", "S"},
                                                               {"Store", "Main"},
                                                               {"Low Threshold", numberText(t.low)},
                                                               {"High Threshold", numberText(t.high)}})
                  .run());
    Process& save = process("Stack/System/Save", {{"File Name", saved}});
    ASSERT_TRUE(save.initialize(nullptr));
    ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
    VLT_ORACLE(r, "tiff-compare", expected, saved);
    EXPECT_TRUE(r.json()["equal"].toBool()) << r.json()["differ"].toInt() << " voxels differ";
  }
}

// A float file whose values share levels (0 and 1e-9) beside NaN and +inf: a save back over it is
// refused without a window and asked over one in the words of a direct save over it, also after
// saves to other TIFFs, which the store may then be saved over; after an agreed save of the levels
// to a stack file it is refused as a file of values the store no longer holds. A file whose
// levels give its values back is saved back after a copy with its values.
TEST_F(FloatValues, ASaveBackOverTheFileOfTheValuesAfterOtherSavesIsRefusedAsADirectOne)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString source = folder.filePath("nonfin.tif"), pristine = folder.filePath("pristine.tif");
  std::vector<float> shared = slabsOf<float>({0, 1e-9f, 1});
  shared[5] = std::nanf("");
  shared[11] = std::numeric_limits<float>::infinity();
  QWidget window;
  const auto open = [&](const std::vector<float>& values) {
    for(const QString& f : {source, pristine})
      writeTiff(f, 3, 2, 3, values, SAMPLEFORMAT_IEEEFP);
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", source}}).run());
  };
  Process& save = process("Stack/System/Save");
  // Saves the store to the file, asked over the window with `answer` when given.
  const auto saveTo = [&](const QString& file, QMessageBox::StandardButton answer, QString* asked) {
    save.setParm("File Name", file);
    if(!asked)
      return save.initialize(nullptr) && save.run();
    QString question;
    answerSave(file, "Save Stack", answer, question, 20);
    const bool started = save.initialize(&window);
    *asked = question;
    return started && save.run();
  };

  open(shared);
  ASSERT_FALSE(saveTo(source, QMessageBox::No, nullptr));
  const QString direct = save.errorMessage();
  ASSERT_TRUE(direct.contains("share a level")) << direct.toStdString();
  QString directQuestion;
  EXPECT_FALSE(saveTo(source, QMessageBox::No, &directQuestion));
  ASSERT_FALSE(directQuestion.isEmpty());

  const struct Row {
    const char* what;
    QStringList copies;
  } rows[] = {
    {"one copy", {"copy.tif"}},
    {"two copies", {"copy.tif", "copy2.tiff"}},
    {"the same copy twice", {"copy.tif", "copy.tif"}},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.what);
    open(shared);
    for(const QString& copy : row.copies)
      ASSERT_TRUE(saveTo(folder.filePath(copy), QMessageBox::No, nullptr)) << save.errorMessage().toStdString();
    EXPECT_FALSE(saveTo(source, QMessageBox::No, nullptr));
    EXPECT_EQ(save.errorMessage(), direct);
    QString asked;
    EXPECT_FALSE(saveTo(source, QMessageBox::No, &asked));
    EXPECT_EQ(asked, directQuestion);
    EXPECT_EQ(fileBytes(source), fileBytes(pristine));
  }

  open(shared);
  const QString levels = folder.filePath("levels.vlts");
  QString asked;
  ASSERT_TRUE(saveTo(levels, QMessageBox::Yes, &asked)) << save.errorMessage().toStdString();
  EXPECT_FALSE(asked.isEmpty());
  EXPECT_FALSE(saveTo(source, QMessageBox::No, nullptr));
  EXPECT_EQ(save.errorMessage(), QString("Stack/System/Save::run Store S/Main holds 16-bit levels of the float voxels "
                                         "of '%1'. A save writes 16-bit voxels: it would replace the file's values "
                                         "with those levels. Save the store to another file")
                                   .arg(source));
  EXPECT_EQ(fileBytes(source), fileBytes(pristine));
  EXPECT_TRUE(saveTo(levels, QMessageBox::No, nullptr)) << save.errorMessage().toStdString();

  open(slabsOf<float>({1.5f, std::nanf(""), -2}));
  ASSERT_TRUE(saveTo(folder.filePath("copy.tif"), QMessageBox::No, nullptr)) << save.errorMessage().toStdString();
  ASSERT_TRUE(saveTo(source, QMessageBox::No, nullptr)) << save.errorMessage().toStdString();
  VLT_ORACLE(r, "tiff-compare", pristine, source);
  EXPECT_TRUE(r.json()["equal"].toBool());
}

// Mapped values saved to a file of 16-bit voxels (".vlts", ".inr"): refused without a window,
// naming what the file would hold; over a window asked in the same words, which declined writes
// nothing and agreed writes the levels, which the store then holds as its plain voxels. A TIFF
// over the window is saved unasked.
TEST_F(FloatValues, ASaveOfMappedValuesTo16BitVoxelsIsRefusedOrAskedInTheSameWords)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString source = folder.filePath("labels.tif");
  writeTiff(source, 3, 2, 3, slabsOf<float>({1, 3, 131073}), SAMPLEFORMAT_IEEEFP);
  QWidget window;
  for(const char* name : {"h.vlts", "h.inr"}) {
    SCOPED_TRACE(name);
    const QString file = folder.filePath(name);
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", source}}).run());
    const Voxels levels = voxels(store("Main"));
    const QString lost = QString("Store S/Main holds the float voxels 1 to 131073 mapped onto 1 to 65535 of '%1'. A "
                                 "save writes 16-bit voxels: '%2' would hold the levels 1 to 65535, not the values")
                           .arg(source, file);
    Process& save = process("Stack/System/Save", {{"File Name", file}});
    ASSERT_TRUE(save.initialize(nullptr));
    EXPECT_FALSE(save.run());
    EXPECT_EQ(save.errorMessage(),
              "Stack/System/Save::run " + lost + ". Save the store to a TIFF file, which holds the values");
    EXPECT_FALSE(QFileInfo::exists(file));
    EXPECT_EQ(store("Main").file(), source);

    for(const QMessageBox::StandardButton answer : {QMessageBox::No, QMessageBox::Yes}) {
      SCOPED_TRACE(answer == QMessageBox::Yes ? "agreed" : "declined");
      QString asked;
      answerSave(file, "Save Stack", answer, asked);
      const bool started = save.initialize(&window);
      EXPECT_EQ(asked, lost + QString(".\n\nSave the levels to '%1'?").arg(file));
      ASSERT_EQ(started, answer == QMessageBox::Yes);
      if(!started)
        EXPECT_FALSE(QFileInfo::exists(file));
      else
        ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
    }
    Store& main = store("Main");
    EXPECT_EQ(main.file(), file);
    EXPECT_FALSE(main.floatMapping().mapped);
    EXPECT_EQ(valuesOf(main), std::vector<double>(levels.begin(), levels.end()));
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Back"}, {"File Name", file}}).run());
    EXPECT_EQ(voxels(store("Back")), levels);
  }

  ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", source}}).run());
  const QString tiff = folder.filePath("h.tif");
  Process& save = process("Stack/System/Save", {{"File Name", tiff}});
  QString asked;
  answerSave(tiff, "Save Stack", QMessageBox::No, asked, 20);
  ASSERT_TRUE(save.initialize(&window));
  ASSERT_TRUE(save.run()) << save.errorMessage().toStdString();
  EXPECT_EQ(asked, "");
  EXPECT_TRUE(status.startsWith("Saved Stack")) << status.toStdString();
  EXPECT_EQ(tiffSamples(tiff), std::make_pair(int(SAMPLEFORMAT_IEEEFP), 32));
}

// The file the values were read from is known by any name: opened through a symbolic link and
// saved under the file's own name (or the other way round), a save that loses its values is
// refused and the file kept; one that loses none writes the same values.
TEST_F(FloatValues, TheFileOfTheValuesIsKnownThroughALink)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const auto labelsInr = [](const QString& f) { writeIntegerInr(f, 3, 2, 3, labelSlabs()); };
  // 0 and 1e-9 share the level 0: their values are not given back.
  const auto sharedTiff = [](const QString& f) {
    writeTiff(f, 3, 2, 3, slabsOf<float>({0, 1e-9f, 1}), SAMPLEFORMAT_IEEEFP);
  };
  // Whole numbers beside a NaN, which keeps a level of its own: a save gives all back.
  const auto nanTiff = [](const QString& f) {
    writeTiff(f, 3, 2, 3, slabsOf<float>({0, std::nanf(""), 8}), SAMPLEFORMAT_IEEEFP);
  };
  const auto labelsTiff = [](const QString& f) {
    writeTiff(f, 3, 2, 3, slabsOf<float>({1, 3, 131073}), SAMPLEFORMAT_IEEEFP);
  };
  const QString overLevels = "A save writes 16-bit voxels: it would replace the file's values with those levels. Save "
                             "the store to a TIFF file, which holds the values";
  const QString overShared = "A save writes one value for each level: it would replace the file's values that share a "
                             "level, or are not finite, with the level's value. Save the store to another file";
  const struct Row {
    const char* suffix;
    std::function<void(const QString&)> write;
    bool throughLink;
    QString refusal;
  } rows[] = {
    {".inr", labelsInr, true, overLevels},
    {".inr", labelsInr, false, overLevels},
    {".tif", sharedTiff, true, overShared},
    {".tif", sharedTiff, false, overShared},
    {".tif", nanTiff, true, ""},
    {".tif", labelsTiff, true, ""},
  };
  for(const Row& row : rows) {
    const QString file = folder.filePath(QString("f%1").arg(row.suffix));
    const QString link = folder.filePath(QString("link%1").arg(row.suffix));
    QFile::remove(file);
    QFile::remove(link);
    row.write(file);
    ASSERT_TRUE(QFile::link(file, link));
    const QString opened = row.throughLink ? link : file, saved = row.throughLink ? file : link;
    SCOPED_TRACE((QFileInfo(opened).fileName() + " saved as " + QFileInfo(saved).fileName()).toStdString());
    const QByteArray before = fileBytes(file);
    ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", opened}}).run());
    const std::vector<double> values = valuesOf(store("Main"));
    Process& save = process("Stack/System/Save", {{"File Name", saved}});
    ASSERT_TRUE(save.initialize(nullptr));
    const bool ok = save.run();
    if(row.refusal.isEmpty()) {
      EXPECT_TRUE(ok) << save.errorMessage().toStdString();
      ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Back"}, {"File Name", file}}).run());
      EXPECT_EQ(valuesOf(store("Back")), values);
      continue;
    }
    EXPECT_FALSE(ok);
    EXPECT_EQ(save.errorMessage(), QString("Stack/System/Save::run Store S/Main holds the %1 of '%2'. %3")
                                     .arg(store("Main").floatMapping().text(), saved, row.refusal));
    EXPECT_EQ(fileBytes(file), before);
    EXPECT_TRUE(QFileInfo(link).isSymLink());
  }
}

// Save All asks before it replaces a float TIFF of a changed store, naming what it writes: the
// file's numbers, which the file then holds.
TEST_F(FloatValues, SaveAllReplacesAFloatTiffWithItsNumbers)
{
  QTemporaryDir folder;
  ASSERT_TRUE(folder.isValid());
  const QString file = folder.filePath("labels.tif");
  writeTiff(file, 3, 2, 3, slabsOf<float>({1, 3, 131073}), SAMPLEFORMAT_IEEEFP);
  ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Main"}, {"File Name", file}}).run());
  const std::vector<double> values = valuesOf(store("Main"));
  store("Main").changed();
  setup.actingFile(folder.filePath("view.vltv"), true);
  QuickSaveFile saveAll(setup);
  QString asked;
  whenDialogShows([&](QDialog& d) {
    auto* box = qobject_cast<QMessageBox*>(&d);
    ASSERT_NE(box, nullptr);
    asked = box->text();
    box->button(QMessageBox::Yes)->click();
  });
  QWidget window;
  ASSERT_TRUE(saveAll.initialize(&window));
  EXPECT_EQ(asked, QString("Store S/Main was changed. Its file '%1' is not a Vexolith stack file.\n\nReplace '%1' with "
                           "the changed voxels (as the float values they stand for)?")
                     .arg(file));
  saveAll.run();
  EXPECT_EQ(tiffSamples(file), std::make_pair(int(SAMPLEFORMAT_IEEEFP), 32));
  ASSERT_TRUE(process("Stack/System/Open", {{"Stack", "S"}, {"Store", "Back"}, {"File Name", file}}).run());
  EXPECT_EQ(valuesOf(store("Back")), values);
}
