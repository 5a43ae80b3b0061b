// The own stack file: what the writer puts on disk (checked by an outside reader), the older
// versions the reader accepts, and files it must refuse without touching the stack.

#include "AddressSanitizer.h"
#include "AddressSpaceLimit.h"
#include "FolderTest.h"
#include "StackTestUtil.h"

#include "DamagedFiles.h"
#include "GreyTiff.h"
#include "InrFile.h"
#include "ResidentPeak.h"
#include "RunAlone.h"
#include "SequentialDevice.h"
#include "ThreadCount.h"
#include "StatusTexts.h"
#include "StderrCapture.h"

#include "StackProcessSystem.hpp"

#include "base/Information.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "core/SetupProcess.h"

#include <QBuffer>
#include <QDir>
#include <QIODevice>
#include <QJsonArray>
#include <QtEndian>

#include <malloc.h>

#include <cmath>
#include <limits>
#include <map>
#include <vector>

#include <gtest/gtest.h>

using namespace vlt;
using namespace vlt::test;

namespace {

struct Opened {
  bool ok = false;
  QString message;
};

template <typename Reader> Opened openFile(Reader& reader, Stack& stack, Store& store, const QString& path)
{
  Opened r;
  try {
    r.ok = reader.run(stack, store, path);
    if(!r.ok)
      r.message = reader.errorMessage();
  } catch(const QString& e) {
    r.message = e;
  } catch(const std::exception& e) {
    r.message = QString::fromUtf8(e.what());
  }
  return r;
}

// openFile, with the last status line the reader set.
template <typename Reader>
Opened openFile(Reader& reader, Stack& stack, Store& store, const QString& path, QString& status)
{
  const test::StatusTexts texts;
  const Opened r = openFile(reader, stack, store, path);
  status = texts.texts.isEmpty() ? QString() : texts.texts.last();
  return r;
}

class StackFileTest : public FolderTest {
protected:
  void TearDown() override
  {
    progressClearCancel();
    FolderTest::TearDown();
  }

  void save(const Stack& stack, Store& store, const QString& path, int level)
  {
    StackSave saver(setup);
    ASSERT_TRUE(saver.run(stack, store, path, level)) << saver.errorMessage().toStdString();
  }

  SetupProcess setup;
  StackOpen open{setup};
};

}

// The writer's file, decoded by the outside reader, holds the store's voxels and the stack's
// geometry in f32; our reader gives the same voxels back.
TEST_F(StackFileTest, OutsideReaderDecodesSavedFileAtEveryLevel)
{
  struct Case {
    int level;
    int compressionByte;
  };
  const Case cases[] = {{0, 0}, {-3, 0}, {1, 1}, {5, 5}, {12, 9}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.level);
    Stack stack("S");
    makeStack(stack, Vector3u(37u, 23u, 11u));
    Store& store = *stack.getStore("Main");
    store.setLabels(c.level == 5);
    const QString path = QString("level%1.vlts").arg(c.level);
    save(stack, store, path, c.level);

    VLT_ORACLE(r, "vlts", path, "voxels.raw");
    const QJsonObject head = r.json();
    EXPECT_EQ(head["compression"].toInt(), c.compressionByte);
    EXPECT_EQ(head["header_bytes"].toInt(), 55);
    EXPECT_EQ(head["labels"].toInt(), c.level == 5 ? 1 : 0);
    EXPECT_EQ(head["size"].toArray(), QJsonArray({37, 23, 11}));
    EXPECT_EQ(head["origin"].toArray(), QJsonArray({-3.0, 1.5, double(0.1f)}));
    EXPECT_EQ(head["step"].toArray(), QJsonArray({0.5, 0.25, 2.0}));
    EXPECT_EQ(head["trailing"].toInt(), 0);
    EXPECT_EQ(head["pieces"].toArray().size(), c.compressionByte ? 1 : 0);
    EXPECT_TRUE(readRaw("voxels.raw") == store.data());

    Stack back("T");
    Store& into = *back.getStore("Work");
    const Opened o = openFile(open, back, into, path);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(back.size(), Vector3u(37u, 23u, 11u));
    EXPECT_TRUE(into.data() == store.data());
    EXPECT_EQ(back.origin(), Vector3d(-3.0, 1.5, double(0.1f)));
    EXPECT_EQ(into.labels(), c.level == 5);
    EXPECT_EQ(into.file(), path);
  }
}

// Voxels of every kind (smooth with noise, background, noise alone, labels) over several runs of a
// piece, saved at several levels: python's zlib and our reader give back every voxel.
TEST_F(StackFileTest, MixedVoxelsReadBackBitEqualAtSeveralLevels)
{
  Stack stack("S");
  stack.setSize(Vector3u(1024u, 1024u, 3u));
  Store& store = *stack.getStore("Main");
  HostVector<ushort>& v = store.data();
  unsigned noise = 99;
  for(std::size_t i = 0; i < v.size(); ++i) {
    noise = noise * 1664525u + 1013904223u;
    const std::size_t kind = i / 30011 % 4;
    v[i] = kind == 0   ? ushort(2000 + 15000 * std::sin(double(i % 1024) * 0.05) * std::sin(double(i / 1024) * 0.03)
                                + (noise >> 26))
           : kind == 1 ? ushort(0)
           : kind == 2 ? ushort(noise >> 16)
                       : ushort(i / 7000 % 9);
  }
  for(int level : {1, 2, 6, 9}) {
    SCOPED_TRACE(level);
    save(stack, store, "mixed.vlts", level);
    VLT_ORACLE(r, "vlts", "mixed.vlts", "mixed.raw");
    EXPECT_EQ(r.json()["compression"].toInt(), level);
    EXPECT_TRUE(readRaw("mixed.raw") == v);
    Stack back("T");
    const Opened o = openFile(open, back, *back.getStore("Main"), "mixed.vlts");
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(back.getStore("Main")->data() == v);
  }
}

// Files of other zlib writers open: python's zlib at several levels, with more voxels than one run
// of our own compressed pieces. The file an earlier build saved opens with its voxels and
// geometry, and saving them again writes the same header and voxels.
TEST_F(StackFileTest, OtherWritersAndEarlierFilesOpen)
{
  for(int level : {1, 6, 9}) {
    SCOPED_TRACE(level);
    Stack stack("S");
    stack.setSize(Vector3u(700u, 800u, 2u));
    fillRandom(stack.getStore("Main")->data(), unsigned(level), 64);
    writeRaw("in.raw", stack.getStore("Main")->data());
    VLT_ORACLE(r, "vlts-write", "zlib.vlts", "in.raw", "700", "800", "2", QString::number(level));
    Stack back("T");
    const Opened o = openFile(open, back, *back.getStore("Main"), "zlib.vlts");
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(back.getStore("Main")->data() == stack.getStore("Main")->data());
  }

  const QByteArray kept = fileBytes(VLT_FIXTURE_DIR "/stacks/kept.vlts");
  ASSERT_FALSE(kept.isEmpty());
  writeBytes("kept.vlts", kept);
  Stack stack("S");
  Store& store = *stack.getStore("Main");
  const Opened o = openFile(open, stack, store, "kept.vlts");
  ASSERT_TRUE(o.ok) << o.message.toStdString();
  ASSERT_EQ(stack.size(), Vector3u(40u, 30u, 20u));
  EXPECT_EQ(stack.origin(), Vector3d(-1.0, 2.0, 0.5));
  EXPECT_EQ(stack.step(), Vector3d(0.5, 0.25, 2.0));
  int wrong = 0;
  for(unsigned z = 0; z < 20; ++z)
    for(unsigned y = 0; y < 30; ++y)
      for(unsigned x = 0; x < 40; ++x)
        wrong += store.data()[x + 40 * (y + 30 * size_t(z))] != ushort((x * 7 + y * 13 + z * 29) % 4096);
  EXPECT_EQ(wrong, 0);
  save(stack, store, "again.vlts", 5);
  EXPECT_TRUE(fileBytes("again.vlts").left(55) == kept.left(55));
  Stack again("A");
  const Opened reopened = openFile(open, again, *again.getStore("Main"), "again.vlts");
  ASSERT_TRUE(reopened.ok) << reopened.message.toStdString();
  EXPECT_TRUE(again.getStore("Main")->data() == store.data());
}

// A store of exactly 64 MiB is one full piece and the empty final piece; three voxels more make
// a final piece of 6 bytes. Our reader stops after the full piece.
TEST_F(StackFileTest, PiecesAtThe64MiBBoundary)
{
  struct Case {
    Vector3u size;
    int level;
    QJsonArray pieces;
  };
  const Case cases[] = {{Vector3u(4096u, 4096u, 2u), 1, {67108864, 0}},
                        {Vector3u(33554435u, 1u, 1u), 1, {67108864, 6}},
                        {Vector3u(4096u, 4096u, 2u), 0, {}}};
  for(const Case& c : cases) {
    SCOPED_TRACE(c.size[0]);
    Stack stack("S");
    stack.setSize(c.size);
    Store& store = *stack.getStore("Main");
    for(size_t i = 0; i < store.size(); ++i)
      store.data()[i] = ushort((i * 2654435761u) >> 20);
    save(stack, store, "big.vlts", c.level);

    VLT_ORACLE(r, "vlts", "big.vlts", "big.raw");
    EXPECT_EQ(r.json()["pieces"].toArray(), c.pieces);
    EXPECT_EQ(r.json()["trailing"].toInt(), 0);
    EXPECT_TRUE(readRaw("big.raw") == store.data());
    if(c.level > 0) {
      // The empty final piece: length 4, then the 4 zero bytes of an empty block.
      const QByteArray bytes = fileBytes("big.vlts");
      if(c.pieces.last().toInt() == 0) {
        EXPECT_EQ(bytes.right(8), QByteArray::fromHex("0400000000000000"));
      }
    }

    Stack back("T");
    const Opened o = openFile(open, back, *back.getStore("Main"), "big.vlts");
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(back.getStore("Main")->data() == store.data());

    // A device that cannot go back to fill in a piece's length gets the same bytes.
    SequentialDevice stream;
    stream.open(QIODevice::WriteOnly);
    writeStackFile(stream, stack, store, c.level);
    EXPECT_TRUE(stream.bytes == fileBytes("big.vlts"));
  }
}

// A device that goes on seeking but takes no byte past its limit, as a full disk.
class FullDevice : public QBuffer {
public:
  explicit FullDevice(qint64 limit) : _limit(limit) {}

protected:
  qint64 writeData(const char* data, qint64 n) override { return pos() + n > _limit ? -1 : QBuffer::writeData(data, n); }

private:
  qint64 _limit;
};

// A write that fails while the piece's runs are still being compressed ends the save with the
// device's answer, on any thread count.
TEST_F(StackFileTest, AWriteThatFailsDuringCompressionEndsTheSaveWithItsMessage)
{
  Stack stack("S");
  stack.setSize(Vector3u(4096u, 2048u, 1u));
  Store& store = *stack.getStore("Main");
  for(size_t i = 0; i < store.size(); ++i)
    store.data()[i] = ushort((i * 2654435761u) >> 20);
  for(const int threads : {1, 0})
    withThreads(threads, [&] {
      SCOPED_TRACE(threads);
      FullDevice device(1 << 20);
      ASSERT_TRUE(device.open(QIODevice::WriteOnly));
      try {
        writeStackFile(device, stack, store, 1);
        ADD_FAILURE() << "the save went on past the full device";
      } catch(const QString& e) {
        EXPECT_TRUE(e.startsWith("Could not write enough data from VLTS file (written = -1")) << e.toStdString();
      }
    });
}

TEST_F(StackFileTest, EmptyStoreWritesHeaderAndEmptyFinalPiece)
{
  for(int level : {0, 5}) {
    SCOPED_TRACE(level);
    Stack stack("S");
    stack.setSize(Vector3u(0u, 5u, 5u));
    save(stack, *stack.getStore("Main"), "empty.vlts", level);
    const QByteArray bytes = fileBytes("empty.vlts");
    EXPECT_EQ(bytes.size(), level ? 63 : 55);
    if(level) {
      EXPECT_EQ(bytes.right(8), QByteArray::fromHex("0400000000000000"));
    }

    VLT_ORACLE(r, "vlts", "empty.vlts", "empty.raw");
    EXPECT_EQ(r.json()["count"].toInt(), 0);
    EXPECT_EQ(r.json()["size"].toArray(), QJsonArray({0, 5, 5}));

    Stack back("T");
    makeStack(back, Vector3u(2u, 2u, 2u));
    const Opened o = openFile(open, back, *back.getStore("Main"), "empty.vlts");
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(back.size(), Vector3u(0u, 5u, 5u));
    EXPECT_EQ(back.getStore("Main")->size(), 0u);
  }
}

// Files of the older versions, built here from their layouts: voxels, label flag, origin or
// centring as each version has them.
TEST_F(StackFileTest, OlderVersionsReadAsTheirLayoutsSay)
{
  const Vector3u size(5u, 4u, 3u);
  const Vector3f step(0.5f, 0.25f, 2.0f);
  HostVector<ushort> voxels(60);
  fillRandom(voxels, 7);
  const QByteArray plain = voxelBytes(voxels);

  struct Case {
    const char* name;
    QByteArray file;
    bool labelsBefore;
    bool labelsAfter;
    bool centred;
  };
  auto header = [&](const char* magic, const char* version) { return Bytes().text(magic).text(" ").text(version).text(" "); };
  auto origin = [](Bytes b) { return b.f32(-7.0f).f32(2.5f).f32(0.75f); };

  Bytes v0;
  v0.le<quint32>(32).le<quint32>(size[0]).le<quint32>(size[1]).le<quint32>(size[2]);
  v0.f32(step[0]).f32(step[1]).f32(step[2]).le<quint32>(quint32(plain.size())).raw(plain);

  const std::vector<Case> cases = {
    {"version 0", qCompress(v0.b), false, false, true},
    {"1.0 keeps a label flag", header("VLTS", "1.0").raw(stackFileBody(size, step, plain, true)).b, true, true, true},
    {"1.0 raw", header("VLTS", "1.0").raw(stackFileBody(size, step, plain, false)).b, false, false, true},
    {"1.1 label store swapped", header("VLTS", "1.1").le<quint8>(1).raw(stackFileBody(size, step, voxelBytes(voxels, true), true)).b,
     false, true, true},
    {"1.1 plain store", header("ZRTS", "1.1").le<quint8>(0).raw(stackFileBody(size, step, plain, false)).b, true, false, true},
    {"1.2 label store swapped", origin(header("VLTS", "1.2").le<quint8>(7)).raw(stackFileBody(size, step, voxelBytes(voxels, true), false)).b,
     false, true, false},
    {"1.3 label store as stored", origin(header("ZRTS", "1.3").le<quint8>(1)).raw(stackFileBody(size, step, plain, true)).b, false,
     true, false},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes("old.zrts", c.file);
    Stack stack("S");
    Store& store = *stack.getStore("Main");
    store.setLabels(c.labelsBefore);
    const Opened o = openFile(open, stack, store, "old.zrts");
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(store.data() == voxels);
    EXPECT_EQ(stack.size(), size);
    EXPECT_EQ(stack.step(), Vector3d(0.5, 0.25, 2.0));
    EXPECT_EQ(store.labels(), c.labelsAfter);
    EXPECT_EQ(stack.origin(), c.centred ? Vector3d(-1.25, -0.5, -3.0) : Vector3d(-7.0, 2.5, 0.75));
    // A label store gives the stack its highest label.
    EXPECT_EQ(stack.labelCounter, c.labelsAfter ? int(*std::max_element(voxels.begin(), voxels.end())) : 0);
  }
}

TEST_F(StackFileTest, VersionTexts)
{
  struct Case {
    const char* version;
    const char* message;
  };
  const Case cases[] = {
    {"1.4", "1.4"},
    {"2.0", "2.0"},
    {"0.9", "0.9"},
    {"1.3.1", "StackOpen::Error:Invalid file version format (1.3.1), expected: MAJOR.MINOR"},
    {"1.a", "extractVersion:Version number must contain only integers (read = 'a')"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.version);
    writeBytes("v.vlts", QByteArray("VLTS ") + c.version + " " + QByteArray(64, '\0'));
    Stack stack("S");
    const Opened o = openFile(open, stack, *stack.getStore("Main"), "v.vlts");
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(c.message)) << o.message.toStdString();
  }
  // Without the blank after the version text.
  writeBytes("v.vlts", "VLTS 1.3");
  Stack stack("S");
  EXPECT_EQ(openFile(open, stack, *stack.getStore("Main"), "v.vlts").message,
            "extractVersion:Could not read enough data from file (read = 3, expected = 4)");
}

// Every bad file gets a clear error and leaves the stack, both stores and the store's file name
// as they were.
TEST_F(StackFileTest, BadFilesLeaveTheStackAsItWas)
{
  Stack source("S");
  makeStack(source, Vector3u(6u, 5u, 4u), 3);
  save(source, *source.getStore("Main"), "good.vlts", 5);
  save(source, *source.getStore("Main"), "raw.vlts", 0);
  save(source, *source.getStore("Main"), "good.inr", 0);
  const QByteArray good = fileBytes("good.vlts");
  const QByteArray raw = fileBytes("raw.vlts");
  const QByteArray inr = fileBytes("good.inr");

  const QByteArray big = qCompress(QByteArray(1000, 'z'));
  auto patched = [](QByteArray b, int at, const QByteArray& with) { return b.replace(at, with.size(), with); };
  Bytes shortZero;
  shortZero.le<quint32>(32).le<quint32>(2).le<quint32>(2).le<quint32>(2);
  shortZero.f32(1).f32(1).f32(1).le<quint32>(16).raw(QByteArray(6, 'x'));

  struct Case {
    const char* name;
    const char* file;
    QByteArray bytes;
    const char* message;
  };
  const std::vector<Case> cases = {
    {"compressed piece cut short", "a.vlts", good.left(good.size() - 10), "Could not read enough data from VLTS file"},
    {"compressed piece damaged", "a.vlts", patched(good, 70, QByteArray(8, '\x55')), "Compressed data in VLTS file is corrupted"},
    {"piece length beyond the file", "a.vlts", patched(good, 55, Bytes().le<quint32>(0x10000000).b),
     "Could not read enough data from VLTS file"},
    {"piece larger than the stack", "a.vlts", good.left(55) + Bytes().le<quint32>(quint32(big.size())).raw(big).b,
     "more data than the stack"},
    {"sizes that overflow", "a.vlts", patched(good, 22, Bytes().le<quint32>(0xffffffffu).le<quint32>(0xffffffffu).le<quint32>(0xffffffffu).b),
     "too large"},
    {"byte count not the voxel count", "a.vlts", patched(good, 46, Bytes().le<quint64>(242).b),
     "Datasize does not match dimensions in VLTS file (size = 242, expected from dimension = 240)"},
    {"raw voxels cut short", "a.vlts", raw.left(raw.size() - 1), "Could not read enough data from VLTS file (read = 239, expected = 240)"},
    {"header cut short", "a.vlts", good.left(30), "ends inside its header"},
    {"wrong magic", "a.vlts", patched(good, 0, "VLTX"), "Compressed data in stack file is corrupted"},
    {"version 0 block too short", "a.vlts", qCompress(QByteArray(10, '\1')), "too short"},
    {"version 0 voxels missing", "a.vlts", qCompress(shortZero.b), "less voxel data"},
    {"TIFF that fails to open", "a.tif", QByteArray(300, 'q'), "Error, cannot load TIFF file a.tif"},
    {"INRIMAGE-4 cut short", "a.inr", inr.left(inr.size() - 2), "less voxel data than its header"},
    {"INRIMAGE-4 without header", "a.inr", QByteArray(300, 'q'), "header not found"},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeBytes(c.file, c.bytes);
    Stack stack("T");
    makeStack(stack, Vector3u(3u, 4u, 2u), 11);
    stack.getStore("Main")->setFile("before.vlts");
    const HostVector<ushort> main = stack.getStore("Main")->data(), work = stack.getStore("Work")->data();

    const Opened o = openFile(open, stack, *stack.getStore("Main"), c.file);
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains(c.message)) << o.message.toStdString();
    EXPECT_EQ(stack.size(), Vector3u(3u, 4u, 2u));
    EXPECT_EQ(stack.step(), Vector3d(0.5, 0.25, 2.0));
    EXPECT_EQ(stack.origin(), Vector3d(-3.0, 1.5, 0.1));
    EXPECT_TRUE(stack.getStore("Main")->data() == main);
    EXPECT_TRUE(stack.getStore("Work")->data() == work);
    EXPECT_EQ(stack.getStore("Main")->file(), "before.vlts");
  }
}

// Where the value of each one-value entry of a tag sits, directory by directory, in a
// little-endian classic TIFF, with the entry's type.
std::vector<std::pair<int, quint16>> tiffTagValues(const QByteArray& tif, quint16 tag)
{
  std::vector<std::pair<int, quint16>> at;
  auto u16 = [&](int p) { return qFromLittleEndian<quint16>(tif.constData() + p); };
  auto u32 = [&](int p) { return qFromLittleEndian<quint32>(tif.constData() + p); };
  quint32 ifd = u32(4);
  for(int pages = 0; ifd != 0 && ifd + 2 <= quint32(tif.size()) && pages < 100; ++pages) {
    const int n = u16(int(ifd));
    for(int e = 0; e < n; ++e) {
      const int entry = int(ifd) + 2 + 12 * e;
      if(u16(entry) == tag && u32(entry + 4) == 1)
        at.emplace_back(entry + 8, u16(entry + 2));
    }
    ifd = u32(int(ifd) + 2 + 12 * n);
  }
  return at;
}

// The value of the first such entry replaced, in the width of its type.
QByteArray tiffTagPatched(const QByteArray& tif, quint16 tag, quint32 value)
{
  const auto at = tiffTagValues(tif, tag);
  if(at.empty())
    return QByteArray();
  return at.front().second == 3 ? test::patched(tif, at.front().first, qToLittleEndian(quint16(value)))
                                : test::patched(tif, at.front().first, qToLittleEndian(value));
}

// Damaged copies of sound files of every stack reader, made here: header fields zeroed,
// negative, huge, not a number or text, counts past the file, the files cut at many lengths,
// INRIMAGE-4 header lines and TIFF strip tables. Each is refused with a message, through Open and
// (TIFF) Import, and leaves the stack as it was.
TEST_F(StackFileTest, DamagedCopiesOfEveryFormatAreRefused)
{
  Stack source("S");
  makeStack(source, Vector3u(6u, 5u, 4u), 3);
  for(const char* name : {"good.vlts", "good.inr", "good.tif"})
    save(source, *source.getStore("Main"), name, 5);
  save(source, *source.getStore("Main"), "raw.vlts", 0);
  const QByteArray good = fileBytes("good.vlts"), raw = fileBytes("raw.vlts");
  const QByteArray inr = fileBytes("good.inr"), tif = fileBytes("good.tif");
  ASSERT_TRUE(inr.contains("XDIM=6\nYDIM=5\nZDIM=4\nVDIM=1\nVX=0.5\nVY=0.25\nVZ=2\n"));
  ASSERT_EQ(tiffTagValues(tif, 273).size(), 4u) << "one strip per page";
  ASSERT_EQ(tiffTagValues(tif, 279).size(), 4u);

  struct Case {
    std::string what;
    const char* file;
    QByteArray bytes;
    const char* message;  // empty: any
  };
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  // Own format 1.3: label flag at 9, origin at 10, size at 22, voxel size at 34, byte count at 46.
  std::vector<Case> cases = {
    {"origin not a number", "a.vlts", test::patched(good, 10, nan), "origin"},
    {"origin infinite", "a.vlts", test::patched(good, 18, -inf), "origin"},
    {"voxel size hugely negative", "a.vlts", test::patched(good, 34, -3.35e38f), "voxel size"},
    {"voxel size zero", "a.vlts", test::patched(raw, 38, 0.0f), "voxel size"},
    {"voxel size not a number", "a.vlts", test::patched(good, 42, nan), "voxel size"},
    {"size zeroed", "a.vlts", test::patched(good, 22, quint32(0)), "Datasize does not match"},
    {"size negative", "a.vlts", test::patched(raw, 26, qint32(-1)), "Datasize does not match"},
    {"size as text", "a.vlts", test::patched(good, 22, *reinterpret_cast<const quint32*>("size")), "Datasize does not match"},
    {"byte count past the file", "a.vlts", test::patched(raw, 46, quint64(1) << 40), "Datasize does not match"},
    {"INR width 0", "a.inr", test::replaced(inr, "XDIM=6", "XDIM=0"), "XDIM"},
    {"INR width negative", "a.inr", test::replaced(inr, "XDIM=6", "XDIM=-1"), "XDIM"},
    {"INR no channel", "a.inr", test::replaced(inr, "VDIM=1", "VDIM=0"), "VDIM"},
    {"INR height past 32 bits", "a.inr", test::replaced(inr, "YDIM=5", "YDIM=4294967296"), "YDIM"},
    {"INR depth as text", "a.inr", test::replaced(inr, "ZDIM=4", "ZDIM=abc"), "ZDIM"},
    {"INR voxel size 0", "a.inr", test::replaced(inr, "VX=0.5", "VX=0"), "VX"},
    {"INR voxel size negative", "a.inr", test::replaced(inr, "VY=0.25", "VY=-1"), "VY"},
    {"INR voxel size as text", "a.inr", test::replaced(inr, "VZ=2", "VZ=two"), "VZ"},
    {"INR voxel size not a number", "a.inr", test::replaced(inr, "VZ=2", "VZ=nan"), "VZ"},
    {"INR wider values than the file holds", "a.inr", test::replaced(inr, "PIXSIZE=16", "PIXSIZE=64"), "less voxel data"},
    {"TIFF strip offset zeroed", "a.tif", tiffTagPatched(tif, 273, 0), ""},
    {"TIFF strip byte count zero", "a.tif", tiffTagPatched(tif, 279, 0), ""},
    {"TIFF strip byte count huge", "a.tif", tiffTagPatched(tif, 279, 0x7fffffffu), ""},
    {"TIFF cut by one byte", "a.tif", tif.left(tif.size() - 1), ""},
  };
  for(const auto& sound : {std::make_pair("a.vlts", good), std::make_pair("a.vlts", raw), std::make_pair("a.inr", inr),
                           std::make_pair("a.tif", tif)})
    for(const test::Damaged& d : test::cutCopies(sound.second, 16))
      cases.push_back({std::string(sound.first) + " " + d.what, sound.first, d.bytes, ""});

  StackImport import(setup);
  for(const Case& c : cases) {
    SCOPED_TRACE(c.what);
    writeBytes(c.file, c.bytes);
    const bool tiff = QString(c.file).endsWith(".tif");
    for(bool throughImport : {false, true}) {
      if(throughImport && !tiff)
        continue;
      Stack stack("T");
      makeStack(stack, Vector3u(3u, 4u, 2u), 11);
      stack.getStore("Main")->setFile("before.vlts");
      const HostVector<ushort> main = stack.getStore("Main")->data();
      const Opened o = throughImport ? openFile(import, stack, *stack.getStore("Main"), c.file)
                                     : openFile(open, stack, *stack.getStore("Main"), c.file);
      EXPECT_FALSE(o.ok) << (throughImport ? "import" : "open");
      EXPECT_FALSE(o.message.isEmpty());
      EXPECT_TRUE(o.message.contains(c.message)) << o.message.toStdString();
      EXPECT_EQ(stack.size(), Vector3u(3u, 4u, 2u));
      EXPECT_EQ(stack.step(), Vector3d(0.5, 0.25, 2.0));
      EXPECT_EQ(stack.origin(), Vector3d(-3.0, 1.5, 0.1));
      EXPECT_TRUE(stack.getStore("Main")->data() == main);
      EXPECT_EQ(stack.getStore("Main")->file(), "before.vlts");
    }
  }
}

// A little-endian TIFF of one deflated page of 16384 x 16384 samples whose only strip claims far
// more bytes than the file holds.
QByteArray hugePageTiff(quint16 bits, quint16 format)
{
  const int entries = 10, strip = 8 + 2 + 12 * entries + 4;
  Bytes tif;
  tif.raw("II").le<quint16>(42).le<quint32>(8).le<quint16>(entries);
  const auto entry = [&](quint16 tag, quint16 type, quint32 value) {
    tif.le<quint16>(tag).le<quint16>(type).le<quint32>(1);
    if(type == 3)
      tif.le<quint16>(quint16(value)).le<quint16>(0);
    else
      tif.le<quint32>(value);
  };
  entry(256, 4, 16384);   // width
  entry(257, 4, 16384);   // height
  entry(258, 3, bits);
  entry(259, 3, 8);       // deflate
  entry(262, 3, 1);       // black is zero
  entry(273, 4, strip);   // the strip's offset
  entry(277, 3, 1);       // samples per pixel
  entry(278, 4, 16384);   // rows per strip
  entry(279, 4, 100000);  // the strip's bytes
  entry(339, 3, format);
  tif.le<quint32>(0).raw(QByteArray(16, '\x78'));
  return tif.b;
}

// A TIFF whose header promises a page of 16384 x 16384 samples in a strip that lies beyond its
// few hundred bytes is refused before any buffer of the page is filled, whatever its samples.
TEST_F(StackFileTest, AHugePageWhoseStripLiesBeyondTheFileIsRefusedBeforeItsBuffersAreFilled)
{
  const struct {
    const char* what;
    quint16 bits, format;
  } kinds[] = {{"int32", 32, SAMPLEFORMAT_INT}, {"uint32", 32, SAMPLEFORMAT_UINT}, {"float32", 32, SAMPLEFORMAT_IEEEFP},
               {"float64", 64, SAMPLEFORMAT_IEEEFP}, {"uint16", 16, SAMPLEFORMAT_UINT}};
  for(const auto& k : kinds) {
    SCOPED_TRACE(k.what);
    writeBytes("huge.tif", hugePageTiff(k.bits, k.format));
    Stack stack("T");
    makeStack(stack, Vector3u(3u, 4u, 2u), 11);
    const HostVector<ushort> main = stack.getStore("Main")->data();
    const ResidentPeak peak;
    const Opened o = openFile(open, stack, *stack.getStore("Main"), "huge.tif");
    EXPECT_LT(peak.bytes(), 64 << 20) << "bytes held at the peak of the refused open";
    EXPECT_FALSE(o.ok);
    EXPECT_TRUE(o.message.contains("strip 0")) << o.message.toStdString();
    EXPECT_EQ(stack.size(), Vector3u(3u, 4u, 2u));
    EXPECT_TRUE(stack.getStore("Main")->data() == main);
  }
}

// An open that runs out of memory at any point of the read and of the mapping of 32-bit integers
// (here labels far beyond 65535 that take a level each) is refused with that reason, and the stack
// keeps its voxels; with enough memory it gives what an unlimited open gives. It runs alone, as
// memory that earlier tests freed would be room for the opens under their limits.
TEST_F(StackFileTest, AnOpenThatRunsOutOfMemoryIsRefusedAndKeepsTheStack)
{
#ifdef VLT_ADDRESS_SANITIZER
  GTEST_SKIP() << "AddressSanitizer ends the process when its own maps fail under an address-space limit";
#endif
  if(!runsAlone())
    return;
  const unsigned w = 64, h = 64, d = 128;
  std::vector<qint32> labels(std::size_t(w) * h * d);
  for(std::size_t i = 0; i < labels.size(); ++i)
    labels[i] = (i / 16) % 7 == 0 ? 0 : qint32(1000000000 + (i / 16) % 1000);
  // Large blocks go back to the system when freed, so that what one open leaves free is not room
  // for the next under its limit.
  mallopt(M_MMAP_THRESHOLD, 128 << 10);
  writeTiff("labels.tif", w, h, d, labels, SAMPLEFORMAT_INT);
  writeIntegerInr("labels.inr", w, h, d, labels);
  for(const char* file : {"labels.tif", "labels.inr"}) {
    SCOPED_TRACE(file);
    Stack whole("W");
    ASSERT_TRUE(openFile(open, whole, *whole.getStore("Main"), file).ok);
    ASSERT_TRUE(whole.getStore("Main")->floatMapping().ranked);
    const HostVector<ushort> expected = whole.getStore("Main")->data();
    int refused = 0, opened = 0;
    for(double extra = 0; extra <= 48 << 20; extra += 1 << 19) {
      SCOPED_TRACE(extra);
      Stack stack("T");
      makeStack(stack, Vector3u(3u, 4u, 2u), 11);
      const HostVector<ushort> main = stack.getStore("Main")->data();
      Opened o;
      {
        const AddressSpaceLimit limit(extra);
        ASSERT_TRUE(limit.active);
        o = openFile(open, stack, *stack.getStore("Main"), file);
      }
      if(o.ok) {
        ++opened;
        EXPECT_TRUE(stack.getStore("Main")->data() == expected);
        continue;
      }
      ++refused;
      EXPECT_TRUE(o.message.contains("memory", Qt::CaseInsensitive)) << o.message.toStdString();
      EXPECT_EQ(stack.size(), Vector3u(3u, 4u, 2u));
      EXPECT_TRUE(stack.getStore("Main")->data() == main);
    }
    EXPECT_GT(refused, 0);
    EXPECT_GT(opened, 0);
  }
}

// Floating INRIMAGE-4 voxels are mapped from their own finite range onto the levels, which the
// status line gives; NaN keeps level 0 to itself, the values starting at 1.
TEST_F(StackFileTest, FloatInrVoxelsAreMappedFromTheirRange)
{
  QByteArray header = "#INRIMAGE-4#{\nXDIM=5\nYDIM=1\nZDIM=1\nVDIM=1\nTYPE=float\nPIXSIZE=32 bits\nCPU=decm\n";
  header += QByteArray(252 - header.size(), '\n') + "##}\n";
  Bytes file;
  file.raw(header).f32(1.5f).f32(70000.0f).f32(-2.0f).f32(65535.0f).f32(std::numeric_limits<float>::quiet_NaN());
  writeBytes("float.inr", file.b);
  Stack stack("S");
  Store& store = *stack.getStore("Main");
  QString status;
  const Opened o = openFile(open, stack, store, "float.inr", status);
  ASSERT_TRUE(o.ok) << o.message.toStdString();
  const auto mapped = [](double v) { return ushort(1 + std::lround((v + 2.0) * 65534.0 / 70002.0)); };
  EXPECT_TRUE((store.data() == HostVector<ushort>{mapped(1.5), 65535, 1, mapped(65535), 0}));
  EXPECT_TRUE(status.endsWith(", float voxels -2 to 70000 mapped onto 1 to 65535 (1 not finite)"))
    << status.toStdString();
}

// INR integers that 16 unsigned bits do not hold are mapped as floats are, and the status line
// says how in the words it uses for floats, naming their type; none loses a value to a cut: 1,
// 65537 and 70000 keep three levels, -100 stays below 0. 8 and 16 unsigned bits are kept.
TEST_F(StackFileTest, WideIntegerInrVoxelsAreMappedAsFloatsAre)
{
  writeIntegerInr<quint32>("u32.inr", 3, 1, 1, {1, 65537, 70000});
  writeIntegerInr<qint32>("s32.inr", 3, 1, 1, {-70000, 0, 70000});
  writeIntegerInr<qint16>("s16.inr", 4, 1, 1, {-100, 0, 5, 1000});
  writeIntegerInr<qint16>("s16-whole.inr", 3, 1, 1, {0, 5, 3});
  writeIntegerInr<qint8>("s8.inr", 2, 1, 1, {-3, 4});
  writeIntegerInr<quint16>("u16.inr", 3, 1, 1, {0, 65535, 7});
  const auto level = [](double v, double low, double high) {
    return ushort(std::lround((v - low) * 65535.0 / (high - low)));
  };
  const struct {
    const char* file;
    std::vector<double> values;
    HostVector<ushort> voxels;
    QString status;  // the end of the status line; empty: nothing mapped
  } files[] = {
    {"u32.inr", {1, 65537, 70000}, {1, ushort(std::lround(1 + 65536 * 65534.0 / 69999)), 65535},
     ", unsigned 32-bit voxels 1 to 70000 mapped onto 1 to 65535"},
    {"s32.inr", {-70000, 0, 70000}, {0, level(0, -70000, 70000), 65535},
     ", signed 32-bit voxels -70000 to 70000 mapped onto 0 to 65535"},
    {"s16.inr", {-100, 0, 5, 1000}, {0, level(0, -100, 1000), level(5, -100, 1000), 65535},
     ", signed 16-bit voxels -100 to 1000 mapped onto 0 to 65535"},
    {"s16-whole.inr", {0, 5, 3}, {0, 5, 3}, ", signed 16-bit voxels of whole numbers 0 to 5 kept as they are"},
    {"s8.inr", {-3, 4}, {0, 65535}, ", signed 8-bit voxels -3 to 4 mapped onto 0 to 65535"},
    {"u16.inr", {0, 65535, 7}, {0, 65535, 7}, ""},
  };
  for(const auto& f : files) {
    SCOPED_TRACE(f.file);
    Stack stack("S");
    Store& store = *stack.getStore("Main");
    QString status;
    const Opened o = openFile(open, stack, store, f.file, status);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(store.data() == f.voxels);
    for(std::size_t i = 0; i < f.values.size(); ++i)
      EXPECT_EQ(store.floatMapping().value(store.data()[i]), f.values[i]) << i;
    if(f.status.isEmpty())
      EXPECT_FALSE(store.floatMapping().mapped || store.floatMapping().wholeNumbers) << status.toStdString();
    else
      EXPECT_TRUE(status.endsWith(f.status)) << status.toStdString();
  }
}

// A TIFF of 32-bit integers, signed or not, opens as its numbers whether its strips are copied
// straight from the file (each page's in pieces, as it is longer than a thread reads at a time)
// or decoded by the library (big-endian): labels beyond 65535, near and far apart, each take a
// level, sparse numbers keep a level each on the linear scale, and numbers of 0..65535 are kept as
// they are.
TEST_F(StackFileTest, IntegerTiffsOpenAsTheirNumbersInEveryLayout)
{
  const unsigned w = 256, h = 320, d = 2;
  const auto cycled = [&](std::vector<double> values) {
    std::vector<double> all(std::size_t(w) * h * d);
    for(std::size_t i = 0; i < all.size(); ++i)
      all[i] = values[(i / 3) % values.size()];
    return all;
  };
  std::vector<double> labels = {0}, far = {0};
  for(int k = 0; k < 700; ++k) {
    labels.push_back(100000 + k);
    far.push_back(1e9 + k);
  }
  const struct {
    const char* what;
    bool isSigned;
    std::vector<double> values;
    bool ranked;
  } cases[] = {
    {"labels beyond 65535", true, cycled(labels), true},
    {"labels far beyond 65535", true, cycled(far), true},
    {"unsigned labels far beyond 65535", false, cycled(far), true},
    {"sparse signed numbers", true, cycled({-70000, 0, 3, 70000}), false},
    {"unsigned numbers two of which share a level", false, cycled({0, 1, 70000, 4294967295.0}), true},
    {"numbers of 0..65535", false, cycled({0, 7, 65535, 300}), false},
  };
  for(const auto& c : cases)
    for(const char* mode : {"w", "wb"}) {
      SCOPED_TRACE(std::string(c.what) + (mode[1] ? ", big-endian" : ""));
      if(c.isSigned)
        writeTiff("n.tif", w, h, d, std::vector<qint32>(c.values.begin(), c.values.end()), SAMPLEFORMAT_INT, mode);
      else
        writeTiff("n.tif", w, h, d, std::vector<quint32>(c.values.begin(), c.values.end()), SAMPLEFORMAT_UINT, mode);
      Stack stack("S");
      Store& store = *stack.getStore("Main");
      ASSERT_TRUE(openFile(open, stack, store, "n.tif").ok);
      const FloatMapping& mapping = store.floatMapping();
      EXPECT_EQ(mapping.ranked, c.ranked);
      EXPECT_EQ(mapping.voxels, c.isSigned ? "signed 32-bit" : "unsigned 32-bit");
      ASSERT_EQ(store.data().size(), c.values.size());
      std::size_t wrong = 0;
      for(std::size_t i = 0; i < c.values.size(); ++i)
        wrong += mapping.value(store.data()[i]) != c.values[i];
      EXPECT_EQ(wrong, 0u);
    }
}

// Floating-point voxels that are all whole numbers of 0..65535, such as labels, open as those
// numbers, from a TIFF of floats or of doubles and from an INR volume. Labels beyond 65535 are
// mapped (from level 1, as there is no background of 0), and the status line tells how many
// levels hold more than one of them.
TEST_F(StackFileTest, FloatVoxelsOfWholeNumbersOpenAsThoseNumbers)
{
  const unsigned w = 4, h = 3, d = 2;
  std::vector<float> labels(w * h * d);
  HostVector<ushort> expected(labels.size());
  for(std::size_t i = 0; i < labels.size(); ++i) {
    labels[i] = float(i % 9);
    expected[i] = ushort(i % 9);
  }
  writeTiff("labels.tif", w, h, d, labels, SAMPLEFORMAT_IEEEFP);
  writeTiff("labels64.tif", w, h, d, std::vector<double>(labels.begin(), labels.end()), SAMPLEFORMAT_IEEEFP);
  writeFloatInr("labels.inr", w, h, d, labels);

  // Labels 1 to 70000, each twice.
  const unsigned count = 70000;
  std::vector<float> many(2 * count);
  for(std::size_t i = 0; i < many.size(); ++i)
    many[i] = float(1 + i % count);
  writeTiff("many.tif", 400, 350, 1, many, SAMPLEFORMAT_IEEEFP);
  std::map<long, int> perLevel;
  for(unsigned label = 1; label <= count; ++label)
    ++perLevel[std::lround(1 + (label - 1) * 65534.0 / (count - 1))];
  int shared = 0;
  for(const auto& level : perLevel)
    shared += level.second > 1;

  const struct {
    const char* file;
    bool mapped;
    QString status;
  } files[] = {
    {"labels.tif", false, ", float voxels of whole numbers 0 to 8 kept as they are"},
    {"labels64.tif", false, ", float voxels of whole numbers 0 to 8 kept as they are"},
    {"labels.inr", false, ", float voxels of whole numbers 0 to 8 kept as they are"},
    {"many.tif", true,
     QString(", float voxels 1 to 70000 mapped onto 1 to 65535 (%1 levels that hold more than one value)")
       .arg(shared)},
  };
  for(const auto& f : files) {
    SCOPED_TRACE(f.file);
    Stack stack("S");
    Store& store = *stack.getStore("Main");
    QString status;
    const Opened o = openFile(open, stack, store, f.file, status);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_EQ(store.floatMapping().mapped, f.mapped);
    EXPECT_TRUE(f.mapped || store.data() == expected);
    EXPECT_TRUE(status.endsWith(f.status)) << status.toStdString();
  }
}

// Float labels beyond 65535 without a voxel of 0 keep their lowest label apart from the
// background: labels 1, 3 and 131073, a slice each, open as three labels from a TIFF and an INR.
TEST_F(StackFileTest, FloatLabelsWithoutBackgroundKeepTheLowestLabel)
{
  const unsigned w = 20, h = 20;
  std::vector<float> labels;
  for(float label : {1.0f, 3.0f, 131073.0f})
    labels.insert(labels.end(), w * h, label);
  writeTiff("labels.tif", w, h, 3, labels, SAMPLEFORMAT_IEEEFP);
  writeFloatInr("labels.inr", w, h, 3, labels);
  for(const char* file : {"labels.tif", "labels.inr"}) {
    SCOPED_TRACE(file);
    Stack stack("S");
    Store& store = *stack.getStore("Main");
    QString status;
    const Opened o = openFile(open, stack, store, file, status);
    ASSERT_TRUE(o.ok) << o.message.toStdString();
    EXPECT_TRUE(status.endsWith(", float voxels 1 to 131073 mapped onto 1 to 65535")) << status.toStdString();
    const HostVector<ushort>& v = store.data();
    ASSERT_EQ(v.size(), labels.size());
    std::map<ushort, std::size_t> voxels;
    for(ushort level : v)
      ++voxels[level];
    EXPECT_EQ(voxels, (std::map<ushort, std::size_t>{{1, w * h}, {2, w * h}, {65535, w * h}}));
    EXPECT_EQ(store.floatMapping().value(1), 1.0);
    EXPECT_EQ(store.floatMapping().value(65535), 131073.0);
  }
}

// A cancel while reading leaves the stack as it was; while writing, the old file stays.
TEST_F(StackFileTest, CancelledOpenAndSaveChangeNothing)
{
  Stack source("S");
  makeStack(source, Vector3u(6u, 5u, 4u), 3);
  save(source, *source.getStore("Main"), "keep.vlts", 5);
  const QByteArray before = fileBytes("keep.vlts");

  Stack stack("T");
  makeStack(stack, Vector3u(3u, 4u, 2u), 11);
  const HostVector<ushort> main = stack.getStore("Main")->data();
  progressCancel();
  EXPECT_THROW(open.run(stack, *stack.getStore("Main"), "keep.vlts"), UserCancelException);
  EXPECT_EQ(stack.size(), Vector3u(3u, 4u, 2u));
  EXPECT_TRUE(stack.getStore("Main")->data() == main);

  StackSave saver(setup);
  EXPECT_THROW(saver.run(stack, *stack.getStore("Main"), "keep.vlts", 5), UserCancelException);
  progressClearCancel();
  EXPECT_EQ(fileBytes("keep.vlts"), before);
  EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden), QStringList{"keep.vlts"});
}

// A save that fails leaves the old file as it was: a wrong extension, a store that does not hold
// the stack's voxels, a TIFF without voxels.
TEST_F(StackFileTest, FailedSaveKeepsTheOldFile)
{
  StackSave saver(setup);
  Stack stack("S");
  makeStack(stack, Vector3u(3u, 4u, 2u));
  Store& store = *stack.getStore("Main");
  for(const char* name : {"old.png", "old.vlts", "old.tif"})
    writeBytes(name, "precious");

  EXPECT_THROW(saver.run(stack, store, "old.png", 5), QString);
  store.reset();
  EXPECT_THROW(saver.run(stack, store, "old.vlts", 5), QString);
  stack.setSize(Vector3u(0u, 4u, 2u));
  EXPECT_FALSE(saver.run(stack, store, "old.tif", 5));
  EXPECT_TRUE(saver.errorMessage().startsWith("Error, cannot save TIFF file old.tif")) << saver.errorMessage().toStdString();
  for(const char* name : {"old.png", "old.vlts", "old.tif"})
    EXPECT_EQ(fileBytes(name), "precious") << name;
  EXPECT_EQ(QDir().entryList(QDir::Files | QDir::Hidden).size(), 3);
}
