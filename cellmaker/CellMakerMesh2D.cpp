/*
 * Builds and reshapes flat cell meshes, from polygons, grids and Voronoi cells to outlines traced
 * from a labelled image. Apart from TriangulateFacesCM, each process has two run methods: one
 * reads the parameters and finds the mesh, then calls the typed one, which does the geometry.
 * Voronoi2DRectangle chains typed runs of other processes: a polygon as border, darts as centres,
 * then the cells. MeshBuilder joins corners within a tolerance, which is how neighbouring faces
 * come to share vertices. The processes write into the mesh's shared index attributes, while new
 * complexes are mostly built aside and moved in at the end.
 */
#include "CellMakerMesh2D.hpp"

#include "CGALVoronoi2D.hpp"
#include "CellLayers.hpp"
#include "CellMakerFrame.hpp"
#include "CellMakerUtils.hpp"

#include "algo/CellSets.h"
#include "algo/DrawSetup.h"
#include "algo/Labels.h"
#include "algo/PolygonSegs.h"
#include "algo/PolygonizeTriangles.h"
#include "base/MeshBuilder.hpp"
#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "base/UserCancel.h"
#include "cc/CCBuild.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/OutputStack.h"
#include "core/Registration.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "geom/FrameMatrix.h"

#include <QIcon>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <map>
#include <vector>

namespace vlt {

namespace {

using Point = Vector<3, double>;

// Both texts also appear as parameter defaults in the Voronoi2D constructor, which is how that
// process finds the points left by DartThrowOnMesh. Change the two places together.
const QString PointCloud = "Point Cloud";
const QString Voronoi2DName = "Voronoi 2D";

// The complex the parameter names, or the mesh's current one when it is empty.
QString parmComplex(const Process& p, Mesh& mesh, const QString& parm)
{
  QString name = p.parm(parm);
  if(name.isEmpty())
    name = mesh.ccName();
  if(name.isEmpty())
    throw QString("%1 Unable to get cell complex: %2").arg(p.name(), name);
  // The name is not empty here, but nothing has checked that such a complex exists. RotateMesh2D
  // and MapMeshOnBezier test that themselves, while the makers may well name a complex that is yet
  // to be made.
  return name;
}

// The makers build into a new complex and put it in place of the named one only when the build
// succeeds, so a refusal or a failed build leaves the complex the user had.
template <typename Build> bool replaceOnSuccess(Mesh& mesh, const QString& name, Build build)
{
  CCStructure built(2);
  if(!build(built))
    return false;
  mesh.ccStructure(name) = std::move(built);
  // This call and the two below reach the complex through the mesh, so the new structure has to be
  // in place under its name first.
  raiseLabelCounterPast(mesh, mesh.ccStructure(name));
  mesh.updateProperties(name);
  ccUpdateDrawParms(mesh, "", name, true);
  return true;
}

// Returns a copy, so a caller can hold the position while a builder adds records to the same
// attribute map.
Point vertexPos(const AttrMap<CCIndex, CCIndexData>& indexAttr, CCIndex v) { return indexAttr[v].pos; }

} // namespace

MakePolygon::MakePolygon(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Shapes/Polygon");
  setDesc("Creates an unlabelled mesh of a regular 2D polygon");
  setIcon(QIcon(":/images/LayerFiles.png"));
  // The parameters are read back in run() by these exact texts, so a renamed parameter has to be
  // changed in both places.
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "Polygon");
  addParm("Radius X", "Radius of ellipse in x dimension", "100.0");
  addParm("Radius Y", "Radius of ellipse in y dimension", "100.0");
  addParm("Sides", "Number of sides points", "36");
  addParm("Section", "360 for a full shape", "360");
}

MakePolygon::~MakePolygon() = default;

bool MakePolygon::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString name = parmComplex(*this, mesh, "CC Name");
  const double radiusX = parmDouble("Radius X");
  const double radiusY = parmDouble("Radius Y");
  const int sides = parmInt("Sides");
  const double section = parmDouble("Section");
  // A false result from the build goes on to keepIf, while an exception from the typed run passes
  // it by. In both cases the named complex has not been touched.
  return target.keepIf(replaceOnSuccess(mesh, name, [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), radiusX, radiusY, sides, section);
  }));
}

// The corners lie on an ellipse about the origin, with x from the sine and y from the cosine, so
// the angle is measured from the y axis. A falling angle therefore walks counterclockwise.
bool MakePolygon::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double radiusX, double radiusY,
                      int sides, double section)
{
  if(radiusX <= 0 || radiusY <= 0)
    throw QString("%1 Radius must be > 0").arg(name());
  // Fewer corners would span no area. The limit also keeps the divisor sides - 1 below at 2 or
  // more.
  if(sides < 3)
    throw QString("%1 Must have at least 3 sides").arg(name());
  if(section <= 0 || section > 360)
    throw QString("%1 Section must be > 0 and <= 360").arg(name());
  const bool full = section == 360;
  // A full shape stops one step short of its first corner, so no corner is doubled. A partial one
  // divides by sides - 1, which puts a corner on both ends of the arc: 180 degrees with 3 sides
  // goes from (radiusX, 0) over (0, radiusY) to (-radiusX, 0), and the face closes along the
  // chord.
  const double step = full ? 360.0 / sides : section / (sides - 1);
  // The extra half step lays the bottom side level. With 4 sides the angles are 225, 135, 45 and
  // -45, which gives the corners (-0.71, -0.71), (0.71, -0.71), (0.71, 0.71) and (-0.71, 0.71)
  // times the radii. Voronoi2DRectangle depends on this to get a rectangle along the axes.
  double angle = full ? 180.0 + 180.0 / sides : 90.0;
  std::vector<Point> corners;
  for(int i = 0; i < sides; ++i, angle -= step) {
    const double a = angle * M_PI / 180.0;
    corners.emplace_back(radiusX * std::sin(a), radiusY * std::cos(a), 0.0);
  }
  MeshBuilder builder(indexAttr, 2, 1e-10);
  builder.addFace(corners, 0, 0);
  return requireBuilt(*this, builder.createMesh(cs));
}

MakeMeshRect::MakeMeshRect(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Cell Grids/Grid of Rectangular Cells");
  setDesc("Creates a 2D mesh of rectangular cells.");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "Rectangle Grid");
  addParm("Rows", "Number of cell rows", "10");
  addParm("Columns", "Number of cell columns", "10");
  addParm("Row Segments", "Number of row segments per cell", "4");
  addParm("Col Segments", "Number of column segments per cell", "4");
  addParm("Row Seg Length", "Length of each segment in row direction", "2.5");
  addParm("Col Seg Length", "Length of each segment in column direction", "2.5");
  addParm("Y Size Func", "Y Cell Size Func", "");
  addParm("Stagger", "Offset of columns with even number in segments", "1");
  addParm("Shape", "Shape", "Rectangle", QStringList() << "Rectangle" << "Ellipse");
}

MakeMeshRect::~MakeMeshRect() = default;

bool MakeMeshRect::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString name = parmComplex(*this, mesh, "CC Name");
  const int rows = parmInt("Rows");
  const int columns = parmInt("Columns");
  const int rowSegments = parmInt("Row Segments");
  const int colSegments = parmInt("Col Segments");
  const double rowSegLength = parmDouble("Row Seg Length");
  const double colSegLength = parmDouble("Col Seg Length");
  const QString ySizeFunc = parm("Y Size Func");
  const int stagger = parmInt("Stagger");
  const QString shape = parm("Shape");
  return target.keepIf(replaceOnSuccess(mesh, name, [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), rows, columns, rowSegments, colSegments, rowSegLength, colSegLength, stagger,
               ySizeFunc, shape);
  }));
}

// A cell is a block of rowSegments by colSegments small quads under one label, not a single face.
// The extra vertices along its sides are what a staggered neighbour joins: with the defaults a
// cell is 10 by 10 and the shift is 2.5, one segment, so shifted corners fall on vertices of the
// next column.
bool MakeMeshRect::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int rows, int columns,
                       int rowSegments, int colSegments, double rowSegLength, double colSegLength, int stagger,
                       const QString& ySizeFunc, const QString& shape)
{
  const double w = colSegLength * colSegments;
  const double h = rowSegLength * rowSegments;
  const double gridWidth = columns * w;
  const double a = gridWidth / 2, b = rows * h / 2;
  // The size function stretches y by f(x / n) through the generator's block system at unit scales.
  CellLayers layers;
  const bool sized = !ySizeFunc.isEmpty();
  if(sized) {
    layers.cellMakerInit();
    layers.openSegSizeFunc(ySizeFunc, layers.segYFunc);
    layers.coordSystem = CellLayers::Block;
    layers.segSz = Point(1.0, 1.0, 1.0);
    layers.useSegYFunc = true;
    // A grid narrower than 1 would give the divisor 0.
    layers.zSegCount = std::max(1, int(gridWidth));
  }
  // The stretch is applied to the finished corners alone. Layout, stagger and the ellipse test
  // below work in unstretched coordinates.
  auto map = [&](const Point& p) { return sized ? layers.calcPoint2D(p) : p; };
  MeshBuilder builder(indexAttr, 2, 1e-10);
  int label = 0;
  for(int c = 0; c < columns; ++c)
    for(int r = 0; r < rows; ++r) {
      // The count also goes up for cells that are left out, so a label tells the place in the
      // grid: c * rows + r + 1, which is 14 for c = 1 and r = 3 with 10 rows.
      ++label;
      const double x0 = c * w;
      const double y0 = r * h + (c % 2 == 1 ? stagger * rowSegLength : 0.0);
      // The ellipse test takes the cell's centre relative to the middle of the grid, with half the
      // grid's width and height as half axes. A shape text other than the two names makes no
      // cells.
      const bool make =
        shape == "Rectangle"
        || (shape == "Ellipse"
            && pointInEllipse(Vector<2, float>(float(float(x0 + w / 2) - a), float(float(y0 + h / 2) - b)), a, b));
      if(!make || rowSegments < 1 || colSegments < 1)
        continue;
      // Inside a cell x and y grow by repeated addition, whereas the next cell starts from a
      // product such as c * w. The two can differ in their last bits, and the builder's tolerance
      // of 1e-10 still makes one vertex of them.
      double y = y0;
      for(int i = 0; i < rowSegments; ++i) {
        const double y1 = y + rowSegLength;
        double x = x0;
        for(int j = 0; j < colSegments; ++j) {
          const double x1 = x + colSegLength;
          builder.addFace({map(Point(x, y, 0)), map(Point(x1, y, 0)), map(Point(x1, y1, 0)), map(Point(x, y1, 0))},
                          label, 0);
          x = x1;
        }
        y = y1;
      }
    }
  return requireBuilt(*this, builder.createMesh(cs));
}

MakeMeshHex::MakeMeshHex(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Cell Grids/Grid of Hexagonal Cells");
  setDesc("Creates a 2D mesh of hexagonal cells.");
  setIcon(QIcon(":/images/Hex.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "Hexagonal Grid");
  addParm("Rows", "Number of cell rows", "10");
  addParm("Columns", "Number of cell columns", "10");
  addParm("Row Length", "Length of each cell in row direction", "6.0");
  addParm("Col Length", "Length of each cell in column direction", "3.4641");
  addParm("Shape", "Shape", "Rectangle", QStringList() << "Rectangle" << "Ellipse");
}

MakeMeshHex::~MakeMeshHex() = default;

bool MakeMeshHex::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString name = parmComplex(*this, mesh, "CC Name");
  const int rows = parmInt("Rows");
  const int columns = parmInt("Columns");
  const double rowLength = parmDouble("Row Length");
  const double colLength = parmDouble("Col Length");
  const QString shape = parm("Shape");
  return target.keepIf(replaceOnSuccess(mesh, name, [&](CCStructure& cs) {
    return run(cs, mesh.indexAttr(), rows, columns, rowLength, colLength, shape);
  }));
}

bool MakeMeshHex::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, int rows, int columns,
                      double rowLength, double colLength, const QString& shape)
{
  // This refuses by a false result where MakePolygon throws. Through replaceOnSuccess both leave
  // the earlier complex in place.
  if(columns <= 0 || rows <= 0 || colLength <= 0 || rowLength <= 0)
    return setErrorMessage("Invalid parameters. Make sure all values are greater 0");
  // s is the length of the level sides and h the distance between them, so a cell is 2 * s wide.
  // The hexagon is regular when h = s * sqrt(3), as with the defaults: 3.4641 * 1.7321 = 6.0.
  const double h = rowLength, s = colLength;
  const double a = 0.75 * columns * s, b = 0.5 * rows * h;
  MeshBuilder builder(indexAttr, 2, 1e-10);
  int label = 0;
  for(int c = 0; c < columns; ++c)
    for(int r = 0; r < rows; ++r) {
      ++label;
      // Columns advance by 1.5 * s, less than a cell's width, so that the slanted sides interlock,
      // and odd columns sit half a row lower. With the defaults the left tip of column 1, row 0 is
      // (5.196, -3), which is also the lower right corner of column 0, row 0. The two become one
      // vertex in the builder.
      const double x = c * 1.5 * s;
      const double y = c % 2 == 0 ? r * h : (r - 0.5) * h;
      const bool make =
        shape == "Rectangle"
        || (shape == "Ellipse" && pointInEllipse(Vector<2, float>(float(x + s - a), float(y - b)), a, b));
      if(!make)
        continue;
      builder.addFace({Point(x, y, 0), Point(x + s / 2, y - h / 2, 0), Point(x + 3 * s / 2, y - h / 2, 0),
                       Point(x + 2 * s, y, 0), Point(x + 3 * s / 2, y + h / 2, 0), Point(x + s / 2, y + h / 2, 0)},
                      label, 0);
    }
  return requireBuilt(*this, ccFromFaces(cs, builder.vertices, builder.faces, builder.faceVertices));
}

DartThrowOnMesh::DartThrowOnMesh(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Point Cloud/Dart Throw On Mesh");
  setDesc("Randomly place points ON the active mesh.\n"
          "When Layers>1 also points UNDER the mesh will be generated in layers.\n"
          "\n"
          "Overwrites the non-active mesh and saves the result as a point cloud there.\n"
          "Requires an active mesh.");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Points", "Maximum number of points to be placed on the mesh (and per layer)", "1000");
  addParm("Min Point Distance", "Minimum distance between two generated points (also in between layers)", "10.0");
  addParm("Shift Layer 1", "Shift of the first layer", "0");
  addParm("Layers", "Total number of layers", "1");
  addParm("Layer Thickness", "Distance between the layers", "10.0");
  addParm("Min Border Distance", "Min Border Distance", "0.0");
  addParm("Layer Weights",
          "Layer Weights (per layer) - enter a number for equal weights or multiple numbers separated by space for "
          "different layer weights",
          "0");
}

DartThrowOnMesh::~DartThrowOnMesh() = default;

bool DartThrowOnMesh::run()
{
  Mesh& mesh = cellMakerMesh(*this, "No mesh selected");
  const QString surface = cellMakerCurrentCC(*this, mesh);
  // The output would be emptied before it is sampled.
  if(surface == PointCloud)
    throw QString("%1::run The current cell complex is the output \"%2\": make the surface to sample current")
      .arg(name(), PointCloud);
  const QString weights = parm("Layer Weights");
  const double minBorderDist = parmDouble("Min Border Distance");
  const double thickness = parmDouble("Layer Thickness");
  const int layers = parmInt("Layers");
  const double shift = parmDouble("Shift Layer 1");
  const double minDist = parmDouble("Min Point Distance");
  const int points = parmInt("Points");
  CCStructure& cs = mesh.ccStructure(surface);
  // The points go straight into the mesh's own complex, not into one built aside: the typed run
  // empties it first, so the points of an earlier run are gone from then on.
  CCStructure& out = mesh.ccStructure(PointCloud);
  mesh.updateProperties(PointCloud);
  const bool ok =
    run(cs, out, mesh.indexAttr(), points, minDist, shift, layers, thickness, minBorderDist, weights);
  showPointCloud(mesh, PointCloud);
  return ok;
}

bool DartThrowOnMesh::run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr, int points,
                          double minDist, double shift, int layers, double thickness, double minBorderDist,
                          const QString& /*weights*/)
{
  out = CCStructure(2);
  // One list serves all layers. Points already placed on one layer thereby take part when the
  // minimum distance is kept on the next.
  std::vector<Vector<3, double>> accepted;
  for(int i = 0; i < layers; ++i) {
    std::vector<Vector<3, double>> unused;
    // Layers are offset evenly: a shift of 5 with a thickness of 10 and 3 layers gives the offsets
    // 5, 15 and 25. The point limit is passed anew for each layer, so it holds per layer and not
    // for the total.
    dartThrowOnMesh(cs, indexAttr, points, minDist, accepted, shift + i * thickness, minBorderDist, unused);
  }
  for(const Vector<3, double>& p : accepted)
    addPointVertex(out, indexAttr, p);
  return true;
}

}

namespace vlt {

namespace {

// The area of a polygon in space about the mean of its corners: NaN when a corner lies on the mean
// or the corners lie on one line (no normal), 0 without corners.
double polygonArea(const std::vector<Point>& p)
{
  if(p.empty())
    return 0.0;
  Point mean(0, 0, 0);
  for(const Point& q : p)
    mean += q;
  mean /= double(p.size());
  std::vector<Point> a;
  for(const Point& q : p)
    a.push_back(q - mean);
  Point normal(0, 0, 0);
  // Dividing by the length gives 0 / 0 for a corner on the mean, and a zero sum does the same in
  // the division of the normal below. CollapsePoints counts on these NaN values to recognise
  // degenerate faces.
  for(std::size_t i = 0; i < a.size(); ++i)
    normal += (a[i] / a[i].norm()) ^ (a[(i + 1) % a.size()] / a[(i + 1) % a.size()].norm());
  normal /= normal.norm();
  double area = 0;
  // Sums twice the signed area of the triangles between the mean and each side. For a unit square
  // the four terms are 0.5 each, together 2, halved to 1. The absolute value removes the sign, so
  // the result does not depend on the winding.
  for(std::size_t i = 0; i < a.size(); ++i)
    area += normal * (a[i] ^ a[(i + 1) % a.size()]);
  return std::fabs(area / 2);
}

} // namespace

CollapsePoints::CollapsePoints(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Tools/Collapse Points");
  setDesc("Regenerate mesh merging duplicate points and edges.");
  setIcon(QIcon(":/images/Hex.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex to create, empty for current", "");
  addParm("Tolerance", "Tolerance to consider points the same", "1e-6");
}

CollapsePoints::~CollapsePoints() = default;

bool CollapsePoints::run()
{
  Mesh& mesh = cellMakerStackMesh(*this, 1);
  const QString source = parmComplex(*this, mesh, "CC Name");
  // The parameter names the complex that is read. The result goes beside it, so "Leaf" stays and
  // "Leaf Collapsed" is made.
  const QString output = source + " Collapsed";
  CCStructure& cs = cellMakerInputCC(*this, mesh, source);
  const double tolerance = parmDouble("Tolerance");
  OutputComplex out(mesh, output);
  run(cs, out.cs(), mesh.indexAttr(), tolerance);
  // The typed run throws when the build fails, so this point is reached with a finished complex
  // only.
  out.keep();
  ccUpdateDrawParms(mesh, source, output, true);
  return true;
}

bool CollapsePoints::run(CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr,
                         double tolerance)
{
  // Written as a negation so that a NaN tolerance is refused as well.
  if(!(tolerance > 0))
    throw QString("%1::run Tolerance must be > 0").arg(name());
  const int dimension = cs.maxDimension();
  MeshBuilder builder(indexAttr, dimension, tolerance);
  int skipped = 0;
  // Faces alone feed the builder, so a vertex or edge that belongs to no face is not carried over
  // to the output.
  for(CCIndex f : cs.cellsOfDimension(2)) {
    std::vector<Point> corners;
    for(CCIndex v : cs.faceVertices(f))
      corners.push_back(vertexPos(indexAttr, v));
    const double area = polygonArea(corners);
    // NaN needs its own test because NaN < tolerance is false and would let the face through. The
    // one tolerance serves both as a distance for joining corners and as the smallest area: at
    // 1e-6 a strip of 1 by 5e-7 is skipped.
    if(std::isnan(area) || area < tolerance) {
      ++skipped;
      continue;
    }
    builder.addFace(corners, indexAttr[f].label, 0);
  }
  std::cerr << "Degenerate faces skipped: " << skipped << std::endl;
  if(!buildAside(builder, out))
    throw buildFailure(QString("%1::run The collapsed complex could not be built").arg(name()));
  return true;
}

PolygonizeTriangles::PolygonizeTriangles(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Tools/Polygonize Triangles");
  setDesc("Convert mesh into polygons with one polygon per label.");
  setIcon(QIcon(":/images/Hex.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "");
  addParm("Max Length", "Maximum length between vertices, 0 keep all, -1 keeps only junctions", "-1.0");
}

PolygonizeTriangles::~PolygonizeTriangles() = default;

bool PolygonizeTriangles::run()
{
  // Finalize shows the output of a run that made it, and nothing after one that failed.
  mesh = nullptr;
  Mesh& target = cellMakerStackMesh(*this, 1);
  const QString source = parmComplex(*this, target, "CC Name");
  // With the plain "Labels" labeling the typed run gets a null map. Another labeling hands on its
  // own map from label to value.
  const AttrMap<int, int>* labelMap = target.labeling() != "Labels" ? target.labelMap(target.labeling()) : nullptr;
  const CCStructure& cs = cellMakerInputCC(*this, target, source);
  const double maxLength = parmDouble("Max Length");
  outName = source + " Polygonized";
  // The polygons are made aside and replace the output only when they were made.
  NewIndexRecords records(target);
  CCStructure out(2);
  if(!run(cs, out, target.indexAttr(), maxLength, labelMap))
    return false;
  records.keep();
  target.ccStructure(outName) = std::move(out);
  raiseLabelCounterPast(target, target.ccStructure(outName));
  target.updateAll(outName, true);
  // Set as the last step, because finalize() takes a mesh that is not null as the sign that
  // outName is ready in it.
  mesh = &target;
  return true;
}

bool PolygonizeTriangles::run(const CCStructure& cs, CCStructure& out, AttrMap<CCIndex, CCIndexData>& indexAttr,
                              double maxLength, const AttrMap<int, int>* labelMap)
{
  const std::vector<CCIndex> faces = activeFaces(cs, indexAttr);
  if(faces.empty())
    return setErrorMessage(QString("%1::run The cell complex has no faces to polygonize").arg(name()));
  if(!polygonizeTriangles(cs, out, indexAttr, faces, maxLength, labelMap))
    return setErrorMessage(QString("%1::run No polygon could be made from the faces").arg(name()));
  return true;
}

// Depends on mesh and outName as run() left them, so it has to follow run() on the same object. A
// null mesh means there is nothing to show and does not count as an error.
bool PolygonizeTriangles::finalize(QWidget*)
{
  if(!mesh)
    return true;
  mesh->drawParms(outName).setGroupVisible("Faces", true);
  mesh->setCCName(outName);
  mesh->drawParms(hiddenName).setAllGroupsVisible(false);
  return true;
}

// The base constructor runs first and sets up the process. The body then replaces just the name,
// which puts the same work under a second menu path.
TriangulateFacesCM::TriangulateFacesCM(const Process& parent) : TriangulateFaces(parent)
{
  setName("Tools/Cell Maker/Tools/Triangulate Faces");
}

TriangulateFacesCM::~TriangulateFacesCM() = default;

RotateMesh2D::RotateMesh2D(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Tools/Rotate Mesh");
  setDesc("Rotate a 2D mesh around the origin (or a vertex if selected)");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex, empty for current", "");
  addParm("Angle", "Rotation angle in degree", "45");
}

RotateMesh2D::~RotateMesh2D() = default;

bool RotateMesh2D::run()
{
  Mesh& mesh = cellMakerStackMesh(*this, 1);
  const QString name = parmComplex(*this, mesh, "CC Name");
  if(!mesh.exists(name))
    throw QString("%1::run No cell complex named: %2").arg(this->name(), name);
  const double angle = parmDouble("Angle");
  CCStructure& cs = mesh.ccStructure(name);
  mesh.updatePositions(name);
  return run(cs, mesh.indexAttr(), angle);
}

bool RotateMesh2D::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, double angle)
{
  const double radians = angle / 180.0 * M_PI;
  // The centre is a copy, not a reference: the loop below also rewrites the vertex it came from,
  // and the remaining vertices still need the old position. When several vertices are selected,
  // the first in the complex's order is taken.
  Point centre(0, 0, 0);
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  for(CCIndex v : vertices)
    if(indexAttr[v].selected) {
      centre = indexAttr[v].pos;
      break;
    }
  // Positions change in place, so runs add up: 45 degrees twice about the same centre turns the
  // mesh by 90.
  for(CCIndex v : vertices)
    indexAttr[v].pos = rotatePoint2D(indexAttr[v].pos, centre, radians);
  return true;
}

MapMeshOnBezier::MapMeshOnBezier(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Tools/Map 2D Mesh On Bezier");
  setDesc("Transfer any 2D mesh from its current X/Y coordinates\n"
          "(Z will be ignored) into the U/V space of the specified\n"
          "Bezier surface.");
  setIcon(QIcon(":/images/LayerFiles.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex to create, empty for current", "");
}

MapMeshOnBezier::~MapMeshOnBezier() = default;

bool MapMeshOnBezier::run()
{
  Mesh& mesh = cellMakerStackMesh(*this, 1);
  const QString cc = parmComplex(*this, mesh, "CC Name");
  if(!mesh.exists(cc))
    throw QString("%1::run No cell complex named: %2").arg(name(), cc);
  const Stack* stack = currentStack();
  if(!stack)
    throw QString("%1::run No current stack").arg(name());
  CCStructure& cs = mesh.ccStructure(cc);
  // The typed run takes the frame's matrix in OpenGL order: the transpose of the mathematical one.
  const Matrix<4, 4, double> stackFrame = transpose(frameMatrix(stack->activeFrame()));
  const bool ok = run(cs, mesh.indexAttr(), stackFrame);
  mesh.updatePositions(cc);
  return ok;
}

bool MapMeshOnBezier::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          Matrix<4, 4, double> stackFrame)
{
  const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
  // An empty complex counts as success, decided before a cutting surface is even asked for.
  if(vertices.empty())
    return true;
  double xmin = 1e20, ymin = 1e20, xmax = -1e20, ymax = -1e20;
  for(CCIndex v : vertices) {
    const Point& p = indexAttr[v].pos;
    xmin = std::min(xmin, p.x());
    xmax = std::max(xmax, p.x());
    ymin = std::min(ymin, p.y());
    ymax = std::max(ymax, p.y());
  }
  // Without an extent the surface parameter would be 0 / 0.
  if(!(xmax > xmin) || !(ymax > ymin))
    throw QString("%1::run The vertices share one x or one y: the mesh spans no area to map").arg(name());
  const CuttingSurface* surface = cuttingSurface();
  if(!surface)
    throw QString("%1::run No cutting surface").arg(name());
  Matrix<4, 4, double> stackInverse;
  if(!inverse(transpose(stackFrame), stackInverse))
    throw QString("%1::run The stack frame cannot be inverted").arg(name());
  // Takes a point from the surface's frame to world space and from there into the stack's own
  // frame, in which the mesh positions are kept. The checks that can throw all come before the
  // loop, so a refusal moves no vertex.
  const Matrix<4, 4, double> m = stackInverse * frameMatrix(surface->frame);
  for(CCIndex v : vertices) {
    // The bounding box is stretched over the unit square: with x from -50 to 50, a vertex at x = 0
    // gets u = 0.5. The box was measured in a pass of its own, since moving vertices while
    // measuring would change it. pos is a reference, so p and q are worked out in full before it
    // is overwritten.
    Point& pos = indexAttr[v].pos;
    const Point p = surface->evalCoord((pos.x() - xmin) / (xmax - xmin), (pos.y() - ymin) / (ymax - ymin));
    const Vector<4, double> q = m * Vector<4, double>(p.x(), p.y(), p.z(), 1.0);
    pos = Point(q[0] / q[3], q[1] / q[3], q[2] / q[3]);
  }
  return true;
}

Voronoi2DRectangle::Voronoi2DRectangle(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Rectangle");
  setDesc("Rectangular Voronoi Mesh\n"
          "Creates a 2D voronoi mesh from scratch constrained by a rectangle by adding\n"
          "random points (voronoi centers) with a minimum distance to previously added points.\n"
          "Indirect Bounding - If Yes the border of the rectangle will feature not-used voronoi cells\n"
          "(uses the CGAL library)");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Name of cell complex to create, empty for current", "Shape");
  addParm("X Size", "X size of the boundary rectangle", "100");
  addParm("Y Size", "Y size of the boundary rectangle", "100");
  addParm("Cells", "Number of voronoi centers to be added", "50");
  addParm("Min Distance", "Minimum distance of the voronoi centers", "10");
  addParm("Indirect Bounding", "Indirect Bounding", "No", booleanChoice());
}

Voronoi2DRectangle::~Voronoi2DRectangle() = default;

bool Voronoi2DRectangle::run()
{
  OutputStack target(*this, parm("Stack"), CurrentStack);
  Mesh& mesh = cellMakerStackMesh(*this, target);
  const QString name = parmComplex(*this, mesh, "CC Name");
  // The shape would be emptied as one of the outputs.
  if(name == PointCloud || name == Voronoi2DName)
    throw QString("%1::run The cell complex \"%2\" is an output of this process").arg(this->name(), name);
  const int xSize = parmInt("X Size");
  const int ySize = parmInt("Y Size");
  const bool indirect = stringToBool(parm("Indirect Bounding"));
  const double minDist = parmDouble("Min Distance");
  const int cells = parmInt("Cells");
  // The shape, the centres and the cells are built apart and put in place once the cells are
  // made, so a refused or failed run leaves the mesh as it was.
  NewIndexRecords records(mesh);
  CCStructure shape(2), cloud(2), out(2);
  auto& indexAttr = mesh.indexAttr();
  // An X Size of 100 gives a radius of 70.7 and corners at x = -50 and x = 50, so the rectangle is
  // centred on the origin. A size of 0 or less is refused by the polygon's own radius check.
  MakePolygon polygon(*this);
  // The polygon's corners lie at ±radius/√2: radii of size/√2 give the rectangle asked for.
  polygon.run(shape, indexAttr, xSize / M_SQRT2, ySize / M_SQRT2, 4, 360);
  if(!run(shape, cloud, out, indexAttr, xSize, ySize, cells, minDist, indirect))
    return setErrorMessage(QString("%1::run The cells could not be built into a cell complex").arg(this->name()));
  records.keep();
  mesh.ccStructure(name) = std::move(shape);
  mesh.ccStructure(PointCloud) = std::move(cloud);
  mesh.ccStructure(Voronoi2DName) = std::move(out);
  raiseLabelCounterPast(mesh, mesh.ccStructure(Voronoi2DName));
  mesh.updateAll(name, true);
  mesh.updateProperties(PointCloud);
  CCDrawParms& draw = mesh.drawParms(Voronoi2DName);
  draw.setGroupVisible("Faces", true);
  draw.setGroupVisible("Edges", true);
  mesh.updateAll(Voronoi2DName, true);
  mesh.setCCName(Voronoi2DName);
  target.keep();
  return true;
}

bool Voronoi2DRectangle::run(CCStructure& shape, CCStructure& pointCloud, CCStructure& out,
                             AttrMap<CCIndex, CCIndexData>& indexAttr, int xSize, int ySize, int cells,
                             double minDist, bool indirectBounding)
{
  // A minimum distance equal to the shorter side is still accepted.
  if(minDist > double(std::min(xSize, ySize)))
    throw QString("%1::run The Min Point Distance must be smaller than X and Y").arg(name());
  DartThrowOnMesh dart(*this);
  // The helper processes are used through their typed runs, so their own text parameters play no
  // part. One layer is thrown at offset 0, on the shape itself, with 0.1 kept from its border. The
  // number of cells is an upper limit, as the minimum distance can leave room for fewer. Should no
  // point be placed at all, the Voronoi run below throws.
  dart.run(shape, pointCloud, indexAttr, cells, minDist, 0.0, 1, 0.0, 0.1, QString());
  Voronoi2D voronoi(*this);
  return voronoi.run(shape, pointCloud, out, indexAttr, indirectBounding);
}

Voronoi2D::Voronoi2D(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Voronoi/Voronoi Cells");
  setDesc("Creates a 2D voronoi mesh from the border of an unlabelled mesh\n"
          "and a point cloud with points inside of the unlabelled mesh");
  setIcon(QIcon(":/images/CHull.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Mesh CC Name", "Name of cell complex to create, empty for current", "");
  addParm("Point Cloud CC Name", "Name of the point cloud mesh", "Point Cloud");
  addParm("Voronoi CC Name", "Name of the point cloud mesh", "Voronoi 2D");
  addParm("Indirect Bounding", "Indirect Bounding", "No", booleanChoice());
}

Voronoi2D::~Voronoi2D() = default;

bool Voronoi2D::run()
{
  Mesh& mesh = cellMakerStackMesh(*this, 1);
  QString border = parm("Mesh CC Name");
  if(border.isEmpty())
    border = mesh.ccName();
  if(border.isEmpty())
    throw QString("%1 Unable to get mesh cell complex").arg(name());
  const QString cloud = parm("Point Cloud CC Name");
  if(cloud.isEmpty())
    throw QString("%1 Unable to get point cloud complex").arg(name());
  const QString output = parm("Voronoi CC Name");
  if(output.isEmpty())
    throw QString("%1 No name specified for output cell complex").arg(name());
  // The output is replaced: an input of the same name would be lost before it is read.
  if(output == border || output == cloud)
    throw QString("%1 The output cell complex \"%2\" is also an input").arg(name(), output);
  CCStructure& borderCC = cellMakerInputCC(*this, mesh, border);
  CCStructure& cloudCC = cellMakerInputCC(*this, mesh, cloud);
  CCStructure built(2);
  if(!run(borderCC, cloudCC, built, mesh.indexAttr(), stringToBool(parm("Indirect Bounding"))))
    return setErrorMessage(QString("%1::run The cells could not be built into a cell complex").arg(name()));
  mesh.ccStructure(output) = std::move(built);
  raiseLabelCounterPast(mesh, mesh.ccStructure(output));
  ccUpdateDrawParms(mesh, border, output, true);
  return true;
}

bool Voronoi2D::run(CCStructure& border, CCStructure& pointCloud, CCStructure& out,
                    AttrMap<CCIndex, CCIndexData>& indexAttr, bool indirectBounding)
{
  if(border.cellsOfDimension(2).empty())
    throw QString("%1::run Mesh has no faces").arg(name());
  if(pointCloud.cellsOfDimension(0).empty())
    throw QString("%1::run Point cloud has no vertices").arg(name());

  std::vector<Point> centres;
  // Tells what a position stands for: 1, 2, 3 and so on for the centres in point cloud order, -1
  // for a border point used as a centre, and no entry, read as 0 by numberOf, for anything else.
  // The lookup needs exactly equal coordinates. Two cloud points at one position share the later
  // number.
  std::map<Point, int> number;
  int i = 0;
  for(CCIndex v : pointCloud.cellsOfDimension(0)) {
    centres.push_back(vertexPos(indexAttr, v));
    number[centres.back()] = ++i;
  }
  Point normal(0, 0, 0);
  // The normal of a single border vertex stands for the whole mesh, which suits a flat border
  // whose normals point the same way.
  if(!border.cellsOfDimension(0).empty())
    normal = indexAttr[border.cellsOfDimension(0).back()].nrml;

  std::vector<CCIndex> edges;
  // An edge with one face lies on the outline, an edge with two faces lies inside and is passed
  // over.
  for(CCIndex e : border.cellsOfDimension(1))
    if(border.incidentCells(e, 2).size() == 1)
      edges.push_back(e);
  // Sorting the edges, and below the two ends of each, makes the order of the segments depend on
  // the indices alone and not on how the complex happens to list its cells.
  std::sort(edges.begin(), edges.end());
  std::vector<std::pair<Point, Point>> segments;
  for(CCIndex e : edges) {
    std::pair<CCIndex, CCIndex> ends = border.edgeBounds(e);
    if(ends.second < ends.first)
      std::swap(ends.first, ends.second);
    const Point a = vertexPos(indexAttr, ends.first), b = vertexPos(indexAttr, ends.second);
    // With indirect bounding the border points act as centres too. Their cells take up the rim and
    // are dropped further down, so the cells that remain end short of the border. A vertex shared
    // by two border edges gets into the list twice.
    if(indirectBounding)
      for(const Point& p : {a, b}) {
        centres.push_back(p);
        number[p] = -1;
      }
    std::cout << "border " << a.x() << " " << a.y() << " " << a.z() << "/" << b.x() << " " << b.y() << " " << b.z()
              << std::endl;
    segments.emplace_back(a, b);
  }
  // The engine receives a closed ring whose first point is repeated at the end. The test for an
  // empty result is needed because front() on an empty vector is undefined.
  std::vector<Point> polygon = orderPolygonSegs(segments, true);
  if(!polygon.empty())
    polygon.push_back(polygon.front());

  CGALVoronoi2D engine;
  engine.setVoronoiCenters(centres);
  engine.calculateVoronoiNew(polygon);
  std::vector<std::vector<Point>> triangles;
  engine.getVoronoiVertices(triangles);

  auto numberOf = [&](const Point& p) {
    const auto it = number.find(p);
    return it == number.end() ? 0 : it->second;
  };
  MeshBuilder builder(indexAttr, 2, 1e-5);
  for(const std::vector<Point>& t : triangles) {
    const Point &c = t[0], &p = t[1], &q = t[2];
    const int nc = numberOf(c), np = numberOf(p), nq = numberOf(q);
    // A triangle that touches a centre taken from the border belongs to the unused rim.
    if(nc == -1 || np == -1 || nq == -1)
      continue;
    // A piece of length zero (a crossing on a corner) has no area and no third vertex.
    const int vc = builder.addVertex(c), vp = builder.addVertex(p), vq = builder.addVertex(q);
    if(vc == vp || vp == vq || vq == vc)
      continue;
    // In a triangle of centre 7 and two cell corners the numbers are 7, 0 and 0, so the largest is
    // the cell's label. This holds whichever of the three places the centre has.
    const int label = std::max({nc, np, nq});
    // Swapping the first two corners reverses the winding. The order is chosen by comparing the
    // triangle's normal with that of the border, so that the faces come out turned the same way as
    // each other.
    if(((p - c) ^ (q - c)) * normal > 0)
      builder.addFace({c, p, q}, label, 0);
    else
      builder.addFace({p, c, q}, label, 0);
  }
  std::cerr << "s " << builder.vertices.size() << "/" << 0 << "/" << 0 << std::endl;
  return ccFromFaces(out, builder.vertices, builder.faces, builder.faceVertices);
}

MeshFromLabels2d::MeshFromLabels2d(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 2D/Labels/Mesh From Labels");
  setDesc("Make a 2D mesh from a 2d (XxYx1) labeled stack.");
  setIcon(QIcon(":/images/Hex.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Store", "Store name, empty for current", "");
  addParm("CC Name", "Cell complex name", "Cells");
}

MeshFromLabels2d::~MeshFromLabels2d() = default;

bool MeshFromLabels2d::run()
{
  const QString stackName = parm("Stack");
  Stack* stack = getStack(stackName, 1);
  if(!stack)
    throw QString("%1::run No current stack or bad stack name: %2").arg(name(), stackName);
  const QString storeName = parm("Store");
  Store* store = stack->getStore(storeName, 4);
  if(!store)
    throw QString("%1::run No current store or bad store name: %2").arg(name(), storeName);
  Mesh* mesh = getMesh(stack->name(), 1);
  if(!mesh)
    throw QString("%1 Unable to get mesh: %2").arg(name(), stack->name());
  const QString cc = parmComplex(*this, *mesh, "CC Name");
  // The typed run may return false, throw, or end by a user cancel. In each of these cases keep()
  // below is not reached.
  OutputComplex out(*mesh, cc);
  if(!run(*stack, *store, out.cs(), mesh->indexAttr()))
    return false;
  out.keep();
  raiseLabelCounterPast(*mesh, mesh->ccStructure(cc));
  ccUpdateDrawParms(*mesh, "", cc, true);
  return true;
}

namespace {

using Side = std::pair<unsigned, unsigned>;
using Corner = Vector<2, double>;

// The shoelace formula, positive when the sides run counterclockwise, as a label's outer outlines
// do, and negative around a hole. A single pixel gives 0 + 1 + 1 + 0, halved to 1. Each side adds
// its own term, so the order of the sides does not matter.
double loopArea(const std::vector<Side>& loop, const std::vector<Corner>& at)
{
  double a = 0;
  for(const Side& s : loop)
    a += at[s.first].x() * at[s.second].y() - at[s.second].x() * at[s.first].y();
  return a / 2;
}

// Even-odd test of a point that lies on no side.
bool insideLoop(const Corner& p, const std::vector<Side>& loop, const std::vector<Corner>& at)
{
  // Counts the sides crossed on the way from the point towards larger x. A level side fails the
  // height test, so the division is never by zero. The callers pass pixel centres, which lie at
  // half units while the corners are whole numbers, and that keeps the point off the sides.
  bool in = false;
  for(const Side& s : loop) {
    const Corner& a = at[s.first];
    const Corner& b = at[s.second];
    if((a.y() > p.y()) != (b.y() > p.y()) && p.x() < a.x() + (p.y() - a.y()) * (b.x() - a.x()) / (b.y() - a.y()))
      in = !in;
  }
  return in;
}

// The faces a label's sides make. A face's boundary may hold several outlines, but it can pass a
// vertex only once: where the label's pixels touch only at a corner, the outlines are walked so
// that they hug each pixel (the sharpest left turn, the label lying left of its sides) and each
// outer outline becomes a face with the holes inside it. `at` holds the corner of each vertex
// number in pixel units.
std::vector<std::vector<Side>> labelFaces(const std::vector<Side>& sides, const std::vector<Corner>& at)
{
  std::map<unsigned, std::vector<std::size_t>> leaving;
  bool pinched = false;
  for(std::size_t i = 0; i < sides.size(); ++i) {
    std::vector<std::size_t>& out = leaving[sides[i].first];
    out.push_back(i);
    // A vertex that two sides of one label leave is a corner where two of its pixels touch only
    // diagonally.
    pinched = pinched || out.size() > 1;
  }
  // Without such a corner the sides stay together as one face, even when the label has holes or
  // separate pieces.
  if(!pinched)
    return {sides};

  std::vector<bool> used(sides.size(), false);
  std::vector<std::vector<Side>> loops;
  for(std::size_t start = 0; start < sides.size(); ++start) {
    if(used[start])
      continue;
    std::vector<Side> loop;
    // The walk ends when it comes back to its first side. That side stays open to choice although
    // it is marked as used, and choosing it makes the loop condition false.
    for(std::size_t i = start; !used[i];) {
      used[i] = true;
      loop.push_back(sides[i]);
      const Corner in = at[sides[i].second] - at[sides[i].first];
      std::size_t next = i;
      // The turn is pi / 2 to the left, 0 straight on and -pi / 2 to the right, and -10 lies below
      // whatever atan2 returns. With the pixels (0, 0) and (1, 1), the side from (1, 0) to (1, 1)
      // can go on to (0, 1), a left turn, or to (2, 1), a right turn. The left one stays on pixel
      // (0, 0), so the two pixels get separate loops.
      double best = -10;
      for(std::size_t j : leaving[sides[i].second]) {
        if(used[j] && j != start)
          continue;
        const Corner out = at[sides[j].second] - at[sides[j].first];
        const double turn = std::atan2(in.x() * out.y() - in.y() * out.x(), in.x() * out.x() + in.y() * out.y());
        if(turn > best) {
          best = turn;
          next = j;
        }
      }
      i = next;
    }
    loops.push_back(std::move(loop));
  }

  // outer and faces run in step: faces[f] starts out as loops[outer[f]]. The tests for holes go
  // back to loops, because holes appended to faces[f] would change its area and its even-odd
  // result.
  std::vector<std::size_t> outer;
  for(std::size_t k = 0; k < loops.size(); ++k)
    if(loopArea(loops[k], at) > 0)
      outer.push_back(k);
  std::vector<std::vector<Side>> faces;
  for(std::size_t k : outer)
    faces.push_back(loops[k]);
  for(std::size_t k = 0; k < loops.size(); ++k) {
    if(loopArea(loops[k], at) > 0)
      continue;
    // The centre of the label's pixel left of the hole's first side lies in the piece around it;
    // of the outer outlines around that centre, the smallest is the piece's own.
    const Side& s = loops[k].front();
    // A hole side from (1, 1) to (1, 2) has d = (0, 1). Its middle (1, 1.5), moved half a unit to
    // the left, gives (0.5, 1.5), the centre of pixel (0, 1).
    const Corner d = at[s.second] - at[s.first];
    const Corner centre = (at[s.first] + at[s.second]) * 0.5 + Corner(-d.y(), d.x()) * 0.5;
    // The value faces.size() stands for no owner found, and a hole that keeps it is added to no
    // face.
    std::size_t owner = faces.size();
    double smallest = 1e300;
    for(std::size_t f = 0; f < outer.size(); ++f) {
      const double area = loopArea(loops[outer[f]], at);
      if(area < smallest && insideLoop(centre, loops[outer[f]], at)) {
        smallest = area;
        owner = f;
      }
    }
    if(owner < faces.size())
      faces[owner].insert(faces[owner].end(), loops[k].begin(), loops[k].end());
  }
  return faces;
}

// True when some vertex lies in more than two of the sides: the complex holds no such face.
bool pinched(const std::vector<Side>& face)
{
  // A side counts at both of its ends, so a vertex that the boundary passes once reaches 2. A
  // count of 3 already shows a second pass.
  std::map<unsigned, int> uses;
  for(const Side& s : face)
    if(++uses[s.first] > 2 || ++uses[s.second] > 2)
      return true;
  return false;
}

} // namespace

// Works in four passes: collect the sides around the pixels of each label, group them into faces,
// give each side one edge, and assemble the complex. Vertices are created in the first two passes,
// before the edges are numbered. The caller's complex is assigned as the last step.
bool MeshFromLabels2d::run(Stack& stack, Store& store, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr)
{
  const Vector<3, unsigned> size = stack.size();
  const Vector<3, double> step = stack.step(), origin = stack.origin();
  const std::size_t nx = size.x(), ny = size.y();
  // Voxels are addressed as x + y * nx, so just the first slice is read. A deeper stack passes
  // this test but adds nothing to the mesh.
  if(store.size() < nx * ny)
    throw QString("%1::run The store holds fewer voxels than its stack").arg(name());
  const auto& data = store.data();
  auto label = [&](std::size_t x, std::size_t y) { return data[x + y * nx]; };
  // A face takes the file's label where the store holds one (Store::cellLabels).
  const std::vector<int> cellLabel = store.cellLabels();
  // The half steps cancel out, which leaves origin + i * step: with a step of 2 and an origin of
  // 10, corner 3 lies at 3.5 * 2 + 10 - 1 = 16. Corners are thus the outer edges of the pixels and
  // not their centres.
  auto corner = [&](std::size_t i, std::size_t j) {
    return Point((i + 0.5) * step.x() + origin.x() - 0.5 * step.x(), (j + 0.5) * step.y() + origin.y() - 0.5 * step.y(),
                 0.5 * step.z() + origin.z() - 0.5 * step.z());
  };

  // Built aside: a cancel leaves the complex as it was.
  CCStructure built(2);
  MeshBuilder builder(indexAttr, 3, 1e-10);
  std::vector<Corner> cornerAt;
  std::map<int, std::vector<Side>> sides;
  // A corner met before has its number already; only new corners go to the builder, whose
  // search for a vertex within the tolerance walks all vertices of one x.
  constexpr unsigned None = ~0u;
  std::vector<unsigned> known((nx + 1) * (ny + 1), None);
  auto vertex = [&](std::size_t i, std::size_t j) {
    unsigned& v = known[i + j * (nx + 1)];
    if(v == None) {
      v = unsigned(builder.addVertex(corner(i, j)));
      // The list grows only when the builder has given out a new number, which keeps cornerAt[v]
      // in step with vertex v of the builder.
      if(v == cornerAt.size())
        cornerAt.emplace_back(double(i), double(j));
    }
    return v;
  };
  auto side = [&](int h, std::size_t i0, std::size_t j0, std::size_t i1, std::size_t j1) {
    const unsigned a = vertex(i0, j0);
    const unsigned b = vertex(i1, j1);
    sides[h].emplace_back(a, b);
  };
  for(std::size_t y = 0; y < ny; ++y)
    for(std::size_t x = 0; x < nx; ++x) {
      const int h = label(x, y);
      if(h == 0)
        continue;
      // Sides run with the label on their left: a lone pixel (0, 0) gives (0, 1) to (0, 0), (1, 0)
      // to (1, 1), (0, 0) to (1, 0) and (1, 1) to (0, 1), one counterclockwise loop. The area
      // signs and left turns in labelFaces depend on this. A side between two labels is recorded
      // once for each, in opposite directions. The image border is tested first, as x - 1 would
      // wrap around at x = 0.
      if(x == 0 || label(x - 1, y) != h)
        side(h, x, y + 1, x, y);
      if(x == nx - 1 || label(x + 1, y) != h)
        side(h, x + 1, y, x + 1, y + 1);
      if(y == 0 || label(x, y - 1) != h)
        side(h, x, y, x + 1, y);
      if(y == ny - 1 || label(x, y + 1) != h)
        side(h, x + 1, y + 1, x, y + 1);
    }
  // The faces, label by label: a label's outlines together, or split where they touch at a
  // corner; a piece whose outline passes a corner twice even after the split (its pixels close a
  // ring only through a corner) becomes one face per pixel.
  std::vector<std::pair<CCIndex, std::vector<Side>>> faces;
  // The map is sorted by label, so faces are made in rising label order.
  for(const auto& entry : sides) {
    if(!progressAdvance(0, 1000))
      throw UserCancelException();
    auto addFace = [&](std::vector<Side> face) {
      const CCIndex f = CCIndexFactory.getIndex();
      indexAttr[f].label = cellLabel[std::size_t(entry.first)];
      faces.emplace_back(f, std::move(face));
    };
    for(std::vector<Side>& face : labelFaces(entry.second, cornerAt)) {
      if(!pinched(face)) {
        addFace(std::move(face));
        continue;
      }
      // The box is measured in corners, and the largest corner is one past the last pixel, hence
      // the loops stop before x1 and y1. An outline around pixel (2, 3) alone has corners up to
      // (3, 4).
      std::size_t x0 = nx, y0 = ny, x1 = 0, y1 = 0;
      for(const Side& s : face) {
        const Corner& c = cornerAt[s.first];
        x0 = std::min(x0, std::size_t(c.x()));
        y0 = std::min(y0, std::size_t(c.y()));
        x1 = std::max(x1, std::size_t(c.x()));
        y1 = std::max(y1, std::size_t(c.y()));
      }
      for(std::size_t y = y0; y < y1; ++y)
        for(std::size_t x = x0; x < x1; ++x) {
          // Both tests are needed: the box can hold other labels inside the piece's holes, and
          // also pixels of the same label that belong to another piece.
          if(label(x, y) != entry.first || !insideLoop(Corner(x + 0.5, y + 0.5), face, cornerAt))
            continue;
          // Corners inside the piece lie on no outline and may be met here for the first time, in
          // which case vertex() adds them to the builder. The four sides run counterclockwise like
          // those of the outlines.
          const unsigned a = vertex(x, y), b = vertex(x + 1, y), c = vertex(x + 1, y + 1), d = vertex(x, y + 1);
          addFace({{a, b}, {b, c}, {c, d}, {d, a}});
        }
    }
    setStatus(QString("Added cell with label %1, with %2 vertices")
                .arg(cellLabel[std::size_t(entry.first)])
                .arg(entry.second.size()));
  }

  // One edge per side of the image, shared by the labels on both sides. Faces of one outline
  // are built in one pass from their corner cycles; faces with holes or several pieces are added
  // one by one with their edge sets.
  std::vector<CCIndex> edges;
  std::vector<Side> edgeVertices;
  std::unordered_map<Side, unsigned, UnsignedPairHash> edgeMap;
  edgeMap.reserve(builder.vertices.size() * 2);
  std::vector<CCIndex> cycleFaces;
  std::vector<std::vector<unsigned>> cycleVertices, cycleEdges;
  std::vector<std::size_t> setFaces;
  std::unordered_map<unsigned, std::size_t> leaving;
  for(std::size_t k = 0; k < faces.size(); ++k) {
    const std::vector<Side>& face = faces[k].second;
    leaving.clear();
    // One entry per vertex is enough, because by now the boundary of a face passes a vertex no
    // more than once.
    for(std::size_t i = 0; i < face.size(); ++i)
      leaving[face[i].first] = i;
    std::vector<unsigned> corners, sideEdges;
    // Follows the sides from the first one until it comes back to it. A ring of 3 by 3 pixels with
    // a hole has 12 outer and 4 inner sides: the walk stops after 12 corners, fewer than 16, so
    // the face goes to setFaces. A single outline uses up all its sides and becomes a cycle.
    for(std::size_t i = 0; corners.size() < face.size();) {
      corners.push_back(face[i].first);
      sideEdges.push_back(getEdge(face[i].first, face[i].second, edges, edgeVertices, edgeMap));
      i = leaving[face[i].second];
      if(i == 0)
        break;
    }
    if(corners.size() == face.size()) {
      cycleFaces.push_back(faces[k].first);
      cycleVertices.push_back(std::move(corners));
      cycleEdges.push_back(std::move(sideEdges));
    } else {
      // The walk above may have covered one outline only. The remaining edges must be listed now,
      // since the complex receives its edges in one call below and the faces added after it refer
      // to them.
      for(const Side& s : face)
        getEdge(s.first, s.second, edges, edgeVertices, edgeMap);
      setFaces.push_back(k);
    }
  }
  // Each edge runs from its lower vertex number to its higher one.
  if(!ccFromFacesAndEdges(built, builder.vertices, edges, edgeVertices, cycleFaces, cycleVertices, cycleEdges))
    throw QString("%1::run The cell complex of the labels could not be built").arg(name());
  for(std::size_t k : setFaces) {
    // The boundary is a set of signed edges without an order, which lets one face hold several
    // outlines. A side from vertex 7 to vertex 3 enters as the edge (3, 7) with a negative sign.
    ccf::OrientedSet boundary;
    for(const Side& s : faces[k].second)
      boundary.insert(ccf::OrientedObject<CCIndex>(edges[getEdge(s.first, s.second, edges, edgeVertices, edgeMap)],
                                                   s.first < s.second ? ccf::POS : ccf::NEG));
    if(!built.addCell(faces[k].first, boundary, ccf::POS))
      return setErrorMessage(QString("%1::run The face of label %2 could not be added to the cell complex")
                               .arg(name())
                               .arg(indexAttr[faces[k].first].label));
  }
  cs = std::move(built);
  return true;
}

// Finds or creates the edge between two vertices, whichever way round they are given: (7, 3) and
// (3, 7) share the key (3, 7). The returned number is a position in both edges and edgeVertices,
// so the two lists must grow together, and a new edge takes their old size as its number.
unsigned getEdge(unsigned a, unsigned b, std::vector<CCIndex>& edges,
                 std::vector<std::pair<unsigned, unsigned>>& edgeVertices,
                 std::unordered_map<std::pair<unsigned, unsigned>, unsigned, UnsignedPairHash>& edgeMap)
{
  const std::pair<unsigned, unsigned> key(std::min(a, b), std::max(a, b));
  const auto found = edgeMap.find(key);
  if(found != edgeMap.end())
    return found->second;
  const unsigned e = unsigned(edges.size());
  edgeMap.emplace(key, e);
  edgeVertices.push_back(key);
  edges.push_back(CCIndexFactory.getIndex());
  return e;
}

// Looks for a step in p that q takes in the opposite direction, as neighbouring faces of equal
// winding do. With p = {1, 2, 3} and q = {5, 3, 2} the step 2 to 3 meets 3 to 2, so the result is
// true. The side from the last vertex back to the first counts only if the list repeats its first
// vertex at the end. Lists with fewer than two entries give false.
bool sharedEdgeExists(const std::vector<CCIndex>& p, const std::vector<CCIndex>& q)
{
  for(std::size_t j = 1; j < q.size(); ++j)
    for(std::size_t i = 0; i + 1 < p.size(); ++i)
      if(p[i] == q[j] && p[i + 1] == q[j - 1])
        return true;
  return false;
}

VLT_REGISTER_PROCESS(MakePolygon);
VLT_REGISTER_PROCESS(MakeMeshRect);
VLT_REGISTER_PROCESS(MakeMeshHex);
VLT_REGISTER_PROCESS(CollapsePoints);
VLT_REGISTER_PROCESS(PolygonizeTriangles);
VLT_REGISTER_PROCESS(TriangulateFacesCM);
VLT_REGISTER_PROCESS(RotateMesh2D);
VLT_REGISTER_PROCESS(MapMeshOnBezier);
VLT_REGISTER_PROCESS(Voronoi2DRectangle);
VLT_REGISTER_PROCESS(Voronoi2D);
VLT_REGISTER_PROCESS(MeshFromLabels2d);

}
