// A labelled mesh rendered by the render process and drawn by a real viewer (Xvfb and Mesa): the
// label colours on screen, selection, translucency, points and lines over the faces, and GPU
// picking of faces and volumes.
#include "MeshDrawFixture.h"

#include "data/LabelColors.h"

#include <set>

using namespace vlt;
using namespace vlt::meshdraw;

TEST_F(MeshDraw, DistinctLabelsShowInDistinctColours)
{
  // Labels 1 .. 4 and an unlabelled square, drawn flat so that the colours come out as stored.
  const Geometry g = strip(5, 20);
  build(g);
  const std::vector<int> labels = {1, 2, 3, 4, 0};
  for(std::size_t k = 0; k < labels.size(); ++k)
    mesh.indexAttr()[faces[k]].label = labels[k];
  render();
  data.surfaceShading = false;

  const QImage img = frame();
  std::set<QRgb> seen;
  for(std::size_t k = 0; k < labels.size(); ++k) {
    const QPoint p = squarePixel(g, k);
    const Colorb want = renderer->getLabelColor(labels[k]);
    EXPECT_TRUE(near(img.pixelColor(p), want)) << "square " << k << ": got " << name(img.pixelColor(p))
                                               << ", want " << name(want);
    seen.insert(img.pixel(p));
  }
  EXPECT_EQ(seen.size(), labels.size());
  EXPECT_TRUE(near(img.pixelColor(squarePixel(g, 4)), renderer->defaultColor));
  // Off the mesh the background shows.
  EXPECT_TRUE(near(img.pixelColor(pixelOf(0, 40, 0)), background));
}

TEST_F(MeshDraw, TheSharedPaletteColoursLabels)
{
  // The viewer's palette and the render process's are one: a new palette recolours the mesh.
  ASSERT_EQ(&ImgData::LabelColors, &labelColors());
  const std::vector<Color<float>> saved = labelColors();
  labelColors() = {Color<float>(0, 0, 0, 1), Color<float>(1.f, 0.5f, 0.f, 1), Color<float>(0.f, 0.25f, 1.f, 1)};
  const Geometry g = strip(2, 20);
  build(g);
  mesh.indexAttr()[faces[0]].label = 1;
  mesh.indexAttr()[faces[1]].label = 5;  // 5 mod 3 = 2
  render();
  data.surfaceShading = false;
  const QImage img = frame();
  labelColors() = saved;
  EXPECT_TRUE(near(img.pixelColor(squarePixel(g, 0)), Colorb(255, 127, 0, 255))) << name(img.pixelColor(squarePixel(g, 0)));
  EXPECT_TRUE(near(img.pixelColor(squarePixel(g, 1)), Colorb(0, 63, 255, 255))) << name(img.pixelColor(squarePixel(g, 1)));
}

TEST_F(MeshDraw, SelectedFacesTurnPaleOrHide)
{
  const Geometry g = strip(3, 20);
  struct Case {
    const char* hide;
    bool shown;  // the selected square is drawn (pale) rather than left out
  };
  for(const Case& c : {Case{"No", true}, Case{"Yes", false}}) {
    SCOPED_TRACE(c.hide);
    build(g);
    for(std::size_t k = 0; k < 3; ++k)
      mesh.indexAttr()[faces[k]].label = int(k) + 1;
    renderer->setParm("Hide Selection", c.hide);
    render();
    data.surfaceShading = false;
    // A selection change patches the buffers in place.
    mesh.indexAttr()[faces[1]].selected = true;
    dp().cellChanged(faces[1], 2);
    dp().changed(CCDrawParms::ChangeFaceSelect);
    render();

    const QImage img = frame();
    EXPECT_TRUE(near(img.pixelColor(squarePixel(g, 0)), renderer->getLabelColor(1)));
    const Colorb pale = renderer->selectionColor(renderer->getLabelColor(2));
    const QColor mid = img.pixelColor(squarePixel(g, 1));
    if(c.shown)
      EXPECT_TRUE(near(mid, pale)) << name(mid) << " want " << name(pale);
    else
      EXPECT_TRUE(near(mid, background)) << name(mid);
    // A hidden selected face cannot be picked either; nothing else is behind it.
    const QPoint p = squarePixel(g, 1);
    EXPECT_EQ(viewer->findSelectFace(&data, p.x(), p.y()), c.shown ? faces[1] : CCIndex::UNDEF);
  }
}

TEST_F(MeshDraw, TranslucentMeshCompositesOverTheBackground)
{
  // Drawn in the peels with the peel programs: half of the label colour over the background.
  const Geometry g = strip(1, 40);
  build(g);
  mesh.indexAttr()[faces[0]].label = 1;
  render();
  data.surfaceShading = false;
  data.surfaceOpacity = 0.5f;
  const QImage img = frame();
  const Colorb l = renderer->getLabelColor(1);
  const QColor got = img.pixelColor(squarePixel(g, 0));
  const QColor want((l[0] + background.red()) / 2.0 + 0.5, (l[1] + background.green()) / 2.0 + 0.5,
                    (l[2] + background.blue()) / 2.0 + 0.5);
  EXPECT_TRUE(near(got, want, 3)) << name(got) << " want " << name(want);

  // With no peel a translucent mesh is not drawn at all.
  viewer->maxNbPeels = 0;
  EXPECT_TRUE(near(frame().pixelColor(squarePixel(g, 0)), background));
}

TEST_F(MeshDraw, PointsAndLinesShowOverTheFaces)
{
  // Two squares with the vertices and the edges shown: the shared edge and the corner points
  // are drawn in the vertex colour in front of the faces they lie on.
  const Geometry g = strip(2, 40);
  build(g);
  mesh.indexAttr()[faces[0]].label = 1;
  mesh.indexAttr()[faces[1]].label = 2;
  dp().drawParm("Mesh", "Edges", "Edges", "Line Width", "1.0") = "5";
  dp().drawParm("Mesh", "Vertices", "Vertices", "Point Size", "2.0") = "9";
  render();
  data.surfaceShading = false;
  const Colorb vertexColour = dp().colorMap("Mesh#Vertex").colors.at(0);

  // Faces only: the shared edge is inside the label colours.
  const QPoint onEdge = pixelOf(0, 10, 0), corner = pixelOf(-40, -20, 0);
  QImage img = frame();
  EXPECT_FALSE(near(img.pixelColor(onEdge), vertexColour));

  dp().setGroupVisible("Edges", true);
  img = frame();
  EXPECT_TRUE(near(img.pixelColor(onEdge), vertexColour)) << name(img.pixelColor(onEdge));
  EXPECT_TRUE(near(img.pixelColor(squarePixel(g, 0)), renderer->getLabelColor(1)));

  dp().setGroupVisible("Edges", false);
  dp().setGroupVisible("Vertices", true);
  img = frame();
  // A point of 9 pixels at the strip's corner: its inner quarter lies over the first square.
  const QPoint inside(corner.x() + 2, corner.y() - 2);
  EXPECT_TRUE(near(img.pixelColor(inside), vertexColour)) << name(img.pixelColor(inside));
  EXPECT_FALSE(near(img.pixelColor(onEdge), vertexColour));

  // A hidden complex draws nothing.
  dp().visible = false;
  EXPECT_TRUE(near(frame().pixelColor(squarePixel(g, 0)), background));
}

TEST_F(MeshDraw, PickingReturnsTheFaceUnderAPixel)
{
  const Geometry g = strip(4, 20);
  build(g);
  for(std::size_t k = 0; k < 4; ++k)
    mesh.indexAttr()[faces[k]].label = int(k) + 1;
  render();
  frame();
  for(std::size_t k = 0; k < 4; ++k) {
    const QPoint p = squarePixel(g, k);
    EXPECT_EQ(viewer->findSelectFace(&data, p.x(), p.y()), faces[k]) << "square " << k;
  }
  const QPoint off = pixelOf(0, 40, 0);
  EXPECT_EQ(viewer->findSelectFace(&data, off.x(), off.y()), CCIndex::UNDEF);
  EXPECT_EQ(viewer->findSelectFace(&data, -1, 5), CCIndex::UNDEF);
  // No volumes: nothing to pick as a volume.
  const QPoint p = squarePixel(g, 2);
  EXPECT_EQ(viewer->findSelectVolume(&data, p.x(), p.y()), CCIndex::UNDEF);

  // The mesh follows its stack's frame, and so does picking.
  stack.frame().setPosition(qglviewer::Vec(0, 20, 0));
  frame();
  const QPoint moved = pixelOf(g.pos[0][0] + 10, 20, 0);
  EXPECT_EQ(viewer->findSelectFace(&data, moved.x(), moved.y()), faces[0]);
  EXPECT_EQ(viewer->findSelectFace(&data, p.x(), p.y()), CCIndex::UNDEF);

  // With the faces group hidden nothing is picked.
  stack.frame().setPosition(qglviewer::Vec(0, 0, 0));
  dp().setGroupVisible("Faces", false);
  EXPECT_EQ(viewer->findSelectFace(&data, p.x(), p.y()), CCIndex::UNDEF);
}

TEST_F(MeshDraw, VolumesAreDrawnAndPickedThroughTheirFaces)
{
  // Two cubes seen from +z, only the volumes shown: each shows its label and picks as itself,
  // and the face under the pixel is the cube's top face.
  const Geometry g = twoCubes(30);
  build(g);
  mesh.indexAttr()[volumes[0]].label = 1;
  mesh.indexAttr()[volumes[1]].label = 2;
  render();
  dp().setGroupVisible("Faces", false);
  dp().setGroupVisible("Volumes", true);
  data.surfaceShading = false;
  const QImage img = frame();
  const QPoint left = pixelOf(-15, 0, 15), right = pixelOf(15, 0, 15);
  EXPECT_TRUE(near(img.pixelColor(left), renderer->getLabelColor(1))) << name(img.pixelColor(left));
  EXPECT_TRUE(near(img.pixelColor(right), renderer->getLabelColor(2))) << name(img.pixelColor(right));

  EXPECT_EQ(viewer->findSelectVolume(&data, left.x(), left.y()), volumes[0]);
  EXPECT_EQ(viewer->findSelectVolume(&data, right.x(), right.y()), volumes[1]);
  EXPECT_EQ(viewer->findSelectFace(&data, left.x(), left.y()), faces[1]);   // top of the first cube
  EXPECT_EQ(viewer->findSelectFace(&data, right.x(), right.y()), faces[7]);  // top of the second
  const QPoint off = pixelOf(0, 40, 15);
  EXPECT_EQ(viewer->findSelectVolume(&data, off.x(), off.y()), CCIndex::UNDEF);

  // A hidden selected volume gives way to what lies behind it: nothing here.
  renderer->setParm("Hide Selection", "Yes");
  mesh.indexAttr()[volumes[0]].selected = true;
  dp().cellChanged(volumes[0], 3);
  dp().changed(CCDrawParms::ChangeVolumeSelect);
  render();
  EXPECT_EQ(viewer->findSelectVolume(&data, left.x(), left.y()), CCIndex::UNDEF);
  EXPECT_EQ(viewer->findSelectVolume(&data, right.x(), right.y()), volumes[1]);
  EXPECT_TRUE(near(frame().pixelColor(left), background));
}
