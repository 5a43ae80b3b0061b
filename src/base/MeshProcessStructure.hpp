#pragma once

// Processes that change the structure of a cell complex: subdivision (everywhere, by signal, along
// label borders and 3D borders), bisection, edge, quad and face splits, triangulation, merges, edge
// flips and mirrored faces. Each is a thin shell around a structure edit of the layer
// (algo/StructureEdits.h) with the mesh's subdivision hook, so that labels, selection, measures and
// signals follow each split.

#include "VLTSubdivide.hpp"

#include "algo/CellSets.h"
#include "base/StringParsers.h"
#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "data/Mesh.h"

#include <QIcon>
#include <QString>

#include <vector>

namespace vlt {

class CCStructure;
class Subdivide;

// "Mesh/Structure/Subdivide Triangles".
class SubdivideTriangles : public Process {
public:
  SubdivideTriangles(const Process& parent);
  bool run() override;
};

// "Mesh/Structure/Subdivide Label Borders".
class SubdivideLabelBorders : public Process {
public:
  SubdivideLabelBorders(const Process& parent);
  bool run() override;
  // Unlabels the border vertices (ends of edges between faces of different labels, -1 counting as
  // 0, or on the mesh's edge) and every face touching one, and subdivides those faces. False when
  // there is no border.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, Subdivide* hook);
};

// "Mesh/Structure/Subdivide Bisect Triangle".
class SubdivideBisectTriangle : public Process {
public:
  SubdivideBisectTriangle(const Process& parent);
  bool run() override;
  // Bisects the active triangles (maxArea 0) or those of area above maxArea.
  bool run(Mesh& mesh, CCStructure& cs, double maxArea, Subdivide* hook);
};

// "Mesh/Structure/Subdivide Bisect Wedge".
class SubdivideBisectWedge : public Process {
public:
  SubdivideBisectWedge(const Process& parent);
  bool run() override;
  // Bisects the active wedges (maxArea 0) or those with a triangle of area above maxArea.
  bool run(Mesh& mesh, CCStructure& cs, double maxArea, Subdivide* hook);
};

// "Mesh/Structure/Flip Edges".
class FlipEdges : public Process {
public:
  FlipEdges(const Process& parent);
  bool run() override;
};

// "Mesh/Structure/Merge Volumes".
class MergeVolumes : public Process {
public:
  MergeVolumes(const Process& parent);
  bool run() override;
  // Joins two volumes across their one shared face; the new volume takes the first one's label and
  // selection and the summed measure. Throws a QString when they share no face or several, or lie
  // on the same side of it; the complex is then unchanged.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, CCIndex first, CCIndex second, Subdivide* hook);
};

// "Mesh/Structure/Merge Faces".
class MergeFaces : public Process {
public:
  MergeFaces(const Process& parent);
  bool run() override;
};

// "Mesh/Structure/Mirror Faces".
class MirrorFaces : public Process {
public:
  MirrorFaces(const Process& parent);
  bool run() override;
  // Gives each face a twin on the same edges, bounded the other way, with a copy of its record and
  // the label. False, with the twin's record removed and a message set, when the complex refuses a
  // twin; the twins made before it stay.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, int label);
};

// "Mesh/Structure/Subdivide Borders 3D".
class SubdivideBorders3D : public Process {
public:
  SubdivideBorders3D(const Process& parent);
  bool run() override;
  // Cuts each face of more than 2 threshold vertices from the middle of its run of unselected
  // vertices to the nearest selected vertex at least threshold steps away both ways; faces without
  // such a vertex go to the bad-face file (none written for an empty name). False when a cut fails.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, int threshold,
           bool recursive, const QString& selectFile, Subdivide* hook);
};

// "Mesh/Structure/Split Edges".
class SplitEdges : public Process {
public:
  SplitEdges(const Process& parent);
  bool run() override;
  // Splits the active edges longer than length (all for 0).
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, double length, Subdivide* hook);
  // Splits exactly these edges, each once.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& edges, Subdivide* hook);
};

// "Mesh/Structure/Subdivide Adaptive by Signal".
class SubdivideAdaptiveBySignal : public Process {
public:
  SubdivideAdaptiveBySignal(const Process& parent);
  bool run() override;
  // Subdivides each triangle whose area reaches its target, interpolated between the two areas by
  // where its signal lies between the two percentiles of the faces' signal.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces,
           AttrMap<CCIndex, double>& signal, double lowMaxArea, double highMaxArea, double lowPercentile,
           double highPercentile, Subdivide* hook);
};

// "Mesh/Structure/Split Quads".
class SplitQuads : public Process {
public:
  SplitQuads(const Process& parent);
  bool run() override;
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, Subdivide* hook);
};

// "Mesh/Structure/Triangulate Faces". Constructor and run() are inline so that a plug-in can derive
// from the class; the typed run lives in this library.
class TriangulateFaces : public Process {
public:
  TriangulateFaces(const Process& parent) : Process(parent)
  {
    setName("Mesh/Structure/Triangulate Faces");
    setDesc("Triangulate selected faces of a mesh");
    setIcon(QIcon(":/images/Triangle.png"));
    addParm("Max Area", "Max area of the triangles, 0 for no max", "10.0");
    addParm("Split Edges", "Split edges first, uses sqrt(2 * MaxArea)", "No", booleanChoice());
    addParm("Insert Points", "Insert points inside the cell", "Yes", booleanChoice());
    addParm("Smooth Passes", "Passes to smooth inserted points", "3");
    addParm("Aspect Ratio", "Fail if triangulation has a triangle with aspect ratio higher, 0 means don't check",
            "10.0");
  }

  bool run() override
  {
    Mesh* mesh = currentMesh();
    if(!mesh)
      throw QString("%1::run No mesh selected").arg(name());
    const QString ccName = mesh->ccName();
    if(ccName.isEmpty())
      throw QString("%1::run No cell complex").arg(name());
    CCStructure& cs = mesh->ccStructure(ccName);
    CCIndexDataAttr& indexAttr = mesh->indexAttr();
    VLTSubdivide hook(*mesh);
    const bool result = run(cs, indexAttr, activeFaces(cs, indexAttr), parmDouble("Max Area"),
                            stringToBool(parm("Split Edges")), stringToBool(parm("Insert Points")),
                            parmInt("Smooth Passes"), parmDouble("Aspect Ratio"), &hook);
    if(result)
      mesh->updateAll(ccName, true);
    return result;
  }

  // Splits the faces' edges longer than sqrt(2 maxArea) first (with splitEdges and maxArea > 0),
  // then triangulates each face and smooths its inserted vertices. True when a face was
  // triangulated or an edge split. The hook is not used.
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, double maxArea,
           bool splitEdges, bool insertPoints, int smoothPasses, double maxAspectRatio, Subdivide* hook);
};

// "Mesh/Structure/Divide Faces".
class DivideFaces : public Process {
public:
  DivideFaces(const Process& parent);
  bool run() override;
  bool run(CCStructure& cs, CCIndexDataAttr& indexAttr, const std::vector<CCIndex>& faces, Subdivide* hook);
};

} // namespace vlt
