/*
 * Finds the main direction of line-like patterns in a mesh signal for each labelled cell. Faces
 * are grouped by label, those near the cell's border are dropped, and the signal may be blurred
 * first. The gradients of the remaining triangles, turned to run along the lines, are summed into
 * one tensor per cell, whose principal axes become the cell axis. The parameterless run checks the
 * mesh and prepares display; the other overload computes and expects current face areas and
 * normals.
 */
#include "MeshProcessFibril.hpp"

#include "MeshProcessSignalFilters.hpp"

#include "algo/Axes.h"
#include "algo/PCA.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <QIcon>

#include <map>
#include <set>

namespace vlt {

using Point = Vector<3, double>;

FibrilOrientations::FibrilOrientations(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Cell Axis/Fibril Orientations");
  setDesc("Compute principle orientations of lines in the mesh signal.\n"
          "Lines run across the signal's gradient: the structure tensor of the gradients, turned a\n"
          "quarter about the surface normal, gives each cell's main line direction and its strength.");
  setIcon(QIcon(":/images/PrincipalOrientations.png"));
  addParm("Border Size", "Width of cell border that is not taken into account for the computation.", "1.0");
  addParm("Min Ratio", "Minimum ratio of inner area (whole cell - border) vs. total area needed for computation.",
          "0.25");
  addParm("Blur Radius", "Radius to blur signal before calculating gradient", "1.0");
  addParm("Scale", "Max size in microns for direction lines", "10.0");
  addParm("Axis Name", "Name of cell axis", "Fibril Orientation");
}

FibrilOrientations::~FibrilOrientations() = default;

bool FibrilOrientations::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw errorText("No current mesh", "::initialize");
  const QString cc = mesh->ccName();
  if(cc.isEmpty())
    throw errorText("No cell complex", "::initialize");
  const QString signal = mesh->signal();
  // The checks come before cellAxisAttr is asked for, so a run refused here has not touched the
  // axis.
  if(!mesh->signalExists(signal))
    throw errorText("No signal available", ":initialize");
  const QString type = mesh->signalType(signal);
  if(type != QLatin1String("Double"))
    throw errorText(QString("Invalid signal type (%1), must be double").arg(type), ":initialize");
  const QString axisName = parm("Axis Name");
  if(axisName.isEmpty())
    throw errorText("No cell axis name", "::initialize");
  const double scale = parmDouble("Scale");
  if(!(scale > 0))
    throw errorText("Scale must be > 0", "::initialize");
  const double borderSize = parmDouble("Border Size"), minRatio = parmDouble("Min Ratio");
  const double blurRadius = parmDouble("Blur Radius");
  const QString labeling = mesh->labeling();
  // The reference points into the mesh, so the computation fills the displayed axis directly.
  AttrMap<int, SymmetricTensor>& axis = mesh->cellAxisAttr(cc, axisName, labeling);
  const CCStructure& cs = mesh->ccStructure(cc);
  const bool result =
    run(cs, mesh->indexAttr(), mesh->signalAttr<double>(signal), borderSize, minRatio, blurRadius, axis);
  if(result) {
    centersNormalsFaces(cs, mesh->indexAttr(), labeling == QLatin1String("Labels") ? nullptr : mesh->labelMap(labeling),
                        mesh->cellAxisCentersNormals(cc, labeling));
    const double b = axisBounds(axis);
    mesh->cellAxisSetBounds(cc, axisName, labeling, 0, Vector<2, double>(scale, b));
    mesh->cellAxisSetBounds(cc, axisName, labeling, 1, Vector<2, double>(scale, b));
    mesh->cellAxisSetBounds(cc, axisName, labeling, 2, Vector<2, double>(0.0, 0.0));
    CCDrawParms& draw = mesh->drawParms(cc);
    draw.setGroupVisible("Cell Axis", true);
    draw.setRenderChoice("Cell Axis", axisName);
  }
  // These updates run whether the computation succeeded or not, because a failing run may already
  // have changed the axis.
  mesh->updateCellAxis();
  mesh->updateProperties();
  mesh->updateDrawChoices();
  return result;
}

namespace {

// The vertices where each label's faces meet another label or the mesh's edge.
std::map<int, std::vector<Point>> borderVertices(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& ia,
                                                 const std::map<int, std::vector<CCIndex>>& faces)
{
  std::map<int, std::vector<Point>> out;
  for(const auto& entry : faces) {
    std::set<CCIndex> border;
    for(CCIndex f : entry.second)
      for(CCIndex e : cs.bounds(f)) {
        // Counts the faces on this edge with the cell's label. Inside the cell there are two; an
        // edge on the mesh's rim has one and so counts as border, even though no other label meets
        // it there. Cobounds that are not real cells are passed over.
        int inside = 0;
        bool other = false;
        for(CCIndex g : cs.cobounds(e))
          if(g.isCell()) {
            if(ia[g].label == entry.first)
              ++inside;
            else
              other = true;
          }
        if(other || inside < 2) {
          const std::pair<CCIndex, CCIndex> ends = cs.edgeBounds(e);
          // The set keeps a vertex once, although neighbouring border edges share it.
          border.insert(ends.first);
          border.insert(ends.second);
        }
      }
    std::vector<Point>& points = out[entry.first];
    for(CCIndex v : border)
      points.push_back(ia[v].pos);
  }
  return out;
}

bool nearBorder(const Point& p, const std::vector<Point>& border, double size)
{
  // Compares squares to save the root. The test is strict: with size 1, a point exactly 1 away is
  // not near.
  for(const Point& b : border)
    if(normsq(p - b) < size * size)
      return true;
  return false;
}

} // namespace

bool FibrilOrientations::run(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                             const AttrMap<CCIndex, double>& signal, double borderSize, double minRatio,
                             double blurRadius, AttrMap<int, SymmetricTensor>& axis)
{
  std::map<int, std::vector<CCIndex>> faces;
  std::map<int, double> total, inner;
  for(CCIndex f : cs.cellsOfDimension(2)) {
    const int label = indexAttr[f].label;
    // Faces without a positive label form no cell of their own, yet borderVertices still sees them
    // as another label, so a cell's edge against them is border.
    if(label <= 0)
      continue;
    faces[label].push_back(f);
    total[label] += indexAttr[f].measure;
  }
  std::map<int, std::vector<Point>> border;
  if(borderSize > 0)
    border = borderVertices(cs, indexAttr, faces);

  const AttrMap<CCIndex, double>* values = &signal;
  AttrMap<CCIndex, double> blurred;
  if(blurRadius > 0) {
    const std::vector<CCIndex> vertices = cs.cellsOfDimension(0);
    // Entries for the vertices are made here in a serial loop, before the parallel blur works on
    // the map. The blur gets the original signal and a separate target, so the caller's signal
    // stays as it was.
    blurred.reserve(vertices.size());
    for(CCIndex v : vertices)
      blurred[v] = signal[v];
    const MeshGaussianBlurOp blur(cs, indexAttr, signal, vertices, blurRadius, blurred);
    parallelCells(vertices.size(), [&](std::size_t i) { blur(int(i)); });
    values = &blurred;
  }

  std::map<int, Matrix<3, 3, double>> tensors;
  for(const auto& entry : faces) {
    const int label = entry.first;
    std::vector<CCIndex> used;
    double area = 0;
    for(CCIndex f : entry.second)
      if(borderSize <= 0 || !nearBorder(indexAttr[f].pos, border[label], borderSize)) {
        used.push_back(f);
        area += indexAttr[f].measure;
      }
    inner[label] = area;
    // With a ratio of 0.25 and a total area of 100, an inner area of 20 leaves the cell without an
    // axis, while 25 is enough.
    if(minRatio * total[label] > area)
      continue;
    // Looks at the cell's border faces too, not just the used ones. It throws before axis is
    // cleared, so the former axis survives.
    for(CCIndex f : entry.second)
      if(cs.faceVertices(f).size() != 3)
        throw QString("%1 Face found with %2 edges, only triangles allowed").arg(name()).arg(cs.bounds(f).size());
    Matrix<3, 3, double>& t = tensors[label];
    for(CCIndex f : used) {
      const std::vector<CCIndex> vs = cs.faceVertices(f);
      const Point g = triangleGradient(indexAttr[vs[0]].pos, indexAttr[vs[1]].pos, indexAttr[vs[2]].pos,
                                       (*values)[vs[0]], (*values)[vs[1]], (*values)[vs[2]]);
      const Point& n = indexAttr[f].nrml;
      // Removes the part of the gradient along the normal, then turns the rest a quarter. For n =
      // (0,0,1) and g = (2,0,0.5) this gives (0,2,0), which adds 4 * a to t(1,1).
      const Point r = n ^ (g - (g * n) * n);
      const double a = indexAttr[f].measure;
      for(std::size_t i = 0; i < 3; ++i)
        for(std::size_t j = 0; j < 3; ++j)
          t(i, j) += a * r[i] * r[j];
    }
  }

  axis.clear();
  for(const auto& entry : tensors) {
    const double area = inner[entry.first];
    // With a minimum ratio of 0, a cell can get this far with no inner faces; skipping it avoids
    // dividing by zero.
    if(!(area > 0))
      continue;
    PCA pca;
    // Dividing by the area gives a mean, so the strengths of large and small cells can be
    // compared. A failure here leaves axis with just the cells done so far.
    if(!pca(entry.second / area))
      return setErrorMessage("Error performing PCA");
    axis[entry.first] = SymmetricTensor(pca.p1, pca.p2, pca.ev);
  }
  return true;
}

VLT_REGISTER_PROCESS(FibrilOrientations);

} // namespace vlt
