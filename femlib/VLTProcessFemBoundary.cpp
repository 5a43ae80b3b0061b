// Loads and boundary conditions written onto the cells before a mechanics run.

#include "FemSetupCommon.h"
#include "VLTProcessFemSetup.h"

#include "algo/CellSets.h"
#include "base/StringParsers.h"

#include <atomic>

namespace vlt::fem {

namespace {

// The membrane element of a loaded face, with its vertices.
void setUpMembrane(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements, CCIndex face)
{
  elements[face].setVertices(cs, indexAttr, face);
}

// Value and label of a face load, signed in a 3-D complex; faces of no or two volumes keep theirs.
template <typename Record> void storeSigned(const CCStructure& cs, Record& record, CCIndex face, double value, int label)
{
  double sign;
  if(!faceValueSign(cs, face, sign))
    return;
  record.value = sign * value;
  record.label = label;
}

// Serves both Pressure and PressureEdge, as it needs just a value and a label. The membrane is set
// up before the sign is asked for, so a face whose load stays as it was still gets its element and
// a record. The label is stored as given, a negative one included.
template <typename Record>
void setMembraneLoad(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
                     AttrMap<CCIndex, Record>& loads, const CellList& faces, double value, int label)
{
  forCells(faces, [&](CCIndex f) {
    setUpMembrane(cs, indexAttr, elements, f);
    storeSigned(cs, loads[f], f, value, label);
  });
}

}

// Leaves the membrane elements alone. Unlike the overload that takes elements, a negative label
// here keeps the old one: value 2 with label -1 on a face of sign -1 stores -2 and does not touch
// the label.
bool SetPressure::run(const CCStructure& cs, AttrMap<CCIndex, Pressure>& pressure, const CellList& faces, double value,
                      int label)
{
  const bool volumes = cs.maxDimension() > 2;
  forCells(faces, [&](CCIndex f) {
    Pressure& record = pressure[f];
    // With volumes present, a face that is not in the complex is reported and passed over before
    // its sign is asked for; the loop goes on with the others.
    if(volumes && !cs.hasCell(f)) {
      reportLine(QString("%1::run Cell %2 not in cell complex").arg(name()).arg(f.value));
      return;
    }
    double sign;
    if(!faceValueSign(cs, f, sign))
      return;
    record.value = sign * value;
    if(label >= 0)
      record.label = label;
  });
  reportLine(QString("%1::run Pressure set for %2 faces").arg(name()).arg(faces.size()));
  return true;
}

bool SetPressure::run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
                      AttrMap<CCIndex, Pressure>& pressure, const CellList& faces, double value, int label)
{
  setMembraneLoad(cs, indexAttr, elements, pressure, faces, value, label);
  reportLine(QString("%1::run Pressure set for %2 faces").arg(name()).arg(faces.size()));
  return true;
}

// Fills the per-volume values that SetFacePressureFromVolumes turns into face loads, so it has to
// run before that process for the new value to count.
bool Set3DCellPressure::run(CCStructure cs, const IndexAttr& indexAttr, DoubleAttr& volumePressure, double value)
{
  for(CCIndex v : selectedCells(cs, indexAttr, 3))
    volumePressure[v] = value;
  return true;
}

bool SetFacePressureFromVolumes::run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
                                     AttrMap<CCIndex, Pressure>& pressure, const DoubleAttr& volumePressure)
{
  if(cs.maxDimension() < 3)
    throw QString("%1::run Must be a 3D mesh").arg(name());
  const CellList faces = selectedCells(cs, indexAttr, 2);
  forCells(faces, [&](CCIndex f) {
    setUpMembrane(cs, indexAttr, elements, f);
    Pressure& record = pressure[f];
    // Starting again from 0 makes the result depend on the present volume pressures alone, so
    // repeated runs do not add up. The label is not touched.
    record.value = 0;
    // The two sides push against each other: 5 in the volume that has the face as positive and 3
    // in the other give 5 - 3 = 2, and equal pressures cancel. A volume without an entry counts as
    // 0 and gains none, because find does not insert.
    for(CCIndex v : faceVolumes(cs, f)) {
      const auto it = volumePressure.find(v);
      if(it == volumePressure.end())
        continue;
      record.value += cs.ro(v, f) == ccf::POS ? it->second : -it->second;
    }
  });
  reportLine(QString("%1::run Pressure set for %2 faces").arg(name()).arg(faces.size()));
  return true;
}

bool SetEdgePressure::run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
                          AttrMap<CCIndex, PressureEdge>& pressure)
{
  const double value = parmDouble("Pressure Edge");
  const int label = parmInt("Pressure Edge Label");
  const CellList faces = selectedCells(cs, indexAttr, 2);
  setMembraneLoad(cs, indexAttr, elements, pressure, faces, value, label);
  reportLine(QString("%1::run Edge Pressure set for %2 faces").arg(name()).arg(faces.size()));
  return true;
}

bool SetFacesForIndenter::run(const CCStructure& cs, IndexAttr& indexAttr, TriangleAttr& elements,
                              AttrMap<CCIndex, Indentation>& indentation)
{
  const int label = parmInt("Indenter Label");
  const CellList faces = selectedCells(cs, indexAttr, 2);
  // The loop body may run on several threads, hence the atomic. Relaxed order is enough, since the
  // total is read after the loop and guards no other data.
  std::atomic<std::size_t> marked{0};
  forCells(faces, [&](CCIndex f) {
    setUpMembrane(cs, indexAttr, elements, f);
    Indentation& record = indentation[f];
    // Filled but not stored: here faceValueSign serves as a filter for the faces that can carry a
    // load.
    double sign;
    if(!faceValueSign(cs, f, sign))
      return;
    record.indenterFace = true;
    record.label = label;
    marked.fetch_add(1, std::memory_order_relaxed);
  });
  reportLine(QString("%1::run Indenter set for %2 faces").arg(name()).arg(marked.load()));
  return true;
}

// A negative flag leaves the component as it is, 0 frees it and a positive one is stored. Flags
// (1, -1, 0) on a record (0, 1, 1) give (1, 1, 0).
bool SetDirichlet::run(const CCStructure& cs, const IndexAttr& indexAttr, AttrMap<CCIndex, Dirichlet>& dirichlet,
                       const Point3i& flags)
{
  const CellList vertices = selectedCells(cs, indexAttr, 0);
  forCells(vertices, [&](CCIndex v) {
    Dirichlet& record = dirichlet[v];
    if(!indexAttr[v].selected)
      return;
    for(int k = 0; k < 3; ++k)
      if(flags[k] >= 0)
        record.fixed[k] = flags[k];
  });
  reportDirichletCount(*this, vertices.size());
  return true;
}

bool SetNeumann::run(const CCStructure& cs, IndexAttr& indexAttr, const CellList& faces, TriangleAttr& elements,
                     AttrMap<CCIndex, Neumann>& neumann)
{
  const Point3d direction = vectorFrom<Point3d>(parmNumbers("Direction"));
  const double amount = parmDouble("Amount");
  const int label = parmInt("Neumann Label");
  forCells(faces, [&](CCIndex f) {
    setUpMembrane(cs, indexAttr, elements, f);
    // Replaces the whole record. No side sign is applied, so the direction holds as given for the
    // listed faces, however they are oriented.
    neumann[f] = Neumann{direction, amount, label};
  });
  reportLine(QString("%1::run Neumann set for %2 faces").arg(name()).arg(faces.size()));
  return true;
}

}
