// The mesh tools in the main window's viewer under a real display, driven by Alt-held mouse
// events: rectangle and lasso selection against a numpy projection, picks, labels and seeds,
// moving points and painting signal.
#include "ToolWindowFixture.h"

#include "PythonOracle.h"

#include "ScreenSelect.h"

#include "base/Environment.h"
#include "base/Information.h"
#include "data/Clip.h"
#include "data/CuttingSurface.h"
#include "draw/CutSurf.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeyEvent>
#include <QTemporaryDir>

#include <set>

using namespace vlt;
using namespace vlt::meshdraw;

namespace {

// nx x ny squares of side s centred on the origin in the plane z = 0, row after row from y low.
Geometry grid(int nx, int ny, double s)
{
  Geometry g;
  for(int y = 0; y <= ny; ++y)
    for(int x = 0; x <= nx; ++x)
      g.pos.push_back(P3((x - nx / 2.0) * s, (y - ny / 2.0) * s, 0));
  const auto id = [nx](int x, int y) { return unsigned(y * (nx + 1) + x); };
  for(int y = 0; y < ny; ++y)
    for(int x = 0; x < nx; ++x)
      g.faces.push_back({id(x, y), id(x + 1, y), id(x + 1, y + 1), id(x, y + 1)});
  return g;
}

QJsonArray jsonArray(const double* v, int n)
{
  QJsonArray a;
  for(int i = 0; i < n; ++i)
    a.append(v[i]);
  return a;
}

using CellSet = std::set<CCIndex>;

class MeshTools : public ToolWindowFixture {
protected:

  Mesh& mesh(ImgData* d = nullptr) { return *(d ? d : data)->mesh; }
  CCDrawParms& dp(ImgData* d = nullptr) { return mesh(d).drawParms("Mesh"); }
  CCIndexData& rec(CCIndex c, ImgData* d = nullptr) { return mesh(d).indexAttr()[c]; }

  // The complex of the geometry on a data object, rendered by the window, faces shown, and the
  // camera looking down at it.
  Cells build(const Geometry& g, ImgData* d = nullptr)
  {
    d = d ? d : data;
    const Cells c = buildComplex(*d->mesh, g);
    d->mesh->updateAll("Mesh", true);
    d->mesh->updateCC();
    d->mesh->drawParms("Mesh").setGroupVisible("Faces", true);
    lookDown(*viewer);
    viewer->QGLViewer::camera()->computeModelViewMatrix();
    if(d == data) {
      vertices = c.vertices;
      faces = c.faces;
      volumes = c.volumes;
    }
    return c;
  }

  CellSet selected(const std::vector<CCIndex>& cells)
  {
    CellSet s;
    for(CCIndex c : cells)
      if(rec(c).selected)
        s.insert(c);
    return s;
  }
  void clearSelection()
  {
    for(auto* list : {&vertices, &faces, &volumes})
      for(CCIndex c : *list)
        rec(c).selected = false;
  }

  // The cells that a numpy projection with the viewer's matrices puts inside the shape, through
  // the drawn entries of a group: each entry stands for the cell of its inverse-map record.
  CellSet expected(const QString& group, SelectKind kind, const QJsonObject& shape)
  {
    CCDrawParms& p = dp();
    const RenderGroup& rg = p.renderGroup(group);
    const RenderChoice& rc = rg.renderChoices.at(rg.currentRenderChoice);
    const std::vector<unsigned>& ea = p.elementEA(rc.elementEA);
    const CCDrawParms::VertexArray& va = p.vertexVA(rc.vertexVA);

    qglviewer::Camera* cam = viewer->QGLViewer::camera();
    cam->computeProjectionMatrix();
    cam->computeModelViewMatrix();
    double mvp[16], model[16];
    cam->getModelViewProjectionMatrix(mvp);
    data->stackFrame().getWorldMatrix(model);
    const Vector<3, double>& scale = data->stack->scale();
    for(int col = 0; col < 3; ++col)
      for(int row = 0; row < 4; ++row)
        model[col * 4 + row] *= scale[std::size_t(col)];
    QJsonObject c = shape;
    c["mvp"] = jsonArray(mvp, 16);
    c["model"] = jsonArray(model, 16);
    c["width"] = cam->screenWidth();
    c["height"] = cam->screenHeight();
    QJsonArray clips;
    for(const Clip* clip : {viewer->clip1, viewer->clip2, viewer->clip3})
      if(clip && clip->enabled) {
        double frame[16];
        clip->frame.getWorldMatrix(frame);
        clips.append(QJsonObject{{"frame", jsonArray(frame, 16)},
                                 {"normal", QJsonArray{clip->normal[0], clip->normal[1], clip->normal[2]}},
                                 {"width", double(clip->width)}});
      }
    c["clips"] = clips;
    QJsonArray points;
    for(unsigned r : ea)
      points.append(QJsonArray{va[r][0], va[r][1], va[r][2]});
    c["points"] = points;

    QTemporaryDir dir;
    QFile file(dir.filePath("case.json"));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QJsonDocument(c).toJson());
    file.close();
    projection = vlt::test::runPython("tests/app/tools/project_select.py", {file.fileName()});
    if(projection.code != 0) {
      // A missing module skips the test at its check; any other failure fails it here.
      if(projection.code != 77)
        ADD_FAILURE() << "the projection script failed: " << projection.err.toStdString();
      return {};
    }
    const QString mask = QString::fromUtf8(projection.out).trimmed();
    if(mask.size() != int(ea.size())) {
      ADD_FAILURE() << "the projection gave " << mask.size() << " marks for " << ea.size() << " points";
      return {};
    }

    const CCStructure& cs = mesh().ccStructure("Mesh");
    CellSet out;
    for(std::size_t i = 0; i < ea.size(); ++i) {
      if(mask[int(i)] != '1')
        continue;
      const std::size_t r = ea[i];
      const UIntTriple& t = p.vaInverseMap()[r < p.split() ? r : r + 2 * p.offset()];
      if(kind == SelectKind::Vertices && t[1] < cs.cellsOfDimension(0).size())
        out.insert(cs.cellsOfDimension(0)[t[1]]);
      else if(kind == SelectKind::Faces)
        out.insert(cs.cellsOfDimension(2)[group == "Faces" ? t[0] : t[2]]);
      else if(kind == SelectKind::Volumes)
        out.insert(cs.cellsOfDimension(3)[t[0]]);
    }
    return out;
  }

  static QJsonObject rect(const QPoint& a, const QPoint& b)
  {
    return {{"rect", QJsonArray{std::min(a.x(), b.x()), std::min(a.y(), b.y()), std::max(a.x(), b.x()),
                                std::max(a.y(), b.y())}}};
  }
  static QJsonObject lassoOf(const std::vector<QPoint>& path)
  {
    QJsonArray a;
    for(const QPoint& p : path)
      a.append(QJsonArray{p.x(), p.y()});
    return {{"lasso", a}};
  }

  std::vector<CCIndex> vertices, faces, volumes;
  vlt::test::OracleResult projection;  // the last run of the projection script
};

}

TEST_F(MeshTools, RectangleAndLassoTakeWhatTheProjectionPutsInside)
{
  build(grid(8, 6, 15));
  // A tilted view of a moved, turned and scaled mesh, so that no vertex sits on a pixel's edge.
  qglviewer::Camera* cam = viewer->QGLViewer::camera();
  cam->setPosition(qglviewer::Vec(70, -90, 300));
  cam->lookAt(qglviewer::Vec(0, 0, 0));
  data->stack->frame().setPosition(qglviewer::Vec(7, -4, 0));
  data->stack->frame().setOrientation(qglviewer::Quaternion(qglviewer::Vec(0, 0, 1), 0.2));
  data->stack->setScale(Vector<3, double>(1.2, 0.9, 1.0));
  dp().setGroupVisible("Vertices", true);

  const int cx = viewer->width() / 2, cy = viewer->height() / 2;
  const QPoint a(cx - 60, cy - 50), b(cx + 90, cy + 70);
  const std::vector<QPoint> path = {
    {cx - 50, cy - 70}, {cx + 110, cy - 30}, {cx + 70, cy + 80}, {cx - 20, cy + 60}, {cx - 60, cy + 10}};
  std::vector<QPoint> drawn = {path.front()};
  drawn.insert(drawn.end(), path.begin(), path.end());  // the press point opens the lasso twice
  const struct {
    const char* name;
    VexolithViewer::GuiAction tool;
    std::vector<QPoint> path;
    QJsonObject shape;
    QString group;
    SelectKind kind;
  } cases[] = {
    {"vertices, rectangle", VexolithViewer::RectSelectVertices, {a, b}, rect(a, b), "Vertices", SelectKind::Vertices},
    {"vertices, rectangle drawn backwards", VexolithViewer::RectSelectVertices, {b, a}, rect(a, b), "Vertices",
     SelectKind::Vertices},
    {"faces, rectangle bottom-left to top-right", VexolithViewer::RectSelectFaces,
     {QPoint(a.x(), b.y()), QPoint(b.x(), a.y())}, rect(a, b), "Faces", SelectKind::Faces},
    {"faces, lasso", VexolithViewer::LassoSelectFaces, path, lassoOf(drawn), "Faces", SelectKind::Faces},
    {"vertices, lasso", VexolithViewer::LassoSelectVertices, path, lassoOf(drawn), "Vertices", SelectKind::Vertices},
  };
  for(const auto& c : cases) {
    clearSelection();
    viewer->guiAction = c.tool;
    drag(c.path);
    const CellSet want = expected(c.group, c.kind, c.shape);
    VLT_PYTHON_OR_SKIP(projection);
    const CellSet got = selected(c.kind == SelectKind::Vertices ? vertices : faces);
    EXPECT_FALSE(want.empty()) << c.name;
    EXPECT_EQ(got, want) << c.name;
    EXPECT_FALSE(viewer->guiActionOn);
  }

  // A clip slab takes away what its drawn slab hides, though the rectangle holds it.
  Clip& clip = *viewer->clip1;
  clip.enabled = true;
  clip.width = 60.f;
  clip.normal = {{2.f, 0.f, 0.f}};
  clip.frame.setPosition(qglviewer::Vec(10, 0, 0));
  clearSelection();
  viewer->guiAction = VexolithViewer::RectSelectVertices;
  const QPoint all0(5, 5), all1(viewer->width() - 5, viewer->height() - 5);
  drag({all0, all1});
  const CellSet clipped = expected("Vertices", SelectKind::Vertices, rect(all0, all1));
  EXPECT_EQ(selected(vertices), clipped);
  EXPECT_GT(clipped.size(), 10u);
  EXPECT_LT(clipped.size(), vertices.size() / 2) << "the slab holds a band of the grid";
  clip.enabled = false;

  // Control takes the rectangle's faces away; each changed face is listed once (the window's
  // refresh would empty the lists, so the mesh keeps its signals back meanwhile).
  viewer->guiAction = VexolithViewer::RectSelectFaces;
  drag({all0, all1});
  ASSERT_EQ(selected(faces).size(), faces.size()) << "the whole grid is in view";
  mesh().blockSignals(true);
  drag({a, b}, Qt::ControlModifier);
  mesh().blockSignals(false);
  const CellSet inside = expected("Faces", SelectKind::Faces, rect(a, b));
  CellSet kept;
  for(CCIndex f : faces)
    if(!inside.count(f))
      kept.insert(f);
  EXPECT_EQ(selected(faces), kept);
  const std::vector<CCIndex> listed(dp().changedFaces.begin(), dp().changedFaces.end());
  EXPECT_EQ(listed.size(), inside.size());
  EXPECT_EQ(CellSet(listed.begin(), listed.end()), inside);
  mesh().updateCC();

  // Shift adds to the selection; one thread or many select alike.
  const int threads = vltOmpNumThreads;
  CellSet byThreads[2];
  for(int k = 0; k < 2; ++k) {
    vltOmpNumThreads = k == 0 ? 1 : 8;
    clearSelection();
    rec(faces[0]).selected = true;
    viewer->guiAction = VexolithViewer::LassoSelectFaces;
    drag(path, Qt::ShiftModifier);
    byThreads[k] = selected(faces);
  }
  vltOmpNumThreads = threads;
  EXPECT_EQ(byThreads[0], byThreads[1]);
  EXPECT_TRUE(byThreads[1].count(faces[0])) << "Shift keeps what was selected";
  EXPECT_GT(byThreads[1].size(), 1u);
}

TEST_F(MeshTools, FacesDrawnByTheVolumesGroupAreSelectedToo)
{
  build(twoCubes(30));
  dp().setGroupVisible("Faces", false);
  dp().setGroupVisible("Volumes", true);
  viewer->guiAction = VexolithViewer::RectSelectFaces;
  // Around the left cube only.
  const QPoint a = pixelOf(*viewer, -34, 18, 0), b = pixelOf(*viewer, -4, -18, 0);
  drag({a, b});
  const CellSet want = expected("Volumes", SelectKind::Faces, rect(a, b));
  VLT_PYTHON_OR_SKIP(projection);
  EXPECT_EQ(selected(faces), want);
  EXPECT_TRUE(want.count(faces[1])) << "the left cube's top";
  EXPECT_FALSE(want.count(faces[7])) << "not the right cube's top";

  // Volume rectangles take the volumes of the corners inside.
  viewer->guiAction = VexolithViewer::RectSelectVolumes;
  drag({a, b});
  EXPECT_EQ(selected(volumes), CellSet({volumes[0]}));
}

TEST_F(MeshTools, PicksOfFacesVerticesVolumesAndConnectedRegions)
{
  const Geometry sheet = strip(4, 20);
  build(sheet);
  viewer->guiAction = VexolithViewer::FaceSelect;
  const auto square = [&](std::size_t k) { return squarePixel(*viewer, sheet, k); };
  const struct {
    std::size_t square;
    Qt::KeyboardModifiers mods;
    CellSet after;
  } faceClicks[] = {
    {1, Qt::NoModifier, {faces[1]}},
    {2, Qt::ShiftModifier, {faces[1], faces[2]}},
    {1, Qt::ControlModifier, {faces[2]}},
    {3, Qt::NoModifier, {faces[3]}},
  };
  for(const auto& c : faceClicks) {
    click(square(c.square), c.mods);
    EXPECT_EQ(selected(faces), c.after) << "square " << c.square;
  }
  // On the background the press clears, finds nothing and leaves the drag to the camera.
  send(QEvent::MouseButtonPress, pixelOf(*viewer, 0, 40, 0), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  EXPECT_FALSE(viewer->guiActionOn);
  send(QEvent::MouseButtonRelease, pixelOf(*viewer, 0, 40, 0), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_TRUE(selected(faces).empty());

  // A vertex: the corner of the face under the pointer nearest to it.
  viewer->guiAction = VexolithViewer::VertexSelect;
  const P3& corner = sheet.pos[3];  // the top right corner of square 0
  click(pixelOf(*viewer, corner[0] - 2, corner[1] - 3, 0));
  EXPECT_EQ(selected(vertices), CellSet({vertices[3]}));

  // The connected region: every face of the sheet, and the vertices are cleared.
  viewer->guiAction = VexolithViewer::ConnectedSelect;
  click(square(0));
  EXPECT_EQ(selected(faces), CellSet(faces.begin(), faces.end()));
  EXPECT_TRUE(selected(vertices).empty());
  click(square(2), Qt::ControlModifier);
  EXPECT_TRUE(selected(faces).empty());

  // While a process runs nothing is touched.
  viewer->processRunning = true;
  viewer->guiAction = VexolithViewer::FaceSelect;
  click(square(1));
  EXPECT_TRUE(selected(faces).empty());
  viewer->processRunning = false;
}

TEST_F(MeshTools, VolumePickTakesTheVolumeOnTheViewersSide)
{
  build(twoCubes(30));
  dp().setGroupVisible("Faces", false);
  dp().setGroupVisible("Volumes", true);
  viewer->guiAction = VexolithViewer::VolumeSelect;
  const QPoint left = pixelOf(*viewer, -15, 0, 15), right = pixelOf(*viewer, 15, 0, 15);
  click(left);
  EXPECT_EQ(selected(volumes), CellSet({volumes[0]}));
  click(right, Qt::ShiftModifier);
  EXPECT_EQ(selected(volumes), CellSet({volumes[0], volumes[1]}));
  // A boundary face whose normal points away from the viewer has no volume on the viewer's
  // side: only the press's clearing remains.
  rec(faces[7]).nrml = P3(0, 0, -1);
  click(right);
  EXPECT_TRUE(selected(volumes).empty());
}

TEST_F(MeshTools, LabelAndSeedTools)
{
  const Geometry sheet = strip(6, 20);
  build(sheet);
  const auto square = [&](std::size_t k) { return squarePixel(*viewer, sheet, k); };
  const auto labels = [&](ImgData* d = nullptr) {
    std::vector<int> l;
    for(CCIndex f : mesh(d).ccStructure("Mesh").cellsOfDimension(2))
      l.push_back(rec(f, d).label);
    return l;
  };
  const auto setLabels = [&](const std::vector<int>& l, ImgData* d = nullptr) {
    const auto& fs = mesh(d).ccStructure("Mesh").cellsOfDimension(2);
    for(std::size_t k = 0; k < l.size(); ++k) {
      rec(fs[k], d).label = l[k];
      mesh(d).raiseLabelCounter(l[k]);  // as a mesh read from a file
    }
    mesh(d).updateProperties("Mesh");
    mesh(d).updateCC();
  };
  setLabels({1, 1, 2, 2, 0, 0});

  viewer->guiAction = VexolithViewer::PickLabel;
  click(square(2));
  EXPECT_EQ(viewer->currentLabel, 2);
  EXPECT_EQ(statuses.last(), "Picked 2, Labels ");

  // Selecting a label takes all its faces; Control takes them away.
  viewer->guiAction = VexolithViewer::LabelSelect;
  click(square(3));
  EXPECT_EQ(selected(faces), CellSet({faces[2], faces[3]}));
  EXPECT_EQ(statuses.last(), "Selected 2, Labels ");
  click(square(0), Qt::ControlModifier | Qt::ShiftModifier);
  click(square(2), Qt::ControlModifier | Qt::ShiftModifier);
  EXPECT_EQ(selected(faces), CellSet());
  EXPECT_EQ(viewer->currentLabel, 2);

  // New seeds go only on unlabelled faces, one new label per drag.
  viewer->guiAction = VexolithViewer::AddNewSeed;
  send(QEvent::MouseButtonPress, square(0), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  EXPECT_FALSE(viewer->guiActionOn) << "a labelled face declines";
  send(QEvent::MouseButtonRelease, square(0), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  drag({square(4), square(5)});
  EXPECT_EQ(labels(), std::vector<int>({1, 1, 2, 2, 3, 3}));
  EXPECT_EQ(viewer->currentLabel, 3);
  rec(faces[5]).label = 0;
  click(square(5));
  EXPECT_EQ(labels(), std::vector<int>({1, 1, 2, 2, 3, 4}));
  EXPECT_EQ(statuses.last(), "Label 4 added.");

  // Reseed of 7 with current label 3: the region of 7 is cleared and the face gets a new seed,
  // or the current label with Shift.
  viewer->guiAction = VexolithViewer::Reseed;
  const struct {
    Qt::KeyboardModifiers mods;
    std::vector<int> after;
  } reseeds[] = {
    {Qt::NoModifier, {8, 0, 2, 2, 3, 4}},
    {Qt::ShiftModifier, {3, 0, 2, 2, 3, 4}},
  };
  for(const auto& r : reseeds) {
    setLabels({7, 7, 2, 2, 3, 4});
    viewer->setLabel(3);
    click(square(0), r.mods);
    EXPECT_EQ(labels(), r.after);
  }
  // Outside "Labels" it only says so.
  setLabels({7, 7, 2, 2, 3, 4});
  mesh().setLabeling("Parents");
  send(QEvent::MouseButtonPress, square(0), Qt::LeftButton, Qt::LeftButton, Qt::AltModifier);
  EXPECT_FALSE(viewer->guiActionOn);
  send(QEvent::MouseButtonRelease, square(0), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_EQ(labels(), std::vector<int>({7, 7, 2, 2, 3, 4}));
  EXPECT_EQ(statuses.last(), "Reseed only works for labels, not Parents");
  mesh().setLabeling("Labels");

  // Fill: the region of the face takes the current label; the same label still reports.
  viewer->guiAction = VexolithViewer::FillLabel;
  viewer->setLabel(2);
  click(square(1));
  EXPECT_EQ(labels(), std::vector<int>({2, 2, 2, 2, 3, 4}));
  click(square(1));
  EXPECT_EQ(statuses.last(), "Area with label 2 filled with label 2, labeling Labels.");

  // Label edits under Alt rebuild the cell edges once, when the key is let go.
  mesh().blockSignals(true);
  viewer->guiAction = VexolithViewer::AddCurrentSeed;
  viewer->setLabel(5);
  drag({square(4), square(5)});
  EXPECT_EQ(labels(), std::vector<int>({2, 2, 2, 2, 5, 5}));
  EXPECT_TRUE(viewer->cellEdgesDirty);
  EXPECT_FALSE(dp().isChanged(CCDrawParms::CellEdges));
  releaseAlt();
  EXPECT_FALSE(viewer->cellEdgesDirty);
  EXPECT_TRUE(dp().takeChanges() & CCDrawParms::CellEdges);
  releaseAlt();
  EXPECT_EQ(dp().changes(), 0u);
  mesh().blockSignals(false);
  mesh().updateAll("Mesh", false);
  mesh().updateCC();
}

// Past the largest label no new seed is made: the press says why and leaves the faces and the
// counter as they were, for a new seed and for a reseed alike.
TEST_F(MeshTools, NoNewSeedPastTheLargestLabel)
{
  const Geometry sheet = strip(6, 20);
  build(sheet);
  const auto& fs = mesh().ccStructure("Mesh").cellsOfDimension(2);
  const std::vector<int> before = {0, 0, 2147483647, 7, 0, 0};
  for(std::size_t k = 0; k < fs.size(); ++k)
    rec(fs[k]).label = before[k];
  mesh().labelCounter = 2147483647;
  mesh().updateProperties("Mesh");
  mesh().updateCC();
  for(const auto action : {VexolithViewer::AddNewSeed, VexolithViewer::Reseed}) {
    viewer->guiAction = action;
    click(squarePixel(*viewer, sheet, action == VexolithViewer::Reseed ? 3 : 4));
    std::vector<int> after;
    for(CCIndex f : fs)
      after.push_back(rec(f).label);
    EXPECT_EQ(after, before);
    EXPECT_EQ(statuses.last(), "No free label left: the mesh holds label 2147483647");
    EXPECT_EQ(mesh().labelCounter, 2147483647);
  }
}

TEST_F(MeshTools, ToolsBetweenTwoStacks)
{
  const Geometry sheet = strip(4, 20);
  build(sheet);
  ImgData* other = w->addImgData("Stack2");
  ASSERT_NE(other, nullptr);
  const Cells oc = build(sheet, other);
  const auto square = [&](std::size_t k) { return squarePixel(*viewer, sheet, k); };
  for(std::size_t k = 0; k < 4; ++k) {
    rec(faces[k]).label = int(k) + 1;
    rec(oc.faces[k], other).label = k < 2 ? 5 : (k == 2 ? 6 : 0);
  }
  for(ImgData* d : {data, other}) {
    mesh(d).updateProperties("Mesh");
    mesh(d).updateCC();
  }
  mesh().labelCounter = 4;
  mesh(other).labelCounter = 6;

  // Pick on this mesh with the left button, fill on the other with the right.
  viewer->guiAction = VexolithViewer::PickFillOther;
  click(square(0));
  EXPECT_EQ(viewer->currentLabel, 1);
  viewer->setLabel(9);
  click(square(1), Qt::NoModifier, Qt::RightButton);
  EXPECT_EQ(rec(oc.faces[0], other).label, 9);
  EXPECT_EQ(rec(oc.faces[1], other).label, 9);
  EXPECT_EQ(rec(oc.faces[2], other).label, 6);
  EXPECT_EQ(rec(faces[1]).label, 2) << "this mesh keeps its labels";
  EXPECT_EQ(mesh(other).labelCounter, 9) << "a label brought over lies within the counter";

  // Grab a label from the other mesh; an unlabelled face there gives 0 and changes nothing.
  viewer->guiAction = VexolithViewer::GrabSeed;
  click(square(2));
  EXPECT_EQ(rec(faces[2]).label, 6);
  EXPECT_EQ(viewer->currentLabel, 6);
  EXPECT_EQ(statuses.last(), "Seed 6 grabbed.");
  EXPECT_EQ(mesh().labelCounter, 6) << "a grabbed label lies within the counter";
  click(square(3));
  EXPECT_EQ(rec(faces[3]).label, 4);
  EXPECT_EQ(viewer->currentLabel, 0);
  // Nothing of the other mesh under the pointer: nothing changes at all.
  viewer->setLabel(7);
  other->stack->frame().setPosition(qglviewer::Vec(0, 500, 0));
  click(square(1));
  EXPECT_EQ(rec(faces[1]).label, 2);
  EXPECT_EQ(viewer->currentLabel, 7);
}

TEST_F(MeshTools, MiddleDragMovesSelectedPointsAndPaintingWritesSignal)
{
  const Geometry sheet = strip(3, 20);
  build(sheet);
  const auto positions = [&] {
    std::vector<P3> p;
    for(CCIndex v : vertices)
      p.push_back(rec(v).pos);
    return p;
  };
  const std::vector<P3> start = positions();
  const QPoint p0(300, 300), p1(340, 270);
  qglviewer::Camera* cam = viewer->QGLViewer::camera();
  const auto nearPlane = [&](const QPoint& p, const qglviewer::Frame* f) {
    return cam->unprojectedCoordinatesOf(qglviewer::Vec(p.x(), p.y(), 0), f);
  };
  viewer->guiAction = VexolithViewer::PickVolumeLabel;  // any tool: the middle button moves

  // Nothing selected: the drag is the tool's, and nothing moves.
  const qglviewer::Vec camAt = cam->position();
  drag({p0, p1}, Qt::NoModifier, Qt::MiddleButton, false);
  EXPECT_TRUE(viewer->guiActionOn);
  send(QEvent::MouseButtonRelease, p1, Qt::MiddleButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_EQ(positions(), start);
  EXPECT_EQ(cam->position(), camAt);

  // The selected vertices move by the pointer's displacement at the near plane.
  data->stack->frame().setPosition(qglviewer::Vec(5, 5, 0));
  for(int k : {0, 1})
    rec(vertices[std::size_t(k)]).selected = true;
  const qglviewer::Vec d = nearPlane(p1, &data->stackFrame()) - nearPlane(p0, &data->stackFrame());
  drag({p0, p1}, Qt::NoModifier, Qt::MiddleButton, false);
  const std::vector<P3> moved = positions();
  for(std::size_t k = 0; k < vertices.size(); ++k) {
    const P3 want = k < 2 ? start[k] + P3(d.x, d.y, d.z) : start[k];
    EXPECT_NEAR((moved[k] - want).norm(), 0.0, 1e-9) << "vertex " << k;
  }
  // Control brings them back to where they were at the press.
  send(QEvent::MouseMove, QPoint(400, 100), Qt::NoButton, Qt::MiddleButton, Qt::AltModifier | Qt::ControlModifier);
  send(QEvent::MouseButtonRelease, p1, Qt::MiddleButton, Qt::NoButton, Qt::AltModifier | Qt::ControlModifier);
  for(std::size_t k = 0; k < vertices.size(); ++k)
    EXPECT_NEAR((positions()[k] - start[k]).norm(), 0.0, 1e-9) << "vertex " << k;

  // With the cutting surface's grid shown only its selected control points move.
  CuttingSurface& cut = *viewer->cutSurf->cut;
  cut.grid = true;
  cut.bezier.ctrlX = cut.bezier.ctrlY = 2;
  cut.bezier.ctrlPoints = {qglviewer::Vec(0, 0, 0), qglviewer::Vec(1, 0, 0), qglviewer::Vec(0, 1, 0), qglviewer::Vec(1, 1, 0)};
  viewer->cutSurf->selectedCtrlPoints = {1};
  cut.changed = false;
  const qglviewer::Vec dc = nearPlane(p1, &cut.frame) - nearPlane(p0, &cut.frame);
  drag({p0, p1}, Qt::NoModifier, Qt::MiddleButton);
  EXPECT_NEAR((cut.bezier.ctrlPoints[1] - qglviewer::Vec(1, 0, 0) - dc).norm(), 0.0, 1e-9);
  EXPECT_EQ(cut.bezier.ctrlPoints[0], qglviewer::Vec(0, 0, 0));
  EXPECT_TRUE(cut.changed);
  EXPECT_EQ(positions(), start) << "no mesh vertex moves";
  cut.grid = false;

  // Painting with no current signal writes "Signal": 65535, or 0 with Control.
  ASSERT_TRUE(mesh().signal().isEmpty());
  data->stack->frame().setPosition(qglviewer::Vec(0, 0, 0));
  viewer->guiAction = VexolithViewer::DrawSignal;
  drag({squarePixel(*viewer, sheet, 0), squarePixel(*viewer, sheet, 2)});
  AttrMap<CCIndex, double>& signal = mesh().signalAttr<double>("Signal");
  EXPECT_EQ(signal[faces[0]], 65535.0);
  EXPECT_EQ(signal[faces[2]], 65535.0);
  click(squarePixel(*viewer, sheet, 0), Qt::ControlModifier);
  EXPECT_EQ(signal[faces[0]], 0.0);
  EXPECT_EQ(signal.count(faces[1]), 0u) << "a drag paints the faces it passes over only";
}

TEST_F(MeshTools, DragShapesAreDrawnOverTheView)
{
  build(strip(2, 20));
  const QPoint a(40, 40), b(120, 100), inside(80, 70);
  const QColor plain = viewer->grabFramebuffer().pixelColor(inside);
  viewer->guiAction = VexolithViewer::RectSelectVertices;
  drag({a, b}, Qt::NoModifier, Qt::LeftButton, false);
  const QColor shaded = viewer->grabFramebuffer().pixelColor(inside);
  EXPECT_FALSE(near(shaded, plain, 8)) << name(shaded) << " over " << name(plain);
  send(QEvent::MouseButtonRelease, b, Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
  EXPECT_TRUE(near(viewer->grabFramebuffer().pixelColor(inside), plain)) << "the idle rectangle is not drawn";

  // The lasso is a line through its points.
  viewer->guiAction = VexolithViewer::LassoSelectVertices;
  drag({QPoint(40, 40), QPoint(120, 40), QPoint(120, 100)}, Qt::NoModifier, Qt::LeftButton, false);
  const QImage img = viewer->grabFramebuffer();
  EXPECT_FALSE(near(img.pixelColor(80, 40), plain, 8)) << name(img.pixelColor(80, 40));
  EXPECT_TRUE(near(img.pixelColor(100, 50), plain)) << "inside the lasso nothing is filled";
  send(QEvent::MouseButtonRelease, QPoint(120, 100), Qt::LeftButton, Qt::NoButton, Qt::AltModifier);
}
