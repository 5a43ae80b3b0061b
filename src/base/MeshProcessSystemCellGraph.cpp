/*
 * Reads per-cell measures from a PLY file into label-keyed attribute maps, and gathers such maps
 * back into records meant for a writer. Loading works in two passes over the vertex element: the
 * first turns each usable property into a plan, the second creates and fills one map per plan,
 * keyed by the file's label column. The processes at the end wrap this for the user: the load
 * process settles a file name in initialize, stores it as a parameter, and run reads it from
 * there. The two save processes only report that writing is not available.
 */
#include "MeshProcessSystemCellGraph.hpp"

#include "ui_PlyCellGraphDlg.h"

#include "base/StringParsers.h"
#include "data/Attributes.h"
#include "data/Mesh.h"
#include "io/PlyFile.h"

#include <QDebug>
#include <QDir>
#include <QFileDialog>
#include <QTreeWidgetItem>

#include <algorithm>
#include <cstdint>
#include <iostream>

namespace vlt {

bool loadCellGraphPLYGeneral(Mesh& mesh, const QString& fileName)
{
  // The element, property and value pointers used below come from this object, so it has to stay
  // in scope until the last map is filled.
  PlyFile ply;
  if(!ply.parseHeader(fileName))
    throw QString("Cannot parse PLY file header: %1").arg(ply.errorString());
  if(!ply.parseContent())
    throw QString("Unable to parse contents of PLY file: %1").arg(ply.errorString());
  const PlyFile::Element* vertex = ply.element("vertex");
  if(!vertex)
    throw QString("The cell graph file %1 has no vertex element").arg(fileName);
  const PlyFile::Property* labelProp = vertex->property("label");
  const std::int32_t* labels = labelProp ? labelProp->values<std::int32_t>() : nullptr;
  // A vertex element with no items may lack the label property: labels is then null, but the fill
  // loops below run zero times and never read it.
  if(!labels && vertex->count() > 0)
    throw QString("The vertex element of the cell graph file %1 needs a label property of type int").arg(fileName);
  const std::size_t n = std::size_t(vertex->count());

  // Everything is decided before the first map is touched.
  enum Kind { None, Int, Double, VectorKind, TensorKind };
  // What the second pass needs to know about one property: where its data are, which map type
  // receives them, and for lists how many numbers to take per item. Width stays 0 for scalar
  // properties.
  struct Plan {
    const PlyFile::Property* prop;
    Kind kind;
    std::size_t width;
  };
  std::vector<Plan> plans;
  for(std::size_t k = 0; k < vertex->propertyCount(); ++k) {
    const PlyFile::Property* p = vertex->property(k);
    // The label is the key of every map, so it does not become a measure itself.
    if(p->name() == "label")
      continue;
    Plan plan{p, None, 0};
    // Properties that match no branch, such as lists of integers, keep the kind None and are left
    // out without an error. The check for n > 0 guards the read of item 0 further down.
    if(!p->isList() && p->memType() == PlyFile::INT)
      plan.kind = Int;
    else if(!p->isList() && p->memType() == PlyFile::FLOAT)
      plan.kind = Double;
    else if(p->isList() && p->memType() == PlyFile::FLOAT && n > 0) {
      // The first item's list decides the kind and how many numbers each item gives.
      plan.width = p->list<float>(0).size();
      // A first list of 2 numbers makes the property a vector and one of 6 makes it a tensor, even
      // if later items are longer or shorter. An empty first list leaves the kind at None, so the
      // whole property is skipped.
      if(plan.width >= 1 && plan.width <= 3)
        plan.kind = VectorKind;
      else if(plan.width > 3)
        plan.kind = TensorKind;
    }
    if(plan.kind != None)
      plans.push_back(plan);
  }

  for(const Plan& plan : plans) {
    const QString& name = plan.prop->name();
    switch(plan.kind) {
    case Int: {
      auto& map = mesh.attributes.attrMap<int, int>("Measure Label Int " + name, true);
      // Clearing first keeps labels from an earlier load under the same name from surviving beside
      // the new ones. The other cases do the same.
      map.clear();
      const std::int32_t* v = plan.prop->values<std::int32_t>();
      // Row i of the property belongs to the label in row i. When a label occurs twice, the later
      // row overwrites the earlier one.
      for(std::size_t i = 0; i < n; ++i)
        map[labels[i]] = v[i];
      break;
    }
    case Double: {
      auto& map = mesh.attributes.attrMap<int, double>("Measure Label Double " + name, true);
      map.clear();
      const float* v = plan.prop->values<float>();
      for(std::size_t i = 0; i < n; ++i)
        map[labels[i]] = double(v[i]);
      break;
    }
    case VectorKind: {
      auto& map = mesh.attributes.attrMap<int, Vector<3, double>>("Measure Label Vector " + name, true);
      map.clear();
      for(std::size_t i = 0; i < n; ++i) {
        // An item with a shorter list gives only the numbers it has.
        const auto list = plan.prop->list<float>(i);
        Vector<3, double> v;
        // Bounded by both lengths: with a width of 2, an item of 3 numbers gives its first 2, and
        // an item of 1 number gives just that one.
        for(std::size_t c = 0; c < std::min(plan.width, list.size()); ++c)
          v[c] = double(list[c]);
        map[labels[i]] = v;
      }
      break;
    }
    case TensorKind: {
      auto& map = mesh.attributes.attrMap<int, SymmetricTensor>("Measure Label Tensor " + name, true);
      map.clear();
      for(std::size_t i = 0; i < n; ++i) {
        const auto list = plan.prop->list<float>(i);
        double num[9] = {0, 0, 0, 0, 0, 0, 0, 0, 0};
        // The third bound protects the array of nine. With a width of 6, num[0] to num[5] are
        // filled and the last vector stays zero; with a width of 12, the numbers from the tenth on
        // are dropped.
        for(std::size_t c = 0; c < std::min({plan.width, list.size(), std::size_t(9)}); ++c)
          num[c] = double(list[c]);
        map[labels[i]] = SymmetricTensor(Vector<3, double>(num[0], num[1], num[2]),
                                         Vector<3, double>(num[3], num[4], num[5]),
                                         Vector<3, double>(num[6], num[7], num[8]));
      }
      break;
    }
    case None: break;
    }
  }
  return true;
}

void createPlyDataFromAttr(Mesh& mesh, QStringList attrNames, std::vector<PlyCellData>& cellData,
                           std::vector<PlyWallData>&)
{
  for(const QString& full : attrNames) {
    // Empty parts are kept so that joining the words again restores the name exactly, including
    // double blanks within it.
    const QStringList words = full.split(' ', Qt::KeepEmptyParts);
    if(words.size() < 3 || words[0] != "Measure" || words[1] != "Label")
      continue;
    PlyCellData record;
    // Everything after the third word is the measure's name: "Measure Label Double Cell Area"
    // gives "Cell Area".
    record.name = words.mid(3).join(' ');
    std::size_t entries = 0;
    if(words[2] == "Double") {
      // The type is set inside the loop, so a map without entries yields a record whose type is
      // empty. That record is still appended below.
      for(const auto& e : mesh.attributes.attrMap<int, double>(full, true)) {
        record.floatMap[e.first] = float(e.second);
        record.type = "float";
      }
      entries = record.floatMap.size();
    } else if(words[2] == "Vector") {
      for(const auto& e : mesh.attributes.attrMap<int, Vector<3, double>>(full, true)) {
        record.vectorMap[e.first] = Vector<3, float>(float(e.second[0]), float(e.second[1]), float(e.second[2]));
        record.type = "vector";
      }
      entries = record.vectorMap.size();
    } else if(words[2] == "Tensor") {
      for(const auto& e : mesh.attributes.attrMap<int, SymmetricTensor>(full, true)) {
        record.tensorMap[e.first] = e.second;
        record.type = "tensor";
      }
      entries = record.tensorMap.size();
    } else
      continue;
    qDebug() << full;
    std::cout << " attr " << entries << std::endl;
    cellData.push_back(record);
  }
}

bool savePLYCellGraphDorvak(Mesh&, const QString&, bool) { return false; }

bool savePLYCellGraphGeneral(Mesh&, std::vector<PlyCellData>&, std::vector<PlyWallData>&, const QString&, bool)
{
  return false;
}

// ---- processes ----------------------------------------------------------------------------

LoadPlyFileCellGraph::LoadPlyFileCellGraph(const Process& parent) : Process(parent)
{
  setName("Mesh/System/ToDo Quorvel/Load Cell Graph Ply File");
  setDesc("Loads Cell Graph data from a file and creates Attribute Maps from the data.");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "The stack name of the mesh to load", "");
  addParm("File Name", "File name to load", "");
}

LoadPlyFileCellGraph::~LoadPlyFileCellGraph() = default;

bool LoadPlyFileCellGraph::initialize(QWidget* parent)
{
  QString fileName = parm("File Name");
  // The file dialog appears only when no name is set and there is a window. Without a window an
  // empty name makes initialize return false.
  if(fileName.isEmpty() && parent)
    fileName = QFileDialog::getOpenFileName(parent, "Load Cell Graph Ply File", QDir::currentPath(),
                                            "PLY files (*.ply)");
  if(fileName.isEmpty())
    return false;
  // "cells" becomes "cells.ply", while "cells.PLY" is kept as it is.
  if(!fileName.endsWith(".ply", Qt::CaseInsensitive))
    fileName += ".ply";
  // Stored back because run takes the name from the parameter, not from this function.
  setParm("File Name", fileName);
  return true;
}

bool LoadPlyFileCellGraph::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No current mesh");
  return run(*mesh, parm("File Name"));
}

bool LoadPlyFileCellGraph::run(Mesh& mesh, const QString& fileName)
{
  // The result needs no check: the loader either returns true or throws a QString, which passes
  // through to the caller.
  loadCellGraphPLYGeneral(mesh, fileName);
  return true;
}

SavePlyFile::SavePlyFile(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Save Cell Graph Ply File");
  setDesc("Save a standard PLY file and a cell graph PLY file with specified attributes.\n"
          "If Dorvak's file is selected than it will create a file with a fixed set of attributes.");
  setIcon(QIcon(":/images/MakeHeatMap.png"));
  addParm("Stack", "The stack name of the mesh to save, empty for current", "");
  addParm("File Name", "Name of file to save", "");
  addParm("Dorvak's File", "Write file in format defined with Dorvak", "No", booleanChoice());
}

SavePlyFile::~SavePlyFile() = default;

bool SavePlyFile::initialize(QWidget*) { return true; }

bool SavePlyFile::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No current mesh");
  return run(*mesh, parm("File Name"), stringToBool(parm("Dorvak's File")));
}

bool SavePlyFile::run(Mesh&, QString, bool)
{
  // The arguments are ignored and no file is opened; the message is the whole effect of a run.
  return setErrorMessage(QString("%1: writing cell-graph PLY files is not available").arg(name()));
}

void SavePlyFile::selectAll(Ui_PlyCellGraphDlg& form)
{
  for(int i = 0; i < form.attrMapTree->topLevelItemCount(); ++i)
    form.attrMapTree->topLevelItem(i)->setCheckState(1, Qt::Checked);
}

void SavePlyFile::unselectAll(Ui_PlyCellGraphDlg& form)
{
  for(int i = 0; i < form.attrMapTree->topLevelItemCount(); ++i)
    form.attrMapTree->topLevelItem(i)->setCheckState(1, Qt::Unchecked);
}

MeshSaveExtendedPly::MeshSaveExtendedPly(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Save Extended PLY");
  setDesc("Save a mesh into a known mesh format");
  setIcon(QIcon(":/images/save.png"));
  addParm("Stack", "The stack name of the mesh to save, empty for current", "");
  addParm("File Name", "File name to save.", "");
}

MeshSaveExtendedPly::~MeshSaveExtendedPly() = default;

bool MeshSaveExtendedPly::run()
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw QString("No current mesh");
  return run(*mesh, parm("File Name"));
}

bool MeshSaveExtendedPly::run(Mesh&, const QString&)
{
  return setErrorMessage(QString("%1: writing extended PLY files is not available").arg(name()));
}

}
