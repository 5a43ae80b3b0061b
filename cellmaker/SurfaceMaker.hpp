#pragma once

// The surface maker's processes: the contour files, the interactive contour editors, the surface
// maker that spans a contour surface between an XY profile and a YZ cross-section while the two
// are edited, and the projection of a segmented image onto that surface.
//
// The interactive processes are mouse grabbers of the viewer while they run: initialize joins
// the grabber pool, finalize leaves it, and they take the mouse only while Alt was held at the
// last step. The Alt flag is the one member the worker thread writes; the GUI thread reads it.

#include "algo/Contour.h"
#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QGLViewer/mouseGrabber.h>
#include <QString>

#include <atomic>
#include <memory>
#include <vector>

class QMouseEvent;
class QWidget;

namespace vlt {

class CCStructure;
class ContourSurfaceGeometry;
class Mesh;
class Stack;
class Store;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// "Tools/Cell Maker/Surface Maker/Make Contour Files": the default XY and YZ contours.
class MakeContourFiles : public Process {
public:
  MakeContourFiles(const Process& parent);
  bool run() override;
  bool run(const QString& xyName, const QString& yzName);
  // Write one default file; false when it cannot be opened.
  static bool writeXYFile(const QString& name);
  static bool writeYZFile(const QString& name);
};

// "Tools/Cell Maker/Surface Maker/Duplicate Contour".
class DuplicateContour : public Process {
public:
  DuplicateContour(const Process& parent);
  bool run() override;
};

// "Tools/Cell Maker/Surface Maker/Contour Edit": shows a contour as its control points (joined in
// order) and its sampled curve, and edits it with the mouse: a left press picks a point and a drag
// moves it in the view plane, a middle click deletes or inserts points, a double click switches
// open and closed. With "Tetragonize" the contour stays mirror-symmetric in y and z. Finalize
// writes it back to its file.
class ContourEdit : public Process, public qglviewer::MouseGrabber {
public:
  ContourEdit(const Process& parent);
  ~ContourEdit() override;

  bool initialize(QWidget* parent) override;
  bool step() override;
  bool run() override;
  bool finalize(QWidget* parent) override;
  virtual void setVars();

  void checkIfGrabsMouse(int x, int y, const qglviewer::Camera* camera) override;
  void mousePressEvent(QMouseEvent* e, qglviewer::Camera* camera) override;
  void mouseDoubleClickEvent(QMouseEvent* e, qglviewer::Camera* camera) override;
  void mouseReleaseEvent(QMouseEvent* e, qglviewer::Camera* camera) override;
  void mouseMoveEvent(QMouseEvent* e, qglviewer::Camera* camera) override;

  bool initControlPoints();
  bool initContours();
  bool updateControlPoints();
  bool updateContours();
  void tetragonize();

  const Contour& contour() const { return _contour; }
  bool altHeld() const { return _altHeld.load(std::memory_order_relaxed); }

  // Middle-button edits and the double click act only while set; a pick sets it again.
  bool active = true;

protected:
  // A derived editor's name, sort prefix and defaults of "Contour file" and "Fixed plane".
  void declareEditor(const QString& name, const QString& prefix, const QString& file, const QString& plane);

  QString _curveName;
  QString _pointsName;

private:
  using Point = Contour::Point;
  // Screen x, y and depth of a point of the stack's frame, and back.
  Point project(const Point& p) const;
  Point unproject(double x, double y, double depth) const;
  double clickDistance(const QPoint& click, const Point& p) const;
  void setFixedCoordinate(Point& p) const;
  void deleteOrInsert(const QPoint& click);
  // Stores the points and rebuilds the control-point complex and the curve.
  void replacePoints(const std::vector<Point>& points);

  Mesh* _mesh = nullptr;
  Stack* _stack = nullptr;
  CCStructure* _curve = nullptr;
  CCStructure* _points = nullptr;
  AttrMap<CCIndex, CCIndexData>* _indexAttr = nullptr;
  Contour _contour;
  int _resolution = 100;
  bool _tetragonal = false;
  static constexpr double PickRadius = 10.0;
  CCIndex _picked = CCIndex::UNDEF;
  int _pickedPos = 0;
  int _fixedPlane = 3;
  std::atomic<bool> _altHeld{false};
  QWidget* _parent = nullptr;
  // The vertices of the two complexes in the order they were added.
  std::vector<CCIndex> _pointVertices;
  std::vector<CCIndex> _curveVertices;
};

// "Tools/Cell Maker/Surface Maker/XY Contour Edit": the profile, kept in the plane z = 0.
class ContourEditXY : public ContourEdit {
public:
  ContourEditXY(const Process& parent);
  void setVars() override;
};

// "Tools/Cell Maker/Surface Maker/YZ Contour Edit": the cross-section, kept in the plane x = 0.
class ContourEditYZ : public ContourEdit {
public:
  ContourEditYZ(const Process& parent);
  void setVars() override;
};

// "Tools/Cell Maker/Surface Maker/Project on Contour": labels the unlabelled faces of "Contour
// Surface" with the labels of a segmented image in the other stack, above or below each face
// along the image's z axis, numbered on from the mesh's label counter.
class ProjectOnContour : public Process {
public:
  ProjectOnContour(const Process& parent);
  bool run() override;
  bool run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr);

private:
  Mesh* _mesh = nullptr;
  Store* _store = nullptr;
  Stack* _surfaceStack = nullptr;
  Stack* _segmentedStack = nullptr;
  const QString _surfaceName = "Contour Surface";
  bool _upwards = true;
  bool _double = false;
};

// "Tools/Cell Maker/Surface Maker/Surface Maker": the surface spanned by the XY and YZ editors'
// contours, rebuilt or moved after every mouse event it hands on to both editors.
class SurfaceMaker : public Process, public qglviewer::MouseGrabber {
public:
  SurfaceMaker(const Process& parent);
  ~SurfaceMaker() override;

  bool initialize(QWidget* parent) override;
  bool step() override;
  bool run() override;
  bool finalize(QWidget* parent) override;

  void checkIfGrabsMouse(int x, int y, const qglviewer::Camera* camera) override;
  void mousePressEvent(QMouseEvent* e, qglviewer::Camera* camera) override;
  void mouseDoubleClickEvent(QMouseEvent* e, qglviewer::Camera* camera) override;
  void mouseReleaseEvent(QMouseEvent* e, qglviewer::Camera* camera) override;
  void mouseMoveEvent(QMouseEvent* e, qglviewer::Camera* camera) override;

  ContourSurfaceGeometry* geometry() const { return _geometry.get(); }
  bool altHeld() const { return _altHeld.load(std::memory_order_relaxed); }

private:
  Mesh* _mesh = nullptr;
  std::unique_ptr<ContourSurfaceGeometry> _geometry;
  ContourEditXY* _xy = nullptr;
  ContourEditYZ* _yz = nullptr;
  std::atomic<bool> _altHeld{false};
  QWidget* _parent = nullptr;
};

}
