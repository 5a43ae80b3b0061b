#pragma once

// Filters of a mesh signal over the surface: over the vertices within a radius (Gaussian blur,
// difference of Gaussians, local normalisation, grey dilation and erosion, opening and closing)
// and over the edge neighbours (the magnitude of the surface gradient).
//
// Every typed run is made of filter passes over the active vertices (the selected ones when any
// is selected, else all). A pass computes each vertex's new value in parallel into a map of its
// own, from the values as they were before the pass; a cancel throws UserCancelException after
// the loop and leaves the signal as it was, and the result does not depend on the thread count.
// Then the new values replace the old ones and every face of the complex becomes the mean of its
// vertices again. Unselected vertices keep their values but count in their neighbours'
// neighbourhoods. The typed runs work on the vertex values as they find them and post no notice
// and no display range; run() does that.
//
// The radius neighbourhood of a vertex is vlt::neighbors(cs, indexAttr, v, float(radius)): the
// vertex and the vertices at most the radius away in a straight line that the surface joins to
// it through vertices within the radius.

#include "SignalProcess.hpp"

#include "algo/Neighbors.h"
#include "cc/CCIndex.h"

#include <memory>
#include <vector>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

namespace detail {
struct RadiusFrame;

// What a per-vertex functor over a radius neighbourhood refers to; operator()(i) of the functor
// writes the output entry of the i-th vertex of the list and nothing else. Made once per pass: it
// binds the complex's vertices with their neighbours, positions and signal values then, so
// neither may change while it is in use (other than through the functor).
template <typename Signal> class RadiusOp {
public:
  RadiusOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, Signal& signal,
           const std::vector<CCIndex>& vertices, double radius, AttrMap<CCIndex, double>& output);
  ~RadiusOp();

  // What the functor reads, and a walk over it for one thread.
  const RadiusFrame& frame() const { return *_frame; }
  std::unique_ptr<RadiusWalk> walk() const;

protected:
  // The members of the i-th vertex's neighbourhood as positions of the frame, each member
  // without a value given the entry 0 when the signal is writable.
  const std::vector<RadiusWalk::Position>& members(std::size_t i, RadiusWalk& walk) const;
  double signalAt(RadiusWalk::Position p) const;
  RadiusWalk::Position listed(std::size_t i) const;

  Signal& _signal;
  const std::vector<CCIndex>& _vertices;
  double _radius;
  AttrMap<CCIndex, double>& _output;
  std::shared_ptr<const RadiusFrame> _frame;
};
} // namespace detail

// The Gaussian-weighted mean of the members closer than the radius (strictly), with weights
// exp(-d^2 / (2 sigma^2)) and sigma = radius / 2; the vertex itself counts with d = 0. The vertex
// keeps its value when no member counts (a radius of 0 or less). Reads without inserting.
class MeshGaussianBlurOp : public detail::RadiusOp<const AttrMap<CCIndex, double>> {
public:
  using RadiusOp::RadiusOp;
  // The new value of the i-th vertex; operator()(i) writes it to the output.
  double value(std::size_t i, RadiusWalk& walk) const;
  void operator()(int i) const;
};

// 65535 (s - lo) / (hi - lo), lo the smallest value of the neighbourhood and hi the largest or 0,
// whichever is larger (so negative values are normalised against 0); the vertex keeps its value
// when the neighbourhood is flat (hi = lo). Members without a value gain the entry 0 and count as
// 0; NaN values take no part in lo and hi.
class MeshNormalizeOp : public detail::RadiusOp<AttrMap<CCIndex, double>> {
public:
  using RadiusOp::RadiusOp;
  // The new value of the i-th vertex; operator()(i) writes it to the output.
  double value(std::size_t i, RadiusWalk& walk) const;
  void operator()(int i) const;
};

// The largest value of the neighbourhood. Members without a value gain the entry 0; NaN values
// take no part, and a vertex whose members are all NaN keeps its value.
class MeshDilationOp : public detail::RadiusOp<AttrMap<CCIndex, double>> {
public:
  using RadiusOp::RadiusOp;
  // The new value of the i-th vertex; operator()(i) writes it to the output.
  double value(std::size_t i, RadiusWalk& walk) const;
  void operator()(int i) const;
};

// The smallest value of the neighbourhood, with the same rules as MeshDilationOp.
class MeshErosionOp : public detail::RadiusOp<AttrMap<CCIndex, double>> {
public:
  using RadiusOp::RadiusOp;
  // The new value of the i-th vertex; operator()(i) writes it to the output.
  double value(std::size_t i, RadiusWalk& walk) const;
  void operator()(int i) const;
};

// |G| / k for the k edge neighbours N of the vertex in their order around it (vertexNeighbors):
// G sums the gradients of the linear interpolant over the triangles (v, N[j], N[(j + 1) mod k]),
// so the closing pair counts too (at a border vertex it spans no face) and a pair without area
// adds nothing but still counts. A vertex without edge neighbours gets 0. Reads without inserting.
class MeshSignalGradOp {
public:
  MeshSignalGradOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                   const AttrMap<CCIndex, double>& signal, const std::vector<CCIndex>& vertices,
                   AttrMap<CCIndex, double>& output);
  void operator()(int i) const;

private:
  const CCStructure& _cs;
  const AttrMap<CCIndex, CCIndexData>& _indexAttr;
  const AttrMap<CCIndex, double>& _signal;
  const std::vector<CCIndex>& _vertices;
  AttrMap<CCIndex, double>& _output;
};

// The smallest value of v's radius neighbourhood, or the largest finite double when none is
// smaller (NaN values lower nothing); a vertex without a value counts with the signal's default.
double neighbourhoodMinimum(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                            const AttrMap<CCIndex, double>& signal, CCIndex v, double radius);

// "Mesh/Signal/Gaussian Blur". run() first gives every vertex of the complex the mean of its
// faces' values in the blurred signal; other signals are not touched.
class MeshGaussianBlur : public SignalProcess {
  Q_OBJECT
public:
  MeshGaussianBlur(const Process& parent);
  ~MeshGaussianBlur() override;

  bool run() override;
  // One pass of MeshGaussianBlurOp.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius);
};

// "Mesh/Signal/Difference of Gaussians". run() sets the processed signal's display range.
class MeshDiffGaussians : public SignalProcess {
  Q_OBJECT
public:
  MeshDiffGaussians(const Process& parent);
  ~MeshDiffGaussians() override;

  bool run() override;
  // The blur with radius1 minus the blur with radius2, both of the values before the run, in one
  // write-back (a cancel in either blur changes nothing). A radius1 of 0 or less stands for a
  // blur of 0, so the result is minus the second blur.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius1, double radius2);
};

// "Mesh/Signal/Normalize Signal". run() sets the processed signal's display range.
class MeshNormalize : public SignalProcess {
  Q_OBJECT
public:
  MeshNormalize(const Process& parent);
  ~MeshNormalize() override;

  bool run() override;
  // One pass of MeshNormalizeOp: the values of each neighbourhood mapped to 0 .. 65535.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius);
};

// "Mesh/Signal/Dilate Signal".
class MeshDilation : public SignalProcess {
  Q_OBJECT
public:
  MeshDilation(const Process& parent);
  ~MeshDilation() override;

  bool run() override;
  // One pass of MeshDilationOp.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius);
};

// "Mesh/Signal/Erode Signal".
class MeshErosion : public SignalProcess {
  Q_OBJECT
public:
  MeshErosion(const Process& parent);
  ~MeshErosion() override;

  bool run() override;
  // One pass of MeshErosionOp.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius);
};

// "Mesh/Signal/Close Signal". run() takes the mesh of an undeclared "Stack" parameter, which reads
// as empty: the current mesh.
class MeshClosing : public SignalProcess {
  Q_OBJECT
public:
  MeshClosing(const Process& parent);
  ~MeshClosing() override;

  bool run() override;
  // Dilation, then erosion of its result: two complete passes, so a cancel in the second leaves
  // the dilated signal.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius);
};

// "Mesh/Signal/Open Signal". run() takes its mesh as Close Signal does.
class MeshOpening : public SignalProcess {
  Q_OBJECT
public:
  MeshOpening(const Process& parent);
  ~MeshOpening() override;

  bool run() override;
  // Erosion, then dilation of its result: two complete passes, so a cancel in the second leaves
  // the eroded signal.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal,
           double radius);
};

// "Mesh/Signal/Signal Gradient": the signal becomes the magnitude of its surface gradient, in
// signal units per micrometre (the unit text is left as it is).
class MeshSignalGrad : public SignalProcess {
  Q_OBJECT
public:
  MeshSignalGrad(const Process& parent);
  ~MeshSignalGrad() override;

  bool run() override;
  // One pass of MeshSignalGradOp.
  bool run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr, AttrMap<CCIndex, double>& signal);
};

} // namespace vlt
