/*
 * Wraps a two-way variant and sends each call of the complex interface to the object inside it. A
 * caller that needs an operation of one representation asks for a typed pointer and gets null when
 * the other is held. Copying, moving and assigning work on the variant, so an assignment can
 * switch the representation; pointers and references taken from the old content must not be used
 * afterwards.
 */
#pragma once

// A cell complex as a mesh holds it: exactly one of the two representations (flip table or
// triangle mesh) behind the common interface. Every operation is answered by the held one.
//
// This header pulls in oneTBB and Boost; headers that only pass complexes by reference should
// forward-declare `vlt::CCStructure` instead.

#include "cc/CCStructureInterface.h"
#include "cc/CellStructure.h"
#include "cc/TriMeshStructure.h"

#include <boost/variant.hpp>

namespace vlt {

// Forwards even the operations that have a default body in the interface, so that an override in
// the held representation is the one that runs.
class CCStructure : public CCStructureInterface
{
public:
  using Variant = boost::variant<ccf::CellStructure, TriMeshStructure>;

  // An empty flip-table complex of maximum dimension 2.
  CCStructure() : v(ccf::CellStructure(2)) {}
  // An empty flip-table complex.
  explicit CCStructure(unsigned short maxDimension) : v(ccf::CellStructure(maxDimension)) {}
  // These four constructors are not explicit, so either representation can be passed or assigned
  // where a complex is expected; an lvalue is copied in and an rvalue is moved in.
  CCStructure(const ccf::CellStructure& cs) : v(cs) {}
  CCStructure(ccf::CellStructure&& cs) : v(std::move(cs)) {}
  CCStructure(const TriMeshStructure& tm) : v(tm) {}
  CCStructure(TriMeshStructure&& tm) : v(std::move(tm)) {}
  // The base holds no data and is simply default-constructed; the variant is the whole state.
  CCStructure(const CCStructure& o) : CCStructureInterface(), v(o.v) {}
  CCStructure(CCStructure&& o) noexcept : CCStructureInterface(), v(std::move(o.v)) {}
  CCStructure& operator=(const CCStructure& o)
  {
    v = o.v;
    return *this;
  }
  // Declared noexcept, so an exception from the variant's assignment would end the program instead
  // of reaching the caller.
  CCStructure& operator=(CCStructure&& o) noexcept
  {
    v = std::move(o.v);
    return *this;
  }
  ~CCStructure() = default;

  // The held representation, or null when the other one is held.
  ccf::CellStructure* cellStructure() noexcept { return boost::get<ccf::CellStructure>(&v); }
  const ccf::CellStructure* cellStructure() const noexcept { return boost::get<ccf::CellStructure>(&v); }
  TriMeshStructure* triMesh() noexcept { return boost::get<TriMeshStructure>(&v); }
  const TriMeshStructure* triMesh() const noexcept { return boost::get<TriMeshStructure>(&v); }
  const Variant& variant() const noexcept { return v; }

  QString csType() const override { return held().csType(); }
  unsigned short maxDimension() const override { return held().maxDimension(); }
  bool hasCell(CCIndex c) const override { return held().hasCell(c); }
  unsigned short dimensionOf(CCIndex c) const override { return held().dimensionOf(c); }
  // The list is passed on by reference, not copied, so a loop that edits the complex should walk a
  // copy.
  const std::vector<CCIndex>& cellsOfDimension(unsigned short d) const override { return held().cellsOfDimension(d); }
  unsigned int cellCount() const override { return held().cellCount(); }
  unsigned int cellCount(unsigned short d) const override { return held().cellCount(d); }
  std::vector<Flip> matchV(const Flip& p) const override { return held().matchV(p); }
  Flip matchFirst(const Flip& p) const override { return held().matchFirst(p); }
  bool incident(CCIndex a, CCIndex b) const override { return held().incident(a, b); }
  bool adjacent(CCIndex a, CCIndex b) const override { return held().adjacent(a, b); }
  bool onBorder(CCIndex c) const override { return held().onBorder(c); }
  RO ro(CCIndex a, CCIndex b) const override { return held().ro(a, b); }
  CellSet bounds(CCIndex c) const override { return held().bounds(c); }
  CellSet cobounds(CCIndex c) const override { return held().cobounds(c); }
  CellSet neighbors(CCIndex c) const override { return held().neighbors(c); }
  CellSet incidentCells(CCIndex c, unsigned short d) const override { return held().incidentCells(c, d); }
  std::pair<CCIndex, CCIndex> edgeBounds(CCIndex e) const override { return held().edgeBounds(e); }
  OrientedSet boundary(OrientedObject oc) const override { return held().boundary(oc); }
  OrientedSet coboundary(OrientedObject oc) const override { return held().coboundary(oc); }
  CCIndex meet(CCIndex a, CCIndex b) const override { return held().meet(a, b); }
  CCIndex join(CCIndex a, CCIndex b) const override { return held().join(a, b); }
  OrientedObject orientedEdge(CCIndex a, CCIndex b) const override { return held().orientedEdge(a, b); }
  OrientedObject orientedFacet(CCIndex a, CCIndex b) const override { return held().orientedFacet(a, b); }
  CellSet coincidentCells(CCIndex a, CCIndex b, unsigned short d) const override
  {
    return held().coincidentCells(a, b, d);
  }
  std::vector<CCIndex> faceVertices(CCIndex f) const override { return held().faceVertices(f); }
  CCIndex edgeBetween(CCIndex a, CCIndex b) const override { return held().edgeBetween(a, b); }
  const DimIndex& cellDimensionIndex(CCIndex c) const override { return held().cellDimensionIndex(c); }
  void clear() override { held().clear(); }
  void reverseOrientation(CCIndex c) override { held().reverseOrientation(c); }
  // The default orientation is repeated here because default arguments follow the static type of
  // the object, not the override that runs.
  bool addCell(CCIndex c, OrientedSet b, RO r = ccf::POS) override { return held().addCell(c, b, r); }
  bool deleteCell(CCIndex c) override { return held().deleteCell(c); }
  bool splitCell(const SplitStruct& ss, OrientedSet b) override { return held().splitCell(ss, b); }
  bool mergeCells(SplitStruct& ss) override { return held().mergeCells(ss); }

private:
  // Tests for the flip table by pointer. If that is null, the variant can only hold a triangle
  // mesh, so the reference form of get below has no reason to throw.
  const CCStructureInterface& held() const
  {
    if(const auto* c = boost::get<ccf::CellStructure>(&v))
      return *c;
    return boost::get<TriMeshStructure>(v);
  }
  CCStructureInterface& held()
  {
    if(auto* c = boost::get<ccf::CellStructure>(&v))
      return *c;
    return boost::get<TriMeshStructure>(v);
  }

  // A boost::variant is never empty, which held() relies on.
  Variant v;
};

// The edge joining two vertices, UNDEF when there is none.
inline CCIndex edgeBetween(const CCStructure& cs, CCIndex a, CCIndex b) { return cs.edgeBetween(a, b); }

} // namespace vlt
