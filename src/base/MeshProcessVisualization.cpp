/*
 * Draws the borders between differently labelled faces as line segments in a second cell complex,
 * and gives cell labels colours such that touching labels differ. The colouring processes share
 * one path: the parameters are resolved to a mesh, complex, dimension and label map, and the
 * result is written into that map, which holds one colour per label and not per cell. Two of them
 * first build a graph of which labels touch; one fills in a colouring from scratch and the other
 * evens out an existing one, one label per step.
 */
#include "MeshProcessVisualization.hpp"

#include "algo/CellSets.h"
#include "base/StringParsers.h"
#include "base/StringToColor.h"
#include "base/Units.h"
#include "cc/CCStructure.h"
#include "cc/OrientedSet.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <iostream>
#include <queue>
#include <unordered_map>
#include <utility>

namespace vlt {

namespace {

using IndexAttr = AttrMap<CCIndex, CCIndexData>;

// The 32 colours of a colouring, colour c in bit c - 1.
constexpr int MaskColors = 32;
// Needs c from 1 to 32: colour 1 gives bit 0 and colour 32 the top bit, while 0 or 33 would shift
// by an undefined amount. Callers check the range first.
std::uint32_t colorBit(int c) { return std::uint32_t(1) << (c - 1); }

// The complex, dimension and labeling a colouring process works on; the labeling is current
// once this returns.
struct ColoringTarget {
  Mesh* mesh = nullptr;
  QString cc;
  const CCStructure* cs = nullptr;
  unsigned dimension = 2;
  AttrMap<int, int>* colors = nullptr;
};

// Resolves and checks the parameters for the colouring processes, throwing a message with the
// process name on the first that fails. The complex and dimension are checked before the labeling
// is looked up, so with createLabeling set a wrong dimension does not leave a new labeling behind.
ColoringTarget coloringTarget(Process& p, bool createLabeling)
{
  ColoringTarget t;
  const QString stack = p.parm("Stack");
  t.mesh = p.getMesh(stack, 1);
  if(!t.mesh) {
    if(!stack.isEmpty())
      throw QString("%1: No mesh called %2").arg(p.name(), stack);
    throw QString("%1: No current mesh!").arg(p.name());
  }
  t.cc = p.parm("Cell Complex");
  if(t.cc.isEmpty())
    t.cc = t.mesh->ccName();
  if(t.cc.isEmpty())
    throw QString("%1: No active cell complex").arg(p.name());
  if(!t.mesh->exists(t.cc))
    throw QString("%1: No cell complex %2").arg(p.name(), t.cc);
  t.cs = &t.mesh->ccStructure(t.cc);
  // A blank dimension means faces.
  t.dimension = p.parm("Dimension").trimmed().isEmpty() ? 2u : p.parmUInt("Dimension");
  // The comparison uses the full value and comes before the narrowing cast, so a number too large
  // for the complex is rejected before it could wrap to a small dimension, as 65538 would to 2.
  if(t.cs->maxDimension() < t.dimension || t.cs->cellsOfDimension((unsigned short)t.dimension).empty())
    throw QString("%1: Cell complex %2 contains no %3-cells").arg(p.name(), t.cc).arg(t.dimension);

  const QString labeling = t.mesh->getLabeling(p.parm("Labeling"), createLabeling);
  if(labeling.isEmpty() && !createLabeling)
    throw QString("%1: Labeling %2 does not exist").arg(p.name(), p.parm("Labeling"));
  // The cells' own labels ("Labels") have no map to take the colours.
  t.colors = t.mesh->labelMap(labeling);
  if(!t.colors)
    throw QString("%1: Labeling %2 has no label map to hold colors").arg(p.name(), labeling);
  t.mesh->setLabeling(labeling);
  return t;
}

// The parameter names must match those coloringTarget() reads; "Color" is added just for the
// process that reads it itself.
void addColoringParms(Process& p, const QString& labelingDesc, bool withColor)
{
  p.addParm("Stack", "Stack containing cell complex to color", "");
  p.addParm("Cell Complex", "Cell complex to color", "");
  if(withColor)
    p.addParm("Color", "Color label (uint) to apply to the selected cells\n(empty for next available color)", "");
  p.addParm("Labeling", labelingDesc, "GraphColor");
  p.addParm("Dimension", "Dimension of cells to label", "2");
}

// The colour of a label in a colouring; 0 (uncoloured) when it has none.
int colorOf(const AttrMap<int, int>& colors, int label)
{
  const auto it = colors.find(label);
  return it == colors.end() ? 0 : it->second;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Cell outlines

CreateCellOutlines::CreateCellOutlines(const Process& parent) : Process(parent)
{
  // The parameters are held as text and converted in run(), which looks them up by these exact
  // names.
  setName("Mesh/Visualization/Create Cell Outlines");
  setDesc("Create cell outlines in another CC");
  setIcon(QIcon(":/images/MyPlugin.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Outline CC", "Cell complex for outlines", "Outlines");
  addParm("Labeling", "Labeling to use, empty for current", "");
  addParm("Border", "Only outline border", "No", booleanChoice());
  addParm("Offset", "Distance to push points away from mesh", "0.01");
  addParm("Color", "Color for outline", "255 255 0 1");
  addParm("Point Size", "Size to draw points", "3.0");
  addParm("Line Width", "Width to draw lines", "3.0");
  addParm("Clear", "Clear the outline cell complex first", "Yes");
}

CreateCellOutlines::~CreateCellOutlines() = default;

bool CreateCellOutlines::run()
{
  Mesh* mesh = getMesh(parm("Stack"), 1);
  if(!mesh)
    throw QString("%1::run No stack (mesh)").arg(name());
  const QString ccName = mesh->getCCName(parm("CC Name"), false);
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex").arg(name());
  const QString outlineName = parm("Outline CC");
  if(outlineName.isEmpty())
    throw QString("%1::run No outline cc name").arg(name());
  // Clearing comes before the faces are read: the source itself would be wiped.
  if(outlineName == ccName)
    throw QString("%1::run Outline CC must differ from the cell complex").arg(name());
  // An empty name takes the mesh's current labeling. "Labels" stands for the labels stored on the
  // cells themselves, so it skips the existence check and below gets a null map.
  QString labeling = parm("Labeling");
  if(labeling.isEmpty())
    labeling = mesh->labeling();
  else if(labeling != QLatin1String("Labels") && !mesh->labelingExists(labeling))
    throw QString("%1::run No labeling named: %2").arg(name(), labeling);
  const bool border = stringToBool(parm("Border"));
  const double offset = parmDouble("Offset");
  const Color<unsigned char> color = stringToColorb(parm("Color"));
  AttrMap<int, int>* labelMap = labeling == QLatin1String("Labels") ? nullptr : mesh->labelMap(labeling);

  IndexAttr& indexAttr = mesh->indexAttr();
  const CCStructure& cs = mesh->ccStructure(ccName);
  // Without "Clear" the new segments are added to whatever the outline complex already holds.
  CCStructure& outlines = mesh->ccStructure(outlineName);
  if(stringToBool(parm("Clear")))
    outlines.clear();

  const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
  const bool result = run(cs, outlines, indexAttr, labelMap, faces, border, offset);
  if(result) {
    CCDrawParms& dp = mesh->drawParms(outlineName);
    dp.setGroupVisible("Vertices", true);
    dp.setGroupVisible("Edges", true);
    dp.drawParm(outlineName, "Vertices", "Vertices", "Point Size", "2.0") = parm("Point Size");
    dp.drawParm(outlineName, "Edges", "Edges", "Line Width", "2.0") = parm("Line Width");
    ColorMap& cm = dp.colorMap(outlineName + "#Vertex");
    // The map is set up just once, when it has no colours yet. The cyan put in here is replaced
    // right after by the single colour from the parameter, on first and later runs alike.
    if(cm.colors.empty()) {
      setColors(cm, "Single Cyan", 0);
      makeIndexMap(cm);
    }
    cm.colors.assign(1, color);
    mesh->updateAll(outlineName, true);
    mesh->updateDrawChoices();
  }
  return result;
}

// Collects the edges of the given faces, picks those where the label changes or the surface ends,
// and copies each into the outline complex as a separate segment. Always returns true, also when
// no edge qualifies.
bool CreateCellOutlines::run(const CCStructure& cs, CCStructure& outlines, AttrMap<CCIndex, CCIndexData>& indexAttr,
                             AttrMap<int, int>* labeling, const std::vector<CCIndex>& faces, bool border,
                             double offset)
{
  const IndexAttr& ia = indexAttr;
  // A label the labeling lacks reads as its default; nothing is added to it.
  const auto labelOf = [&ia, labeling](CCIndex f) {
    const int label = ia[f].label;
    return labeling ? static_cast<const AttrMap<int, int>&>(*labeling)[label] : label;
  };

  // Sets drop duplicates: an edge shared by two given faces is met twice but must be outlined
  // once.
  const std::set<CCIndex> faceSet(faces.begin(), faces.end());
  std::set<int> labels;
  std::set<CCIndex> edges;
  for(CCIndex f : faceSet) {
    labels.insert(labelOf(f));
    for(CCIndex e : cs.bounds(f))
      edges.insert(e);
  }

  std::vector<CCIndex> outlined;
  // The faces are taken from the whole complex, not just the given ones, so a given face is also
  // compared with neighbours outside the set.
  for(CCIndex e : edges) {
    // The faces on the edge; the outside of a border edge is no face.
    std::vector<CCIndex> cofaces;
    for(CCIndex f : cs.cobounds(e))
      if(f.isCell())
        cofaces.push_back(f);
    if(cofaces.size() > 2)
      std::cerr << QString("%1::run Edge found with %2 faces").arg(name()).arg(cofaces.size()).toStdString();
    // An edge with a single face lies on the rim of the surface and is outlined whatever the
    // border setting.
    if(cofaces.size() == 1) {
      outlined.push_back(e);
      continue;
    }
    if(cofaces.empty())
      continue;
    const int a = labelOf(cofaces.front()), b = labelOf(cofaces.back());
    if(a == b)
      continue;
    // With border on, an edge between two labels that both occur among the given faces is interior
    // and dropped. If the given faces carry labels 1 and 2, the edge 1|2 is left out while 1|3 is
    // kept.
    if(!border || labels.count(a) == 0 || labels.count(b) == 0)
      outlined.push_back(e);
  }

  // Every segment gets two vertices of its own, so neighbouring segments share no end point: 10
  // outlined edges give 20 vertices.
  for(CCIndex e : outlined) {
    const std::pair<CCIndex, CCIndex> ab = cs.edgeBounds(e);
    const CCIndex a = CCIndexFactory.getIndex();
    const CCIndex b = CCIndexFactory.getIndex();
    // Copied into locals because ia and indexAttr are the same map, and the entries for a and b
    // are added to it below. The copy carries over all attributes of the mesh vertex, not just its
    // position.
    CCIndexData da = ia[ab.first], db = ia[ab.second];
    // Lifts the ends along their vertex normals so the lines do not coincide with the surface. A
    // normal of (0, 0, 1) and an offset of 0.01 raise z by 0.01; zero or a negative offset leaves
    // the points in place.
    if(offset > 0) {
      da.pos += offset * da.nrml;
      db.pos += offset * db.nrml;
    }
    indexAttr[a] = da;
    indexAttr[b] = db;
    outlines.addCell(a, ccf::OrientedSet());
    outlines.addCell(b, ccf::OrientedSet());
    // The end vertices are added before the edge, since its boundary refers to them, with opposite
    // signs.
    outlines.addCell(CCIndexFactory.getIndex(), ccf::OrientedSet{+a, -b});
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Label graph colouring

LabelGraph buildLabelAdjacencies(const CCStructure& cs, unsigned int dimension, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  const IndexAttr& ia = indexAttr;
  LabelGraph graph;
  for(CCIndex c : cs.cellsOfDimension((unsigned short)dimension)) {
    const int label = ia[c].label;
    // Makes the entry even when nothing touches the label, so an isolated label is still in the
    // graph and gets a colour.
    std::set<int>& touching = graph[label];
    for(CCIndex n : cs.neighbors(c)) {
      const int other = ia[n].label;
      if(other != label)
        touching.insert(other);
    }
  }
  return graph;
}

// Colours the label with the most uncoloured neighbours first, the lowest label on a tie, using
// the lowest colour no neighbour has. In a chain 1-2-3, label 2 goes first and gets colour 1, then
// 1 and 3 both get colour 2. Map entries for labels outside the graph are not touched.
void greedyGraphColoring(const LabelGraph& graph, AttrMap<int, int>& colors)
{
  // Labels by number in ascending order, neighbours as numbers. Labels usually fill a short range,
  // which a table maps to numbers; a sparse set of labels goes through a hash map.
  std::vector<std::pair<int, const std::set<int>*>> entries;
  entries.reserve(graph.size());
  for(const auto& entry : graph)
    entries.emplace_back(entry.first, &entry.second);
  std::sort(entries.begin(), entries.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  const std::size_t n = entries.size();
  if(n == 0)
    return;
  // Computed in long long, as the distance between two extreme int labels does not fit an int.
  const long long low = entries.front().first, span = (long long)entries.back().first - low + 1;
  std::vector<std::int64_t> table;
  std::unordered_map<int, std::uint32_t> hashed;
  // Two labels 1 and 5000 span 5000, above the limit of 4 * 2 + 1024 = 1032, and are hashed;
  // labels 5, 7 and 9 span 5 and use the table, where 6 and 8 stay -1.
  if(span <= 4 * (long long)n + 1024) {
    table.assign(std::size_t(span), -1);
    for(std::size_t i = 0; i < n; ++i)
      table[std::size_t(entries[i].first - low)] = std::int64_t(i);
  } else {
    hashed.reserve(n);
    for(std::size_t i = 0; i < n; ++i)
      hashed.emplace(entries[i].first, std::uint32_t(i));
  }
  const auto numberOf = [&](int label) -> std::int64_t {
    if(!table.empty()) {
      const long long k = (long long)label - low;
      return k >= 0 && k < span ? table[std::size_t(k)] : -1;
    }
    const auto it = hashed.find(label);
    return it == hashed.end() ? -1 : std::int64_t(it->second);
  };
  // The neighbours of number i lie in adjacent from start[i] up to, not including, start[i + 1].
  // Neighbours that have no entry of their own in the graph are left out.
  std::vector<std::size_t> start(n + 1, 0);
  std::vector<std::uint32_t> adjacent;
  for(std::size_t i = 0; i < n; ++i) {
    for(int other : *entries[i].second) {
      const std::int64_t j = numberOf(other);
      if(j >= 0)
        adjacent.push_back(std::uint32_t(j));
    }
    start[i + 1] = adjacent.size();
  }

  // A bucket per count of uncoloured neighbours, each a min-heap of numbers. A count only falls,
  // so the fullest bucket never rises; a label that moved down leaves a stale entry behind.
  using Bucket = std::priority_queue<std::uint32_t, std::vector<std::uint32_t>, std::greater<std::uint32_t>>;
  // remaining counts a label's uncoloured neighbours, and taken holds the colours its coloured
  // neighbours use, one bit each.
  std::vector<std::size_t> remaining(n);
  std::vector<std::uint32_t> taken(n, 0);
  std::vector<char> colored(n, 0);
  std::size_t top = 0;
  for(std::size_t i = 0; i < n; ++i) {
    remaining[i] = start[i + 1] - start[i];
    top = std::max(top, remaining[i]);
  }
  std::vector<Bucket> buckets(top + 1);
  for(std::size_t i = 0; i < n; ++i)
    buckets[remaining[i]].push(std::uint32_t(i));

  for(std::size_t done = 0; done < n; ++done) {
    std::uint32_t i = 0;
    for(;;) {
      // Cannot run below bucket 0: while a label is uncoloured, the bucket of its present count
      // holds an entry for it.
      while(buckets[top].empty())
        --top;
      i = buckets[top].top();
      buckets[top].pop();
      // An entry counts only if its label still has the count of this bucket; otherwise the label
      // waits in a lower one.
      if(!colored[i] && remaining[i] == top)
        break;
    }
    // With all 32 bits set the search below would find no free colour and shift out of range.
    // Colours given before the throw stay in the map.
    if(taken[i] == ~std::uint32_t(0))
      throw QString("LabelSet has no colors remaining: %1").arg(0);
    int c = 1;
    // With colours 1, 2 and 4 taken (binary 1011) this stops at c = 3.
    while(taken[i] & colorBit(c))
      ++c;
    colors[entries[i].first] = c;
    colored[i] = 1;
    for(std::size_t k = start[i]; k < start[i + 1]; ++k) {
      const std::uint32_t j = adjacent[k];
      taken[j] |= colorBit(c);
      // The test for zero keeps the unsigned count from wrapping if a graph lists a neighbour on
      // one side only.
      if(!colored[j] && remaining[j] > 0)
        buckets[--remaining[j]].push(j);
    }
  }
}

GraphColorGreedy::GraphColorGreedy(const Process& parent) : Process(parent)
{
  setName("Mesh/Visualization/Graph Color Greedy");
  setDesc("Create a labeling where no adjacent labels have the same color label");
  addColoringParms(*this, "Labeling to use for graph coloring", false);
}

GraphColorGreedy::~GraphColorGreedy() = default;

bool GraphColorGreedy::run()
{
  const ColoringTarget t = coloringTarget(*this, true);
  const LabelGraph graph = buildLabelAdjacencies(*t.cs, t.dimension, t.mesh->indexAttr());
  greedyGraphColoring(graph, *t.colors);

  // Index 0 is for uncoloured labels, so colour c counts at index c. The sizes are numbers of
  // labels, not of cells.
  std::vector<unsigned> sizes(MaskColors + 1, 0);
  int count = 0;
  for(const auto& entry : graph) {
    const int c = colorOf(*t.colors, entry.first);
    ++sizes[std::size_t(c)];
    count = std::max(count, c);
  }
  std::cerr << "Created a graph coloring with " << count << " colors, with sizes";
  for(int c = 1; c <= count; ++c)
    std::cerr << ' ' << sizes[std::size_t(c)];
  std::cerr << std::endl;
  t.mesh->updateProperties(t.cc);
  return true;
}

GraphColorImproveGreedy::GraphColorImproveGreedy(const Process& parent) : Process(parent)
{
  setName("Mesh/Visualization/Graph Color Improve Greedy");
  setDesc("Equalize the distribution of labels in a graph coloring");
  addColoringParms(*this, "Labeling used for graph coloring", false);
}

GraphColorImproveGreedy::~GraphColorImproveGreedy() = default;

// Moves at most one label from an overfull colour to an underfull one and returns true if it did,
// so the graph and classes are rebuilt for the next step. False means no move is left. The
// labeling must exist already.
bool GraphColorImproveGreedy::step()
{
  const ColoringTarget t = coloringTarget(*this, false);
  const LabelGraph graph = buildLabelAdjacencies(*t.cs, t.dimension, t.mesh->indexAttr());
  AttrMap<int, int>& colors = *t.colors;

  // The coloured labels by colour, each class in ascending label order.
  std::vector<int> labels;
  for(const auto& entry : graph)
    if(colorOf(colors, entry.first) > 0)
      labels.push_back(entry.first);
  std::sort(labels.begin(), labels.end());
  AttrMap<int, std::vector<int>> byColor;
  for(int label : labels)
    byColor[colorOf(colors, label)].push_back(label);
  if(byColor.empty()) {
    t.mesh->updateProperties(t.cc);
    return false;
  }

  // Smallest classes first, equal sizes by colour.
  std::vector<std::pair<int, const std::vector<int>*>> classes;
  // The pointers lead into byColor, which must not change while classes is in use.
  for(const auto& entry : byColor)
    classes.emplace_back(entry.first, &entry.second);
  std::sort(classes.begin(), classes.end(), [](const auto& x, const auto& y) {
    return x.second->size() != y.second->size() ? x.second->size() < y.second->size() : x.first < y.first;
  });
  // Rounded down: classes of 6, 2 and 1 labels give a mean of 3, so the class of 6 gives labels
  // away and the other two may receive. The mean is at least 1, since each class has a label.
  const std::size_t mean = labels.size() / classes.size();

  for(auto from = classes.rbegin(); from != classes.rend(); ++from) {
    // A giver has at least mean + 2 labels and a receiver at most mean - 1, so each move narrows
    // the gap and the steps come to an end instead of passing labels back and forth.
    if(from->second->size() <= mean + 1)
      break;
    for(int label : *from->second) {
      // Colours above the 32 of the masks are neither avoided nor filled.
      std::uint32_t near = 0;
      for(int other : graph.find(label)->second) {
        const int c = colorOf(colors, other);
        if(c > 0 && c <= MaskColors)
          near |= colorBit(c);
      }
      for(const auto& to : classes) {
        if(to.second->size() >= mean)
          break;
        // The receiving colour must not be used by any neighbour, which keeps adjacent labels
        // different.
        if(to.first <= MaskColors && !(near & colorBit(to.first))) {
          colors[label] = to.first;
          return true;
        }
      }
    }
  }
  t.mesh->updateProperties(t.cc);
  return false;
}

GraphColorSelected::GraphColorSelected(const Process& parent) : Process(parent)
{
  setName("Mesh/Visualization/Graph Color Set Selected");
  setDesc("Give selected cells a chosen graph color label");
  addColoringParms(*this, "Labeling used for graph coloring", true);
}

GraphColorSelected::~GraphColorSelected() = default;

// Sets the colour of the labels that selected cells carry. Unselected cells with such a label
// change with them, and a given colour is not compared with the neighbours' colours.
bool GraphColorSelected::run()
{
  // Read before the target, whose labeling may be made on the way.
  const bool given = !parm("Color").trimmed().isEmpty();
  int color = given ? int(parmUInt("Color")) : 0;
  const ColoringTarget t = coloringTarget(*this, true);
  const IndexAttr& ia = t.mesh->indexAttr();
  const std::vector<CCIndex>& cells = t.cs->cellsOfDimension((unsigned short)t.dimension);

  if(!given) {
    // The next colour is one above the highest in use on unselected cells: with 1 and 4 in use it
    // is 5, and with none it is 1. Selected cells are skipped because their colours are about to
    // be replaced.
    color = 1;
    for(CCIndex c : cells)
      if(!ia[c].selected) {
        // Uses find so that looking up a label without a colour adds no entry.
        const auto it = t.colors->find(ia[c].label);
        if(it != t.colors->end())
          color = std::max(color, it->second + 1);
      }
  }
  std::size_t selected = 0;
  for(CCIndex c : cells)
    if(ia[c].selected) {
      (*t.colors)[ia[c].label] = color;
      ++selected;
    }
  if(selected == 0)
    std::cerr << "No " << t.dimension << "-cells were selected." << std::endl;
  t.mesh->updateProperties(t.cc);
  return true;
}

VLT_REGISTER_PROCESS(CreateCellOutlines);
VLT_REGISTER_PROCESS(GraphColorGreedy);
VLT_REGISTER_PROCESS(GraphColorImproveGreedy);
VLT_REGISTER_PROCESS(GraphColorSelected);

}
