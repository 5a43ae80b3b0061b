#pragma once

// The check of a complex that comes from outside (a file), before anything walks it: a damaged
// table can name cells that exist but do not fit together, and every later query that follows
// the damage would throw or loop.

#include "cc/CCIndex.h"
#include "cc/OrientedSet.h"

#include <QString>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;
using CCIndexDataAttr = AttrMap<CCIndex, CCIndexData>;

// The first fault found, or an empty text when the complex keeps the invariants every complex
// keeps: each flip (j, f1 | f2, i) agrees with the orientations the queries derive, an edge runs
// between two vertices, the cells of each boundary fit together so that the boundary of the
// boundary cancels, and a cell below the top dimension has its flip with TOP. Flips and cells are
// checked in parallel. A triangle mesh passes: its build checked the tables it answers from.
QString complexFault(const CCStructure& cs);

// The full check of a complex a user asks for: the invariants of complexFault, closure (every
// cell's bounds and cobounds are cells of the complex one dimension apart that name it back, an
// edge has two ends, a cell above a vertex has a boundary), coherent orientation (two top cells
// meet across a cell with opposite orientations), complete flips (a cell below the top dimension
// has its one flip with TOP when it lies in a top cell, and a border cell its flips with the
// outside) and index records (every vertex has a record with a finite position). False when
// anything is found; with `report` every finding goes to standard error, one line each.
bool verifyCCStructure(const CCStructure& cs, const CCIndexDataAttr& indexAttr, bool report);

// The top cells, each positive when it is turned like the larger part of its connected component
// (top cells joined across cells that lie in exactly two of them), negative when it is turned
// against it; on a tie the part holding the component's first cell in the complex's order counts
// as positive. Every top cell of the layer lies negatively in TOP by convention, so how a cell is
// turned can only be read against its neighbours. Reversing the negative cells makes every
// component coherent, as far as it is orientable.
ccf::OrientedSet topCellOrientations(const CCStructure& cs);

}
