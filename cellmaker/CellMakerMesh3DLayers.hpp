#pragma once

// "Tools/Cell Maker/Mesh 3D/Cell Layers": the layered-tissue makers, one per coordinate system,
// and the processes that write default layer and segment size function files.

#include "cc/CCIndex.h"
#include "core/Process.h"

#include <QString>

namespace vlt {

class CCStructure;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

class CellLayersFileRadial : public Process {
public:
  CellLayersFileRadial(const Process& parent);
  ~CellLayersFileRadial() override;
  bool run() override;
};

class CellLayersFileBlock : public Process {
public:
  CellLayersFileBlock(const Process& parent);
  ~CellLayersFileBlock() override;
  bool run() override;
  bool run(const QString& fileName, float xSize, float ySize, float zSize, int xSegs, int ySegs, int zSegs,
           int xCells, int yCells, int zCells);
};

class CellMakerSegSizeFuncs : public Process {
public:
  CellMakerSegSizeFuncs(const Process& parent);
  ~CellMakerSegSizeFuncs() override;
  bool run() override;
  // Writes the Y file and, only when that succeeded, the Z file.
  bool run(const QString& yFile, const QString& zFile);
};

// The typed runs of the makers build the whole tissue first and replace cs only on success; with
// addCells the earlier volumes of cs stay beside the new ones. Errors of the file are thrown.

class CellMakerMakeRadial : public Process {
public:
  CellMakerMakeRadial(const Process& parent);
  ~CellMakerMakeRadial() override;
  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
           const QString& segYFile, const QString& segZFile, bool addCells);
};

class CellMakerMakeSpherical : public Process {
public:
  CellMakerMakeSpherical(const Process& parent);
  ~CellMakerMakeSpherical() override;
  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
           const QString& segYFile, const QString& segZFile, bool addCells);
};

class CellMakerMakeBezier : public Process {
public:
  CellMakerMakeBezier(const Process& parent);
  ~CellMakerMakeBezier() override;
  bool run() override;
  // Lays the shared cutting surface's Bezier flat into the x-y plane (its first row and column on
  // the x axis) and maps the tissue through it.
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName, bool addCells,
           float uScale, float vScale, float xScale, float yScale);
};

class CellMakerMakeHejnowicz : public Process {
public:
  CellMakerMakeHejnowicz(const Process& parent);
  ~CellMakerMakeHejnowicz() override;
  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
           const QString& segYFile, bool addCells, float uvScale, float xyScale, float aParm);
};

class CellMakerMakeBlock : public Process {
public:
  CellMakerMakeBlock(const Process& parent);
  ~CellMakerMakeBlock() override;
  bool run() override;
  bool run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
           const QString& segYFile, const QString& segZFile, bool addCells);
};

}
