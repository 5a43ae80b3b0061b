// The processes of per-cell axes: registration, signal gradients, volume averages, projections,
// signals from axes, clearing, growth of faces and line widths.

#include "AxisTestUtil.h"

#include "CCTestMeshes.h"
#include "Registrations.h"
#include "ThreadCount.h"

#include "MeshProcessAxis.hpp"
#include "MeshProcessCellAxis.hpp"
#include "MeshProcessFibril.hpp"
#include "MeshProcessPDG.hpp"

#include "algo/UpdateGeometry.h"
#include "cc/CCStructure.h"
#include "data/ColorMap.h"
#include "data/ColorMapLookup.h"

#include <map>

using namespace vlt;
using namespace axistest;

// Runs the processes for per-cell axes on small meshes whose answers are known by hand or come
// from an outside eigenvalue calculation. A typical case builds a labelled grid or a pair of
// cubes, fills a named attribute, runs a process on the fixture's setup and reads the result back
// from the mesh under the output name. Refusals are checked as exact message text captured by
// thrownText, where empty text means the run threw nothing. Steps within a test share one mesh,
// and several depend on entries, selections or parameters left by the step before, so their order
// matters.
class AxisProcesses : public Axes {};

TEST_F(AxisProcesses, RegisterInFileOrder)
{
  // Each entry is keyed by the typeid of the process class, so renaming a class breaks the build
  // here, while a changed menu path has to be edited in the string beside it.
  test::expectRegisteredInOrder(setup,
                                {
                                  {typeid(SaveAxisAttr).name(), "Mesh/Axis/Save Axis Attribute"},
                                  {typeid(LoadAxisAttr).name(), "Mesh/Axis/Load Axis Attribute"},
                                  {typeid(ClearAxisAttr).name(), "Mesh/Axis/Clear Axis Attribute"},
                                  {typeid(AxisFacePDGs).name(), "Mesh/Axis/Face PDGs"},
                                  {typeid(ProjectAxis).name(), "Mesh/Axis/Axis Project"},
                                  {typeid(AxisSignal).name(), "Mesh/Axis/Axis Signal"},
                                  {typeid(SignalGradient).name(), "Mesh/Axis/Signal Gradient"},
                                  {typeid(SetAxisLineWidth).name(), "Mesh/Axis/Set Axis Line Width"},
                                  {typeid(VolumeAxisFromFaces).name(), "Mesh/Axis/Volume Axis From Faces"},
                                },
                                true);
  test::expectRegisteredInOrder(setup,
                                {
                                  {typeid(CellAxisSave).name(), "Mesh/Cell Axis/Save"},
                                  {typeid(CellAxisLoad).name(), "Mesh/Cell Axis/Load"},
                                  {typeid(MeshShapePCA).name(), "Mesh/Cell Axis/Shape Analysis/PCA"},
                                  {typeid(CellAxisProjectDirs).name(), "Mesh/Cell Axis/Project Dirs"},
                                  {typeid(CellAxisProjectAxis).name(), "Mesh/Cell Axis/Project Axis"},
                                  {typeid(CellAxisAverage).name(), "Mesh/Cell Axis/Average"},
                                  {typeid(CellAxisLineWidth).name(), "Mesh/Cell Axis/Cell Axis Line Width"},
                                  {typeid(CellAxisFromSignalGradient).name(), "Mesh/Cell Axis/Signal Gradient"},
                                  {typeid(CellAxisArrows).name(), "Mesh/Cell Axis/Arrows"},
                                },
                                true);
  test::expectRegisteredInOrder(setup,
                                {
                                  {typeid(FibrilOrientations).name(), "Mesh/Cell Axis/Fibril Orientations"},
                                  {typeid(CheckCorrespondence).name(), "Mesh/Cell Axis/PDG/Check Correspondence"},
                                  {typeid(ComputePDGs).name(), "Mesh/Cell Axis/PDG/Compute PDGs"},
                                });
  test::expectRegisteredInOrder(setup,
                                {
                                  {typeid(CheckCorrespondence).name(), "Mesh/Cell Axis/PDG/Check Correspondence"},
                                  {typeid(ComputePDGs).name(), "Mesh/Cell Axis/PDG/Compute PDGs"},
                                },
                                true);
}

TEST_F(AxisProcesses, SignalGradientOfLinearSignalRunsAlongItOnAnyThreadCount)
{
  const Cells cells = grid("Grid", 6, 5, 1.0, [](const P3&) { return 1; });
  AttrMap<CCIndex, double>& s = mesh->signalAttr<double>("Ramp");
  // The ramp 3x + 2 is linear, so its gradient is (3, 0, 0) on every triangle, whatever the
  // triangle's shape. The tensors hold the unit direction, so the factor 3 does not appear in the
  // expected values below.
  for(CCIndex v : cells.vertices)
    s[v] = 3.0 * mesh->indexAttr()[v].pos[0] + 2.0;
  mesh->setSignal("Ramp");
  std::map<CCIndex, SymmetricTensor> runs[2];
  for(int round = 0; round < 2; ++round) {
    // Both rounds write to the same attribute. Without this clear, entries from round 0 could hide
    // faces that round 1 failed to fill.
    mesh->axisAttr("Grid", "Ramp Gradient").clear();
    SignalGradient p(setup);
    testutil::withThreads(round == 0 ? 1 : 0, [&] { EXPECT_EQ(thrownText([&] { p.run(); }), ""); });
    const AxisAttr& axis = mesh->axisAttr("Grid", "Ramp Gradient");
    // The copy keeps round 0's result alive, since the next round clears the attribute that axis
    // refers to. An ordered map also makes the two runs comparable entry by entry.
    runs[round] = std::map<CCIndex, SymmetricTensor>(axis.begin(), axis.end());
  }
  ASSERT_EQ(runs[0].size(), cells.faces.size());
  // No tolerance is added here: splitting the faces over threads must not change the result of any
  // face.
  EXPECT_EQ(runs[0], runs[1]);
  for(const auto& e : runs[0]) {
    EXPECT_LT(norm(e.second.ev1() - P3(1, 0, 0)), 1e-12);
    // The second direction is the first crossed with the face normal: x cross z = (0, -1, 0). Its
    // sign is checked too, so a flipped normal would fail here.
    EXPECT_LT(norm(e.second.ev2() - P3(0, -1, 0)), 1e-12);
    EXPECT_EQ(e.second.evals(), P3(1, 1, 1));
  }
  // Only the first direction is shown, at scale 1 / bound = 1.
  const ColorMap& cm = mesh->axisColorMap("Grid", "Ramp Gradient");
  EXPECT_TRUE(isVisible(cm, 0));
  EXPECT_FALSE(isVisible(cm, 1));
  EXPECT_EQ(cm.channels[0].bounds[0], 1.0);

  // A flat signal has no gradient: no entry, nothing that is not a number.
  AttrMap<CCIndex, double> flat;
  AxisAttr out;
  SignalGradient p(setup);
  // This overload takes the geometry, faces, signal and output directly and bypasses the mesh's
  // named attributes. The signal map has no entries, so all vertices read the same default value
  // and the gradient vanishes.
  p.run(mesh->ccStructure("Grid"), mesh->indexAttr(), cells.faces, flat, out);
  EXPECT_TRUE(out.empty());
  SignalGradient none(setup);
  mesh->setSignal("");
  EXPECT_EQ(thrownText([&] { none.run(); }), "Mesh/Axis/Signal Gradient::run No signal");
}

namespace {

// The values belong to e1, e2 and the direction perpendicular to both, in that order. They need
// not be sorted: tA below has 1 along y, 3 along x and 2 along z.
SymmetricTensor tensor(const P3& e1, const P3& e2, const P3& values) { return SymmetricTensor(e1, e2, values); }

// Writes the nine entries row by row, so i = 5 is m(1, 2). The matrices passed in are symmetric,
// so reading them by columns would give the same result.
QJsonArray flat(const Matrix<3, 3, double>& m)
{
  QJsonArray out;
  for(std::size_t i = 0; i < 9; ++i)
    out.append(m(i / 3, i % 3));
  return out;
}

} // namespace

TEST_F(AxisProcesses, VolumeAxisFromFacesIsTheAreaWeightedMeanTensor)
{
  const cctest::Soup soup = cctest::twoCubes();
  CCStructure& cs = mesh->ccStructure("Cubes");
  cs = CCStructure(3);
  ASSERT_TRUE(cctest::build(cs, soup));
  auto& ia = mesh->indexAttr();
  // The integer divisions lay the vertices out as 3 x 2 x 2 points, x running fastest: n = 7 gives
  // (1, 0, 1). Both cubes therefore have side 1.
  for(unsigned n = 0; n < 12; ++n)
    ia[soup.vertices[n]].pos = P3(n % 3, (n / 3) % 2, n / 6);
  // Must follow the positions, because the face areas used as weights are derived from them.
  ASSERT_TRUE(updateGeometry(cs, ia));
  mesh->setCCName("Cubes");
  // The faces of cube A (the shared wall too) carry tA, the other faces of cube B carry tB.
  const SymmetricTensor tA = tensor(P3(0, 1, 0), P3(1, 0, 0), P3(1, 3, 2));
  // The direction (0.6, 0.8, 0) has length 1 and lies off the coordinate axes, and one value is
  // negative, so mixed-up components or lost signs show in the result.
  const SymmetricTensor tB = tensor(P3(0.6, 0.8, 0), P3(0, 0, 1), P3(0.5, -1, 4));
  AxisAttr& faces = mesh->axisAttr("Cubes", "Shape");
  // Volume faces are listed by number from 1, with the sign giving orientation: an entry of -3
  // means soup.faces[2].
  for(int f : soup.volumeFaces[0])
    faces[soup.faces[std::size_t(std::abs(f) - 1)]] = tA;
  // The shared wall appears in cube B's list with a negative sign. Skipping it keeps the tA it
  // received above.
  for(int f : soup.volumeFaces[1])
    if(f > 0)
      faces[soup.faces[std::size_t(f - 1)]] = tB;
  // All faces have area 1, so the weighted mean is a plain mean of six: five faces with tB and the
  // wall with tA. The matrices are averaged, not the directions or the sorted values.
  const Matrix<3, 3, double> meanB = (5.0 * tB.toMatrix() + tA.toMatrix()) / 6.0;
  // The order of the matrices is the index k used by expectEigh: 0 for cube A, 1 for cube B's
  // mean, 2 for tB alone.
  const test::OracleResult r =
    oracle("eigh", QJsonObject{{"matrices", QJsonArray{flat(tA.toMatrix()), flat(meanB), flat(tB.toMatrix())}}});
  VLT_PYTHON_OR_SKIP(r);
  const QJsonArray values = r.json().value("values").toArray(), vectors = r.json().value("vectors").toArray();
  // Values are compared with their signs, but directions only up to sign, because an eigenvector
  // and its negative are equally valid.
  const auto expectEigh = [&](const SymmetricTensor& t, int k) {
    const QJsonArray v = values[k].toArray(), e = vectors[k].toArray();
    EXPECT_LT(norm(t.evals() - P3(v[0].toDouble(), v[1].toDouble(), v[2].toDouble())), 1e-12) << k;
    EXPECT_LT(parallelError(t.ev1(), point(e[0])), 1e-10) << k;
    EXPECT_LT(parallelError(t.ev2(), point(e[1])), 1e-10) << k;
  };

  VolumeAxisFromFaces p(setup);
  p.setParm("Axis Name", "Shape");
  ASSERT_EQ(thrownText([&] { p.run(); }), "");
  const AxisAttr& avg = mesh->axisAttr("Cubes", "Shape-Avg");
  ASSERT_EQ(avg.size(), 2u);
  const SymmetricTensor a = avg[soup.volumes[0]];
  // The result comes out sorted although tA was not: 3 along x, 2 along z, 1 along y.
  EXPECT_LT(norm(a.evals() - P3(3, 2, 1)), 1e-12);
  EXPECT_LT(parallelError(a.ev1(), P3(1, 0, 0)), 1e-12);
  EXPECT_LT(parallelError(a.ev2(), P3(0, 0, 1)), 1e-12);
  expectEigh(a, 0);
  expectEigh(avg[soup.volumes[1]], 1);

  // With a face of cube B selected only selected faces count: A gets nothing new.
  mesh->axisAttr("Cubes", "Shape-Avg").clear();
  // This face belongs to cube B alone, so B's mean over one face is tB itself, matrix 2 of the
  // oracle. The avg reference taken earlier is read again after the clear and the second run.
  ia[soup.faces[9]].selected = true; // the x = 2 face
  ASSERT_EQ(thrownText([&] { p.run(); }), "");
  ASSERT_EQ(avg.size(), 1u);
  expectEigh(avg[soup.volumes[1]], 2);
  p.setParm("Axis Name", "");
  mesh->setCCName("");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Axis/Volume Axis From Faces::run No cell complex");
}

TEST_F(AxisProcesses, ProjectSignalClearAndLineWidth)
{
  const Cells cells = grid("Grid", 2, 1, 1.0, [](const P3&) { return 1; });
  AxisAttr& axis = mesh->axisAttr("Grid", "A");
  axis[cells.faces[0]] = tensor(P3(1, 0, 0), P3(0, 1, 0), P3(3, 2, 1));
  axis[cells.faces[1]] = tensor(P3(0, 1, 0), P3(0, 0, 1), P3(5, 4, -1));
  axis[cells.faces[2]] = tensor(P3(0, 0, 1), P3(1, 0, 0), P3(2, 1, 0.5));

  // Default directions, frame that does not turn: values (Tyy, Txx, Tzz).
  ProjectAxis project(setup);
  project.setParm("Axis Name", "A");
  ASSERT_EQ(thrownText([&] { project.run(); }), "");
  const SymmetricTensor t = mesh->axisAttr("Grid", "A-Projected")[cells.faces[1]];
  EXPECT_EQ(t.ev1(), P3(0, 1, 0));
  EXPECT_EQ(t.ev2(), P3(1, 0, 0));
  // Face 1 has 5 along y, 4 along z and -1 along the remaining x. Measured along y, x, z this
  // reads 5, -1, 4: the values follow the requested directions and are not sorted again.
  EXPECT_EQ(t.evals(), P3(5, -1, 4));
  const struct {
    const char* first;
    const char* second;
    const char* error;
  } refused[] = {
    {"1 0 0", "1 1 0", "Mesh/Axis/Axis Project::run First and second direction are not orthogonal 0.707107"},
    {"0 0 0", "1 0 0", "Mesh/Axis/Axis Project::run Invalid first direction"},
    {"1 0 0", "0 0 0", "Mesh/Axis/Axis Project::run Invalid second direction"},
  };
  // The process object keeps its parameters between runs, so both directions are set for each row.
  // The 0.707107 in the first message is the dot product of the normalized directions, 1 /
  // sqrt(2).
  for(const auto& row : refused) {
    project.setParm("First Direction", row.first);
    project.setParm("Second Direction", row.second);
    EXPECT_EQ(thrownText([&] { project.run(); }), row.error);
  }

  // Signal of the values: the first or second principal value, or the trace l1 + l2; a type
  // outside these is refused.
  const struct {
    const char* type;
    double value;
  } types[] = {{"PD1", 3}, {"PD2", 2}, {"Trace", 5}};
  for(const auto& row : types) {
    AxisSignal signal(setup);
    signal.setParm("Axis", "A");
    signal.setParm("Type", row.type);
    ASSERT_EQ(thrownText([&] { signal.run(); }), "");
    // The output name joins the axis name and the type, as in "A PD1", and the run also makes it
    // the mesh's current signal.
    const QString name = QString("A %1").arg(row.type);
    EXPECT_EQ(mesh->signal(), name);
    EXPECT_EQ(mesh->signalAttr<double>(name)[cells.faces[0]], row.value) << row.type;
  }
  {
    AxisSignal signal(setup);
    signal.setParm("Axis", "A");
    signal.setParm("Type", "PD3");
    EXPECT_EQ(thrownText([&] { signal.run(); }), "Parameter 'Type' must be one of 'PD1', 'PD2', 'Trace', got 'PD3'");
    // The type must be checked before the output is created, so a refused run leaves no empty
    // signal behind.
    EXPECT_FALSE(mesh->signalExists("A PD3"));
  }

  // Line width: 0 and words refused, 0.5 taken.
  const struct {
    const char* width;
    const char* error;
  } widths[] = {
    {"0", "Mesh/Axis/Set Axis Line Width:run Width must be > 0"},
    {"wide", "Parameter 'Width' must be a number, got 'wide'"},
  };
  for(const auto& row : widths) {
    SetAxisLineWidth w(setup);
    w.setParm("Axis Name", "A");
    w.setParm("Width", row.width);
    EXPECT_EQ(thrownText([&] { w.run(); }), row.error);
  }
  SetAxisLineWidth w(setup);
  w.setParm("Axis Name", "A");
  w.setParm("Width", "0.5");
  EXPECT_EQ(thrownText([&] { EXPECT_TRUE(w.run()); }), "");
  EXPECT_EQ(mesh->axisLineWidth("Grid", "A"), 0.5);

  // Clear: the default "All" reads as No and erases the selected faces' entries only.
  mesh->indexAttr()[cells.faces[1]].selected = true;
  ClearAxisAttr clear(setup);
  clear.setParm("Axis Name", "A");
  ASSERT_EQ(thrownText([&] { clear.run(); }), "");
  // Three faces had entries and only face 1 is selected. The axis reference from the start of the
  // test sees the erasure directly.
  EXPECT_EQ(axis.size(), 2u);
  EXPECT_EQ(axis.count(cells.faces[1]), 0u);
  // Face 1 is still selected, but this mode ignores the selection and removes the two unselected
  // entries as well.
  clear.setParm("Erase All", "Yes");
  ASSERT_EQ(thrownText([&] { clear.run(); }), "");
  EXPECT_TRUE(axis.empty());
  clear.setParm("Axis Name", "B");
  EXPECT_EQ(thrownText([&] { clear.run(); }), "Mesh/Axis/Clear Axis Attribute:run No axis named (B) exists");
}

TEST_F(AxisProcesses, FacePDGsAgainstAScaledCopyMatchedByCellIndex)
{
  const Cells cells = grid("Grid", 3, 2, 1.0, [](const P3&) { return 1; });
  ASSERT_NE(setup.getStack("Stack2", Process::CreateStack), nullptr);
  Mesh* other = setup.getMesh("Stack2", Process::CurrentStack);
  ASSERT_NE(other, nullptr);
  // The second mesh gets a complex without cells, only to give its results a place. The faces come
  // from the first mesh, and the second contributes vertex positions.
  other->ccStructure("Later");
  other->setCCName("Later");
  // The other mesh holds the vertices under the same cell indices, stretched 2 along y.
  for(CCIndex v : cells.vertices) {
    const P3 p = mesh->indexAttr()[v].pos;
    other->indexAttr()[v].pos = P3(p[0], 2 * p[1], p[2]);
  }
  AxisFacePDGs p(setup);
  ASSERT_EQ(thrownText([&] { p.run(); }), "");
  const AxisAttr& a1 = mesh->axisAttr("Grid", "Face PDGs");
  const AxisAttr& a2 = other->axisAttr("Later", "Face PDGs");
  ASSERT_EQ(a1.size(), cells.faces.size());
  ASSERT_EQ(a2.size(), cells.faces.size());
  for(CCIndex f : cells.faces) {
    // Doubling y stretches by 2 along y and 1 along x. The flat triangles have no extent along
    // their normal, hence the third value 0.
    EXPECT_LT(norm(a1[f].evals() - P3(2, 1, 0)), 1e-12);
    EXPECT_LT(parallelError(a1[f].ev1(), P3(0, 1, 0)), 1e-12);
    // The second mesh stores its own tensors under the first mesh's face indices. The stretch runs
    // along y, so the main direction is y on that side too.
    EXPECT_LT(parallelError(a2[f].ev1(), P3(0, 1, 0)), 1e-12);
  }
  EXPECT_EQ(mesh->axisColorMap("Grid", "Face PDGs").channels[0].bounds[0], 0.5);
  p.setParm("Other Stack", "Nowhere");
  EXPECT_EQ(thrownText([&] { p.run(); }), "Mesh/Axis/Face PDGs::run Invalid stack name or no current stack: Nowhere");
}
