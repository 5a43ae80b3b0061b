// Colourings of the label graph: neighbouring labels differ, the classes can be evened out, and
// selected labels can be given a colour by hand.

#include "VisualizationTestUtil.h"

#include "StderrCapture.h"
#include "ThrownText.h"

#include <QJsonArray>

#include <algorithm>
#include <map>

using namespace vlt;
using namespace vlt::test;

namespace {

const QString Greedy = "Mesh/Visualization/Graph Color Greedy";
const QString Improve = "Mesh/Visualization/Graph Color Improve Greedy";
const QString Selected = "Mesh/Visualization/Graph Color Set Selected";

// A strip of unit squares with these labels, face by face.
Sheet strip(const std::vector<int>& labels)
{
  // The zeros are placeholders that the given labels replace, one for each square. Neighbouring
  // squares share an edge, so the label graph is a chain when all labels differ.
  Sheet s = grid(int(labels.size()), 1, [](int, int) { return 0; });
  s.labels = labels;
  return s;
}

// The four faces of a tetrahedron: each touches the other three.
Sheet tetrahedron(const std::vector<int>& labels)
{
  Sheet s;
  s.pos = {P3(0, 0, 0), P3(1, 0, 0), P3(0, 1, 0), P3(0, 0, 1)};
  // Each of the six edges is run through once in either direction by its two faces, which gives
  // the closed surface a consistent orientation.
  s.faces = {{0, 2, 1}, {0, 1, 3}, {1, 2, 3}, {0, 3, 2}};
  s.labels = labels;
  return s;
}

std::map<int, int> colorsOf(Mesh& mesh, const QString& labeling = "GraphColor")
{
  std::map<int, int> out;
  for(const auto& entry : *mesh.labelMap(labeling))
    out[entry.first] = entry.second;
  return out;
}

} // namespace

TEST(GraphColor, GreedyOnSmallGraphs)
{
  struct Row {
    const char* what;
    Sheet sheet;
    std::map<int, int> colors;
    const char* report;
  };
  // In the chain, 7 and 9 do not touch and can share colour 2, hence the sizes 1 and 2. On the
  // tetrahedron, label 0 is coloured like any other, so four mutual neighbours need four colours.
  const Row rows[] = {
    {"one label", strip({3, 3, 3}), {{3, 1}}, "Created a graph coloring with 1 colors, with sizes 1\n"},
    {"the chain 7-8-9", strip({7, 8, 9}), {{7, 2}, {8, 1}, {9, 2}},
     "Created a graph coloring with 2 colors, with sizes 1 2\n"},
    {"four mutual neighbours, one unlabelled", tetrahedron({0, 4, 5, 6}), {{0, 1}, {4, 2}, {5, 3}, {6, 4}},
     "Created a graph coloring with 4 colors, with sizes 1 1 1 1\n"},
  };
  for(const Row& row : rows) {
    VisWorld w;
    // The rows are const and build() fills in the sheet's cell lists, so it works on a copy.
    Sheet s = row.sheet;
    s.build(w.mesh, "Mesh");
    // An entry of a label that no longer occurs stays.
    (*w.mesh.labelMap("GraphColor"))[99] = 17;
    StderrText err;
    ASSERT_TRUE(w.process(Greedy).run()) << row.what;
    std::map<int, int> expected = row.colors;
    // The stale entry has to survive, yet it stays out of the report: colour 17 adds neither to
    // the number of colours nor to the sizes.
    expected[99] = 17;
    EXPECT_EQ(colorsOf(w.mesh), expected) << row.what;
    EXPECT_EQ(err.text(), row.report) << row.what;
    EXPECT_EQ(w.mesh.labeling(), "GraphColor");
    EXPECT_TRUE(w.mesh.drawParms("Mesh").isChanged(CCDrawParms::Properties));
  }
}

TEST(GraphColor, DelaunayGraphsHaveNoConflictAndFewColours)
{
  const std::vector<int> sizes = {10, 100, 1000, 10000};
  const OracleResult made =
    oracle({"delaunay"}, QJsonObject{{"sizes", QJsonArray{10, 100, 1000, 10000}}, {"seed", 7}});
  VLT_PYTHON_OR_SKIP(made);
  const QJsonArray meshes = made.json()["meshes"].toArray();
  ASSERT_EQ(meshes.size(), int(sizes.size()));

  // Each point a vertex with its own label: the label graph of the vertices is the Delaunay graph.
  QJsonArray runs;
  // Runs parallel to the array of runs. Sizes up to 1000 add two entries and 10000 adds one, 7 in
  // all, so the index of a run does not give its size.
  std::vector<const char*> stages;
  for(std::size_t k = 0; k < sizes.size(); ++k) {
    const QJsonObject mesh = meshes[int(k)].toObject();
    Sheet s;
    for(const QJsonValue& p : mesh["points"].toArray())
      s.pos.push_back(P3(p.toArray()[0].toDouble(), p.toArray()[1].toDouble(), 0));
    for(const QJsonValue& t : mesh["triangles"].toArray())
      s.faces.push_back({unsigned(t.toArray()[0].toInt()), unsigned(t.toArray()[1].toInt()),
                         unsigned(t.toArray()[2].toInt())});
    // The colouring here is of dimension 0 and does not need face labels, but build() reads one
    // for every face.
    s.labels.assign(s.faces.size(), 0);
    VisWorld w;
    s.build(w.mesh, "Mesh");
    // Labels start at 1, so point i has label i + 1; record() relies on this to list the colours
    // in point order.
    for(std::size_t i = 0; i < s.vertices.size(); ++i)
      w.mesh.indexAttr()[s.vertices[i]].label = int(i) + 1;
    const auto record = [&](const char* stage) {
      QJsonArray colors;
      for(std::size_t i = 0; i < s.vertices.size(); ++i)
        colors.append((*w.mesh.labelMap("GraphColor"))[int(i) + 1]);
      runs.append(QJsonObject{{"n", sizes[k]}, {"colors", colors}});
      stages.push_back(stage);
    };
    StderrText err;
    ASSERT_TRUE(w.process(Greedy, {{"Dimension", "0"}}).run());
    record("greedy");
    // Evening out moves one label a step, each step on a fresh graph: kept to the smaller sizes.
    if(sizes[k] <= 1000) {
      ASSERT_TRUE(w.process(Improve, {{"Dimension", "0"}}).run());
      record("improved");
    }
  }

  // The check is sent the seed and the point counts, not the triangles, so the seed has to match
  // the one the meshes were made with.
  const OracleResult checked = oracle({"check"}, QJsonObject{{"seed", 7}, {"runs", runs}});
  ASSERT_EQ(checked.code, 0) << checked.err.toStdString();
  const QJsonArray results = checked.json()["runs"].toArray();
  ASSERT_EQ(results.size(), runs.size());
  for(int i = 0; i < results.size(); ++i) {
    const QJsonObject o = results[i].toObject();
    const std::string what = std::to_string(runs[i].toObject()["n"].toInt()) + " " + stages[std::size_t(i)];
    EXPECT_EQ(o["conflicts"].toInt(), 0) << what;
    // A vertex with d neighbours finds at most d colours taken, so one of the first d + 1 is free.
    // With a highest degree of 5, no colour above 6 is needed.
    EXPECT_LE(o["maxcolor"].toInt(), o["maxdegree"].toInt() + 1) << what;
    // The corners of any triangle are mutual neighbours and take three colours.
    EXPECT_GE(o["maxcolor"].toInt(), 3) << what;
    // Asked of the evened-out runs alone, since greedy colouring does not aim at equal classes.
    // The std::string makes this a comparison of text and not of pointers.
    if(stages[std::size_t(i)] == std::string("improved")) {
      EXPECT_FALSE(o["movefits"].toBool()) << what;
    }
  }
}

TEST(GraphColor, ImproveMovesOneLabelAStep)
{
  struct Row {
    const char* what;
    std::vector<int> before, after;
  };
  // In the first row labels 1, 2 and 5 move, and the sizes 1, 1 and 7 become 2, 3 and 4. Labels 8
  // and 9 keep colour 3 although they touch: evening out looks at class sizes and does not resolve
  // conflicts already there. In the second row one move turns 6 and 2 into 5 and 3. In the last
  // the sizes are 3, 2 and 1, an average of 2, and the largest class is just one above it.
  const Row rows[] = {
    // Classes of 1, 1 and 7 (A = 3): labels of the 7 go to the small classes their neighbours
    // lack until no class has more than 4.
    {"classes of 1, 1 and 7", {3, 3, 3, 1, 3, 3, 2, 3, 3}, {1, 2, 3, 1, 2, 3, 2, 3, 3}},
    // Colour 40 has no bit of its own: it takes no label, and its neighbours avoid nothing for it.
    {"a colour above 32", {1, 1, 1, 40, 1, 1, 2, 1, 2}, {2, 1, 1, 40, 1, 1, 2, 1, 2}},
    {"nothing to move", {1, 2, 1, 2, 3, 1}, {1, 2, 1, 2, 3, 1}},
  };
  for(const Row& row : rows) {
    VisWorld w;
    std::vector<int> labels;
    // A label of its own for each square makes the size of a class the number of squares in that
    // colour.
    for(std::size_t i = 0; i < row.before.size(); ++i)
      labels.push_back(int(i) + 1);
    Sheet s = strip(labels);
    s.build(w.mesh, "Mesh");
    for(std::size_t i = 0; i < labels.size(); ++i)
      (*w.mesh.labelMap("GraphColor"))[labels[i]] = row.before[i];
    // Takes the changes noted while the mesh was set up, so the check after the run speaks for
    // that run, also where no label moved.
    w.mesh.drawParms("Mesh").takeChanges();
    ASSERT_TRUE(w.process(Improve).run()) << row.what;
    std::vector<int> after;
    for(int label : labels)
      after.push_back((*w.mesh.labelMap("GraphColor"))[label]);
    EXPECT_EQ(after, row.after) << row.what;
    EXPECT_TRUE(w.mesh.drawParms("Mesh").isChanged(CCDrawParms::Properties)) << row.what;
  }
}

TEST(GraphColor, SetSelectedGivesTheNextOrTheChosenColour)
{
  struct Row {
    const char* color;
    bool select;
    int expected;
    const char* report;
  };
  // Label 5 starts without a colour beside 1 to 4, so an empty "Color" gives the highest plus one,
  // 5. A given 0 is used as a colour and not read as empty. With nothing selected the run still
  // succeeds, and label 5 keeps the 4 set below.
  const Row rows[] = {{"", true, 5, ""}, {"2", true, 2, ""}, {"0", true, 0, ""}, {"", false, 4, "No 2-cells were selected.\n"}};
  for(const Row& row : rows) {
    VisWorld w;
    Sheet s = strip({1, 2, 3, 4, 5});
    s.build(w.mesh, "Mesh");
    for(int label = 1; label <= 4; ++label)
      (*w.mesh.labelMap("GraphColor"))[label] = label;
    // The strip's last square, index 4, carries label 5.
    if(row.select)
      w.mesh.indexAttr()[s.faceCells[4]].selected = true;
    else
      (*w.mesh.labelMap("GraphColor"))[5] = 4;
    StderrText err;
    ASSERT_TRUE(w.process(Selected, {{"Color", row.color}}).run());
    EXPECT_EQ((*w.mesh.labelMap("GraphColor"))[5], row.expected) << row.color;
    EXPECT_EQ(err.text(), row.report) << row.color;
    EXPECT_EQ(w.mesh.labeling(), "GraphColor");
  }
}

TEST(GraphColor, RefusalsComeBeforeAnythingIsWritten)
{
  struct Row {
    const char* what;
    QString process;
    std::vector<std::pair<QString, QString>> parms;
    std::string error;
  };
  const Row rows[] = {
    {"no mesh by that name", Greedy, {{"Stack", "Stack9"}},
     "Mesh/Visualization/Graph Color Greedy: No mesh called Stack9"},
    {"no complex", Selected, {{"Cell Complex", ""}}, "Mesh/Visualization/Graph Color Set Selected: No active cell complex"},
    {"no volumes on a surface", Greedy, {{"Dimension", "3"}},
     "Mesh/Visualization/Graph Color Greedy: Cell complex Mesh contains no 3-cells"},
    {"no labeling to improve", Improve, {{"Labeling", "Nowhere"}},
     "Mesh/Visualization/Graph Color Improve Greedy: Labeling Nowhere does not exist"},
    {"the cells' own labels", Greedy, {{"Labeling", "Labels"}},
     "Mesh/Visualization/Graph Color Greedy: Labeling Labels has no label map to hold colors"},
    {"the cells' own labels, improved", Improve, {{"Labeling", "Labels"}},
     "Mesh/Visualization/Graph Color Improve Greedy: Labeling Labels has no label map to hold colors"},
    {"a dimension that is no number", Greedy, {{"Dimension", "abc"}}, "Parameter 'Dimension' must be a number, got 'abc'"},
    {"a colour that is no number", Selected, {{"Color", "red"}, {"Labeling", "New"}},
     "Parameter 'Color' must be a number, got 'red'"},
  };
  for(const Row& row : rows) {
    VisWorld w;
    Sheet s = strip({1, 2});
    s.build(w.mesh, "Mesh");
    // An empty "Cell Complex" falls back on the current one, so this row must clear that as well
    // to be refused.
    if(row.error.find("No active cell complex") != std::string::npos)
      w.mesh.setCCName("");
    // Differs from the labeling the processes switch to, so a switch made before the refusal would
    // show.
    w.mesh.setLabeling("Parents");
    // The attribute names show whether a label map was created too early, as for the labeling
    // "New" in the row with the colour "red".
    const QStringList attributes = w.mesh.attributes.attrList();
    EXPECT_EQ(thrownText([&] { w.process(row.process, row.parms).run(); }), row.error) << row.what;
    EXPECT_EQ(w.mesh.labeling(), "Parents") << row.what;
    EXPECT_EQ(w.mesh.attributes.attrList(), attributes) << row.what;
  }

  // An empty "Dimension" works as 2; without a current mesh the message says so.
  VisWorld w;
  Sheet s = strip({1, 2});
  s.build(w.mesh, "Mesh");
  StderrText err;
  ASSERT_TRUE(w.process(Greedy, {{"Dimension", ""}}).run());
  EXPECT_EQ(colorsOf(w.mesh), (std::map<int, int>{{1, 1}, {2, 2}}));
  // Leaves the setup without a current mesh, so it comes after the last use of the mesh.
  w.setup.processData()->meshes.clear();
  EXPECT_EQ(thrownText([&] { w.process(Greedy).run(); }), "Mesh/Visualization/Graph Color Greedy: No current mesh!");
}

TEST(GraphColor, AllThirtyTwoColoursTaken)
{
  // Thirty-three mutual neighbours: the last label finds every colour taken; the others keep theirs.
  LabelGraph graph;
  // Both directions are entered, as a pair of neighbours has to be known from either label.
  for(int a = 1; a <= 33; ++a)
    for(int b = 1; b <= 33; ++b)
      if(a != b)
        graph[a].insert(b);
  AttrMap<int, int> colors;
  EXPECT_EQ(thrownText([&] { greedyGraphColoring(graph, colors); }), "LabelSet has no colors remaining: 0");
  // The label that failed has no entry, not even an empty one. Mutual neighbours cannot share a
  // colour, so the 32 entries must hold 32 different ones, and a largest of 32 shows that none
  // beyond the limit was given out.
  EXPECT_EQ(colors.size(), 32u);
  std::set<int> used;
  for(const auto& entry : colors)
    used.insert(entry.second);
  EXPECT_EQ(used.size(), 32u);
  EXPECT_EQ(*used.rbegin(), 32);
}
