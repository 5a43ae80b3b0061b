#pragma once

// A cell tuple: one cell per dimension of the complex, each in the boundary of the next (the top
// one may be INFTY at the border). flip(d) moves to the only other tuple that differs in
// dimension d.

#include "cc/CCIndex.h"

#include <initializer_list>
#include <map>

namespace vlt {

class CCStructureInterface;

namespace ccf {

class CellTupleG
{
public:
  // From one to four incident cells of different dimensions (INFTY counts as top dimension); the
  // missing dimensions are filled with the lowest-numbered fitting cells. Throws std::domain_error
  // when the cells are not incident.
  CellTupleG(const CCStructureInterface& cs, CCIndex c0);
  CellTupleG(const CCStructureInterface& cs, CCIndex c0, CCIndex c1);
  CellTupleG(const CCStructureInterface& cs, CCIndex c0, CCIndex c1, CCIndex c2);
  CellTupleG(const CCStructureInterface& cs, CCIndex c0, CCIndex c1, CCIndex c2, CCIndex c3);
  ~CellTupleG() = default;

  // The tuple's cell of dimension d (UNDEF past the top).
  CCIndex operator[](unsigned short d) const;
  CCIndex cell(unsigned short d) const { return (*this)[d]; }
  CCIndex vertex() const { return (*this)[0]; }
  const std::map<unsigned short, CCIndex>& cells() const noexcept { return tuple; }

  // The cell that flip(d) would bring.
  CCIndex other(unsigned short d) const;
  CellTupleG& flip(unsigned short d);
  CellTupleG& flip(unsigned short d1, unsigned short d2) { return flip(d1).flip(d2); }
  CellTupleG& flip(unsigned short d1, unsigned short d2, unsigned short d3) { return flip(d1).flip(d2).flip(d3); }

  // +1 or -1: the product of the relative orientations along the tuple; a single flip changes it.
  int totalOrientation() const;

private:
  void init(std::initializer_list<CCIndex> given);

  const CCStructureInterface* cs;
  std::map<unsigned short, CCIndex> tuple;
};

} // namespace ccf
} // namespace vlt
