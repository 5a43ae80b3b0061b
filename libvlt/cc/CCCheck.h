#pragma once

// The check of a complex that comes from outside (a file), before anything walks it: a damaged
// table can name cells that exist but do not fit together, and every later query that follows
// the damage would throw or loop.

#include <QString>

namespace vlt {

class CCStructure;

// The first fault found, or an empty text when the complex keeps the invariants every complex
// keeps: each flip (j, f1 | f2, i) agrees with the orientations the queries derive, an edge runs
// between two vertices, the cells of each boundary fit together so that the boundary of the
// boundary cancels, and a cell below the top dimension has its flip with TOP. Flips and cells are
// checked in parallel. A triangle mesh passes: its build checked the tables it answers from.
QString complexFault(const CCStructure& cs);

}
