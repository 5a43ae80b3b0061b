// Cell outlines: the label-border and rim edges of the active faces, copied into a complex of
// their own.

#include "VisualizationTestUtil.h"

#include "ThrownText.h"

#include "data/CCDrawParms.h"

#include <QJsonArray>

#include <iterator>
#include <map>
#include <set>

using namespace vlt;
using namespace vlt::test;

namespace {

using Pair = std::pair<unsigned, unsigned>;

const QString Outline = "Mesh/Visualization/Create Cell Outlines";

// A 6 x 4 sheet: label 5 on the left half, 7 on the right, and a block of label 9 at the top.
Sheet halves()
{
  // The test for 9 comes first, so it takes the squares (4, 3) and (5, 3) from the right half.
  // Square (3, 3) keeps label 7 and parts 5 from 9, which leaves two kinds of wall: 5 with 7, and
  // 7 with 9.
  return grid(6, 4, [](int x, int y) { return y == 3 && x >= 4 ? 9 : (x < 3 ? 5 : 7); });
}

// The outline's edges as pairs of source vertex numbers (a < b), found by position; checks that
// every outline edge has two vertices of its own.
std::set<Pair> outlineEdges(Mesh& mesh, const Sheet& s, const QString& outline = "Outlines")
{
  // Keyed by x and y as exact doubles, so outline vertices must carry unrounded copies of the
  // source coordinates. Leaving z out means a lift along z does not hinder the lookup.
  std::map<std::pair<double, double>, unsigned> number;
  for(unsigned i = 0; i < s.pos.size(); ++i)
    number[{s.pos[i][0], s.pos[i][1]}] = i;
  const CCStructure& cs = mesh.ccStructure(outline);
  const AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  // Together with the check below that no vertex ends two edges, this also rules out vertices that
  // belong to no edge.
  EXPECT_EQ(cs.cellsOfDimension(0).size(), 2 * cs.cellsOfDimension(1).size());
  std::set<CCIndex> ends;
  std::set<Pair> out;
  for(CCIndex e : cs.cellsOfDimension(1)) {
    const auto ab = cs.edgeBounds(e);
    EXPECT_TRUE(ends.insert(ab.first).second && ends.insert(ab.second).second) << "a shared vertex";
    // at() throws for a position that is no source vertex, so a stray outline vertex fails the
    // test instead of passing as number 0.
    const unsigned a = number.at({ia[ab.first].pos[0], ia[ab.first].pos[1]});
    const unsigned b = number.at({ia[ab.second].pos[0], ia[ab.second].pos[1]});
    // Sorting the ends makes the pair independent of the edge's direction. Being a set, the result
    // also merges edges that lie on top of each other, so callers that care about copies must
    // count the complex's edges themselves.
    out.insert({std::min(a, b), std::max(a, b)});
  }
  return out;
}

// One case for numpy's outline of the same faces.
QJsonObject outlineCase(const Sheet& s, const std::vector<int>& labels, const std::set<int>& selected, bool border)
{
  // Three arrays run in parallel, one entry a face. The labels come as an argument rather than
  // from the sheet because a labeling may have mapped them.
  QJsonArray faces, labelList, active;
  for(std::size_t f = 0; f < s.faces.size(); ++f) {
    QJsonArray vs;
    for(unsigned v : s.faces[f])
      vs.append(int(v));
    faces.append(vs);
    labelList.append(labels[f]);
    // An empty selection makes every face active, the rule that the row "all faces" expects of the
    // process too.
    active.append(selected.empty() || selected.count(int(f)) ? 1 : 0);
  }
  return QJsonObject{{"faces", faces}, {"labels", labelList}, {"active", active}, {"border", border}};
}

std::set<Pair> pairsOf(const QJsonArray& edges)
{
  std::set<Pair> out;
  for(const QJsonValue& e : edges)
    out.insert({unsigned(e.toArray()[0].toInt()), unsigned(e.toArray()[1].toInt())});
  return out;
}

// The 6 is the width of halves(), so this holds for that sheet alone. For example, face(3, 1) is
// 9, the first label-7 square of the second row.
int face(int x, int y) { return y * 6 + x; }

} // namespace

TEST(CellOutlines, EdgesAreThoseNumpyFindsFromTheSameFaces)
{
  struct Row {
    const char* what;
    std::set<int> selected;
    bool border;
    const char* labeling;  // "" for the faces' own labels, else the map 7 -> 5
  };
  const Row rows[] = {
    {"all faces", {}, false, ""},
    {"all faces, border: the rim only", {}, true, ""},
    {"a block across the halves", {face(2, 1), face(3, 1), face(2, 2), face(3, 2)}, false, ""},
    {"a block across the halves, border", {face(2, 1), face(3, 1), face(2, 2), face(3, 2)}, true, ""},
    {"a corner face", {face(0, 0)}, false, ""},
    {"a face by the top block, border", {face(4, 2)}, true, ""},
    {"7 mapped to 5", {}, false, "Merged"},
  };
  // The labels as the outline sees them, 7 mapped to 5 where a labeling says so.
  const Sheet sheet = halves();
  // Does by hand what the map "Merged" does in the mesh: the oracle is given labels already
  // mapped, while the process has to look them up.
  const auto labelsOf = [&sheet](const Row& row) {
    std::vector<int> labels = sheet.labels;
    if(*row.labeling)
      for(int& l : labels)
        l = l == 7 ? 5 : l;
    return labels;
  };
  QJsonArray cases;
  for(const Row& row : rows)
    cases.append(outlineCase(sheet, labelsOf(row), row.selected, row.border));
  // One python run answers all rows; the cases are in row order, so answer k belongs to row k.
  const OracleResult numpy = oracle({"outlines"}, QJsonObject{{"cases", cases}});
  VLT_PYTHON_OR_SKIP(numpy);
  const QJsonArray expected = numpy.json()["cases"].toArray();
  // Must stop the test on a mismatch, as the loop indexes the answers by row.
  ASSERT_EQ(expected.size(), int(std::size(rows)));

  for(std::size_t k = 0; k < std::size(rows); ++k) {
    const Row& row = rows[k];
    VisWorld w;
    // build() appends to the sheet's cell lists, so each world needs a fresh copy. On a reused
    // one, faceCells would begin with the cells of the previous world and the selection would go
    // to those.
    Sheet s = sheet;
    s.build(w.mesh, "Mesh");
    // Every label of the sheet gets an entry, 5 and 9 mapping to themselves, so that the merge of
    // 7 into 5 is the one difference from the faces' own labels.
    if(*row.labeling)
      for(int l : {5, 7, 9})
        (*w.mesh.labelMap(row.labeling))[l] = l == 7 ? 5 : l;
    for(int f : row.selected)
      w.mesh.indexAttr()[s.faceCells[std::size_t(f)]].selected = true;
    // "Labeling" is always passed, with "Labels" standing for the faces' own labels.
    ASSERT_TRUE(w.process(Outline, {{"Border", row.border ? "Yes" : "No"},
                                    {"Labeling", *row.labeling ? row.labeling : "Labels"},
                                    {"Offset", "0"}})
                  .run());
    EXPECT_EQ(outlineEdges(w.mesh, s), pairsOf(expected[int(k)].toObject()["edges"].toArray())) << row.what;
  }
}

TEST(CellOutlines, BorderFollowsTheLabelsOfTheSelectedFaces)
{
  // One face of label 5 beside faces of 5 and 7 (the wall at x = 3); with its label-7 neighbour
  // also selected and Border on, the wall between them goes.
  const Pair wall(unsigned(1 * 7 + 3), unsigned(2 * 7 + 3));
  struct Row {
    std::set<int> selected;
    bool border;
    bool wallOutlined;
    std::size_t edges;
  };
  // The selected squares lie off the sheet's rim and their other neighbours share their labels, so
  // the wall is the one edge that can be outlined. Faces left unselected still count: the lone
  // face(2, 1) shows its wall to the unselected 7, with Border on or off.
  const Row rows[] = {{{face(2, 1)}, false, true, 1},
                      {{face(2, 1)}, true, true, 1},
                      {{face(2, 1), face(3, 1)}, true, false, 0},
                      {{face(2, 1), face(3, 1)}, false, true, 1}};
  for(const Row& row : rows) {
    VisWorld w;
    Sheet s = halves();
    s.build(w.mesh, "Mesh");
    for(int f : row.selected)
      w.mesh.indexAttr()[s.faceCells[std::size_t(f)]].selected = true;
    ASSERT_TRUE(w.process(Outline, {{"Border", row.border ? "Yes" : "No"}, {"Offset", "0"}}).run());
    const std::set<Pair> got = outlineEdges(w.mesh, s);
    EXPECT_EQ(got.count(wall) > 0, row.wallOutlined) << row.selected.size() << " " << row.border;
    EXPECT_EQ(got.size(), row.edges) << "inner faces have no rim and no other wall";
  }
}

TEST(CellOutlines, OffsetsClearingAndDisplay)
{
  // The sheet has 7 edges in all, 6 on the rim and 1 wall between labels 1 and 2. With two
  // vertices of its own for each edge, the outline has 14 vertices although the sheet has 6.
  VisWorld w;
  Sheet s = grid(2, 1, [](int x, int) { return x + 1; });
  s.build(w.mesh, "Mesh");
  // Replaces the unit normals that build() set. The length of 2 shows that the offset scales the
  // normal as it is: 0.01 * 2 gives 0.02, where a normalised one would give 0.01.
  for(CCIndex v : s.vertices)
    w.mesh.indexAttr()[v].nrml = P3(0, 0, 2);
  // Two labels: 7 rim edges and the wall between them.
  ASSERT_TRUE(w.process(Outline).run());
  // A reference, so the checks further down read the outcome of the later runs through it.
  const CCStructure& out = w.mesh.ccStructure("Outlines");
  ASSERT_EQ(out.cellsOfDimension(1).size(), 7u);
  ASSERT_EQ(out.cellsOfDimension(0).size(), 14u);
  for(CCIndex v : out.cellsOfDimension(0)) {
    const CCIndexData& d = w.mesh.indexAttr()[v];
    EXPECT_NEAR(d.pos[2], 0.02, 1e-12) << "0.01 of a normal of length 2 above the source";
    EXPECT_EQ(d.nrml, P3(0, 0, 2));
  }
  // The display: both groups shown, sizes as given, one colour in the vertex map.
  CCDrawParms& dp = w.mesh.drawParms("Outlines");
  EXPECT_TRUE(dp.isGroupVisible("Vertices"));
  EXPECT_TRUE(dp.isGroupVisible("Edges"));
  EXPECT_EQ(dp.drawParm("Outlines", "Vertices", "Vertices", "Point Size", ""), "3.0");
  EXPECT_EQ(dp.drawParm("Outlines", "Edges", "Edges", "Line Width", ""), "3.0");
  EXPECT_EQ(dp.colorMap("Outlines#Vertex").colors, std::vector<Color<unsigned char>>({{255, 255, 0, 1}}));
  EXPECT_EQ(dp.colorMap("Outlines#Vertex").type, ColorMap::INDEX);
  EXPECT_TRUE(dp.isChanged(CCDrawParms::DrawChoices | CCDrawParms::Topology));

  // Offset 0 or below: on the source vertices. Without clearing the outlines come twice.
  for(const char* offset : {"0", "-1"}) {
    ASSERT_TRUE(w.process(Outline, {{"Offset", offset}}).run());
    for(CCIndex v : out.cellsOfDimension(0))
      EXPECT_EQ(w.mesh.indexAttr()[v].pos[2], 0.0) << offset;
  }
  // Has to be a copy: the next run adds to the list it is taken from.
  const std::vector<CCIndex> first = out.cellsOfDimension(1);
  ASSERT_TRUE(w.process(Outline, {{"Offset", "0"}, {"Clear", "No"}}).run());
  // Seven old edges and seven new ones. They coincide in pairs, so outlineEdges() still returns 7,
  // and its check on shared vertices shows that the copies are not joined.
  ASSERT_EQ(out.cellsOfDimension(1).size(), 14u);
  EXPECT_EQ(outlineEdges(w.mesh, s).size(), 7u);
  for(CCIndex e : first)
    EXPECT_TRUE(out.hasCell(e));
}

TEST(CellOutlines, RefusalsLeaveTheComplexesAlone)
{
  struct Row {
    const char* what;
    std::vector<std::pair<QString, QString>> parms;
    std::string error;
  };
  const Row rows[] = {
    {"outline named as the source", {{"Outline CC", "Mesh"}},
     "Mesh/Visualization/Create Cell Outlines::run Outline CC must differ from the cell complex"},
    {"outline named as the current source", {{"CC Name", ""}, {"Outline CC", "Mesh"}},
     "Mesh/Visualization/Create Cell Outlines::run Outline CC must differ from the cell complex"},
    {"no outline name", {{"Outline CC", ""}}, "Mesh/Visualization/Create Cell Outlines::run No outline cc name"},
    {"no such complex", {{"CC Name", "Nothing"}}, "Mesh/Visualization/Create Cell Outlines::run No cell complex"},
    {"no such stack", {{"Stack", "Stack9"}}, "Mesh/Visualization/Create Cell Outlines::run No stack (mesh)"},
  };
  for(const Row& row : rows) {
    VisWorld w;
    Sheet s = halves();
    s.build(w.mesh, "Mesh");
    // A single square under the default output name. Its one face is the mark that a refused run
    // has neither cleared nor replaced the earlier outline.
    Sheet old = grid(1, 1, [](int, int) { return 1; });
    old.build(w.mesh, "Outlines");
    // build() made "Outlines" the current complex. The row with an empty "CC Name" needs "Mesh" to
    // be current, or its output name would not clash with the source.
    w.mesh.setCCName("Mesh");
    EXPECT_EQ(thrownText([&] { w.process(Outline, row.parms).run(); }), row.error) << row.what;
    EXPECT_EQ(w.mesh.ccStructure("Mesh").cellsOfDimension(2).size(), 24u) << row.what;
    EXPECT_EQ(w.mesh.ccStructure("Outlines").cellsOfDimension(2).size(), 1u) << row.what;
    // Looking up a complex by a wrong name must not create it.
    EXPECT_FALSE(w.mesh.exists("Nothing"));
  }
}
