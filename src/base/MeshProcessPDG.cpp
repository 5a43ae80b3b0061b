/*
 * Compares the cells of two meshes by the cyclic order of the labels around them, and computes
 * growth directions for cells whose surroundings agree. Both processes turn the triangle meshes
 * into labelled polygons; getFaceLabels then lists each polygon's neighbours together with the
 * points where their contacts begin. Label 0 means a border or an unlabelled neighbour, and
 * checkCorr treats it as a wildcard. CheckCorrespondence turns its verdicts into heat, while
 * ComputePDGs uses the same pass only to collect the lists. The polygon faces have records in the
 * mesh's index attribute, which are erased once the lists are taken.
 */
#include "MeshProcessPDG.hpp"

#include "MeshProcessAxis.hpp"

#include "algo/Axes.h"
#include "algo/Labels.h"
#include "algo/PolygonizeTriangles.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CalcBounds.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <QIcon>

#include <algorithm>
#include <climits>
#include <iostream>
#include <set>

namespace vlt {

using Point = Vector<3, double>;

// Notes in b[i] the label across the edge from w[i] to the next vertex, then merges runs of equal
// labels into one entry per contact. positions holds, at the same index, the vertex where that
// contact begins, so both lists have equal length. The walk starts at the smallest non-zero label
// rather than at w[0], so the result depends less on which vertex the face happens to start with.
bool getFaceLabels(const CCStructure& cs, CCIndexDataAttr& indexAttr, CCIndex face, std::vector<int>& labels,
                   std::vector<Point>& positions)
{
  labels.clear();
  positions.clear();
  const std::vector<CCIndex> w = cs.faceVertices(face);
  const std::size_t m = w.size();
  if(m < 3) {
    std::cerr << "getFaceLabels: Bad face of size:" << m << std::endl;
    return false;
  }
  const int label = indexAttr[face].label;
  std::vector<int> b(m, 0);
  bool ok = true;
  std::size_t start = 0;
  int smallest = INT_MAX;
  for(std::size_t i = 0; i < m; ++i) {
    const CCIndex e = cs.edgeBetween(w[i], w[(i + 1) % m]);
    if(!e.isCell()) {
      std::cerr << "getFaceLabels: Cannot find edge between vertices:" << w[i] << " and " << w[(i + 1) % m] << std::endl;
      labels.clear();
      return false;
    }
    std::vector<CCIndex> faces;
    for(CCIndex f : cs.cobounds(e))
      if(f.isCell())
        faces.push_back(f);
    // An edge with a single face lies on the border and keeps the 0 that b was filled with.
    if(faces.size() == 1)
      continue;
    // The edge keeps its 0 and the walk goes on, so the rest of the outline is still collected.
    if(faces.size() != 2) {
      std::cerr << "getFaceLabels Edge found with " << faces.size() << " neighbors" << std::endl;
      ok = false;
      continue;
    }
    // Normally one of the two faces is the cell itself and the other gives the neighbour. The sort
    // makes the choice repeatable should both labels differ from the cell's.
    std::sort(faces.begin(), faces.end());
    const int first = indexAttr[faces[0]].label, second = indexAttr[faces[1]].label;
    if(first == label && second == label) {
      std::cerr << "getFaceLabels Edge found with neighbor having same label as cell" << std::endl;
      ok = false;
      continue;
    }
    b[i] = first != label ? first : second;
    // The strict comparison keeps the first of several edges with the smallest label. A 0 is never
    // chosen, so without labelled neighbours the start stays at 0.
    if(b[i] < smallest && b[i] != 0) {
      smallest = b[i];
      start = i;
    }
  }
  bool allZero = true;
  int previous = -1;
  for(std::size_t k = 0; k < m; ++k) {
    const std::size_t i = (start + k) % m;
    if(b[i] != 0)
      allZero = false;
    if(b[i] != previous) {
      labels.push_back(b[i]);
      positions.push_back(indexAttr[w[i]].pos);
      previous = b[i];
    }
  }
  // With b = 3, 3, 5, 3 the walk starts at edge 0 and gives labels 3, 5, 3 at w[0], w[2], w[3].
  // The last and first entries are one contact, so the result is 3, 5 at w[3], w[2].
  if(labels.size() >= 2 && labels.back() == labels.front()) {
    // The run that wraps past the start begins where the last one does.
    labels.pop_back();
    positions.front() = positions.back();
    positions.pop_back();
  }
  // A cell with no labelled neighbour gets empty lists instead of a single 0. Two such cells still
  // compare equal in checkCorr.
  if(allZero) {
    labels.clear();
    positions.clear();
    return true;
  }
  return ok;
}

// Looks for the first non-zero label of list1, from i on, that also occurs in list2 from j on. The
// order of list1 decides: from 0 and 0, {0, 4, 7} and {7, 4} meet at the 4, giving i = 1 and j =
// 1. Without a match i and j keep their values.
bool findNextMatch(std::vector<int> list1, std::vector<int> list2, unsigned& i, unsigned& j)
{
  for(unsigned a = i; a < list1.size(); ++a) {
    if(list1[a] == 0)
      continue;
    for(unsigned b = j; b < list2.size(); ++b)
      if(list1[a] == list2[b]) {
        i = a;
        j = b;
        return true;
      }
  }
  return false;
}

template <typename T>
void printVecs(const QString& message, const std::vector<T>& list1, const std::vector<T>& list2, bool print)
{
  if(!print)
    return;
  std::cerr << message.toStdString() << std::endl << " Vec1:";
  for(const T& v : list1)
    std::cerr << v << " ";
  std::cerr << std::endl << " Vec2:";
  for(const T& v : list2)
    std::cerr << v << " ";
  std::cerr << std::endl;
}

// The template body is visible in this source file only, so other sources can link just the
// instantiations named here. Printing another element type from elsewhere needs a further line.
template void printVecs<int>(const QString&, const std::vector<int>&, const std::vector<int>&, bool);

namespace {

// Turns a cyclic list so that it begins at index at, which must not exceed its size. Equal labels
// that meet at the ends are one contact, so the last is dropped: {5, 3, 3} from index 2 becomes
// {3, 5, 3} and then {3, 5}.
std::vector<int> rotated(const std::vector<int>& v, unsigned at)
{
  std::vector<int> r(v.begin() + at, v.end());
  r.insert(r.end(), v.begin(), v.begin() + at);
  if(r.size() > 1 && r.back() == r.front())
    r.pop_back();
  return r;
}

} // namespace

// Compares two cyclic lists in which a 0 may cover any run of neighbours, even none. Both are
// rotated to a shared label and walked together: two non-zero labels must agree, while a 0 on one
// side lets the other skip ahead to the label that follows the 0. So {3, 0, 7} matches {3, 5, 6,
// 7}, with 5 and 6 under the 0, but {3, 4, 7} fails against {3, 5, 7}.
bool checkCorr(const std::vector<int>& list1, std::vector<int> list2)
{
  if(list1 == list2)
    return true;
  if((list1.size() == 1 && list1[0] == 0) || (list2.size() == 1 && list2[0] == 0))
    return true;
  unsigned i = 0, j = 0;
  if(!findNextMatch(list1, list2, i, j)) {
    // With no shared label there is nothing to anchor on, and only a 0 in list1 can save the
    // match. The order of the arguments therefore matters: {4, 0} against {7, 8} passes, {7, 8}
    // against {4, 0} does not.
    const bool wildcard = std::find(list1.begin(), list1.end(), 0) != list1.end();
    if(!wildcard)
      printVecs(QString("No matching labels in vectors, and no wild card in Vec1"), list1, list2, false);
    return wildcard;
  }
  const std::vector<int> A = rotated(list1, i), B = rotated(list2, j);
  // Both lists hold at least the shared label, so la - 1 and lb - 1 cannot wrap around in unsigned
  // arithmetic.
  const unsigned la = unsigned(A.size()), lb = unsigned(B.size());
  unsigned p = 0, q = 0;
  // Each pass moves p or q forward and none moves them back, so fewer than la + lb passes are
  // possible. The budget is a backstop in case a change to the stepping breaks that.
  int budget = int(la + lb + 2);
  const auto loop = [&]() {
    printVecs(QString("checkCorr: Infinite loop, this is a bug"), A, B, true);
    return false;
  };
  const auto sizes = [&]() {
    printVecs(QString("All matching but different vector size"), A, B, false);
    return false;
  };
  while(true) {
    const int x = A[p], y = B[q];
    bool reanchor = false;
    if(x != 0 && y != 0) {
      if(x != y) {
        printVecs(QString("Mismatched labels at Vec1:%1, Vec2:%2").arg(x).arg(y), A, B, false);
        return false;
      }
    } else if(x == 0) {
      // Adjacent zeros act as one wildcard. If A ends with it, whatever remains of B is covered
      // and the lists match.
      while(A[p] == 0) {
        if(p >= la - 1)
          return true;
        ++p;
      }
      const int want = A[p];
      if(y == 0)
        reanchor = true;
      else if(y != want)
        while(true) {
          // The bound is tested before the step, so B[q] stays in range. Reaching the end means
          // the label after the wildcard does not occur in the rest of B.
          if(q >= lb - 1) {
            printVecs(QString("Wildcard in Vec1, but next label (%1) not found in Vec2").arg(want), A, B, false);
            return false;
          }
          ++q;
          if(B[q] == 0) {
            reanchor = true;
            break;
          }
          if(B[q] == want)
            break;
        }
    } else {
      // Here x is non-zero, so only B has a wildcard and A is the one to skip ahead. Meeting a 0
      // in A on the way leaves both sides unknown, as above.
      while(B[q] == 0) {
        if(q >= lb - 1)
          return true;
        ++q;
      }
      const int want = B[q];
      while(A[p] != want) {
        if(p >= la - 1) {
          printVecs(QString("Wildcard in Vec2, but next label (%1) not found in Vec1").arg(want), A, B, false);
          return false;
        }
        ++p;
        if(A[p] == 0) {
          reanchor = true;
          break;
        }
      }
    }
    // With a wildcard on both sides nothing tells how far each reaches, so the walk resumes at the
    // next label both lists share. If none is left, the wildcards cover the rest. After a match p
    // and q stand on equal labels, which the next pass steps over.
    if(reanchor) {
      if(!findNextMatch(A, B, p, q))
        return true;
    } else {
      ++p;
      ++q;
    }
    if(budget <= 0)
      return loop();
    --budget;
    if(p < la && q < lb)
      continue;
    if(budget == 0)
      return loop();
    // One list has ended. The remainder of the other is accepted only if it goes on with a 0: {3,
    // 5, 0} matches {3, 5}, while {3, 5, 8} does not.
    if(p < la)
      return A[p] == 0 ? true : sizes();
    if(q == lb || (q < lb && B[q] == 0))
      return true;
    return sizes();
  }
}

// ---- The process -------------------------------------------------------------------------------

CheckCorrespondence::CheckCorrespondence(const Process& parent) : Process(parent)
{
  setName("Mesh/Cell Axis/PDG/Check Correspondence");
  setDesc("Check the correspondence between active and other stack meshes and display a\n"
          "heatmap of the differences. A value of 1 will be given to cells that don't match\n"
          "and 0 to cells that do, with 0.1 used for cells that don't exist in the other stack\n");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Heat Name", "Heat map name", "Correspondence");
  addParm("Other Stack", "Other Stack name, empty for current", "");
  addParm("Other CC Name", "Other Cell complex name, empty for current", "");
  addParm("Other Labeling", "Other Labeling, empty for current", "");
  addParm("Other Heat Name", "Other Heat map name", "Correspondence");
  addParm("Select Bad Cells", "Select the cells that bad", "No", booleanChoice());
  addParm("Show Heat", "Show the heat maps", "Yes", booleanChoice());
}

CheckCorrespondence::~CheckCorrespondence() = default;

namespace {

// One side of the check, as the parameters name it.
struct Side {
  Mesh* mesh = nullptr;
  QString cc, labeling, heat;
};

// Selects the vertices of the faces whose label, through the labeling, has heat above 0.5.
void selectBadCells(const Side& side)
{
  Mesh& mesh = *side.mesh;
  std::set<int> bad;
  // The check writes 0, 0.1 or 1, so the limit of 0.5 picks the mismatches and passes over cells
  // that the other mesh lacks.
  for(const auto& entry : mesh.heatAttr<double>(side.heat, side.labeling))
    if(entry.second > 0.5)
      bad.insert(entry.first);
  const CCStructure& cs = mesh.ccStructure(side.cc);
  CCIndexDataAttr& ia = mesh.indexAttr();
  const AttrMap<int, int>* map = mesh.labelMap(side.labeling, false);
  // The previous vertex selection of the complex is replaced, not extended. Heat is keyed by
  // mapped label, so a face's label goes through the map before the lookup. One bad face at a
  // vertex is enough, which means vertices shared with a good cell are selected too.
  for(CCIndex v : cs.cellsOfDimension(0)) {
    ia[v].selected = false;
    for(CCIndex f : cs.incidentCells(v, 2))
      if(bad.count(getLabel(ia[f].label, map))) {
        ia[v].selected = true;
        break;
      }
  }
}

} // namespace

bool CheckCorrespondence::run()
{
  Side sides[2];
  const char* stacks[2] = {"Stack", "Other Stack"};
  const QString prefix[2] = {QString(), QStringLiteral("Other ")};
  for(int s = 0; s < 2; ++s) {
    sides[s].mesh = getMesh(parm(stacks[s]), s == 0 ? CurrentStack : OtherStack);
    if(!sides[s].mesh)
      throw QString("%1::run Invalid stack name or no current stack: %2").arg(name(), parm(stacks[s]));
    sides[s].cc = sides[s].mesh->getCCName(parm(prefix[s] + "CC Name"), false);
    const QString labeling = parm(prefix[s] + "Labeling");
    sides[s].labeling = labeling.isEmpty() ? sides[s].mesh->labeling() : labeling;
    sides[s].heat = parm(prefix[s] + "Heat Name");
  }
  // The verdict is not passed on: mismatches show up as heat and selection, and the process still
  // succeeds.
  run(*sides[0].mesh, sides[0].cc, sides[0].labeling, sides[0].heat, *sides[1].mesh, sides[1].cc, sides[1].labeling,
      sides[1].heat);
  const bool show = stringToBool(parm("Show Heat")), select = stringToBool(parm("Select Bad Cells"));
  for(const Side& side : sides) {
    // Without a heat name no heat was stored for this side, so there is nothing to show or to
    // select from.
    if(side.heat.isEmpty())
      continue;
    if(show) {
      side.mesh->setHeat(side.heat);
      CCDrawParms& draw = side.mesh->drawParms(side.cc);
      draw.setGroupVisible("Faces", true);
      draw.setRenderChoice("Faces", side.heat);
    }
    if(select)
      selectBadCells(side);
  }
  return true;
}

bool CheckCorrespondence::run(Mesh& mesh1, const QString& cc1, const QString& labeling1, const QString& heat1,
                              Mesh& mesh2, const QString& cc2, const QString& labeling2, const QString& heat2)
{
  if(cc1.isEmpty() || cc2.isEmpty())
    throw QString("%1::run Invalid CC name").arg(name());
  Mesh* meshes[2] = {&mesh1, &mesh2};
  const QString ccs[2] = {cc1, cc2}, labelings[2] = {labeling1, labeling2}, heats[2] = {heat1, heat2};
  CCStructure polygons[2] = {CCStructure(2), CCStructure(2)};
  AttrMap<int, double>* heat[2] = {nullptr, nullptr};
  for(int s = 0; s < 2; ++s) {
    const CCStructure& cs = meshes[s]->ccStructure(ccs[s]);
    polygonizeTriangles(cs, polygons[s], meshes[s]->indexAttr(), cs.cellsOfDimension(2), -1.0,
                        meshes[s]->labelMap(labelings[s]));
    // The pointer stays null when no name is given, and compare then writes no heat for this mesh.
    if(!heats[s].isEmpty())
      heat[s] = &meshes[s]->heatAttr<double>(heats[s], labelings[s]);
  }
  JunctionPositions positions1, positions2;
  NeighborLabels neighbors1, neighbors2;
  const bool result = run(polygons[0], mesh1.indexAttr(), heat[0], positions1, neighbors1, polygons[1], mesh2.indexAttr(),
                          heat[1], positions2, neighbors2, nullptr);
  for(int s = 0; s < 2; ++s) {
    // The polygon faces are temporary: their records go with them (their vertices are the mesh's).
    for(CCIndex f : polygons[s].cellsOfDimension(2))
      meshes[s]->indexAttr().erase(f);
    if(heat[s]) {
      meshes[s]->setHeatBounds(Vector<2, double>(0.0, 1.0), heats[s], labelings[s]);
      meshes[s]->updateProperties(ccs[s]);
      meshes[s]->updateDrawChoices();
    }
  }
  return result;
}

namespace {

// Fills both maps by label. A cell gets its entry even when its lists come out empty, because
// compare takes a missing label to mean that the cell does not exist. Should two faces carry one
// label, the later replaces the earlier, since getFaceLabels clears the lists first.
void collectNeighbors(const CCStructure& cs, CCIndexDataAttr& ia, JunctionPositions& positions, NeighborLabels& neighbors)
{
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const int label = ia[f].label;
    getFaceLabels(cs, ia, f, neighbors[label], positions[label]);
  }
}

// Gives each label of mine its heat: 0 for a match, 1 for a mismatch and 0.1 when theirs lacks the
// label. A lacking label does not count as a failure. result is only ever set to false, so one
// variable can gather the verdict of several calls.
void compare(const NeighborLabels& mine, const NeighborLabels& theirs, AttrMap<int, double>* heat, std::set<int>* bad,
             bool& result)
{
  for(const auto& entry : mine) {
    double value = 0.1;
    const auto other = theirs.find(entry.first);
    if(other != theirs.end()) {
      value = checkCorr(entry.second, other->second) ? 0.0 : 1.0;
      if(value == 1.0) {
        result = false;
        if(bad)
          bad->insert(entry.first);
      }
    }
    if(heat)
      (*heat)[entry.first] = value;
  }
}

} // namespace

bool CheckCorrespondence::run(const CCStructure& cs1, CCIndexDataAttr& indexAttr1, AttrMap<int, double>* heat1,
                              JunctionPositions& positions1, NeighborLabels& neighbors1, const CCStructure& cs2,
                              CCIndexDataAttr& indexAttr2, AttrMap<int, double>* heat2, JunctionPositions& positions2,
                              NeighborLabels& neighbors2, std::set<int>* bad)
{
  collectNeighbors(cs1, indexAttr1, positions1, neighbors1);
  collectNeighbors(cs2, indexAttr2, positions2, neighbors2);
  bool result = true;
  compare(neighbors1, neighbors2, heat1, bad, result);
  // The second call swaps the roles, so that cells found only in the second mesh get a value too
  // and each heat map covers its own mesh.
  compare(neighbors2, neighbors1, heat2, bad, result);
  return result;
}

// ---- Compute PDGs ------------------------------------------------------------------------------

ComputePDGs::ComputePDGs(const Process& parent) : Process(parent)
{
  setName("Mesh/Cell Axis/PDG/Compute PDGs");
  setDesc("Compute the PDGs, principal directions of growth");
  setIcon(QIcon(":/images/PDG.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Labeling", "Labeling, empty for current", "");
  addParm("Cell Axis Name", "Name for the PDG axis", "PDG");
  addParm("Display Axis", "Display the other axis, it is still generated", "Yes", booleanChoice());
  addParm("Other Stack", "Other Stack name, empty for current", "");
  addParm("Other CC Name", "Other Cell complex name, empty for current", "");
  addParm("Other Labeling", "Other Labeling, empty for current", "");
  addParm("Other Cell Axis Name", "Name for the other PDG axis", "PDG");
  addParm("Display Other Axis", "Display the other axis, it is still generated", "No", booleanChoice());
  addParm("Compute Heat", "Also compute heat map", "Ratio_Stretch",
          QStringList{"Ratio_Stretch", "Max", "Min", "P1xP2", "P1xP2xP3", "None"});
}

ComputePDGs::~ComputePDGs() = default;

bool ComputePDGs::run()
{
  Mesh* meshes[2] = {nullptr, nullptr};
  QString cc[2], labeling[2], axis[2];
  bool show[2] = {false, false};
  const QString prefix[2] = {QString(), QStringLiteral("Other ")};
  for(int s = 0; s < 2; ++s) {
    const QString stack = parm(prefix[s] + "Stack");
    meshes[s] = getMesh(stack, s == 0 ? CurrentStack : OtherStack);
    if(!meshes[s])
      throw QString("%1::run Invalid stack name or no current stack: %2").arg(name(), stack);
    cc[s] = meshes[s]->getCCName(parm(prefix[s] + "CC Name"), false);
    labeling[s] = meshes[s]->getLabeling(parm(prefix[s] + "Labeling"), false);
    axis[s] = parm(prefix[s] + "Cell Axis Name");
    show[s] = stringToBool(parm(s == 0 ? "Display Axis" : "Display Other Axis"));
  }
  return run(*meshes[0], cc[0], labeling[0], axis[0], show[0], *meshes[1], cc[1], labeling[1], axis[1], show[1]);
}

bool ComputePDGs::run(Mesh& mesh1, const QString& cc1, const QString& labeling1, const QString& axis1, bool show1,
                      Mesh& mesh2, const QString& cc2, const QString& labeling2, const QString& axis2, bool show2)
{
  Mesh* meshes[2] = {&mesh1, &mesh2};
  const QString ccs[2] = {cc1, cc2}, labelings[2] = {labeling1, labeling2}, axes[2] = {axis1, axis2};
  const bool shows[2] = {show1, show2};
  // The names for both meshes are tested before either mesh is touched, so a bad argument leaves
  // no half-finished result.
  for(int s = 0; s < 2; ++s) {
    if(ccs[s].isEmpty())
      throw QString("%1::run Invalid CC name for mesh %2").arg(name()).arg(s + 1);
    if(labelings[s].isEmpty())
      throw QString("%1::run Labeling empty for mesh %2").arg(name()).arg(s + 1);
    if(axes[s].isEmpty())
      throw QString("%1::run Invalid axis name for mesh %2").arg(name()).arg(s + 1);
  }
  // The heat type comes from the parameters even when a caller passes everything else as
  // arguments.
  const QString heatType = parm("Compute Heat");

  CCStructure polygons[2] = {CCStructure(2), CCStructure(2)};
  for(int s = 0; s < 2; ++s) {
    const CCStructure& cs = meshes[s]->ccStructure(ccs[s]);
    polygonizeTriangles(cs, polygons[s], meshes[s]->indexAttr(), cs.cellsOfDimension(2), -1.0,
                        meshes[s]->labelMap(labelings[s]));
  }
  JunctionPositions positions[2];
  NeighborLabels neighbors[2];
  {
    CheckCorrespondence check(*this);
    // Only the positions and neighbour lists are wanted here; with null heat maps nothing is
    // painted, and the verdict is ignored. The positions are copies, so they outlive the polygons'
    // records.
    check.run(polygons[0], mesh1.indexAttr(), nullptr, positions[0], neighbors[0], polygons[1], mesh2.indexAttr(),
              nullptr, positions[1], neighbors[1], nullptr);
  }
  // The polygon faces are temporary: their records go with them.
  for(int s = 0; s < 2; ++s)
    for(CCIndex f : polygons[s].cellsOfDimension(2))
      meshes[s]->indexAttr().erase(f);

  CellAxisAttr* cellAxes[2];
  bool wasEmpty[2];
  for(int s = 0; s < 2; ++s) {
    cellAxes[s] = &meshes[s]->cellAxisAttr(ccs[s], axes[s], labelings[s]);
    // This must be noted before the clear: it decides below whether the axis gets initial bounds,
    // so a repeated run leaves the existing ones alone.
    wasEmpty[s] = cellAxes[s]->empty();
    cellAxes[s]->clear();
  }

  const auto printPoints = [](const char* title, const std::vector<Point>& points) {
    std::cerr << title;
    for(const Point& p : points)
      std::cerr << p[0] << " " << p[1] << " " << p[2] << " ";
    std::cerr << std::endl;
  };
  for(const auto& entry : positions[0]) {
    const int label = entry.first;
    const std::vector<int>& list1 = neighbors[0][label];
    const std::vector<int>& list2 = neighbors[1][label];
    // Points are paired by index, so the lists must be identical; a wildcard match is not enough.
    // {3, 0, 7} and {3, 5, 7} pass checkCorr, yet the cell is skipped here because its second
    // points need not belong to the same contact.
    if(neighbors[0].size() > 2 && list1 == list2) {
      std::cerr << "Computing PDGs for cell " << label << std::endl;
      printPoints(" Vec1:", entry.second);
      printPoints(" Vec2:", positions[1][label]);
      computePDGs(entry.second, positions[1][label], (*cellAxes[0])[label], (*cellAxes[1])[label]);
    } else {
      printVecs(QString("Skipping PDGs for cell %1").arg(label), list1, list2, true);
    }
  }

  for(int s = 0; s < 2; ++s) {
    Mesh& mesh = *meshes[s];
    const QString current = mesh.labeling();
    centersNormalsFaces(mesh.ccStructure(ccs[s]), mesh.indexAttr(), mesh.labelMap(labelings[s]),
                        mesh.cellAxisCentersNormals(ccs[s], current));
    // The scale is derived from the axes just computed, so this has to come after the loop over
    // the cells.
    if(wasEmpty[s]) {
      const double scale = axisScale(10.0, axisBounds(*cellAxes[s]));
      for(unsigned c = 0; c < 3; ++c)
        mesh.cellAxisSetBounds(ccs[s], axes[s], current, c, Vector<2, double>(scale, 0.0));
    }
    // The second mesh gets this line width on each run, the first only when its axis was empty
    // before.
    if(wasEmpty[s] || s == 1)
      mesh.cellAxisSetLineWidth(ccs[s], axes[s], current, 2.0);
    mesh.updateCellAxis();
    mesh.updateProperties();
    mesh.updateDrawChoices();
    if(shows[s]) {
      CCDrawParms& draw = mesh.drawParms(ccs[s]);
      draw.setGroupVisible("Cell Axis", true);
      draw.setRenderChoice("Cell Axis", axes[s]);
    }
  }

  // The type also forms the name, for example PDG_Ratio_Stretch, so each type has a heat map of
  // its own. The values are read from the new axes, and the bounds are then fitted to each mesh
  // separately.
  if(heatType != QLatin1String("None")) {
    const QString heatName = "PDG_" + heatType;
    for(int s = 0; s < 2; ++s) {
      AttrMap<int, double>& heat = meshes[s]->heatAttr<double>(heatName, labelings[s]);
      heatFromCellAxis(heatType, *cellAxes[s], heat);
      meshes[s]->setHeatBounds(calcBounds(heat), heatName, meshes[s]->labeling());
    }
  }
  return true;
}

VLT_REGISTER_PROCESS(CheckCorrespondence);
VLT_REGISTER_PROCESS(ComputePDGs);

} // namespace vlt
