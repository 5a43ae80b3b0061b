// INRIMAGE-4 and TIFF stacks checked by numpy and tifffile, image import and export, and the
// processes' own parameter handling.

#include "FileSizeLimit.h"
#include "FolderTest.h"
#include "StackTestUtil.h"

#include "StackProcessSystem.hpp"

#include "base/Progress.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"

#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QJsonArray>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <vector>

#include <sys/resource.h>

using namespace vlt;
using namespace vlt::test;

namespace {

class StackFormatsTest : public FolderTest {
protected:
  SetupProcess setup;
};

QString message(const std::function<bool()>& call, const Process& p)
{
  try {
    return call() ? QString() : p.errorMessage();
  } catch(const QString& e) {
    return e;
  }
}

}

// The 256-byte header of the format, and the voxels after it little-endian, x fastest.
TEST_F(StackFormatsTest, InrHeaderAndVoxelsReadByNumpy)
{
  Stack stack("S");
  makeStack(stack, Vector3u(7u, 5u, 3u));
  stack.setStep(Vector3d(0.5, 0.1, 2.0));
  Store& store = *stack.getStore("Main");
  writeRaw("voxels.raw", store.data());
  StackSave save(setup);
  ASSERT_TRUE(save.run(stack, store, "a.INR", 3));

  VLT_ORACLE(r, "inr", "a.INR", "voxels.raw", "7", "5", "3", "0.5", "0.1", "2");
  EXPECT_TRUE(r.json()["header_ok"].toBool()) << r.json()["header"].toString().toStdString();
  EXPECT_TRUE(r.json()["voxels_equal"].toBool());

  // Read back, a label store keeps its flag and gets the highest label.
  Stack back("T");
  Store& into = *back.getStore("Main");
  into.setLabels(true);
  StackOpen open(setup);
  ASSERT_TRUE(open.run(back, into, "a.INR"));
  EXPECT_TRUE(into.data() == store.data());
  EXPECT_EQ(back.step(), Vector3d(0.5, double(0.1f), 2.0));
  EXPECT_TRUE(into.labels());
  EXPECT_EQ(back.labelCounter, int(*std::max_element(store.data().begin(), store.data().end())));
  EXPECT_EQ(back.origin(), Vector3d(-1.75, -0.5 * 5 * double(0.1f), -3.0));

  // No voxels: an empty file.
  stack.setSize(Vector3u(0u, 5u, 3u));
  ASSERT_TRUE(save.run(stack, store, "empty.inr", 0));
  EXPECT_TRUE(QFile::exists("empty.inr"));
  EXPECT_EQ(QFileInfo("empty.inr").size(), 0);
}

// A saved TIFF is a 16-bit stack for tifffile, with the voxel size; it opens back equal.
TEST_F(StackFormatsTest, TiffReadBackByTifffileWithVoxelSize)
{
  Stack stack("S");
  makeStack(stack, Vector3u(9u, 7u, 4u));
  stack.setStep(Vector3d(0.25, 0.5, 1.5));
  Store& store = *stack.getStore("Work");
  store.setLabels(true);
  writeRaw("voxels.raw", store.data());
  StackSave save(setup);
  ASSERT_TRUE(save.run(stack, store, "a.tiff", 0)) << save.errorMessage().toStdString();
  EXPECT_EQ(store.file(), "a.tiff");

  VLT_ORACLE(r, "tiff-read", "a.tiff", "voxels.raw", "9", "7", "4");
  const QJsonObject info = r.json();
  EXPECT_EQ(info["dtype"].toString(), "uint16");
  EXPECT_EQ(info["shape"].toArray(), QJsonArray({4, 7, 9}));
  EXPECT_TRUE(info["equal"].toBool()) << r.out.toStdString();
  const QJsonArray step = info["step"].toArray();
  EXPECT_NEAR(step[0].toDouble(), 0.25, 1e-6);
  EXPECT_NEAR(step[1].toDouble(), 0.5, 1e-6);
  EXPECT_NEAR(step[2].toDouble(), 1.5, 1e-6);

  Stack back("T");
  Store& into = *back.getStore("Main");
  StackOpen open(setup);
  ASSERT_TRUE(open.run(back, into, "a.tiff")) << open.errorMessage().toStdString();
  EXPECT_TRUE(into.data() == store.data());
  EXPECT_EQ(back.size(), Vector3u(9u, 7u, 4u));
  EXPECT_NEAR(back.step()[0], 0.25, 1e-6);
  EXPECT_NEAR(back.step()[2], 1.5, 1e-6);
  EXPECT_TRUE(into.labels());
}

// The process-level open makes the stack when needed, and the store visible and current.
TEST_F(StackFormatsTest, OpenRunMakesStackAndStoreCurrent)
{
  Stack source("S");
  makeStack(source, Vector3u(4u, 3u, 2u));
  StackSave save(setup);
  ASSERT_TRUE(save.run(source, *source.getStore("Main"), "s.vlts", 5));

  StackOpen open(setup);
  ASSERT_TRUE(open.initialize(nullptr));
  EXPECT_EQ(open.parm("Stack"), "");
  EXPECT_EQ(open.parm("Store"), "");
  open.setParm("File Name", "s.vlts");
  open.setParm("Store", "Work");
  ASSERT_TRUE(open.run());
  Stack* stack = open.stacks().value("Stack1");
  ASSERT_NE(stack, nullptr);
  EXPECT_EQ(open.currentStackName(), "Stack1");
  EXPECT_EQ(stack->currentStoreName(), "Work");
  EXPECT_TRUE(stack->getStore("Work")->isVisible());
  EXPECT_TRUE(stack->getStore("Work")->data() == source.getStore("Main")->data());
  EXPECT_EQ(setup.actingFile(), "s.vlts");

  // Initialising again takes the current store's file.
  open.setParm("File Name", "");
  ASSERT_TRUE(open.initialize(nullptr));
  EXPECT_EQ(open.parm("File Name"), "s.vlts");

  StackOpen missing(setup);
  missing.setParm("File Name", "");
  EXPECT_EQ(message([&] { return missing.run(); }, missing), "Stack/System/Open::run File name empty");
  missing.setParm("File Name", "nowhere.vlts");
  EXPECT_EQ(message([&] { return missing.run(); }, missing), "StackOpen::Error:Cannot open input file - 'nowhere.vlts'");
  writeBytes("s.png", "x");
  missing.setParm("File Name", "s.png");
  EXPECT_EQ(message([&] { return missing.run(); }, missing), "StackOpen::Error:Invalid file type - s.png");
}

TEST_F(StackFormatsTest, SaveNamesAndCompressionParameter)
{
  struct Case {
    const char* given;
    const char* expected;
  };
  const Case cases[] = {{"stack.txt", "stack.vlts"},   {"stack.ZRTS", "stack.vlts"}, {"stack.png", "stack.png.vlts"},
                        {"stack.tiff", "stack.tiff"},  {"stack.Tif", "stack.Tif"},   {"stack.inr", "stack.inr"},
                        {"stack.VLTS", "stack.VLTS"}};
  StackSave save(setup);
  for(const Case& c : cases) {
    save.setParm("File Name", c.given);
    ASSERT_TRUE(save.initialize(nullptr)) << c.given;
    EXPECT_EQ(save.parm("File Name"), c.expected);
  }
  save.setParm("File Name", "");
  EXPECT_FALSE(save.initialize(nullptr));

  // Empty is raw data; 12 is clipped to level 9; "abc" is no number and writes nothing.
  Stack* stack = save.getStack("", Process::CurrentStack | Process::CreateStack);
  ASSERT_NE(stack, nullptr);
  makeStack(*stack, Vector3u(4u, 3u, 2u));
  for(const auto& [level, byte] : {std::pair<const char*, char>{"", 0}, {"12", 9}}) {
    save.setParm("File Name", "c.vlts");
    save.setParm("Compression", level);
    ASSERT_TRUE(save.run());
    EXPECT_EQ(fileBytes("c.vlts")[54], byte) << level;
  }
  save.setParm("File Name", "d.vlts");
  save.setParm("Compression", "abc");
  QString refusal;
  try {
    save.run();
  } catch(const QString& text) {
    refusal = text;
  }
  EXPECT_EQ(refusal, "Parameter 'Compression' must be a number, got 'abc'");
  EXPECT_FALSE(QFile::exists("d.vlts"));
  save.setParm("Compression", "5");
  save.setParm("File Name", "");
  EXPECT_FALSE(save.run());
  EXPECT_EQ(save.errorMessage(), "Error, trying to save a stack with an empty fileName.");
}

// A save that the disk cannot hold whole fails in every stack format, and the old file keeps its
// bytes with nothing left beside it.
TEST_F(StackFormatsTest, ASaveOnAFullDiskFailsAndKeepsTheOldFile)
{
  for(const char* name : {"full.tif", "full.vlts", "full.inr"}) {
    SCOPED_TRACE(name);
    Stack stack("S");
    makeStack(stack, Vector3u(4u, 3u, 2u));
    StackSave save(setup);
    ASSERT_TRUE(save.run(stack, *stack.getStore("Main"), name, 0)) << save.errorMessage().toStdString();
    const QByteArray before = fileBytes(name);
    makeStack(stack, Vector3u(64u, 64u, 8u), 2);
    QString error;
    {
      const FileSizeLimit full(rlim_t(before.size()) + 4096);
      ASSERT_TRUE(full.active());
      error = message([&] { return save.run(stack, *stack.getStore("Main"), name, 0); }, save);
    }
    EXPECT_FALSE(error.isEmpty());
    EXPECT_EQ(fileBytes(name), before);
    EXPECT_EQ(QDir(".").entryList(QDir::Files | QDir::Hidden), QStringList{name});
    QFile::remove(name);
  }
}

// Import stretches the values over the 16-bit range unless told not to, or when they already
// span it or are all one value.
TEST_F(StackFormatsTest, ImportAutoScale)
{
  struct Case {
    std::vector<ushort> values;
    const char* autoScale;
    std::vector<ushort> expected;
  };
  const Case cases[] = {
    {{100, 600, 1100, 350}, "Yes", {0, 32767, 65535, 16383}},
    {{100, 600, 1100, 350}, "No", {100, 600, 1100, 350}},
    {{0, 65535, 7, 9}, "Yes", {0, 65535, 7, 9}},
    {{5, 5, 5, 5}, "Yes", {5, 5, 5, 5}},
  };
  for(const Case& c : cases) {
    QImage picture(2, 2, QImage::Format_Grayscale16);
    for(int i = 0; i < 4; ++i)
      reinterpret_cast<ushort*>(picture.scanLine(i / 2))[i % 2] = c.values[size_t(i)];
    ASSERT_TRUE(picture.save("in.png"));
    StackImport import(setup);
    import.setParm("Auto Scale", c.autoScale);
    Stack stack("S");
    Store& store = *stack.getStore("Main");
    ASSERT_TRUE(import.run(stack, store, "in.png")) << import.errorMessage().toStdString();
    EXPECT_EQ(stack.size(), Vector3u(2u, 2u, 1u));
    EXPECT_EQ(std::vector<ushort>(store.data().begin(), store.data().end()), c.expected) << c.autoScale;
    EXPECT_EQ(stack.origin(), Vector3d(-1.0, -1.0, -0.5));
    EXPECT_EQ(store.file(), "in.png");
  }

  // An unreadable image fails and changes nothing.
  writeBytes("bad.png", "not a picture");
  StackImport import(setup);
  Stack stack("S");
  makeStack(stack, Vector3u(2u, 2u, 2u));
  const HostVector<ushort> before = stack.getStore("Main")->data();
  EXPECT_FALSE(import.run(stack, *stack.getStore("Main"), "bad.png"));
  EXPECT_TRUE(import.errorMessage().contains("Cannot read image file bad.png"));
  EXPECT_TRUE(stack.getStore("Main")->data() == before);
  EXPECT_EQ(stack.size(), Vector3u(2u, 2u, 2u));
}

// CImg's own format: a header announcing more data than the file holds is refused before the
// image library allocates it.
TEST_F(StackFormatsTest, CImgHeaderCheckedAgainstTheFile)
{
  QByteArray good("# made by hand\n1 unsigned_short little_endian\n3 2 1 1\n");
  for(ushort v : {1, 2, 3, 4, 5, 60000})
    good.append(char(v & 0xff)).append(char(v >> 8));
  writeBytes("good.cimg", good);
  StackImport import(setup);
  import.setParm("Auto Scale", "No");
  Stack stack("S");
  ASSERT_TRUE(import.run(stack, *stack.getStore("Main"), "good.cimg"));
  EXPECT_EQ(stack.size(), Vector3u(3u, 2u, 1u));
  EXPECT_EQ(std::vector<ushort>(stack.getStore("Main")->data().begin(), stack.getStore("Main")->data().end()),
            (std::vector<ushort>{1, 2, 3, 4, 5, 60000}));

  const char* bad[] = {
    "1 unsigned_short little_endian\n1024 1024 256 1\nshort",      // 512 MiB announced
    "1 ushort little_endian\n4096 4096 64 1 #10\n0123456789",     // more than 10 zlib bytes unpack to
    "4000000000 uint8 little_endian\n0 0 0 0\n",                  // image records
    "1 float little_endian\n65536 65536 1 1\n",                   // a 32-bit count overflow
  };
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const long peakBefore = usage.ru_maxrss;
  for(const char* header : bad) {
    SCOPED_TRACE(header);
    writeBytes("bad.cimg", header);
    EXPECT_THROW(import.run(stack, *stack.getStore("Main"), "bad.cimg"), std::exception);
    EXPECT_EQ(stack.size(), Vector3u(3u, 2u, 1u));
    EXPECT_EQ(stack.getStore("Main")->data()[5], 60000);
  }
  getrusage(RUSAGE_SELF, &usage);
  EXPECT_LT(usage.ru_maxrss - peakBefore, 64 * 1024) << "kilobytes more at the peak";
}

// Every type the Type parameter offers is taken by the run from its parameters and written as
// one file per slice, read back here by outside decoders: TIFF and 16-bit PNG exactly, BMP as the
// high byte, JPEG as the high byte within its loss on a smooth ramp.
TEST_F(StackFormatsTest, ExportWritesEveryTypeItsParameterOffers)
{
  StackExport exporter(setup);
  Stack& stack = *exporter.getStack("", Process::CurrentStack | Process::CreateStack);
  const Vector3u size(6u, 4u, 2u);
  makeStack(stack, size);
  Store& store = *stack.getStore("Main");
  for(unsigned z = 0; z < size[2]; ++z)
    for(unsigned y = 0; y < size[1]; ++y)
      for(unsigned x = 0; x < size[0]; ++x)
        store.data()[x + size[0] * (y + size[1] * z)] = ushort(2000 * x + 3000 * y + 25000 * z);
  stack.setCurrentStoreName("Main");
  struct Case {
    QString type, file, written;
    int shift, tolerance;  // the value read back is the voxel >> shift, within the tolerance
  };
  const std::vector<Case> cases = {
    {"CImg Auto", "auto/s.png", "auto/s%1.png", 0, 0}, {"TIF", "tif/s.tif", "tif/s%1.tif", 0, 0},
    {"PNG", "png/s.png", "png/s%1.png", 0, 0},         {"JPG", "jpg/s.jpg", "jpg/s%1.jpg", 8, 4},
    {"BMP", "bmp/s.bmp", "bmp/s%1.bmp", 8, 0},
  };
  const int typeIndex = int(exporter.parmNames().indexOf("Type"));
  ASSERT_GE(typeIndex, 0);
  for(const QString& offered : exporter.parmChoice()[typeIndex])
    EXPECT_TRUE(std::any_of(cases.begin(), cases.end(), [&](const Case& c) { return c.type == offered; }))
      << "no case writes " << offered.toStdString();
  for(const Case& c : cases) {
    SCOPED_TRACE(c.type.toStdString());
    QDir().mkpath(QFileInfo(c.file).path());
    exporter.setParm("Filename", c.file);
    exporter.setParm("Type", c.type);
    ASSERT_EQ(message([&] { return exporter.run(); }, exporter), "");
    for(unsigned z = 0; z < size[2]; ++z) {
      const QString slice = c.written.arg(z);
      const size_t first = size_t(z) * size[0] * size[1];
      if(c.type == "TIF") {
        HostVector<ushort> voxels;
        voxels.assign(store.data().begin() + first, store.data().begin() + first + size[0] * size[1]);
        writeRaw("slice.raw", voxels);
        VLT_ORACLE(r, "tiff-read", slice, "slice.raw", QString::number(size[0]), QString::number(size[1]), "1");
        EXPECT_TRUE(r.json()["equal"].toBool()) << slice.toStdString();
        continue;
      }
      const QImage image(slice);
      ASSERT_FALSE(image.isNull()) << slice.toStdString();
      ASSERT_EQ(image.size(), QSize(int(size[0]), int(size[1])));
      const QImage grey = image.convertToFormat(c.shift ? QImage::Format_Grayscale8 : QImage::Format_Grayscale16);
      for(unsigned y = 0; y < size[1]; ++y)
        for(unsigned x = 0; x < size[0]; ++x) {
          const int want = store.data()[first + x + size[0] * y] >> c.shift;
          const int got = c.shift ? grey.constScanLine(int(y))[x]
                                  : reinterpret_cast<const quint16*>(grey.constScanLine(int(y)))[x];
          EXPECT_NEAR(got, want, c.tolerance) << slice.toStdString() << " at " << x << ", " << y;
        }
    }
  }
}

// Export writes one 16-bit PNG per slice, read here by an outside decoder, and the voxel-size
// file beside them.
TEST_F(StackFormatsTest, ExportSlicesAndVoxelSpacing)
{
  StackExport exporter(setup);
  Stack& stack = *exporter.getStack("", Process::CurrentStack | Process::CreateStack);
  makeStack(stack, Vector3u(5u, 4u, 3u));
  stack.setStep(Vector3d(0.25, 0.25, 1.0));
  Store& store = *stack.getStore("Main");
  QDir().mkdir("out");
  ASSERT_TRUE(exporter.run(stack, store, "out/slice.png", "CImg Auto", 0, true)) << exporter.errorMessage().toStdString();
  EXPECT_EQ(QString::fromUtf8(fileBytes("out/voxelspacing.txt")), "x 0.25\ny 0.25\nz 1\n");
  for(int z = 0; z < 3; ++z) {
    VLT_ORACLE(r, "png-read", QString("out/slice%1.png").arg(z));
    const QJsonObject png = r.json();
    EXPECT_EQ(png["depth"].toInt(), 16);
    EXPECT_EQ(png["width"].toInt(), 5);
    const QJsonArray values = png["values"].toArray();
    ASSERT_EQ(values.size(), 20);
    for(int i = 0; i < 20; ++i)
      EXPECT_EQ(values[i].toInt(), store.data()[size_t(z * 20 + i)]);
  }

  // Ten digits and a type by name; eleven digits and a type it cannot write are refused.
  ASSERT_TRUE(exporter.run(stack, store, "out/t.png", "TIF", 10, false));
  EXPECT_TRUE(QFile::exists("out/t0000000002.tif"));
  exporter.setParm("Filename", "out/u.png");
  exporter.setParm("Num Digits", "11");
  EXPECT_FALSE(exporter.run());
  EXPECT_EQ(exporter.errorMessage(), "Error, the number of digits must be <= 10");
  exporter.setParm("Num Digits", "0");
  exporter.setParm("Type", "DML");
  EXPECT_EQ(message([&] { return exporter.run(); }, exporter),
            "Parameter 'Type' must be one of 'CImg Auto', 'TIF', 'PNG', 'JPG', 'BMP', got 'DML'");
  EXPECT_FALSE(exporter.run(stack, store, "out/u.png", "DML", 0, false));
  EXPECT_TRUE(exporter.errorMessage().contains("unsupported image type 'DML'")) << exporter.errorMessage().toStdString();
}
