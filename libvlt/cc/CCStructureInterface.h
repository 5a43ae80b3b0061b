#pragma once

// The interface of a cell complex, shared by its two representations (flip table and triangle
// mesh). The slot order is fixed.

#include "cc/CCIndex.h"
#include "cc/Flip.h"
#include "cc/OrientedSet.h"
#include "cc/SplitStructG.h"

#include <QString>

#include <set>
#include <utility>
#include <vector>

namespace vlt {

class CCStructureInterface
{
public:
  using OrientedObject = ccf::OrientedObject<CCIndex>;
  using OrientedSet = ccf::OrientedSet;
  using Flip = ccf::Flip;
  using RO = ccf::RO;
  using SplitStruct = ccf::SplitStructG<CCIndex>;
  using CellSet = std::set<CCIndex>;
  using DimIndex = std::pair<unsigned short, unsigned int>;

  virtual QString csType() const = 0;
  virtual unsigned short maxDimension() const = 0;
  virtual bool hasCell(CCIndex c) const = 0;
  virtual unsigned short dimensionOf(CCIndex c) const = 0;
  virtual const std::vector<CCIndex>& cellsOfDimension(unsigned short d) const = 0;
  virtual unsigned int cellCount() const = 0;
  virtual unsigned int cellCount(unsigned short d) const = 0;
  virtual std::vector<Flip> matchV(const Flip& pattern) const = 0;
  virtual Flip matchFirst(const Flip& pattern) const = 0;
  virtual bool incident(CCIndex a, CCIndex b) const = 0;
  // Whether two cells of one dimension share a facet.
  virtual bool adjacent(CCIndex a, CCIndex b) const;
  virtual bool onBorder(CCIndex c) const = 0;
  // Orientation of the lower of two incident cells of consecutive dimensions in the boundary of the
  // other; the argument order does not matter. Throws std::domain_error for other pairs.
  virtual RO ro(CCIndex a, CCIndex b) const = 0;
  virtual CellSet bounds(CCIndex c) const = 0;
  virtual CellSet cobounds(CCIndex c) const = 0;
  virtual CellSet neighbors(CCIndex c) const = 0;
  virtual CellSet incidentCells(CCIndex c, unsigned short d) const = 0;
  virtual std::pair<CCIndex, CCIndex> edgeBounds(CCIndex e) const = 0;
  virtual OrientedSet boundary(OrientedObject oc) const = 0;
  virtual OrientedSet coboundary(OrientedObject oc) const = 0;
  virtual CCIndex meet(CCIndex a, CCIndex b) const = 0;
  virtual CCIndex join(CCIndex a, CCIndex b) const = 0;
  virtual OrientedObject orientedEdge(CCIndex a, CCIndex b) const = 0;
  // The shared facet of two adjacent cells, oriented as it lies in the boundary of a.
  virtual OrientedObject orientedFacet(CCIndex a, CCIndex b) const;
  // The cells of dimension d incident to both cells.
  virtual CellSet coincidentCells(CCIndex a, CCIndex b, unsigned short d) const;
  // The vertices of a face in the cyclic order of its orientation, starting at its lowest vertex.
  virtual std::vector<CCIndex> faceVertices(CCIndex face) const;
  // The edge joining two vertices, UNDEF when there is none.
  virtual CCIndex edgeBetween(CCIndex a, CCIndex b) const;
  virtual const DimIndex& cellDimensionIndex(CCIndex c) const = 0;
  virtual void clear() = 0;
  virtual void reverseOrientation(CCIndex c) = 0;
  virtual bool addCell(CCIndex c, OrientedSet boundary, RO orientation = ccf::POS) = 0;
  virtual bool deleteCell(CCIndex c) = 0;
  virtual bool splitCell(const SplitStruct& ss, OrientedSet membraneBoundary) = 0;
  virtual bool mergeCells(SplitStruct& ss) = 0;

protected:
  CCStructureInterface() = default;
  CCStructureInterface(const CCStructureInterface&) = default;
  CCStructureInterface& operator=(const CCStructureInterface&) = default;
  // Not virtual: a complex is never destroyed through the interface.
  ~CCStructureInterface() = default;
};

// The edge joining two vertices of a complex, UNDEF when there is none.
inline CCIndex edgeBetween(const CCStructureInterface& cs, CCIndex a, CCIndex b) { return cs.edgeBetween(a, b); }

} // namespace vlt
