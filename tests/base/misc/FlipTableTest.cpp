/*
 * Checks the text that PrintFlipTable writes, line by line, for a volume, for a surface without
 * faces and for an empty complex, and the errors for unusable file names. print() runs the process
 * on the current complex and reads the file back, so a test has to choose that complex first.
 */
#include "MiscTestUtil.h"

#include "ThrownText.h"

#include "MeshProcessMisc.hpp"

#include <QFile>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryDir>

using namespace vlt;
using test::thrownText;

namespace {

class FlipTable : public misctest::WithComplex {
protected:
  void SetUp() override
  {
    WithComplex::SetUp();
    ASSERT_TRUE(dir.isValid());
  }

  // The lines the process writes for the current complex.
  QStringList print()
  {
    PrintFlipTable printer(setup);
    printer.setParm("File Name", file);
    EXPECT_TRUE(printer.run());
    QFile in(file);
    EXPECT_TRUE(in.open(QIODevice::ReadOnly | QIODevice::Text));
    // Empty lines are kept, so that a section can be found by its fixed line number; the newline
    // at the end of the file gives one last empty entry.
    return QString::fromUtf8(in.readAll()).split('\n');
  }

  // Declared before file, whose initialiser calls dir.filePath().
  QTemporaryDir dir;
  QString file = dir.filePath("FlipTable.txt");
};

}

TEST_F(FlipTable, CubeVolumePrintsCountsListsAndEveryFlip)
{
  const cctest::Soup s = make(misctest::cubeVolume(), misctest::cubeCorners());
  const QStringList lines = print();
  ASSERT_GE(lines.size(), 12);
  EXPECT_EQ(lines[0], "Cell complex \"T\" is of maximum dimension 3 and");
  EXPECT_EQ(lines[1], "contains 8 0-cells, 12 1-cells, 6 2-cells, and 1 3-cells.");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "Vertex list:");
  QStringList vertices;
  for(CCIndex v : s.vertices)
    vertices << QString::number(qulonglong(v.value));
  EXPECT_EQ(lines[4], " " + vertices.join(' '));
  EXPECT_EQ(lines[5], "Edge list:");
  EXPECT_EQ(lines[6].split(' ', Qt::SkipEmptyParts).size(), 12);
  EXPECT_EQ(lines[7], "Face list:");
  EXPECT_EQ(lines[9], "Volume list:");
  EXPECT_EQ(lines[10], " " + QString::number(qulonglong(s.volumes[0].value)));
  EXPECT_EQ(lines[11], "");
  const std::size_t flips = cs().matchV(ccf::Flip(CCIndex::Q, CCIndex::Q, CCIndex::Q, CCIndex::Q)).size();
  EXPECT_EQ(lines[12], QString("There are %1 flips:").arg(flips));
  const QRegularExpression flipLine(R"(^<(\d+|BOT) , (\d+|INF) \| (\d+|INF) , (\d+|TOP|INF)> \([+-],[+-]\) \| \([+-],[+-]\)$)");
  // Thirteen lines come before the flips, and the 1 is the empty entry after the last newline.
  ASSERT_EQ(std::size_t(lines.size()), 13 + flips + 1);
  for(std::size_t k = 0; k < flips; ++k)
    EXPECT_TRUE(flipLine.match(lines[int(13 + k)]).hasMatch()) << lines[int(13 + k)].toStdString();
  EXPECT_EQ(lines.last(), "");
}

TEST_F(FlipTable, SurfaceWithoutFacesKeepsTheSeparatorsAndHasNoVolumeList)
{
  CCStructure& c = mesh->ccStructure("Edges");
  c = CCStructure(2);
  const std::vector<CCIndex> v = cctest::newIndices(3);
  for(CCIndex x : v)
    ASSERT_TRUE(c.addCell(x, {}));
  ASSERT_TRUE(c.addCell(CCIndexFactory.getIndex(), {-v[0], +v[1]}));
  mesh->setCCName("Edges");
  QStringList lines = print();
  // A dimension without cells leaves out its count but not the punctuation around it: no faces
  // gives "and .".
  EXPECT_EQ(lines[1], "contains 3 0-cells, 1 1-cells, and .");
  EXPECT_FALSE(lines.contains("Volume list:"));
  EXPECT_EQ(lines[7], "Face list:");
  EXPECT_EQ(lines[8], "");
  // Without the volume section the flip count moves up from index 12 to index 10. The one edge
  // makes a single flip over its two ends, with BOT as the joint.
  EXPECT_EQ(lines[10], "There are 1 flips:");
  EXPECT_TRUE(lines[11].startsWith("<BOT , ")) << lines[11].toStdString();
  // Run again, the file is replaced.
  c = CCStructure(2);
  lines = print();
  EXPECT_EQ(lines[1], "contains .");
  EXPECT_EQ(lines[10], "There are 0 flips:");
  // Eleven lines and the last empty entry, one fewer than before, so nothing of the first run is
  // left.
  EXPECT_EQ(lines.size(), 12);
}

TEST_F(FlipTable, BadFileNamesAreRefused)
{
  make(cctest::tetrahedron());
  PrintFlipTable printer(setup);
  printer.setParm("File Name", "");
  EXPECT_EQ(thrownText([&] { printer.run(); }), "PrintFlipTable::run No file name given");
  const QString missing = dir.filePath("no/such/folder/FlipTable.txt");
  printer.setParm("File Name", missing);
  EXPECT_EQ(thrownText([&] { printer.run(); }),
            ("PrintFlipTable::run Unable to open output file: " + missing).toStdString());
}
