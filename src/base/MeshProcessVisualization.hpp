#pragma once

// Cell outlines as a complex of their own, and colourings of the label graph in which
// neighbouring labels differ.

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"

#include <QString>

#include <set>
#include <vector>

namespace vlt {

class CCStructure;

// Every label of the cells of one dimension, with the other labels of the cells adjacent to its
// cells. Labels are the cells' own (no labeling), 0 and negative ones included.
using LabelGraph = AttrMap<int, std::set<int>>;
LabelGraph buildLabelAdjacencies(const CCStructure& cs, unsigned int dimension,
                                 AttrMap<CCIndex, CCIndexData>& indexAttr);

// Colours every label of the graph with the smallest colour from 1 to 32 that none of its coloured
// neighbours has, taking next always the label with the most uncoloured neighbours (the smallest
// label among equals). Throws "LabelSet has no colors remaining: 0" when a label finds all 32
// taken; the labels coloured before keep their colours.
void greedyGraphColoring(const LabelGraph& graph, AttrMap<int, int>& colors);

// "Mesh/Visualization/Create Cell Outlines": copies the edges of the active faces that part two
// labels, or lie on the rim, into another complex, each edge with two vertices of its own lifted
// off the surface along their normals, and shows that complex's points and lines in one colour.
class CreateCellOutlines : public Process {
  Q_OBJECT
public:
  CreateCellOutlines(const Process& parent);
  ~CreateCellOutlines() override;
  bool run() override;
  // With border, an edge between two labels of the faces is left out: only the border of their
  // region and the rim remain. labeling null means the faces' own labels.
  bool run(const CCStructure& cs, CCStructure& outlines, AttrMap<CCIndex, CCIndexData>& indexAttr,
           AttrMap<int, int>* labeling, const std::vector<CCIndex>& faces, bool border, double offset);
};

// "Mesh/Visualization/Graph Color Greedy": a fresh colouring of the label graph into a labeling,
// which becomes the current one.
class GraphColorGreedy : public Process {
  Q_OBJECT
public:
  GraphColorGreedy(const Process& parent);
  ~GraphColorGreedy() override;
  bool run() override;
};

// "Mesh/Visualization/Graph Color Improve Greedy": each step moves one label from a colour with
// more than A + 1 labels (A the mean) into one with fewer than A that none of its neighbours has;
// the steps end when no move fits.
class GraphColorImproveGreedy : public Process {
  Q_OBJECT
public:
  GraphColorImproveGreedy(const Process& parent);
  ~GraphColorImproveGreedy() override;
  bool step() override;
};

// "Mesh/Visualization/Graph Color Set Selected": gives the labels of the selected cells a colour,
// by default the next one above those of the other cells.
class GraphColorSelected : public Process {
  Q_OBJECT
public:
  GraphColorSelected(const Process& parent);
  ~GraphColorSelected() override;
  bool run() override;
};

}
