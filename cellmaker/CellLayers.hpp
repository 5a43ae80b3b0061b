#pragma once

// The layered-tissue generator: reads a cell layers file, checks it and builds every cell of every
// layer as a volume bounded by triangles, mapping the integer segment grid (a, r, l) to space in
// one of its coordinate systems. The 2-D grid maker uses it as a point mapper only.

#include "algo/Function.h"
#include "cc/CCIndex.h"
#include "geom/Vector.h"

#include <QString>

#include <cstddef>
#include <functional>
#include <vector>

namespace vlt {

class CCStructure;
class CuttingSurface;
class MeshBuilder;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The default cell layers files and the default segment size function file. False, with nothing
// written, when the file cannot be opened for writing.
bool writeCellLayersFileRadial(const QString& fileName);
bool writeCellLayersFileBlock(const QString& fileName, float xSize, float ySize, float zSize, int xSegs, int ySegs,
                              int zSegs, int xCells, int yCells, int zCells);
bool writeCellMakerFuncFile(const QString& fileName);

class CellLayers {
public:
  enum System { Block = 0, Cylindrical = 1, Hejnowicz = 2, BezierSystem = 3, Spherical = 4 };

  int debug = 0;
  Vector<3, double> segSz{0.0, 0.0, 0.0};
  double epsilon = 0.0;
  Function segYFunc;
  Function segZFunc;
  bool useSegYFunc = false;
  bool useSegZFunc = false;
  std::vector<Vector<3, int>> layerSegs;
  std::vector<Vector<3, int>> layerStart;
  std::vector<Vector<3, int>> layerEnd;
  std::vector<int> stagger;
  std::vector<bool> layerMake;
  // The tissue's length in segments (largest layer end along l); the functions take l / zSegCount.
  int zSegCount = 0;
  std::vector<float> segsTab;
  int coordSystem = Block;
  CuttingSurface* cutSurf = nullptr;
  float uScale = 0, vScale = 0, xScale = 0, yScale = 0;
  float uvScale = 0, xyScale = 0, aParm = 0;
  // Hands out the first of count new labels in a row (throwing when they do not fit), for cells
  // added to a complex's earlier volumes.
  std::function<int(std::size_t count)> newLabels;

  CellLayers() = default;
  CellLayers(const CellLayers&) = delete;
  CellLayers& operator=(const CellLayers&) = delete;

  void cellMakerInit();
  // False for an empty name; throws when a named file cannot be read. Sets no flag.
  bool openSegSizeFunc(const QString& fileName, Function& f);
  void readLayers(const QString& fileName);
  // Reads and checks the file, then builds the tissue into cs (replacing it; with addCells its
  // earlier volumes stay and the new ones take their labels from newLabels). Every failure is
  // a thrown QString (a failed build with the builder's reason), and cs is written only once
  // everything is built.
  void makeCellLayers(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                      bool addCells);
  void makeSegsTab();
  void makeCell(AttrMap<CCIndex, CCIndexData>& indexAttr, MeshBuilder& builder, int a0, int r0, int l0, int na,
                int nr, int nl, int label);
  Vector<3, double> calcPoint(double a, double r, double l) const;
  // The mapping of a 2-D mesh's point: (x, y, z) taken as (l, r, a).
  Vector<3, double> calcPoint2D(Vector<3, double> p) const;

private:
  void checkLayers() const;
};

}
