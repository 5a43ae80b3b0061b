#pragma once

// The check of a complex that comes from outside (a file), before anything walks it: a damaged
// table can name cells that exist but do not fit together, and every later query that follows
// the damage would throw or loop.

#include <QString>

namespace vlt {

class CCStructure;

// The first fault found, or an empty text when the complex keeps the invariants every complex
// keeps: each flip (j, f1 | f2, i) agrees with the orientations the queries derive, an edge runs
// between two distinct vertices, the boundary of a boundary cancels, and a cell below the top
// dimension lies in at most two top cells, with opposite orientations, or in one and the border.
// The cells are checked in parallel.
QString complexFault(const CCStructure& cs);

}
