#pragma once

// A viewer drawing one data object whose mesh the test builds and the render process renders, with
// the viewer's context current so that the render buffers live in it.

#include "MeshProcessSystemRender.hpp"
#include "VLTCamera.h"
#include "ViewerCamera.h"
#include "VexolithViewer.h"

#include "cc/CCBuild.h"
#include "cc/CCStructure.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/CCDrawParms.h"
#include "data/Colors.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "draw/GLFuncs.h"
#include "draw/ImgData.h"

#include <QApplication>
#include <QImage>
#include <QMap>
#include <QWidget>

#include <cstdlib>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace vlt::meshdraw {

using P3 = Vector<3, double>;
using Colorb = Color<unsigned char>;

constexpr int W = 240, H = 200;

struct Geometry {
  std::vector<P3> pos;
  std::vector<std::vector<unsigned>> faces;
  std::vector<std::vector<int>> volumes;  // signed 1-based face references
};

// n squares of side s in a row along x, centred on the origin in the plane z = 0.
inline Geometry strip(int n, double s)
{
  Geometry g;
  for(int x = 0; x <= n; ++x) {
    g.pos.push_back(P3((x - n / 2.0) * s, -s / 2, 0));
    g.pos.push_back(P3((x - n / 2.0) * s, s / 2, 0));
  }
  for(int x = 0; x < n; ++x)
    g.faces.push_back({unsigned(2 * x), unsigned(2 * x + 2), unsigned(2 * x + 3), unsigned(2 * x + 1)});
  return g;
}

// Two cubes of side s side by side along x sharing the face x = 0, centred on the origin. Faces
// point out of the first cube, which holds faces 0 .. 5 (1 is its top, z = s/2); the second holds
// 6 .. 10 (7 is its top) and the shared face reversed.
inline Geometry twoCubes(double s)
{
  Geometry g;
  for(int x = 0; x < 3; ++x)
    for(int y = 0; y < 2; ++y)
      for(int z = 0; z < 2; ++z)
        g.pos.push_back(P3((x - 1) * s, (y - 0.5) * s, (z - 0.5) * s));
  const auto v = [](int x, int y, int z) { return unsigned(4 * x + 2 * y + z); };
  for(int c = 0; c < 2; ++c) {
    const int a = c, b = c + 1;
    g.faces.push_back({v(a, 0, 0), v(a, 1, 0), v(b, 1, 0), v(b, 0, 0)});  // bottom
    g.faces.push_back({v(a, 0, 1), v(b, 0, 1), v(b, 1, 1), v(a, 1, 1)});  // top
    g.faces.push_back({v(a, 0, 0), v(b, 0, 0), v(b, 0, 1), v(a, 0, 1)});  // y low
    g.faces.push_back({v(a, 1, 0), v(a, 1, 1), v(b, 1, 1), v(b, 1, 0)});  // y high
    if(c == 0) {
      g.faces.push_back({v(0, 0, 0), v(0, 0, 1), v(0, 1, 1), v(0, 1, 0)});  // x low
      g.faces.push_back({v(1, 0, 0), v(1, 1, 0), v(1, 1, 1), v(1, 0, 1)});  // shared
    } else
      g.faces.push_back({v(2, 0, 0), v(2, 1, 0), v(2, 1, 1), v(2, 0, 1)});  // x high
  }
  g.volumes = {{1, 2, 3, 4, 5, 6}, {7, 8, 9, 10, 11, -6}};
  return g;
}

struct Cells {
  std::vector<CCIndex> vertices, faces, volumes;
};

// The complex "Mesh" of the geometry, made the mesh's current complex, with positions, face
// normals (their mean at the vertices) and centres in the index attribute.
inline Cells buildComplex(Mesh& mesh, const Geometry& g)
{
  Cells c;
  for(std::size_t i = 0; i < g.pos.size(); ++i)
    c.vertices.push_back(CCIndexFactory.getIndex());
  for(std::size_t i = 0; i < g.faces.size(); ++i)
    c.faces.push_back(CCIndexFactory.getIndex());
  for(std::size_t i = 0; i < g.volumes.size(); ++i)
    c.volumes.push_back(CCIndexFactory.getIndex());
  CCStructure& cs = mesh.ccStructure("Mesh");
  if(g.volumes.empty()) {
    cs = CCStructure(2);
    EXPECT_TRUE(ccFromFaces(cs, c.vertices, c.faces, g.faces));
  } else {
    cs = CCStructure(3);
    EXPECT_TRUE(ccFromFacesAndVolumes(cs, c.vertices, c.faces, g.faces, c.volumes, g.volumes));
  }
  AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  std::vector<P3> vn(g.pos.size());
  for(std::size_t f = 0; f < g.faces.size(); ++f) {
    P3 centre, n;
    const auto& ids = g.faces[f];
    for(std::size_t k = 0; k < ids.size(); ++k) {
      centre += g.pos[ids[k]];
      n += g.pos[ids[k]] ^ g.pos[ids[(k + 1) % ids.size()]];
    }
    ia[c.faces[f]].pos = centre / double(ids.size());
    ia[c.faces[f]].nrml = n.normalized();
    for(unsigned v : ids)
      vn[v] += n.normalized();
  }
  for(std::size_t v = 0; v < g.pos.size(); ++v) {
    ia[c.vertices[v]].pos = g.pos[v];
    ia[c.vertices[v]].nrml = vn[v].normalized();
  }
  for(std::size_t k = 0; k < g.volumes.size(); ++k) {
    std::set<unsigned> ids;
    for(int ref : g.volumes[k])
      for(unsigned v : g.faces[std::size_t(std::abs(ref) - 1)])
        ids.insert(v);
    P3 centre;
    for(unsigned v : ids)
      centre += g.pos[v];
    ia[c.volumes[k]].pos = centre / double(ids.size());
  }
  mesh.setCCName("Mesh");
  mesh.setLabeling("Labels");
  return c;
}

// Window pixel (x right, y down) of a world point.
inline QPoint pixelOf(VexolithViewer& viewer, double x, double y, double z)
{
  qglviewer::Camera* cam = viewer.QGLViewer::camera();
  cam->computeProjectionMatrix();
  cam->computeModelViewMatrix();
  const qglviewer::Vec p = cam->projectedCoordinatesOf(qglviewer::Vec(x, y, z));
  return QPoint(int(p.x), int(p.y));
}

// A pixel inside square k of a strip, off its centre and the fan's inner edges.
inline QPoint squarePixel(VexolithViewer& viewer, const Geometry& g, std::size_t k)
{
  const P3& a = g.pos[2 * k];
  const P3& b = g.pos[2 * k + 3];
  return pixelOf(viewer, a[0] + 0.3 * (b[0] - a[0]), a[1] + 0.55 * (b[1] - a[1]), 0);
}

inline std::string name(const QColor& c) { return c.name().toStdString(); }
inline std::string name(const Colorb& c) { return name(QColor(c[0], c[1], c[2])); }

inline bool near(const QColor& got, const QColor& want, int tol = 2)
{
  return std::abs(got.red() - want.red()) <= tol && std::abs(got.green() - want.green()) <= tol
         && std::abs(got.blue() - want.blue()) <= tol;
}
inline bool near(const QColor& got, const Colorb& want, int tol = 2)
{
  return near(got, QColor(want[0], want[1], want[2]), tol);
}

class MeshDraw : public ::testing::Test {
protected:
  void SetUp() override
  {
    Colors::instance()->setColor(Colors::Background, background);
    ProcessData* pd = setup.processData();
    pd->stacks["Stack1"] = &stack;
    pd->meshes["Stack1"] = &mesh;
    pd->currentStackName = "Stack1";
    mesh.setStack(&stack);
    data.stack = &stack;
    data.mesh = &mesh;
    map["Stack1"] = &data;
    renderer = std::make_unique<Render>(setup);

    viewer = std::make_unique<VexolithViewer>();
    viewer->imgDataMap = &map;
    viewer->resize(W, H);
    viewer->show();
    for(int i = 0; i < 20 && !viewer->isValid(); ++i)
      QApplication::processEvents();
    frame();  // first frame: GL set-up
    ASSERT_NE(glfuncs, nullptr);
    lookDown(*viewer);
    viewer->maxNbPeels = 4;
  }

  void TearDown() override
  {
    if(viewer) {
      viewer->makeCurrent();
      data.releaseTextures();
      viewer->doneCurrent();
    }
    viewer.reset();
    renderer.reset();
    ProcessData* pd = setup.processData();
    pd->stacks.clear();
    pd->meshes.clear();
  }

  CCDrawParms& dp() { return mesh.drawParms("Mesh"); }

  // The complex "Mesh" of the geometry as the current complex; the renderer is bound to it and
  // the faces group is shown.
  void build(const Geometry& g)
  {
    const Cells c = buildComplex(mesh, g);
    vertices = c.vertices;
    faces = c.faces;
    volumes = c.volumes;
    renderer->setParm("CC Name", "Mesh");
    ASSERT_TRUE(renderer->initialize(&window));
    dp().setGroupVisible("Faces", true);
  }

  // The window's refresh: the render process with the viewer's context current.
  void render()
  {
    viewer->makeCurrent();
    const bool ok = renderer->finalize(&window);
    viewer->doneCurrent();
    ASSERT_TRUE(ok);
    ASSERT_EQ(dp().changes(), 0u);
  }

  QImage frame() { return viewer->grabFramebuffer().convertToFormat(QImage::Format_RGB888); }

  QPoint pixelOf(double x, double y, double z) const { return meshdraw::pixelOf(*viewer, x, y, z); }
  QPoint squarePixel(const Geometry& g, std::size_t k) const { return meshdraw::squarePixel(*viewer, g, k); }

  const QColor background{20, 20, 90};
  SetupProcess setup;
  Stack stack{"Stack1"};
  Mesh mesh;
  ImgData data;
  QWidget window;
  QMap<QString, ImgData*> map;
  std::unique_ptr<Render> renderer;
  std::unique_ptr<VexolithViewer> viewer;
  std::vector<CCIndex> vertices, faces, volumes;
};

}
