/*
 * Loads or writes contour files, lets the mouse edit them in the viewer, spans a surface between
 * two edited contours and labels that surface from a segmented image. In an editor the vertex
 * positions of the control-point complex are the working copy: a drag changes them, then the
 * contour and its sampled curve are derived from them. The surface maker initializes one profile
 * editor and one cross-section editor, hands them its mouse events and then moves or rebuilds the
 * surface. The steps run apart from the mouse handlers and share only the atomic Alt flag with
 * them. The projection is separate and needs a finished surface in the mesh.
 */
#include "SurfaceMaker.hpp"

#include "CellMakerFrame.hpp"
#include "ContourSurfaceGeometry.hpp"

#include "base/MeshProcessCreation.hpp"

#include "algo/CellSets.h"
#include "algo/Labels.h"
#include "base/StringParsers.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/FrameMatrix.h"

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedFrame.h>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iostream>
#include <utility>

namespace vlt {

static_assert(std::atomic<bool>::is_always_lock_free, "the Alt flag is shared between threads without a lock");

namespace {

using Point = Contour::Point;

// The default profile (z = 0) and cross-section (x = 0) as (first, second) in-plane coordinates.
const int DefaultXY[11][2] = {{0, 65},    {30, 125},  {105, 190}, {255, 175}, {335, 178},  {615, 180},
                              {795, 160}, {875, 120}, {955, 90},  {1065, 55}, {1065, -45}};
// Sixteen points, four to a quarter, running from +y over +z to -y and back over -z, which is the
// order tetragonize relies on. The list is not an exact mirror image: the first point has z = 15
// and its counterparts 10, so turning the symmetry on moves those three.
const int DefaultYZ[16][2] = {{170, 15},   {110, 40},   {65, 50},    {40, 75},  {-40, 75},  {-65, 50},
                              {-110, 40},  {-170, 10},  {-170, -10}, {-110, -40}, {-65, -50}, {-40, -75},
                              {40, -75},   {65, -50},   {110, -40},  {170, -10}};

// The name line of a default file: the file name as given without its last four characters.
QString defaultName(const QString& fileName)
{
  // "xycon.con" gives "xycon"; a directory in the name is kept, and a name shorter than four
  // characters is used whole.
  return fileName.size() >= 4 ? fileName.left(fileName.size() - 4) : fileName;
}

// The open default is written into the plane z = 0 and the closed one into x = 0: {0, 65} becomes
// the line "0 65 0 1" and {170, 15} becomes "0 170 15 1".
template <std::size_t N>
bool writeDefault(const QString& fileName, const int (&points)[N][2], bool closed)
{
  QSaveFile file(fileName);
  if(!file.open(QIODevice::WriteOnly | QIODevice::Text))
    return false;
  QTextStream out(&file);
  out << "cver 1 1" << Qt::endl;
  out << "name: " << defaultName(fileName) << Qt::endl;
  out << "points: " << N << " " << N << Qt::endl;
  out << (closed ? "type: closed" : "type: open") << Qt::endl;
  for(const auto& p : points) {
    if(closed)
      out << 0 << " " << p[0] << " " << p[1] << " " << 1 << Qt::endl;
    else
      out << p[0] << " " << p[1] << " " << 0 << " " << 1 << Qt::endl;
  }
  // QSaveFile replaces the target only on commit. After a stream error the commit is skipped, so a
  // file that was there before keeps its contents.
  return out.status() == QTextStream::Ok && file.commit();
}

QString cannotCreate(const QString& name) { return QString("Error:Cannot create file: %1").arg(name); }
QString cannotOpen(const QString& name) { return QString("Error:Cannot open file: %1").arg(name); }

// Asks for the present keyboard state instead of the one left by the last event, because step
// polls it outside event handling.
bool altModifierHeld() { return QGuiApplication::queryKeyboardModifiers() & Qt::AltModifier; }

// Distance of c to the segment from a to b.
double segmentDistance(const Point& c, const Point& a, const Point& b)
{
  // The length along the segment at which c projects decides the case. With a = (0, 0, 0) and b =
  // (10, 0, 0), the point (3, 4, 0) gives t = 3 and distance 4 to the line; (13, 4, 0) gives t =
  // 13, beyond b, and so the distance 5 to that end.
  const Point ab = b - a;
  const double d = norm(ab);
  // Coinciding ends have no direction, and the division by d below would fail.
  if(d == 0)
    return norm(c - a);
  const double t = ((c - a) * ab) / d;
  if(t >= 0 && t <= d)
    return norm(c - a - ab * (t / d));
  return std::min(norm(c - a), norm(c - b));
}

// The registry's editor of that menu path, of the class asked for, loaded with the maker's
// resolution.
template <typename Editor>
Editor* startEditor(Process& maker, const QString& path, const char* kind, QWidget* parent)
{
  Editor* editor = nullptr;
  if(!maker.getProcess(path, editor))
    throw QString("Cannot make %1 Editor Process").arg(kind);
  // Set before initialize, which reads the parameter to size the curve.
  editor->setParm("Resolution", maker.parm("Resolution"));
  if(!editor->initialize(parent))
    throw QString("Cannot open %1 file").arg(kind);
  return editor;
}

} // namespace

// ---- Contour files -----------------------------------------------------------------------------

MakeContourFiles::MakeContourFiles(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Surface Maker/Make Contour Files");
  setDesc("Creates two .con files with the names below");
  setPrefix("001");
  addParm("XY Contour", "XY Contour", "xycon.con");
  addParm("YZ Contour", "YZ Contour", "yzcon.con");
}

bool MakeContourFiles::run() { return run(parm("XY Contour"), parm("YZ Contour")); }

// The files are written one after the other: when the second fails, the first has already been
// replaced.
bool MakeContourFiles::run(const QString& xyName, const QString& yzName)
{
  if(!writeXYFile(xyName))
    return setErrorMessage(cannotCreate(xyName));
  if(!writeYZFile(yzName))
    return setErrorMessage(cannotCreate(yzName));
  return true;
}

bool MakeContourFiles::writeXYFile(const QString& name) { return writeDefault(name, DefaultXY, false); }
bool MakeContourFiles::writeYZFile(const QString& name) { return writeDefault(name, DefaultYZ, true); }

DuplicateContour::DuplicateContour(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Surface Maker/Duplicate Contour");
  setDesc("Copy and save .con files with a different name");
  setPrefix("005");
  addParm("Contour file name to copy", "Name of countour file to copy", "con.con");
  addParm("New contour file name", "New countour file name", "newcon.con");
}

// The source is parsed and written anew, not copied byte for byte.
bool DuplicateContour::run()
{
  // An unreadable source must not overwrite the destination with an empty contour.
  const QString source = parm("Contour file name to copy");
  Contour contour;
  if(!contour.readFromFile(source))
    return setErrorMessage(cannotOpen(source));
  const QString target = parm("New contour file name");
  if(!contour.writeToFile(target))
    return setErrorMessage(cannotCreate(target));
  return true;
}

// ---- Contour editor ----------------------------------------------------------------------------

ContourEdit::ContourEdit(const Process& parent) : Process(parent)
{
  // A grabber joins the pool when it is made; an editor belongs there only while it runs.
  removeFromMouseGrabberPool();
  setName("Tools/Cell Maker/Surface Maker/Contour Edit");
  setDesc("Edits .con files");
  setPrefix("002");
  addParm("Contour file", "Name of contour file", "con.con");
  addParm("Fixed plane", "Which plane needs to be fixed", "X", {"X", "Y", "Z", "NONE"});
  addParm("Tetragonize", "Uses 4-fold symmetry", "No", {"No", "Yes"});
  addParm("Resolution", "This the resolution of contour", "150");
}

ContourEdit::~ContourEdit() = default;

void ContourEdit::setVars()
{
  _curveName = "Contour Curve";
  _pointsName = "Control Points";
}

// Loads the contour, builds both complexes and joins the grabber pool only after everything that
// can fail, so a refused start does not put the editor into the pool.
bool ContourEdit::initialize(QWidget* parent)
{
  _mesh = currentMesh();
  if(!_mesh)
    throw QString("%1::initialize No current mesh").arg(name());
  _resolution = parmInt("Resolution");

  const QString file = parm("Contour file");
  // Read into a fresh contour so that no points of an earlier run remain. A contour without
  // control points is refused below, since there would be nothing to show or pick.
  Contour read;
  read.readFromFile(file);
  _contour = std::move(read);
  _contour.setNumSamples(unsigned(std::max(_resolution, 2)));
  if(_contour.getControlPoints().empty())
    return setErrorMessage(cannotOpen(file));

  const QString plane = parm("Fixed plane");
  // The position in this list is the index of the coordinate held at zero, and 3 stands for none.
  // An unknown name leaves the plane as it was.
  const QStringList planes = {"X", "Y", "Z", "NONE"};
  if(planes.contains(plane))
    _fixedPlane = planes.indexOf(plane);

  _stack = getStack(_mesh->name(), CurrentStack);
  // Must come before the complexes are looked up. It is virtual so that each derived editor names
  // its own pair and two editors can work on one mesh at once.
  setVars();
  _curve = &_mesh->ccStructure(_curveName);
  _points = &_mesh->ccStructure(_pointsName);
  _mesh->setCCName(_curveName);
  _mesh->setCCName(_pointsName);
  _indexAttr = &_mesh->indexAttr();

  _tetragonal = false;
  // The symmetry mirrors y and z only, so the contour has to lie in the plane x = 0.
  if(stringToBool(parm("Tetragonize"))) {
    if(_fixedPlane != 0)
      throw QString("Tetragonal symmetry only supported for YZ plane. \nPlease select X as your fixed plane");
    _tetragonal = true;
  }
  _picked = CCIndex::UNDEF;
  _pickedPos = 0;
  initControlPoints();
  initContours();
  // The points and the curve are labelled 1 and 2, not from the counter: later labels go above.
  raiseLabelCounterPast(*_mesh, *_points);
  raiseLabelCounterPast(*_mesh, *_curve);

  _altHeld = false;
  addInMouseGrabberPool();
  _parent = parent;
  return true;
}

// Refreshes the flag that checkIfGrabsMouse reads, so pressing or releasing Alt takes effect at
// the next step.
bool ContourEdit::step()
{
  _altHeld = altModifierHeld();
  return true;
}

// The editor runs until the user ends it in its window; without a window (a headless run) there is
// nobody to end it, so one step is the run.
bool ContourEdit::run() { return _parent ? Process::run() : step(); }

// The editor leaves the pool and drops its pick before it writes the file, so a failed write does
// not leave it grabbing the mouse.
bool ContourEdit::finalize(QWidget*)
{
  _altHeld = false;
  removeFromMouseGrabberPool();
  _picked = CCIndex::UNDEF;
  const QString file = parm("Contour file");
  if(!_contour.writeToFile(file))
    return setErrorMessage(cannotCreate(file));
  return true;
}

// Rebuilds the control points as a chain of n vertices and n - 1 edges; a closed contour gets no
// closing edge here. The symmetry is applied before the vertices are made, so _pointVertices
// matches the contour's points index by index, which updateControlPoints and updateContours depend
// on.
bool ContourEdit::initControlPoints()
{
  *_points = CCStructure(1);
  _pointVertices.clear();
  if(_tetragonal)
    tetragonize();
  auto& ia = *_indexAttr;
  for(const Point& p : _contour.getControlPoints()) {
    const CCIndex v = addPointVertex(*_points, ia, p);
    ia[v].label = 2;
    if(!_pointVertices.empty()) {
      const CCIndex e = CCIndexFactory.getIndex();
      _points->addCell(e, ccf::OrientedSet{+_pointVertices.back(), -v});
      ia[e].label = 1;
    }
    _pointVertices.push_back(v);
  }
  CCDrawParms& dp = _mesh->drawParms(_pointsName);
  dp.setGroupVisible("Edges", true);
  dp.setGroupVisible("Vertices", true);
  // Larger points than the curve's, so the control points stand out.
  dp.renderChoice("Vertices", "Vertices").size = 50;
  _mesh->updateAll(_pointsName, true);
  _mesh->setCCName(_pointsName);
  return true;
}

// Samples the contour from t = 0 to t = 1 with both ends included: a resolution of 150 gives 151
// vertices and 150 edges. Zero gives the single vertex at t = 0.
bool ContourEdit::initContours()
{
  *_curve = CCStructure(1);
  _curveVertices.clear();
  auto& ia = *_indexAttr;
  for(int i = 0; i <= _resolution; ++i) {
    const double t = _resolution > 0 ? double(i) / _resolution : 0.0;
    const CCIndex v = addPointVertex(*_curve, ia, _contour.point(t));
    ia[v].label = 1;
    if(!_curveVertices.empty())
      _curve->addCell(CCIndexFactory.getIndex(), ccf::OrientedSet{+_curveVertices.back(), -v});
    _curveVertices.push_back(v);
  }
  _mesh->drawParms(_curveName).setGroupVisible("Edges", true);
  _mesh->updateAll(_curveName, true);
  _mesh->setCCName(_curveName);
  return true;
}

// Copies the contour's points back to the existing vertices without changing the cells; the loop
// stops at the shorter of the two lists.
bool ContourEdit::updateControlPoints()
{
  const std::vector<Point>& points = _contour.getControlPoints();
  for(std::size_t i = 0; i < _pointVertices.size() && i < points.size(); ++i)
    (*_indexAttr)[_pointVertices[i]].pos = points[i];
  _mesh->updateAll(_pointsName, true);
  return true;
}

// Takes the control points from the vertices, not from the contour, so whatever changes the
// contour directly must bring the vertices in line before calling this.
bool ContourEdit::updateContours()
{
  std::vector<Point> points;
  for(CCIndex v : _pointVertices)
    points.push_back((*_indexAttr)[v].pos);
  _contour.setControlPoints(points);
  // Mirroring moves points in the other three quarters, so their vertices have to be written back.
  // The number of points stays the same here, because initControlPoints has already made it a
  // multiple of four if there were at least four.
  if(_tetragonal) {
    tetragonize();
    updateControlPoints();
  }
  for(std::size_t i = 0; i < _curveVertices.size(); ++i) {
    const double t = _resolution > 0 ? double(i) / _resolution : 0.0;
    (*_indexAttr)[_curveVertices[i]].pos = _contour.point(t);
  }
  _mesh->updateAll(_curveName, true);
  return true;
}

// Copies one quarter of the points over the other three. The source is the quarter that holds the
// picked point, so a drag in any quarter shapes the whole contour; with nothing picked, _pickedPos
// is 0 and the first quarter is used.
void ContourEdit::tetragonize()
{
  const std::vector<Point> p = _contour.getControlPoints();
  const int n = int(p.size());
  // Fewer than four points have no quarters: nothing to mirror.
  if(n < 4)
    return;
  // The result has 4 * m points. For n = 16, m is 4 and the count is unchanged; for n = 15, as
  // after a symmetric deletion, m is 3 and 12 points remain.
  const int q = n / 4, m = q + ((n % 4 == 1 || n % 4 == 2) ? 1 : 0);
  const int starts[4] = {0, n / 4, n / 2, 3 * n / 4};
  const int source = _pickedPos < starts[1] ? 0 : _pickedPos < starts[2] ? 1 : _pickedPos < starts[3] ? 2 : 3;
  // Quarter 1 (y, z) forward, 2 (-y, z) reversed, 3 (-y, -z) forward, 4 (y, -z) reversed.
  const bool negY[4] = {false, true, true, false}, negZ[4] = {false, false, true, true};
  // A single mirroring turns the direction of travel round, so neighbouring quarters run opposite
  // ways and the points must be reversed to keep the contour in order.
  const bool reversed[4] = {false, true, false, true};
  std::vector<Point> s(p.begin() + starts[source], p.begin() + std::min(n, starts[source] + m));
  std::vector<Point> result;
  for(int j = 0; j < 4; ++j) {
    std::vector<Point> quarter = s;
    for(Point& x : quarter) {
      // Signs are compared with those of the source quarter, not with the first. From quarter 2 to
      // quarter 3 only z flips and the order reverses, so (-65, 50) becomes (-65, -50); for the
      // source itself nothing changes.
      if(negY[j] != negY[source])
        x.y() = -x.y();
      if(negZ[j] != negZ[source])
        x.z() = -x.z();
    }
    if(reversed[j] != reversed[source])
      std::reverse(quarter.begin(), quarter.end());
    result.insert(result.end(), quarter.begin(), quarter.end());
  }
  _contour.setControlPoints(result);
}

// Gives pixels in x and y and the depth in z; unproject needs that depth to lead back to the same
// point. Without a stack the null frame means world coordinates.
Point ContourEdit::project(const Point& p) const
{
  const qglviewer::Vec s =
    camera()->projectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), p.z()), _stack ? &_stack->activeFrame() : nullptr);
  return Point(s.x, s.y, s.z);
}

Point ContourEdit::unproject(double x, double y, double depth) const
{
  const qglviewer::Vec w =
    camera()->unprojectedCoordinatesOf(qglviewer::Vec(x, y, depth), _stack ? &_stack->activeFrame() : nullptr);
  return Point(w.x, w.y, w.z);
}

// The depth is part of the distance, but between the clipping planes it lies from 0 to 1 and
// hardly counts against the radius of 10 pixels. An offset of (6, 8) at depth 0.5 gives about
// 10.01, just outside.
double ContourEdit::clickDistance(const QPoint& click, const Point& p) const
{
  return norm(Point(click.x(), click.y(), 0) - project(p));
}

void ContourEdit::setFixedCoordinate(Point& p) const
{
  if(_fixedPlane < 3)
    p[std::size_t(_fixedPlane)] = 0;
}

// The position does not matter: with Alt held the editor takes the mouse anywhere in the view.
void ContourEdit::checkIfGrabsMouse(int, int, const qglviewer::Camera*) { setGrabsMouse(altHeld()); }

void ContourEdit::mousePressEvent(QMouseEvent* e, qglviewer::Camera*)
{
  if(!_mesh || !camera())
    return;
  const QPoint click = e->pos();
  if(e->button() == Qt::LeftButton) {
    // The loop does not stop at the first hit, so of several points within the radius the last in
    // contour order is picked.
    for(std::size_t i = 0; i < _pointVertices.size(); ++i)
      if(clickDistance(click, (*_indexAttr)[_pointVertices[i]].pos) <= PickRadius) {
        // Besides enabling the middle button, this tells the surface maker of a pick: it compares
        // the flag before and after the press.
        active = true;
        _picked = _pointVertices[i];
        _pickedPos = int(i);
      }
  } else if(e->button() == Qt::MiddleButton && active)
    deleteOrInsert(click);
}

// Deletes if a point lies within the radius of the click and inserts otherwise. Both work on a
// copy of the positions and hand the new list to replacePoints.
void ContourEdit::deleteOrInsert(const QPoint& click)
{
  const int n = int(_pointVertices.size());
  std::vector<Point> positions;
  for(CCIndex v : _pointVertices)
    positions.push_back((*_indexAttr)[v].pos);

  // Deleting: every point within the radius goes (with the symmetry, its first-quarter partner).
  std::vector<Point> kept;
  bool hit = false;
  for(int i = 0; i < n; ++i) {
    const Point& p = positions[std::size_t(i)];
    if(clickDistance(click, p) > PickRadius) {
      kept.push_back(p);
      continue;
    }
    hit = true;
    // A hit in the first quarter is simply left out. A hit elsewhere is kept and its first-quarter
    // partner dropped instead, because tetragonize rebuilds the other quarters from the first.
    if(!_tetragonal || i < n / 4)
      continue;
    // With n = 16, point 5 maps to 8 - 1 - 5 = 2, point 9 to 9 - 8 = 1 and point 14 to 16 - 1 - 14
    // = 1. The second and fourth quarters count backwards because they run in mirrored order.
    const int partner = i < n / 2 ? n / 2 - 1 - i : i < 3 * n / 4 ? i - n / 2 : n - 1 - i;
    // Several points within the radius can shift the partner past what is kept so far.
    if(partner >= 0 && partner < int(kept.size()))
      kept.erase(kept.begin() + partner);
    kept.push_back(p);
  }
  if(hit) {
    replacePoints(kept);
    return;
  }

  // Inserting into the nearest segment (a closed contour's closing segment is not one).
  if(n == 0) {
    std::cerr << name().toStdString() << " No control point left to insert beside" << std::endl;
    return;
  }
  // Below four points a quarter is empty, and the remainder by q further down would divide by
  // zero.
  if(_tetragonal && n < 4) {
    std::cerr << name().toStdString() << " A symmetric insertion needs at least 4 control points, the contour has "
              << n << std::endl;
    return;
  }
  Point added(0, 0, 0);
  int k = 0;
  double best = 0;
  for(int s = 0; s + 1 < n; ++s) {
    // A click has no depth of its own, so it takes that of the segment's first point. The
    // candidate therefore differs from segment to segment, and the one belonging to the nearest
    // segment is kept.
    const Point c = unproject(click.x(), click.y(), project(positions[std::size_t(s)]).z());
    const double d = segmentDistance(c, positions[std::size_t(s)], positions[std::size_t(s) + 1]);
    if(s == 0 || d < best) {
      best = d;
      k = s;
      added = c;
    }
  }
  // Only now put into the fixed plane: the comparison above uses the unprojected click.
  setFixedCoordinate(added);
  if(!_tetragonal)
    positions.insert(positions.begin() + k + 1, added);
  else {
    // Turns the insertion place into one in the first quarter. With n = 16 and a click between
    // points 5 and 6, q is 4, k1 is 6 and j = 4 - 2 = 2, between points 1 and 2, which mirror that
    // segment.
    const int q = n / 4, k1 = k + 1;
    const int j = ((q <= k1 && k1 <= 2 * q) || (3 * q <= k1 && k1 <= 4 * q)) ? q - k1 % q : k1 % q;
    // Magnitudes give the first-quarter copy of the point whichever quarter was clicked; the signs
    // are put back for each insertion.
    const double y = std::fabs(added.y()), z = std::fabs(added.z());
    const auto insertAt = [&](int at, const Point& p) {
      positions.insert(positions.begin() + std::clamp(at, 0, int(positions.size())), p);
    };
    // Inserted from the back to the front so that the earlier places stay valid. For q = 4 and j =
    // 2 the places are 14, 10, 6 and 2.
    insertAt(4 * q - j, Point(0, y, -z));
    insertAt(2 * q + j, Point(0, -y, -z));
    insertAt(2 * q - j, Point(0, -y, z));
    insertAt(j, Point(0, y, z));
  }
  replacePoints(positions);
}

// The order matters: updateContours reads the points from the vertices, so without rebuilding
// those first it would put the old points back into the contour.
void ContourEdit::replacePoints(const std::vector<Point>& points)
{
  _contour.setControlPoints(points);
  initControlPoints();
  updateContours();
  _mesh->updateAll(_pointsName, true);
}

void ContourEdit::mouseMoveEvent(QMouseEvent* e, qglviewer::Camera*)
{
  if(_picked == CCIndex::UNDEF || !_mesh || !camera())
    return;
  Point& pos = (*_indexAttr)[_picked].pos;
  // The point keeps its present depth, so it moves parallel to the screen before the fixed
  // coordinate is set to zero.
  Point moved = unproject(e->pos().x(), e->pos().y(), project(pos).z());
  setFixedCoordinate(moved);
  pos = moved;
  updateContours();
  _mesh->updateAll(_pointsName, true);
}

// Resetting the position as well makes the first quarter the source again, which the symmetric
// deletion counts on.
void ContourEdit::mouseReleaseEvent(QMouseEvent*, qglviewer::Camera*)
{
  _picked = CCIndex::UNDEF;
  _pickedPos = 0;
}

void ContourEdit::mouseDoubleClickEvent(QMouseEvent*, qglviewer::Camera*)
{
  if(!active || !_mesh)
    return;
  // The control points stay; only the curve through them changes with the flag.
  _contour.setClosed(!_contour.closed());
  initControlPoints();
  updateContours();
  _mesh->updateAll(_pointsName, true);
}

void ContourEdit::declareEditor(const QString& name, const QString& prefix, const QString& file, const QString& plane)
{
  setName(name);
  setDesc("Edits .con files");
  setPrefix(prefix);
  // Declared again: the description, default and choices replace the base editor's.
  addParm("Contour file", "Name of countour file", file);
  addParm("Fixed plane", "Which plane needs to be fixed", plane, {"X", "Y", "Z", "NONE"});
}

ContourEditXY::ContourEditXY(const Process& parent) : ContourEdit(parent)
{
  declareEditor("Tools/Cell Maker/Surface Maker/XY Contour Edit", "003", "xycon.con", "Z");
}

void ContourEditXY::setVars()
{
  _curveName = "XY Contour Curve";
  _pointsName = "XY Control Points";
}

ContourEditYZ::ContourEditYZ(const Process& parent) : ContourEdit(parent)
{
  // X is the one plane that initialize accepts together with "Tetragonize".
  declareEditor("Tools/Cell Maker/Surface Maker/YZ Contour Edit", "004", "yzcon.con", "X");
}

void ContourEditYZ::setVars()
{
  _curveName = "YZ Contour Curve";
  _pointsName = "YZ Control Points";
}

// ---- Project on Contour ------------------------------------------------------------------------

ProjectOnContour::ProjectOnContour(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Surface Maker/Project on Contour");
  setDesc("Project cells of a segmented 2D image onto the surface generated by the surface maker. \n"
          "Have the segmented file on one stack and the surface on the other one. Make sure \n"
          "the stack selected is the one with the surface");
  setPrefix("006");
  addParm("Upwards or downwards projection", "Select the direction of projection", "Upwards",
          {"Upwards", "Downwards"});
  addParm("Double projection",
          "Set Yes if you want cells to be projected bothways.\nNo if only one projection has to be made", "No",
          {"No", "Yes"});
  addParm("Segmented Stack", "Stack where segmented image is stored. \n", "");
}

// Resolves the mesh, the surface, both stacks and the image, and throws if one is missing before
// any label changes. The other overload then does the labelling.
bool ProjectOnContour::run()
{
  _mesh = currentMesh();
  if(!_mesh)
    throw QString("%1::run No mesh selected").arg(name());
  if(!_mesh->ccNames().contains(_surfaceName))
    throw QString("Contour Surface required for projection. \nCheck if the right mesh is selected.");
  const CCStructure& cs = _mesh->ccStructure(_surfaceName);
  const QString direction = parm("Upwards or downwards projection");
  if(direction == "Upwards")
    _upwards = true;
  else if(direction == "Downwards")
    _upwards = false;
  _double = stringToBool(parm("Double projection"));
  auto& indexAttr = _mesh->indexAttr();

  _surfaceStack = getStack("", CurrentStack);
  if(!_surfaceStack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), "");
  const QString segmented = parm("Segmented Stack");
  _segmentedStack = getStack(segmented, OtherStack);
  if(!_segmentedStack)
    throw QString("%1::run No other stack or bad stack name: %2").arg(name(), segmented);
  _store = _segmentedStack->getStore("", 4);
  if(!_store)
    throw QString("%1::run No store or bad store name: %2").arg(name(), "");

  const bool result = run(cs, indexAttr);
  _mesh->updateAll(_surfaceName, true);
  return result;
}

bool ProjectOnContour::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  const int start = _mesh->labelCounter, offset2 = _segmentedStack->labelCounter;
  // From the surface stack's frame into the segmented stack's frame.
  Matrix<4, 4, double> inv;
  if(!inverse(frameMatrix(_segmentedStack->activeFrame()), inv))
    throw QString("%1::run The frame of the segmented stack cannot be inverted").arg(name());
  // A face position goes through the surface stack's frame and then back through the inverse of
  // the segmented stack's, so stacks moved against each other in the viewer still line up as
  // shown.
  const Matrix<4, 4, double> t = inv * frameMatrix(_surfaceStack->activeFrame());
  std::cerr << "Starting label at = " << start << std::endl;

  // Each face takes the counter plus its shift (the pixel's label, on the lower side plus the
  // segmented stack's counter). The labels are taken from the counter, up to the largest shift,
  // before any face changes, so that a run with too few labels left changes nothing.
  std::vector<std::pair<CCIndex, std::int64_t>> shifts;
  // Held in 64 bits because the sum of a pixel label and a counter can exceed an int.
  std::int64_t largest = 0;
  for(CCIndex f : activeFaces(cs, indexAttr)) {
    const CCIndexData& face = indexAttr[f];
    // Faces that already have a label keep it, so a second run fills only what is still
    // unlabelled.
    if(face.label != 0)
      continue;
    const Vector<4, double> h = t * Vector<4, double>(face.pos.x(), face.pos.y(), face.pos.z(), 1.0);
    const double x = h[0] / h[3], y = h[1] / h[3], z = h[2] / h[3];
    // The sign of z tells which side of the image the face is on. The extra offset keeps faces
    // above and below the same pixel in different cells.
    const int offset = z < 0 ? offset2 : 0;
    // The image is read in its slice through z = 0, straight along its z axis from the face.
    const int l = getStackData(_segmentedStack, _store, Point(x, y, 0));
    // Pixels with label 0 give nothing. In a single projection the face must lie strictly on the
    // chosen side, so one at z = 0 is labelled only when both directions are on.
    if(l == 0 || (!_double && !(_upwards ? z > 0 : z < 0)))
      continue;
    const std::int64_t shift = std::int64_t(l) + offset;
    shifts.emplace_back(f, shift);
    largest = std::max(largest, shift);
  }
  const std::int64_t first = largest > 0 ? _mesh->newLabels(std::size_t(largest)) : std::int64_t(start) + 1;
  // With first = 101 and a segmented counter of 40, pixel label 7 gives 107 to a face above and
  // 147 to one below. Faces over the same label on the same side share their new label.
  for(const auto& [f, shift] : shifts)
    indexAttr[f].label = int(first - 1 + shift);
  std::cerr << "Setting label at = " << _mesh->labelCounter << std::endl;
  return true;
}

// ---- Surface maker -----------------------------------------------------------------------------

SurfaceMaker::SurfaceMaker(const Process& parent) : Process(parent)
{
  removeFromMouseGrabberPool();
  setName("Tools/Cell Maker/Surface Maker/Surface Maker");
  setDesc("Gets two .con files, loads them, and creates a surface ");
  addParm("Surface Name", "Name associated with the surface", "Contour Surface");
  // The default paths are the names the two derived editors give themselves; startEditor throws
  // when it cannot get a process of the expected class under the path.
  addParm("XY Editor", "XY Contour Editor", "Tools/Cell Maker/Surface Maker/XY Contour Edit");
  addParm("YZ Editor", "YZ Contour Editor", "Tools/Cell Maker/Surface Maker/YZ Contour Edit");
  addParm("Resolution", "This the number fo interpolation per slice. Thus, expect the square of ths number", "150");
  addParm("Top", "Put Yes, of you want the surface to be closed at the top", "Yes", {"Yes", "No"});
  addParm("Bottom", "Put Yes, of you want the surface to be closed at the bottom", "No", {"Yes", "No"});
  addParm("Scaling", "Scaling factor for surface against the contour", "200");
}

// Defined here, where ContourSurfaceGeometry is complete, because the unique_ptr needs the full
// type to delete it.
SurfaceMaker::~SurfaceMaker() = default;

bool SurfaceMaker::initialize(QWidget* parent)
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No mesh selected");
  // Without rings or with a zero scale the surface is undefined: refused before anything changes.
  const int resolution = parmInt("Resolution");
  const int scaling = parmInt("Scaling");
  if(resolution < 1)
    throw QString("Resolution must be a positive integer: %1").arg(parm("Resolution"));
  if(scaling == 0)
    throw QString("Scaling must be a non-zero integer: %1").arg(parm("Scaling"));

  // The editors join the grabber pool too, but the maker's step does not call theirs. Their Alt
  // flags stay false from initialize on, so the maker takes the mouse and passes the events on.
  _xy = startEditor<ContourEditXY>(*this, parm("XY Editor"), "XY", parent);
  _yz = startEditor<ContourEditYZ>(*this, parm("YZ Editor"), "YZ", parent);

  const bool bottom = stringToBool(parm("Bottom")), top = stringToBool(parm("Top"));
  // A surface that cannot be built leaves the mesh's complexes and its current one as they were.
  const QString current = mesh->ccName();
  const QString surfaceName = parm("Surface Name").isEmpty() ? current : parm("Surface Name");
  // Made before the geometry, so that it sees whether the complex existed beforehand. On a throw
  // the geometry is destroyed first and then a newly made complex is erased.
  OutputComplex out(*mesh, surfaceName);
  auto geometry = std::make_unique<ContourSurfaceGeometry>(mesh, _xy->contour(), _yz->contour(), scaling,
                                                           surfaceName, resolution, top, bottom, 20);
  if(!geometry->initSurface()) {
    mesh->setCCName(current);
    throw buildFailure(QString("%1::initialize The surface could not be built").arg(name()));
  }
  // From here on nothing is rolled back. The members are replaced only after a successful build,
  // so a failed one leaves the previous geometry in place.
  out.keep();
  _mesh = mesh;
  _geometry = std::move(geometry);

  _altHeld = false;
  addInMouseGrabberPool();
  _parent = parent;
  // Middle clicks go to the profile until a point of the cross-section is picked.
  _xy->active = true;
  _yz->active = false;
  return true;
}

bool SurfaceMaker::step()
{
  _altHeld = altModifierHeld();
  return true;
}

// As the contour editor's: without a window one step is the run.
bool SurfaceMaker::run() { return _parent ? Process::run() : step(); }

// Both editors are finalized even if the first fails, so each gets the chance to write its file;
// when both fail, the later message is the one set last.
bool SurfaceMaker::finalize(QWidget* parent)
{
  bool ok = true;
  if(_xy && !_xy->finalize(parent))
    ok = setErrorMessage(_xy->errorMessage());
  if(_yz && !_yz->finalize(parent))
    ok = setErrorMessage(_yz->errorMessage());
  _altHeld = false;
  removeFromMouseGrabberPool();
  return ok;
}

void SurfaceMaker::checkIfGrabsMouse(int, int, const qglviewer::Camera*) { setGrabsMouse(altHeld()); }

void SurfaceMaker::mousePressEvent(QMouseEvent* e, qglviewer::Camera* camera)
{
  if(!_geometry)
    return;
  // Picking a point of one editor makes that editor the only active one.
  const bool xyActive = _xy->active;
  _xy->mousePressEvent(e, camera);
  if(_xy->active != xyActive)
    _yz->active = false;
  const bool yzActive = _yz->active;
  // The second editor is asked after the first, so when a press hits points of both, the
  // cross-section ends up active.
  _yz->mousePressEvent(e, camera);
  if(_yz->active != yzActive)
    _xy->active = false;
  _geometry->updateSurface();
}

void SurfaceMaker::mouseMoveEvent(QMouseEvent* e, qglviewer::Camera* camera)
{
  if(!_geometry)
    return;
  _xy->mouseMoveEvent(e, camera);
  _yz->mouseMoveEvent(e, camera);
  // A drag only moves the vertices of the existing cells; the rebuild that fits the number of
  // samples to the new shape waits for the release.
  _geometry->updateSurface();
}

void SurfaceMaker::mouseReleaseEvent(QMouseEvent* e, qglviewer::Camera* camera)
{
  if(!_geometry)
    return;
  // Both picks are dropped before the rebuild, so a build that fails does not leave a point
  // attached to the mouse.
  _xy->mouseReleaseEvent(e, camera);
  _yz->mouseReleaseEvent(e, camera);
  // Contours whose surface cannot be built keep the last surface that could.
  if(!_geometry->initSurface())
    setStatus(buildFailure(QString("%1 The surface could not be rebuilt").arg(name())));
}

void SurfaceMaker::mouseDoubleClickEvent(QMouseEvent* e, qglviewer::Camera* camera)
{
  if(!_geometry)
    return;
  // The cross-section always toggles; its active flag is left as it was.
  const bool yzActive = _yz->active;
  // The editor's handler ignores a double click while its flag is off.
  _yz->active = true;
  _yz->mouseDoubleClickEvent(e, camera);
  _yz->active = yzActive;
  _geometry->updateSurface();
}

VLT_REGISTER_PROCESS(MakeContourFiles);
VLT_REGISTER_PROCESS(ContourEdit);
VLT_REGISTER_PROCESS(ContourEditXY);
VLT_REGISTER_PROCESS(ContourEditYZ);
VLT_REGISTER_PROCESS(DuplicateContour);
VLT_REGISTER_PROCESS(ProjectOnContour);
VLT_REGISTER_PROCESS(SurfaceMaker);

}
