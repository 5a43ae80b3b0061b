/*
 * Fits two principal curvatures at each active vertex, then turns each pair into one signal value,
 * an optional axis tensor and an optional CSV row. The parameterless run reads the settings, gets
 * the signal and axis by name and calls the longer run, which returns vertex values only. Face
 * values, unit and display range are derived from those afterwards. Inside the longer run the fits
 * fill vectors that run parallel to the vertex list, and a second pass copies them into the
 * attributes. finalize relies on the record that run leaves in _shown.
 */
#include "MeshProcessSignalCurvature.hpp"
#include "MeshProcessSignalArithmetic.hpp"

#include "algo/CellSets.h"
#include "algo/Curvature.h"
#include "algo/FaceAttr.h"
#include "algo/Neighbors.h"
#include "algo/UpdateGeometry.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "cc/CCStructure.h"
#include "data/CalcBounds.h"
#include "data/ColorMapLookup.h"
#include "data/Mesh.h"
#include "geom/SymmetricTensor.h"
#include "io/SaveFile.h"

#include <QStringList>
#include <QTextStream>

#include <cmath>
#include <set>

namespace vlt {

// The functor keeps references only, so the vertex list and both result vectors must outlive it.
// Both vectors must already have one element per vertex, because the calls assign elements and
// never grow the vectors.
MeshProjectCurvatureOp::MeshProjectCurvatureOp(const CCStructure& cs, const AttrMap<CCIndex, CCIndexData>& indexAttr,
                                               const std::vector<CCIndex>& vertices, double radius, bool onlySelected,
                                               std::vector<Matrix<2, 3, double>>& directions,
                                               std::vector<Vector<2, double>>& curvatures)
  : _cs(cs), _indexAttr(indexAttr), _vertices(vertices), _radius(radius), _onlySelected(onlySelected),
    _directions(directions), _curvatures(curvatures)
{
}

void MeshProjectCurvatureOp::operator()(int i) const
{
  // A call writes element i of the two result vectors and nothing else, so calls for different i
  // do not touch each other's results.
  const CCIndex v = _vertices[std::size_t(i)];
  const std::set<CCIndex> around = _radius > 0.0 ? neighbors(_cs, _indexAttr, v, float(_radius)) : _cs.neighbors(v);
  const CCIndexData& centre = _indexAttr[v];
  // The vertex itself is entry 0 of both lists and goes in without the selection test. The loop
  // skips it when it turns up among the neighbours, otherwise it would count twice in the fit.
  std::vector<Vector<3, double>> points{centre.pos}, normals{centre.nrml};
  for(CCIndex u : around) {
    if(u == v)
      continue;
    const CCIndexData& e = _indexAttr[u];
    if(!_onlySelected || e.selected) {
      points.push_back(e.pos);
      normals.push_back(e.nrml);
    }
  }
  calcCurvature(points, normals, _directions[std::size_t(i)], _curvatures[std::size_t(i)]);
}

MeshProjectCurvature::MeshProjectCurvature(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Project Mesh Curvature");
  setDesc("Compute curvature at each node of the mesh, for a given neighborhood size. Curvature values are stored as "
          "signal.\n"
          "The curvatures come from a least-squares fit of a cubic height function over the tangent plane of each "
          "vertex to the positions and normals of its neighbours.");
  setIcon(QIcon(":/images/Curvature.png"));
  // These choices are compared letter by letter in curvatureMeasure and again where the unit is
  // set. A choice renamed only here would get no values at all.
  addParm("Type", "Minimal = minCurv, Maximal = maxCurv, Gaussian = maxCurv * minCurv, SumSquare = maxCurv^2 + "
          "minCurv^2, Average = (maxCurv + minCurv)/2, SignedAverageAbs = sign(max or min) x (abs(maxCurv) + "
          "abs(minCurv))/2",
          "Gaussian", {"Minimal", "Maximal", "Gaussian", "SumSquare", "Average", "SignedAverageAbs"});
  addParm("Neighborhood", "Neighborhood in microns", "5.0");
  addParm("Auto Scale", "Clip max and min signal range according to curvature distribution", "Yes", booleanChoice());
  addParm("Min Curv", "Minimal curvature value displayed", "-50.0");
  addParm("Max Curv", "Maximal curvature value displayed", "50.0");
  addParm("Percentile", "Auto-scale signal range based on curvature percentile", "85.0");
  addParm("Output", "Name of output file, if desired.", "");
  addParm("Signal", "Name of the signal to project curvature", "");
  addParm("Select Nhbd", "Only use selected vertices in neighborhood", "No");
  addParm("Do Axis", "Create axis lines", "Yes");
  addParm("Update Normals", "Update the normals before running", "Yes");
}

MeshProjectCurvature::~MeshProjectCurvature() = default;

bool MeshProjectCurvature::run()
{
  // Clearing comes first, so that a run which ends early does not leave finalize with the record
  // of an earlier run.
  _shown.clear();
  Mesh& mesh = requireCurrentMesh();
  const QString cc = requireCC(mesh, QString());
  const QString type = parm("Type");
  // An empty parameter yields a name built from the type, for example "Gaussian Curvature", so
  // results of different types go to different signals.
  const QString signalName = parm("Signal").isEmpty() ? QString("%1 Curvature").arg(type) : parm("Signal");
  const double radius = parmFloat("Neighborhood");
  const double minCurv = parmFloat("Min Curv"), maxCurv = parmFloat("Max Curv");
  const double percentile = parmFloat("Percentile");

  // This has to be asked before signalAttr fetches the signal by name. The answer decides below
  // whether the default colour map is set, so a signal that was there before keeps the colours it
  // has.
  const bool existed = mesh.signalExists(signalName);
  const CCStructure& cs = mesh.ccStructure(cc);
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);
  // The axis attribute shares the signal's name. A null pointer tells the longer run to leave axes
  // alone.
  AttrMap<CCIndex, SymmetricTensor>* axis = stringToBool(parm("Do Axis")) ? &mesh.axisAttr(cc, signalName) : nullptr;
  _shown.record(&mesh, cc, signalName);

  const bool result = run(cs, ia, axis, signal, parm("Output"), type, radius, stringToBool(parm("Select Nhbd")),
                          stringToBool(parm("Update Normals")));
  if(!result)
    return false;

  // The fit writes vertices only, so the faces must be refilled before the bounds are taken from
  // the signal in the branch without auto scale.
  faceAttrFromVertices(cs, signal, cs.cellsOfDimension(2));
  if(!existed)
    setColors(mesh.signalColorMap(signalName), "Uniform Jet", 0);
  // A curvature is one over a length in microns. Gaussian and SumSquare multiply two of them and
  // so need the inverse square unit.
  const bool squared = type == QLatin1String("Gaussian") || type == QLatin1String("SumSquare");
  mesh.setSignalUnit(squared ? UM_2 : (type == QLatin1String("Anisotropy") ? QString() : UM_1), signalName);
  if(stringToBool(parm("Auto Scale"))) {
    Vector<2, double> range(0.0, 0.0);
    MeshRescaleSignal rescale(*this);
    rescale.run(cs.cellsOfDimension(0), ia, signal, false, percentile, minCurv, maxCurv, range);
    mesh.setSignalBounds(range, signalName);
  } else
    mesh.setSignalBounds(calcBounds(signal), signalName);
  return true;
}

namespace {

// The measure of a curvature pair that the type names; false for a type that has none.
bool curvatureMeasure(const QString& type, double k1, double k2, double& measure)
{
  // For k1 = -4 and k2 = 2 the results are Minimal -4, Maximal 2, Gaussian -8, SumSquare 20,
  // Average -1 and SignedAverageAbs -3. When false is returned, measure has not been assigned and
  // must not be read.
  if(type == QLatin1String("Minimal"))
    measure = std::min(k1, k2);
  else if(type == QLatin1String("Maximal"))
    measure = std::max(k1, k2);
  else if(type == QLatin1String("Gaussian"))
    measure = k1 * k2;
  else if(type == QLatin1String("SumSquare"))
    measure = k1 * k1 + k2 * k2;
  else if(type == QLatin1String("Average"))
    measure = (k1 + k2) / 2.0;
  else if(type == QLatin1String("SignedAverageAbs")) {
    // On equal magnitudes k1 gives the sign: 3 and -3 yield +3, while -3 and 3 yield -3.
    const double dominant = std::abs(k1) >= std::abs(k2) ? k1 : k2;
    measure = std::copysign((std::abs(k1) + std::abs(k2)) / 2.0, dominant);
  } else
    return false;
  return true;
}

// QString::number writes a decimal point whatever the locale, so a number never contains the comma
// that separates the columns.
QString csvNumber(double value) { return QString::number(value, 'g', 10); }

} // namespace

bool MeshProjectCurvature::run(const CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                               AttrMap<CCIndex, SymmetricTensor>* axis, AttrMap<CCIndex, double>& signal,
                               const QString& output, const QString& type, double radius, bool onlySelected,
                               bool updateNormals)
{
  // The order of this list is the index i of everything below: directions, curvatures and CSV
  // rows.
  const std::vector<CCIndex> vertices = activeVertices(cs, indexAttr);
  const std::size_t n = vertices.size();
  // Without active vertices the run counts as a success, and no output file is opened.
  if(n == 0)
    return true;
  std::vector<Matrix<2, 3, double>> directions(n);
  std::vector<Vector<2, double>> curvatures(n);
  // The functor reads the normals of the vertex and of its neighbours, so they have to be renewed
  // before the first fit.
  if(updateNormals) {
    updateFaceGeometry(cs, indexAttr);
    updateVertexNormals(cs, indexAttr);
  }

  // The fits go into the vectors; signal and axis change only after the cancel check.
  const MeshProjectCurvatureOp op(cs, indexAttr, vertices, radius, onlySelected, directions, curvatures);
  progressCells("Computing curvature", n, [&op](std::size_t i) { op(int(i)); });

  parallelCells(n, [&](std::size_t i) {
    const double k1 = curvatures[i][0], k2 = curvatures[i][1];
    // The tensor takes the raw pair and both directions whatever the type is, so the axis is
    // written even when the type has no measure.
    if(axis)
      (*axis)[vertices[i]] = SymmetricTensor(directions[i][0], directions[i][1], Vector<3, double>(k1, k2, 0.0));
    double measure;
    if(curvatureMeasure(type, k1, k2, measure))
      signal[vertices[i]] = measure;
  });

  if(!output.isEmpty()) {
    SaveFile file(output);
    bool written = file.open();
    if(written) {
      QTextStream out(&file.device());
      out.setCodec("UTF-8");
      out << QStringList({"X", "Y", "Z", "Label", "X1", "Y1", "Z1", "X2", "Y2", "Z2", QString("k1 (1/%1)").arg(UM),
                          QString("k2 (1/%1)").arg(UM)})
               .join(',')
          << '\n';
      for(std::size_t i = 0; i < n; ++i) {
        // The twelve fields follow the header row: position, label, first direction, second
        // direction, k1, k2. A change to one needs the same change to the other.
        const CCIndexData& e = indexAttr[vertices[i]];
        QStringList row;
        for(std::size_t k = 0; k < 3; ++k)
          row << csvNumber(e.pos[k]);
        row << QString::number(e.label);
        for(std::size_t r = 0; r < 2; ++r)
          for(std::size_t k = 0; k < 3; ++k)
            row << csvNumber(directions[i][r][k]);
        row << csvNumber(curvatures[i][0]) << csvNumber(curvatures[i][1]);
        out << row.join(',') << '\n';
      }
      // QTextStream buffers its text. Without the flush, the status could miss a late write error
      // and the commit could come before the last rows reached the device.
      out.flush();
      written = out.status() == QTextStream::Ok && file.commit();
    }
    if(!written)
      setErrorMessage(QString("Error, could not open file '%1' for writing. No output written").arg(output));
  }
  return true;
}

bool MeshProjectCurvature::finalize(QWidget* parent) { return _shown.show(parent); }

} // namespace vlt
