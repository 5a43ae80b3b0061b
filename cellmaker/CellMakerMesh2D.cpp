#include "CellMakerMesh2D.hpp"

#include "CellMakerFrame.hpp"
#include "CellMakerUtils.hpp"

#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QIcon>

#include <vector>

namespace vlt {

namespace {

const QString PointCloud = "Point Cloud";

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
  CCStructure& cs = mesh.ccStructure(surface);
  CCStructure& out = mesh.ccStructure(PointCloud);
  mesh.updateProperties(PointCloud);
  const QString weights = parm("Layer Weights");
  const double minBorderDist = parm("Min Border Distance").toDouble();
  const double thickness = parm("Layer Thickness").toDouble();
  const int layers = parm("Layers").toInt();
  const double shift = parm("Shift Layer 1").toDouble();
  const double minDist = parm("Min Point Distance").toDouble();
  const int points = parm("Points").toInt();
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
  std::vector<Vector<3, double>> accepted;
  for(int i = 0; i < layers; ++i) {
    std::vector<Vector<3, double>> unused;
    dartThrowOnMesh(cs, indexAttr, points, minDist, accepted, shift + i * thickness, minBorderDist, unused);
  }
  for(const Vector<3, double>& p : accepted)
    addPointVertex(out, indexAttr, p);
  return true;
}

}
