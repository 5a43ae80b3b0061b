/*
 * Keeps each cell's position and normal derived from its polar record: a call settles r and theta
 * first and recomputes both from them. processParms must run before initialize, since placing
 * cells needs the moved profile and the step limit, and growth needs the table and its step
 * length. initialize then stores the two map pointers that the record, placing and growth methods
 * and Subdivide work through. Growth changes r alone, while setPoint works backwards from a
 * position to a record.
 */
#include "PolarSurface.hpp"

#include "algo/CellNeighbors.h"
#include "base/Environment.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttributesImpl.h"

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdint>
#include <iostream>
#include <sstream>

namespace vlt {

// Payload of a record: r, then theta, as IEEE doubles.
static_assert(sizeof(PolarSurface2D::PolarData) == 16, "a polar record is two doubles");
inline bool readAttr(PolarSurface2D::PolarData& value, const QByteArray& bytes, std::size_t& pos)
{
  // The length is a literal, which the assertion above ties to the struct: adding a field stops
  // the build instead of silently cutting records short.
  return readChar(&value, 16, bytes, pos);
}
inline bool writeAttr(const PolarSurface2D::PolarData& value, QByteArray& bytes)
{
  return writeChar(&value, 16, bytes);
}

// The header declares this instantiation extern, so this is the definition that other sources link
// against.
template class Attributes::Attribute<CCIndex, PolarSurface2D::PolarData>;

PolarSurface2D::PolarSurface2D() : _growthTable(std::size_t(TableSteps) + 1, 0.0) {}

bool PolarSurface2D::processParms()
{
  _surfaceScale = parmDouble("Surface Scale");
  _growthScaleOutMult = parmDouble("Growth Scale Out Mult");
  _growthScaleInMult = parmDouble("Growth Scale In Mult");
  _rootSearchMaxSteps = parmInt("Root Search Max Steps");

  // The profile, moved to start at the origin and scaled.
  _contour.readFromFile(parm("Surface Contour"));
  // Read before the control points are replaced, because every point is shifted by it. With scale
  // 2 and a start of (1, 1, 0), the control point (3, 2, 0) becomes (4, 2, 0).
  const Vector<3, double> p0 = _contour.point(0.0);
  std::vector<Vector<3, double>> points = _contour.getControlPoints();
  for(Vector<3, double>& c : points)
    c = (c - p0) * _surfaceScale;
  _contour.setControlPoints(points);
  _contour.setNumSamples(unsigned(TableSteps) + 1);
  _contour.updateTable();
  // Arc length covered by one table entry: a profile of length 5 gives 0.0005. growPoint divides r
  // by it to find its entry.
  _ds = _contour.length(0.0, 1.0, 0.01) / double(TableSteps);

  _growthType = parmInt("Growth Type");
  _arcLengthGrowthFile = parm("ArcLength Growth");
  if(_growthType == 0)
    sampleIntegral(_arcLengthGrowthFile, _growthTable.data());
  else
    std::fill(_growthTable.begin(), _growthTable.end(), 0.0);

  _growthScaleFuncFile = parm("Growth Scale Func");
  _growthScaleFunc = Function(_growthScaleFuncFile);
  return true;
}

void PolarSurface2D::sampleIntegral(const QString& file, double* table)
{
  const Function g(file);
  const double step = 1.0 / double(TableSteps);
  double sum = 0.0, x = 0.0;
  bool negative = false;
  for(int i = 0; i <= TableSteps; ++i) {
    // Stored before the sample is added, so entry 0 is 0 and the apex has no speed. A constant
    // function of 2 gives about 1 in entry 5000.
    table[i] = sum;
    x += step;
    const double gx = g(x);
    negative |= gx < 0;
    sum += gx * step;
  }
  if(negative)
    std::cerr << "Surface::sampleIntegral: Warning: " << file.toUtf8().constData() << " goes negative." << std::endl;
}

bool PolarSurface2D::initialize(const CCStructure& cs, PolarAttr* polarAttr, AttrMap<CCIndex, CCIndexData>* indexAttr)
{
  _polarAttr = polarAttr;
  _indexAttr = indexAttr;
  placeAll(cs.cellsOfDimension(0), "PolarSurface2D::initialize Error calling setPoint on vertex: ");
  placeAll(cs.cellsOfDimension(2), "PolarSurface2D::initialize Error calling setPoint on face: ");
  return true;
}

void PolarSurface2D::placeAll(const std::vector<CCIndex>& cells, const char* failure)
{
  const std::int64_t n = std::int64_t(cells.size());
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(static)
  // A failed cell is only reported, so the other cells are still placed. Each message is put
  // together first and written in one piece, which keeps the lines of several threads from mixing.
  for(std::int64_t i = 0; i < n; ++i) {
    const CCIndex c = cells[std::size_t(i)];
    if(!setPoint(c, c, (*_indexAttr)[c].pos)) {
      std::ostringstream line;
      line << failure << c << '\n';
      std::cerr << line.str() << std::flush;
    }
  }
}

Vector<3, double> PolarSurface2D::polarToCartesian(double r, double theta) const
{
  if(_contour.tableStale()) {
    std::lock_guard<std::mutex> guard(_tableLock);
    // Asked again under the lock, so that a thread that had to wait does not rebuild the table a
    // second time.
    if(_contour.tableStale())
      _contour.updateTable();
  }
  const double length = _contour.totalLength();
  Vector<3, double> p;
  if(r > length)
    p = _contour.point(1.0) + _contour.tangent(1.0, 0.01) * (r - length);  // straight on past the end
  else
    p = _contour.point(_contour.arctime(r));
  // The angle turns +x towards -z: at a quarter turn the profile point (2, 3, 0) lands on (0, 3,
  // -2). setPoint relies on this sign when it recovers theta.
  return Vector<3, double>(p.x() * std::cos(theta), p.y(), -p.x() * std::sin(theta));
}

Vector<3, double> PolarSurface2D::polarToTangentR(double r, double theta) const
{
  const double h = DifferenceStep;
  // Closer to the apex than one step, the lower sample stays at r = 0 and the difference becomes
  // one-sided. Normalizing removes the effect of the shorter span.
  return (polarToCartesian(r + h, theta) - polarToCartesian(std::max(r - h, 0.0), theta)).normalized();
}

Vector<3, double> PolarSurface2D::polarToTangentTheta(double r, double theta) const
{
  const double h = DifferenceStep;
  return (polarToCartesian(r, theta + h) - polarToCartesian(r, theta - h)).normalized();
}

Vector<3, double> PolarSurface2D::polarToNormal(double r, double theta) const
{
  // The operand order fixes the side the normal points to: a profile running out along +x gives
  // -y. Swapping the operands would flip every normal.
  const Vector<3, double> n = polarToTangentTheta(r, theta) ^ polarToTangentR(r, theta);
  // On the axis (the apex) the circle about it has no tangent: the normal is its limit, taken a
  // difference step further along the profile.
  if(n == Vector<3, double>() && r == 0)
    return polarToNormal(DifferenceStep, theta);
  return n.normalized();
}

// Const although it hands out a writable record, because the map is only pointed to. Looking up a
// cell without a record creates one.
PolarSurface2D::PolarData& PolarSurface2D::record(CCIndex c) const { return (*_polarAttr)[c]; }

PolarSurface2D::PolarData PolarSurface2D::polarData(CCIndex c) const { return record(c); }

Vector<2, double> PolarSurface2D::polarCoords(CCIndex c) const
{
  const PolarData& p = record(c);
  return Vector<2, double>(p.r, p.theta);
}

void PolarSurface2D::computePos(CCIndex c)
{
  const PolarData& p = record(c);
  (*_indexAttr)[c].pos = polarToCartesian(p.r, p.theta);
}

void PolarSurface2D::computeNormal(CCIndex c)
{
  const PolarData& p = record(c);
  (*_indexAttr)[c].nrml = polarToNormal(p.r, p.theta);
}

void PolarSurface2D::growPoint(CCIndex c, double dt, double x)
{
  PolarData& p = record(c);
  if(p.r > 0) {
    // With a step of 0.0005, r = 0.2503 falls in entry 500. Cells past the profile's end use the
    // last entry, so they keep growing at the end's speed.
    const std::size_t k = std::min(std::size_t(TableSteps), std::size_t(p.r / _ds));
    p.r += _growthScaleFunc(x * _growthScaleInMult) * (dt * _growthTable[k] * _growthScaleOutMult);
  }
  computePos(c);
  computeNormal(c);
}

std::vector<PolarSurface2D::GrowthCell> PolarSurface2D::growthCells(const CellNeighbors& cells) const
{
  // Both lists follow the order of the bound cells, so index i pairs the two records of one cell.
  const std::vector<PolarData*> polar = cells.records(*_polarAttr);
  const std::vector<CCIndexData*> index = cells.records(*_indexAttr);
  std::vector<GrowthCell> out(cells.size());
  for(std::size_t i = 0; i < out.size(); ++i) {
    out[i].polar = polar[i];
    out[i].index = index[i];
  }
  return out;
}

void PolarSurface2D::growPoint(GrowthCell& cell, double dt, double x) const
{
  PolarData& p = *cell.polar;
  if(p.r > 0) {
    const std::size_t k = std::min(std::size_t(TableSteps), std::size_t(p.r / _ds));
    // Must stay the same expression, in the same order of operations, as in the other growPoint,
    // or the two results drift apart in the last bits.
    p.r += _growthScaleFunc(x * _growthScaleInMult) * (dt * _growthTable[k] * _growthScaleOutMult);
  }
  // computePos and computeNormal, each profile point and each angle's cosine and sine taken once.
  if(!(cell.theta == p.theta)) {
    // A newly bound cell holds NaN, which equals nothing, so its first call always fills the
    // angles.
    cell.theta = p.theta;
    const double angles[3] = {p.theta, p.theta + DifferenceStep, p.theta - DifferenceStep};
    for(int a = 0; a < 3; ++a) {
      cell.cosine[a] = std::cos(angles[a]);
      cell.sine[a] = std::sin(angles[a]);
    }
  }
  if(_contour.tableStale()) {
    std::lock_guard<std::mutex> guard(_tableLock);
    if(_contour.tableStale())
      _contour.updateTable();
  }
  const double length = _contour.totalLength();
  auto profile = [&](double r) {
    if(r > length)
      return Vector<3, double>(_contour.point(1.0) + _contour.tangent(1.0, 0.01) * (r - length));
    // The lookup takes the cell's own hint along, so one bound cell must not be grown by two
    // threads at once.
    return _contour.point(_contour.arctime(r, cell.hint));
  };
  auto turned = [&](const Vector<3, double>& q, int a) {
    return Vector<3, double>(q.x() * cell.cosine[a], q.y(), -q.x() * cell.sine[a]);
  };
  const double r = p.r, h = DifferenceStep;
  // This point serves the position and both angular samples, so a step needs three profile lookups
  // instead of five.
  const Vector<3, double> at = profile(r);
  cell.index->pos = turned(at, 0);
  const Vector<3, double> tangentTheta = (turned(at, 1) - turned(at, 2)).normalized();
  const Vector<3, double> tangentR = (turned(profile(r + h), 0) - turned(profile(std::max(r - h, 0.0)), 0)).normalized();
  const Vector<3, double> n = tangentTheta ^ tangentR;
  cell.index->nrml = n == Vector<3, double>() && r == 0 ? polarToNormal(DifferenceStep, p.theta) : n.normalized();
}

bool PolarSurface2D::setPoint(CCIndex v, CCIndex w, const Vector<3, double>& targetPos)
{
  // A copy: callers pass the cell's own position, which computePos overwrites.
  const Vector<3, double> target = targetPos;
  CCIndexData& vd = (*_indexAttr)[v];
  // Tries the existing record first: if it already meets the target within the tolerance, r and
  // theta stay untouched.
  computePos(v);
  if(norm(vd.pos - target) < Tolerance) {
    computeNormal(v);
    return true;
  }

  PolarData& pv = record(v);
  // Taken by value, since v and w may be the same cell, whose record is rewritten below.
  const PolarData start = record(w);
  pv = start;
  if(std::isnan(pv.r) || (w == v && start.r == 0))
    pv.r = norm(target);
  // Inverse of the turn in polarToCartesian: the target (0, 3, -2) gives atan2(2, 0), a quarter
  // turn.
  pv.theta = std::atan2(-target.z(), target.x());
  computePos(v);

  // Newton-like steps along the profile's tangent; theta stays that of the target's direction.
  const int maxSteps = _rootSearchMaxSteps;
  int i = maxSteps;
  double o = 0.0;
  while(true) {
    const Vector<3, double> t = polarToTangentR(pv.r, pv.theta);
    // The tangent has unit length, so this is the signed distance still to go along the profile.
    // It also vanishes when the remaining offset is perpendicular to the tangent, so a target off
    // the surface can settle at such a point, and the cell keeps the surface position.
    o = (target - vd.pos) * t;
    if(std::fabs(o) < Tolerance) {
      computeNormal(v);
      return true;
    }
    if(0.5 * maxSteps > i)
      o *= double(i) / double(maxSteps);  // shrink the correction over the second half of the steps
    // The profile starts at the apex, so a correction that overshoots it stops at r = 0.
    pv.r = std::max(pv.r + o, 0.0);
    --i;
    computePos(v);
    if(i < 1)
      break;
  }

  // With the steps used up, a last correction of up to 1e-4 still counts as success.
  if(std::fabs(o) > 100 * Tolerance) {
    const PolarData close = record(w);
    std::ostringstream line;
    line << "Surface::SetPoint:Error failed to find root, pos:" << target.x() << " " << target.y() << " " << target.z()
         << " closest pos:" << vd.pos.x() << " " << vd.pos.y() << " " << vd.pos.z() << " r,theta:" << pv.r << ","
         << pv.theta << " close r,theta:" << close.r << " " << close.theta << " corr:" << o << '\n';
    std::cerr << line.str() << std::flush;
    // The record keeps the last r and theta after a failure. Only a NaN position is replaced by
    // the target, and the normal is then left as it was.
    if(!std::isnan(norm(vd.pos)))
      computeNormal(v);
    else
      vd.pos = target;
    return false;
  }
  computeNormal(v);
  return true;
}

void PolarSurface2D::Subdivide::splitCellUpdate(unsigned short dim, const CCStructure& cs,
                                                const ccf::SplitStructG<CCIndex>& ss, CCIndex a, CCIndex b, double s)
{
  if(!surface)
    return;
  if(dim == 1) {
    // s runs from a to b: 0.3 starts the search from a's record, 0.5 from b's. The new vertex must
    // already have its position, which is the target here.
    const CCIndex w = s < 0.5 ? a : b;
    if(!surface->setPoint(ss.membrane, w, (*surface->_indexAttr)[ss.membrane].pos))
      std::cerr << "PolarSurface2D::Subdivide Error calling setPoint on vertex: " << ss.membrane << std::endl;
    return;
  }
  if(dim != 2)
    return;

  surface->_polarAttr->erase(ss.parent);
  for(const CCIndex child : {ss.childP, ss.childN}) {
    // Area centroid of the child's polygon in the plane of (r cos theta, r sin theta).
    const std::vector<CCIndex> corners = cs.faceVertices(child);
    std::vector<std::complex<double>> z;
    for(const CCIndex v : corners) {
      const Vector<2, double> rt = surface->polarCoords(v);
      z.push_back(std::polar(rt[0], rt[1]));
    }
    double area = 0.0;
    std::complex<double> sum = 0.0, mean = 0.0;
    for(std::size_t k = 0; k < z.size(); ++k) {
      const std::complex<double>& z0 = z[k];
      const std::complex<double>& z1 = z[(k + 1) % z.size()];
      // Twice the signed area of the triangle with the origin. Its sign depends on the corner
      // order but cancels in the quotient below: the unit square 0, 1, 1+i, i gives area -2 and
      // sum -3-3i, hence 0.5+0.5i.
      const double ak = std::imag(z0 * std::conj(z1));
      area += ak;
      sum += (z0 + z1) * ak;
      mean += z0;
    }
    // A polygon without area in the polar plane takes its corners' mean.
    const std::complex<double> c =
      area != 0.0 ? sum / (3.0 * area) : (z.empty() ? std::complex<double>() : mean / double(z.size()));
    PolarData& p = surface->record(child);
    // Averaging in the plane avoids the jump in the angle: corners at 3.1 and -3.1 have a centre
    // near pi, where a mean of the angles would give 0.
    p.r = std::abs(c);
    p.theta = std::arg(c);
    surface->computePos(child);
    surface->computeNormal(child);
  }
}

} // namespace vlt
