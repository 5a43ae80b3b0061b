// Wedge shells as the extrusion processes make them, solved as a plate pulled along its length
// and compared with a bar under a distributed axial load.

#include "FemModel.h"

#include "ElasticWedge6.h"
#include "StatusTexts.h"
#include "StderrCapture.h"
#include "VLTProcessFemSetup.h"

#include "CellMakerMesh3D.hpp"
#include "MeshProcessCreation.hpp"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vlt::test {
namespace {

class WedgePlate : public FemModel {
protected:
  static constexpr double L = 20, W = 2, E = 100, nu = 0.3, traction = 0.01;

  // The plate of 20 x 2 unit squares, two triangles each, in z = 0 with normals +z, extruded into
  // one layer of 80 wedges (made current); the complex's name.
  QString parallel(double distance)
  {
    const Cells s = addSurface(*mesh, "Plate", plane(unsigned(L), unsigned(W), 1.0, 0));
    mesh->indexAttr()[s.vertices.front()].selected = true;  // the centre, whose normal all share
    ExtrudeTrianglesParallel extrude(setup);
    extrude.setParm("Distance", QString::number(distance));
    EXPECT_TRUE(extrude.initialize(nullptr));
    EXPECT_TRUE(extrude.run());
    return "PlateExtruded";
  }
  QString faces(double distance)
  {
    addSurface(*mesh, "Plate", plane(unsigned(L), unsigned(W), 1.0, 0));
    ExtrudeFaces extrude(setup);
    extrude.setParm("Distance", QString::number(distance));
    EXPECT_TRUE(extrude.run());
    return "Plate Extruded";
  }
  // The cell maker's columns of one cell of one segment: the segment size is the thickness.
  QString cellMaker(double distance)
  {
    addSurface(*mesh, "Plate", plane(unsigned(L), unsigned(W), 1.0, 0));
    CellMakerExtrudeFaces extrude(setup);
    AttrMap<int, int> labels;
    EXPECT_TRUE(extrude.run(*mesh, mesh->ccStructure("Plate"), mesh->ccStructure("Plate Cells"), labels, 1, distance,
                            1, 0));
    mesh->setCCName("Plate Cells");
    return "Plate Cells";
  }

  // Reference set by the model's process; traction along +x on the faces in z = 0, rollers at
  // x = 0 (x held there, y on the line y = 0) and z held on the loaded face, so that the load off
  // the mid-plane does not bend the plate while the other face is free to thin.
  void setUpRun(const QString& cc)
  {
    CCStructure& cs = mesh->ccStructure(cc);
    auto* refCfg = process<fem::SetRefCfg>("Set Reference Configuration");
    ASSERT_NE(refCfg, nullptr);
    const ParmsSet wedges(*refCfg, {{"Element Type", "Linear Wedge"}, {"Element Attribute", "Wedge Elements"}});
    {
      StderrCapture err;
      ASSERT_TRUE(refCfg->run()) << err.text();
      ASSERT_EQ(err.text(), "SetRefCfg::run: Reference configurations set for 80 volumes.\n");
    }
    elementDerivs->setParm("Element Type", "Linear Wedge");
    elementDerivs->setParm("Element Attribute", "Wedge Elements");
    for(CCIndex v : cs.cellsOfDimension(3))
      records<fem::TransIsoMaterial>("TransIso Material")[v] = fem::TransIsoMaterial(E, E, nu);
    auto& ia = mesh->indexAttr();
    std::size_t loaded = 0;
    for(CCIndex f : cs.cellsOfDimension(2)) {
      const std::vector<CCIndex> vs = cs.faceVertices(f);
      bool inTop = vs.size() == 3;
      for(CCIndex v : vs)
        inTop = inTop && std::fabs(ia[v].pos[2]) < 1e-12;
      if(!inTop)
        continue;
      ++loaded;
      EXPECT_TRUE(records<fem::ElasticTriangle3>("Triangle Elements")[f].setVertices(cs, ia, f));
      records<fem::Neumann>("Fem Neumann")[f] = fem::Neumann{Point3d(1, 0, 0), traction, 0};
    }
    ASSERT_EQ(loaded, 80u);
    for(CCIndex v : cs.cellsOfDimension(0)) {
      const Point3d p = ia[v].pos;
      const bool atRoot = p[0] == 0;
      records<fem::Dirichlet>("Fem Dirichlet")[v].fixed =
          Point3i(atRoot, atRoot && p[1] == 0, std::fabs(p[2]) < 1e-12);
    }
    solver->setParm("Converge Threshold", "1e-9");
  }

  // The mean displacement along x of the vertices at x = L after the run converged.
  double tipDisplacement(const QString& cc)
  {
    StderrCapture err;
    EXPECT_TRUE(solver->initialize(nullptr));
    int steps = 1;
    while(steps <= 30 && solver->step())
      ++steps;
    EXPECT_LE(steps, 30) << err.text();
    EXPECT_NE(err.text().find("Converged, X Norm:"), std::string::npos) << err.text();
    double sum = 0;
    int tip = 0;
    for(CCIndex v : mesh->ccStructure(cc).cellsOfDimension(0)) {
      const Point3d p = mesh->indexAttr()[v].pos;
      if(p[0] > L - 0.5) {
        sum += p[0] - L;
        ++tip;
      }
    }
    EXPECT_EQ(tip, 6);
    return sum / tip;
  }
};

TEST_F(WedgePlate, ExtrudedEitherWayStretchesAsTheBarUnderADistributedAxialLoad)
{
  struct Case {
    const char* name;
    std::function<QString(double)> extrude;
    double distance;  // "Distance" > 0, the default sense, moves the bottom layer against the normals
  };
  const auto parallel = [this](double d) { return this->parallel(d); };
  const auto faces = [this](double d) { return this->faces(d); };
  const Case cases[] = {
      {"Extrude Triangles Parallel, Distance 0.5", parallel, 0.5},
      {"Extrude Triangles Parallel, Distance 0.2", parallel, 0.2},
      {"Extrude Faces, Distance 0.5", faces, 0.5},
      {"Extrude Faces, Distance 0.2", faces, 0.2},
      {"Extrude Faces, Distance -0.5", faces, -0.5},
      {"Cell Maker Extrude Faces, Segment Size 0.5", [this](double d) { return cellMaker(d); }, 0.5},
  };
  for(const Case& k : cases) {
    SCOPED_TRACE(k.name);
    mesh->reset();
    freshProcesses();
    takeProcesses();
    QString cc;
    {
      StderrCapture quiet;
      cc = k.extrude(k.distance);
    }
    ASSERT_EQ(mesh->ccStructure(cc).cellCount(3), 80u);
    setUpRun(cc);
    if(HasFatalFailure())
      return;
    // Every wedge is in the kernels' node order: the reference volumes add up to the plate's.
    const double h = std::fabs(k.distance);
    double volume = 0;
    int mirrored = 0;
    for(const auto& entry : records<fem::ElasticWedge6>("Wedge Elements")) {
      const double v = fem::referenceVolume(entry.second);
      mirrored += v < 0;
      volume += v;
    }
    EXPECT_EQ(mirrored, 0);
    EXPECT_NEAR(volume, L * W * h, 1e-12 * L * W * h);
    // The traction t on the face of area L x W is the load q = t W per length along a bar of section
    // A = W h: the tip moves q L^2 / (2 E A) = t L^2 / (2 E h), 0.04 for h = 0.5 and 0.1 for h = 0.2.
    const double expected = traction * W * L * L / (2 * E * W * h);
    // Within 1 %: the mesh gives -0.32 % for h = 0.5 and -0.77 % for h = 0.2.
    EXPECT_NEAR(tipDisplacement(cc), expected, 0.01 * expected);
  }
}


TEST_F(WedgePlate, AFileSavedMirroredAfterARunKeepsItsReferenceWithTheLayersTurned)
{
  // The plate of the default extrusion, whose node order the complex gives mirrored, solved once.
  QString cc;
  {
    StderrCapture quiet;
    cc = parallel(0.5);
  }
  setUpRun(cc);
  if(HasFatalFailure())
    return;
  const double h = 0.5, expected = traction * L * L / (2 * E * h);
  EXPECT_NEAR(tipDisplacement(cc), expected, 0.02 * expected);

  // Stored as versions before the turn set references: in the complex's node order, mirrored.
  const CCStructure& cs = mesh->ccStructure(cc);
  auto& wedges = records<fem::ElasticWedge6>("Wedge Elements");
  std::map<CCIndex, fem::ElasticWedge6> turned;
  for(CCIndex c : cs.cellsOfDimension(3)) {
    fem::ElasticWedge6& e = wedges[c];
    turned[c] = e;
    fem::ElasticWedge6 complexOrder;
    ASSERT_TRUE(complexOrder.setVertices(cs, mesh->indexAttr(), c));
    for(int i = 0; i < 6; ++i) {
      const CCIndex* const from = turned[c].vertices;
      const int j = int(std::find(from, from + 6, complexOrder.vertices[i]) - from);
      ASSERT_LT(j, 6);
      e.vertices[i] = from[j];
      e.restPos[i] = turned[c].restPos[j];
      e.origPos[i] = turned[c].origPos[j];
    }
    ASSERT_LT(fem::referenceVolume(e), 0);
  }
  QBuffer file;
  file.open(QIODevice::ReadWrite);
  ASSERT_TRUE(mesh->write(file, false)) << mesh->lastError().toStdString();

  // Read back, the wedges are as the reference set them, and the plate stays where it was.
  file.seek(0);
  StatusTexts status;
  {
    StderrCapture quiet;
    ASSERT_TRUE(mesh->read(file, false)) << mesh->lastError().toStdString();
  }
  const auto& read = records<fem::ElasticWedge6>("Wedge Elements");
  EXPECT_EQ(status.texts, QStringList{"Wedge Elements: 80 of 80 wedges were stored mirrored (by an earlier "
                                      "version) and have their layers turned; their reference shapes are kept"});
  ASSERT_EQ(read.size(), 80u);
  for(const auto& [c, e] : turned) {
    const auto it = read.find(c);
    ASSERT_NE(it, read.end()) << c;
    const fem::ElasticWedge6& r = it->second;
    EXPECT_TRUE(std::equal(e.vertices, e.vertices + 6, r.vertices)) << c;
    EXPECT_TRUE(std::equal(e.restPos, e.restPos + 6, r.restPos)) << c;
    EXPECT_TRUE(std::equal(e.origPos, e.origPos + 6, r.origPos)) << c;
  }
  EXPECT_NEAR(tipDisplacement(cc), expected, 0.02 * expected);
}

}
}
