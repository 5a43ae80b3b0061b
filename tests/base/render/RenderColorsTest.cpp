// Colours of labels, signals and heat, selection highlighting, and the partial updates that
// recolour only the cells that changed.

#include "RenderTestUtil.h"
#include "ThrownText.h"

#include "data/ColorMapLookup.h"
#include "data/LabelColors.h"

#include <random>
#include <type_traits>

using namespace vlt;
using namespace vlt::test;

namespace {

using CCD = CCDrawParms;
using Colors = std::vector<Colorb>;

// Fields of ColorCache that are not set here keep what its default construction gives them.
ColorCache cache(int label, Colorb l, Colorb s, Colorb h, bool selected = false)
{
  ColorCache c;
  c.label = label;
  c.labelColor = l;
  c.signalColor = s;
  c.heatColor = h;
  c.selected = selected;
  return c;
}

// Restores the shared palette after a test changed it.
struct PaletteGuard {
  // The copy is taken when the guard is constructed, so the guard has to be declared before the
  // palette is touched. The destructor also puts the palette back when a failed ASSERT returns
  // from the test early; otherwise later tests in the same process would see the changed colours.
  std::vector<Color<float>> saved = labelColors();
  ~PaletteGuard() { labelColors() = saved; }
};

// Flags the given changes and runs one render update on them. A failed ASSERT_TRUE returns from
// this helper only, so the calling test records the failure and carries on.
void finalize(RenderWorld& w, Render& r, std::uint32_t bits)
{
  w.dp().changed(bits);
  ASSERT_TRUE(r.finalize(&w.window));
}

// The colour arrays as the GL buffers hold them must match the arrays in memory.
void expectUploaded(RenderWorld& w, const char* what)
{
  CCDrawParms& dp = w.dp();
  // A name whose id is 0 has no buffer and is skipped, since a mesh may lack a signal or heat. The
  // pick colours below are compared without such a check, so this helper fits only after a pass
  // that has sent them.
  for(const char* name : {"Color", "LabelColor", "Signal", "Heat"}) {
    if(dp.colorVAid(name)) {
      EXPECT_EQ(w.gl.contents<Colorb>(dp.colorVAid(name)), dp.colorVA(name)) << what << " " << name;
    }
  }
  EXPECT_EQ(w.gl.contents<Colorb>(dp.pickColorsId), dp.pickColors) << what << " pick colours";
  EXPECT_EQ(w.gl.faults, 0) << what;
}

} // namespace

TEST(RenderColors, BlendingTintAndPalette)
{
  RenderWorld w;
  Render r(w.setup);
  const Colorb red(255, 0, 0, 255), blue(0, 0, 255, 255), green(0, 255, 0, 255), grey(128, 128, 128, 255);
  const Colorb white(255, 255, 255, 255), clearWhite(255, 255, 255, 0);

  struct Row {
    const char* what;
    ColorCache in;
    double blend;
    bool hide;
    Colorb label, signal, heat;
  };
  // The label and heat colours are mixed over the signal colour with the blend as their weight,
  // and the channels are truncated: 0.25 * 255 = 63.75 gives 63 and 0.75 * 255 = 191.25 gives 191.
  // The signal itself is not mixed. A negative blend means no mixing, which differs from 0, where
  // the signal alone shows. Label 0 shows the signal in all three colours unless the cell is
  // selected.
  const Row rows[] = {
    {"quarter blend", cache(1, red, blue, green), 0.25, false, Colorb(63, 0, 191, 255), blue, Colorb(0, 63, 191, 255)},
    {"full weight", cache(1, red, blue, green), 1.0, false, red, blue, green},
    {"no weight", cache(1, red, blue, green), 0.0, false, blue, blue, blue},
    {"blending off", cache(2, red, blue, green), -1.0, false, red, blue, green},
    {"unlabelled shows the signal", cache(0, red, blue, green), 0.6, false, blue, blue, blue},
    // Selected cells take the one colour apart from the palette's (white for the built-in one).
    {"selected, unlabelled, default colour", cache(0, red, grey, green, true), -1.0, false, white, white, white},
    {"hidden selection", cache(0, red, grey, green, true), -1.0, true, clearWhite, clearWhite, clearWhite},
    {"selected red label", cache(5, red, red, red, true), -1.0, false, white, white, white},
  };
  for(const Row& row : rows) {
    r.hideSelection = row.hide;
    // labelSignalHeatColor rewrites its argument in place, so it works on a copy of the constant
    // row.
    ColorCache c = row.in;
    r.labelSignalHeatColor(c, row.blend);
    EXPECT_EQ(c.labelColor, row.label) << row.what;
    EXPECT_EQ(c.signalColor, row.signal) << row.what;
    EXPECT_EQ(c.heatColor, row.heat) << row.what;
  }
  // Makes the next check independent of which row came last. The selection colour replaces red,
  // green and blue and keeps the alpha it is given, here 7.
  r.hideSelection = false;
  EXPECT_EQ(r.selectionColor(Colorb(0, 255, 30, 7)), Colorb(255, 255, 255, 7));

  // Palette: label modulo the palette size, channels truncated; 0 and below the default colour.
  PaletteGuard guard;
  // With five entries, label 7 picks 7 % 5 = 2, the same entry as label 2. Its green 0.5 * 255 =
  // 127.5 is cut to 127 and its blue 0.2 * 255 comes to 51. The other entries are black, so a
  // wrong index shows up at once.
  labelColors() = {Color<float>(0, 0, 0, 1), Color<float>(0, 0, 0, 1), Color<float>(1.0f, 0.5f, 0.2f, 1.0f),
                   Color<float>(0, 0, 0, 1), Color<float>(0, 0, 0, 1)};
  r.defaultColor = Colorb(9, 9, 9, 9);
  EXPECT_EQ(r.getLabelColor(7), Colorb(255, 127, 51, 255));
  EXPECT_EQ(r.getLabelColor(2), Colorb(255, 127, 51, 255));
  EXPECT_EQ(r.getLabelColor(0), Colorb(9, 9, 9, 9));
  EXPECT_EQ(r.getLabelColor(-3), Colorb(9, 9, 9, 9));
  // An empty palette cannot be indexed: the default colour.
  labelColors().clear();
  EXPECT_EQ(r.getLabelColor(4), Colorb(9, 9, 9, 9));
}

TEST(RenderColors, BlendingParameterIsClamped)
{
  RenderWorld w;
  w.mesh.blending = true;
  const QuadStrip strip(1);
  buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  Render r(w.setup);
  r.initialize(&w.window);
  // Values outside 0 to 1 are pulled to the nearer end instead of being refused; 0.25 lies inside
  // and passes unchanged.
  for(const auto& row : {std::make_pair("2", 1.0f), std::make_pair("-3", 0.0f), std::make_pair("0.25", 0.25f)}) {
    r.setParm("Blending", row.first);
    finalize(w, r, CCD::ChangeProperties);
    EXPECT_EQ(w.dp().blendFactor, row.second) << row.first;
  }
  r.setParm("Blending", "x");
  // The change is flagged by hand because finalize is expected to throw here, and the helper would
  // let the exception escape from the test.
  w.dp().changed(CCD::ChangeProperties);
  EXPECT_EQ(thrownText([&] { r.finalize(&w.window); }), "Parameter 'Blending' must be a number, got 'x'");
  r.setParm("Blending", "0.25");
  // The parameter holds a valid number again, so only the mesh's switch differs from the earlier
  // 0.25 case. The switch wins over the parameter and yields -1, the negative factor that
  // labelSignalHeatColor takes as no mixing.
  w.mesh.blending = false;
  finalize(w, r, CCD::ChangeProperties);
  EXPECT_EQ(w.dp().blendFactor, -1.0f);
}

TEST(RenderColors, SendTableOfPropertiesChanged)
{
  // Which colour arrays reach their buffers, by the flags and by what the mesh has.
  struct Row {
    const char* what;
    bool signal, heat;
    bool flags[4];  // vertex colours, labels, signal, heat
    const char* sent;
  };
  // A signal change also sends the vertex and label colours, and heat when the mesh has it, as
  // labels and heat are mixed over the signal. A change of labels or heat alone sends just its own
  // array. A flag for a signal the mesh lacks sends nothing.
  const Row rows[] = {
    {"signal", true, true, {false, false, true, false}, "Color LabelColor Signal Heat"},
    {"signal without heat", true, false, {false, false, true, false}, "Color LabelColor Signal"},
    {"labels with heat", false, true, {false, true, false, false}, "LabelColor"},
    {"heat alone", false, true, {false, false, false, true}, "Heat"},
    {"labels without heat", true, false, {false, true, false, false}, "LabelColor"},
    {"signal asked, none there", false, false, {false, false, true, false}, ""},
    {"everything", true, true, {true, true, true, true}, "Color LabelColor Signal Heat"},
  };
  for(const Row& row : rows) {
    RenderWorld w;
    const QuadStrip strip(2);
    const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
    w.mesh.setLabeling("Labels");
    if(row.signal) {
      w.mesh.signalAttr<double>("S")[c.faces[0]] = 0.5;
      w.mesh.setSignal("S");
    }
    if(row.heat) {
      // Heat is stored per label, not per cell: the key 1 is a label of "Labels".
      w.mesh.heatAttr<double>("H", "Labels")[1] = 0.5;
      w.mesh.setHeat("H");
    }
    Render r(w.setup);
    r.initialize(&w.window);
    w.dp().changed(CCD::ChangeTopology);
    w.dp().clearChanges(CCD::ChangeProperties);
    r.topologyChanged(w.mesh, "Mesh");
    // topologyChanged has to come first to lay out the arrays. Clearing the log after it keeps its
    // uploads from being counted as sent by propertiesChanged.
    w.gl.clearLog();
    EXPECT_TRUE(r.propertiesChanged(w.mesh, "Mesh", row.flags[0], row.flags[1], row.flags[2], row.flags[3]));
    QStringList sent;
    // The names are gathered in this fixed order, so the comparison tells which arrays were sent,
    // not in what order.
    for(const char* name : {"Color", "LabelColor", "Signal", "Heat"})
      if(w.dp().colorVAid(name) && !w.gl.uploads(w.dp().colorVAid(name)).empty())
        sent << name;
    EXPECT_EQ(sent.join(' '), row.sent) << row.what;
    // The pick colours go with a properties change only.
    EXPECT_EQ(w.dp().pickColorsId, 0u) << row.what;
  }
}

TEST(RenderColors, PartialUpdatesMatchAFullRebuild)
{
  // The generator is seeded once, outside the loop, so the three meshes draw different stretches
  // of one repeatable sequence. The faces chosen can still differ between standard libraries,
  // because the distribution's algorithm is not fixed by the standard.
  std::mt19937 rng(11);
  for(const int kind : {0, 1, 2}) {
    // A flip-table strip (selections shown or hidden) and a triangle mesh.
    const bool hide = kind == 1;
    RenderWorld w;
    const QuadStrip strip(8);
    const TriGrid grid(3);
    const Cells c = kind < 2 ? buildSurface(w.mesh, "Mesh", strip.pos, strip.faces)
                             : buildTriMesh(w.mesh, "Mesh", grid.pos, grid.tris);
    SCOPED_TRACE(kind < 2 ? (hide ? "hidden selection" : "shown selection") : "triangle mesh");
    auto& ia = w.mesh.indexAttr();
    w.mesh.setLabeling("Labels");
    // Every face and vertex gets a signal and every label from 0 to 3 gets a heat value. This is a
    // precondition of the comparison: cells without values are coloured differently by partial and
    // full passes. Label 0 keeps some faces unlabelled.
    for(std::size_t f = 0; f < c.faces.size(); ++f) {
      ia[c.faces[f]].label = int(f % 4);
      w.mesh.signalAttr<double>("S")[c.faces[f]] = double(f) / double(c.faces.size());
    }
    for(std::size_t v = 0; v < c.vertices.size(); ++v)
      w.mesh.signalAttr<double>("S")[c.vertices[v]] = double(v) / double(c.vertices.size());
    w.mesh.setSignal("S");
    ColorMap& sm = w.mesh.signalColorMap("S");
    makeRangeMap(sm, 1);
    setColors(sm, "Jet", 0);
    for(int l = 0; l < 4; ++l)
      w.mesh.heatAttr<double>("H", "Labels")[l] = l / 4.0;
    w.mesh.setHeat("H");
    makeRangeMap(w.mesh.heatColorMap("H", "Labels"), 1);

    Render r(w.setup);
    r.setParm("Hide Selection", hide ? "Yes" : "No");
    r.setParm("Cell Edges", "Yes");
    r.initialize(&w.window);
    ASSERT_TRUE(r.finalize(&w.window));
    CCDrawParms& dp = w.dp();

    // Faces: select some, relabel others; the partial pass must give what a full pass gives.
    std::uniform_int_distribution<std::size_t> pickFace(0, c.faces.size() - 1);
    // The draws may repeat: a face drawn twice is toggled back to its old state but is still
    // reported as changed.
    for(int k = 0; k < 4; ++k) {
      const CCIndex f = c.faces[pickFace(rng)];
      ia[f].selected = !ia[f].selected;
      // The second argument is the dimension of the cell and decides which list it joins: 0 for
      // vertices, 2 for faces, 3 for volumes.
      dp.cellChanged(f, 2);
    }
    w.gl.clearLog();
    finalize(w, r, CCD::ChangeFaceSelect);
    EXPECT_TRUE(dp.changedFaces.empty());
    for(const auto& call : w.gl.calls("data"))
      ADD_FAILURE() << "a partial update sent a whole buffer " << call.id;
    expectUploaded(w, "after face selection");
    // Copies are needed because colorVA gives access to the live arrays, which the full pass below
    // rewrites. No cell changes between the two passes, so any difference comes from the partial
    // update.
    Colors label = dp.colorVA("LabelColor"), signal = dp.colorVA("Signal"), heat = dp.colorVA("Heat");
    const Colors pick = dp.pickColors;
    finalize(w, r, CCD::ChangeProperties);
    EXPECT_EQ(dp.colorVA("LabelColor"), label) << "face selection: labels";
    EXPECT_EQ(dp.colorVA("Signal"), signal) << "face selection: signal";
    EXPECT_EQ(dp.colorVA("Heat"), heat) << "face selection: heat";
    EXPECT_EQ(dp.pickColors, pick) << "face selection: pick colours";

    for(int k = 0; k < 3; ++k) {
      const CCIndex f = c.faces[pickFace(rng)];
      // The modulo keeps labels among the four that have heat values; label 3 wraps to 0 and the
      // face becomes unlabelled.
      ia[f].label = (ia[f].label + 1) % 4;
      dp.cellChanged(f, 2);
    }
    finalize(w, r, CCD::ChangeFaceLabels);
    EXPECT_TRUE(dp.changedFaces.empty());
    expectUploaded(w, "after relabelling");
    label = dp.colorVA("LabelColor");
    signal = dp.colorVA("Signal");
    heat = dp.colorVA("Heat");
    finalize(w, r, CCD::ChangeProperties);
    EXPECT_EQ(dp.colorVA("LabelColor"), label) << "relabelling: labels";
    EXPECT_EQ(dp.colorVA("Signal"), signal) << "relabelling: signal";
    EXPECT_EQ(dp.colorVA("Heat"), heat) << "relabelling: heat";
    expectUploaded(w, "after the full pass");

    // Vertices: the points follow at once; the "Color" of face corners waits for a full pass.
    const Colors before = dp.colorVA("Color");
    // Ascending order matters, as the element array is compared with this list as a sequence. Both
    // meshes need at least 12 vertices for index 11 to exist.
    std::vector<std::size_t> chosen = {0, 5, 11};
    for(std::size_t v : chosen) {
      ia[c.vertices[v]].selected = true;
      dp.cellChanged(c.vertices[v], 0);
    }
    finalize(w, r, CCD::ChangeVertexSelect);
    expectUploaded(w, "after vertex selection");
    const Colors partial = dp.colorVA("Color");
    const std::size_t nV = dp.vertexCount;
    // The first nV entries belong to the vertex points, the rest to other corners. The partial
    // pass must leave the rest exactly as they were, while its points must already equal those of
    // the full pass.
    EXPECT_EQ(Colors(partial.begin() + long(nV), partial.end()), Colors(before.begin() + long(nV), before.end()));
    EXPECT_EQ(dp.elementEA("SelectVertex"), std::vector<unsigned>({0, 5, 11}));
    finalize(w, r, CCD::ChangeProperties);
    const Colors full = dp.colorVA("Color");
    EXPECT_EQ(Colors(partial.begin(), partial.begin() + long(nV)), Colors(full.begin(), full.begin() + long(nV)));
    // Shows that the full pass did recolour face corners; without this the comparison of the
    // points alone would not reveal that the corners had been waiting.
    EXPECT_NE(partial, full);
    // Vertex 0 was selected and is drawn red, vertex 1 was not and is drawn cyan.
    EXPECT_EQ(full[0], Colorb(255, 0, 0, 255));
    EXPECT_EQ(full[1], Colorb(0, 255, 255, 255));
  }
}

TEST(RenderColors, FacesWithoutValuesDifferBetweenPartialAndFull)
{
  // A full pass gives a face without a signal value the default colour and a label without heat
  // the face's signal colour; a selection change uses the maps' colours of their default values.
  RenderWorld w;
  const QuadStrip strip(2);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  auto& ia = w.mesh.indexAttr();
  w.mesh.setLabeling("Labels");
  ia[c.faces[0]].label = 1;
  ia[c.faces[1]].label = 2;
  w.mesh.signalAttr<double>("S")[c.faces[1]] = 1.0;
  w.mesh.setSignal("S");
  w.mesh.heatAttr<double>("H", "Labels")[2] = 1.0;
  w.mesh.setHeat("H");
  makeRangeMap(w.mesh.signalColorMap("S"), 1);
  makeRangeMap(w.mesh.heatColorMap("H", "Labels"), 1);
  Render r(w.setup);
  r.initialize(&w.window);
  ASSERT_TRUE(r.finalize(&w.window));
  CCDrawParms& dp = w.dp();
  // Records hold slots of positionMap, which has two slots per edge that the colour arrays leave
  // out. A face slot therefore becomes a colour index by taking off 2 * edgeCount: with the 7
  // edges of this strip, slot 20 becomes index 6.
  const std::size_t p0 = dp.faceRecords[0][0] - 2 * dp.edgeCount;
  EXPECT_EQ(dp.colorVA("Signal")[p0], r.defaultColor);
  // Label 1 has no heat, so the face's signal colour is used, and that is itself the default
  // colour here.
  EXPECT_EQ(dp.colorVA("Heat")[p0], r.defaultColor);
  // The face has to be listed, since the handler called next works from the list of changed faces.
  // Its selected flag stays off, so the colours seen are not the selection's.
  dp.cellChanged(c.faces[0], 2);
  ASSERT_TRUE(r.faceSelectChanged(w.mesh, "Mesh"));
  const double zero = 0.0;
  EXPECT_EQ(dp.colorVA("Signal")[p0], getColorImpl(w.mesh.signalColorMap("S"), 0, 1, &zero));
  EXPECT_EQ(dp.colorVA("Heat")[p0], getColorImpl(w.mesh.heatColorMap("H", "Labels"), 0, 1, &zero));
  // If the map gave zero the default colour, the checks above could not tell the two passes apart.
  EXPECT_NE(dp.colorVA("Signal")[p0], r.defaultColor);
}

TEST(RenderColors, VolumeCornersAndTheirFaces)
{
  for(const bool faceSignal : {true, false}) {
    RenderWorld w;
    const TwoCubes cubes;
    const Cells c = buildVolumes(w.mesh, "Mesh", cubes.pos, cubes.faces, cubes.volumes);
    auto& ia = w.mesh.indexAttr();
    w.mesh.setLabeling("Labels");
    ia[c.volumes[0]].label = 1;
    ia[c.volumes[1]].label = 2;
    for(std::size_t f = 0; f < c.faces.size(); ++f) {
      // Label 3 differs from the volumes' 1 and 2, so corners coloured by the face's label could
      // not pass for the volume's. Likewise face 5 gets the signal 0.5, against 0.9 and 0.2 for
      // the volumes.
      ia[c.faces[f]].label = 3;
      w.mesh.signalAttr<double>("S")[c.faces[f]] = 0.1 * double(f);
    }
    w.mesh.signalAttr<double>("S")[c.volumes[0]] = 0.9;
    w.mesh.signalAttr<double>("S")[c.volumes[1]] = 0.2;
    w.mesh.setSignal("S");
    makeRangeMap(w.mesh.signalColorMap("S"), 1);
    Render r(w.setup);
    r.setParm("Volume Face Signal", faceSignal ? "Yes" : "No");
    r.initialize(&w.window);
    ASSERT_TRUE(r.finalize(&w.window));
    CCDrawParms& dp = w.dp();

    // Select the shared face: its corners in both volumes are tinted in the volumes' colours.
    ia[c.faces[5]].selected = true;
    dp.cellChanged(c.faces[5], 2);
    finalize(w, r, CCD::ChangeFaceSelect);
    expectUploaded(w, "face selection");
    const Colors label = dp.colorVA("LabelColor"), signal = dp.colorVA("Signal");
    // The records are indexed by the cell's position within its dimension in the complex, which
    // need not be its position in c.faces. The third entry of a volume corner's positionMap slot
    // uses the same index.
    const std::uint32_t shared = w.cs().cellDimensionIndex(c.faces[5]).second;
    const std::uint32_t start = dp.faceRecords[shared][1];
    const std::size_t p = start - 2 * dp.edgeCount;
    // For a volume corner the first entry of positionMap is the index of its volume in
    // volumeColorCache.
    EXPECT_EQ(label[p], r.selectionColor(dp.volumeColorCache[dp.positionMap[start][0]].labelColor));
    finalize(w, r, CCD::ChangeProperties);
    EXPECT_EQ(dp.colorVA("LabelColor"), label);
    // The full pass gives every corner the colour the selection change gave it: the selection's
    // on the corners of the selected face, whichever signal a corner shows.
    const Colors& full = dp.colorVA("Signal");
    for(std::size_t s = dp.volumeBase; s < dp.positionMap.size(); ++s) {
      const std::size_t q = s - 2 * dp.edgeCount;
      EXPECT_EQ(signal[q], full[q]) << "slot " << s;
      if(dp.positionMap[s][2] == shared) {
        // The selection colour keeps alpha and overwrites the rest, so applying it again to a
        // tinted corner changes nothing. Equality therefore means that the corner is already
        // tinted.
        EXPECT_EQ(full[q], r.selectionColor(full[q])) << "slot " << s;
      }
    }

    // A volume selection rewrites its corners in its own colours, without the face tint.
    ia[c.volumes[1]].selected = true;
    dp.cellChanged(c.volumes[1], 3);
    finalize(w, r, CCD::ChangeVolumeSelect);
    expectUploaded(w, "volume selection");
    const ColorCache& V = dp.volumeColorCache[1];
    EXPECT_TRUE(V.selected);
    // Volume 1 is the last one, so its corners run from its start to the end of positionMap.
    for(std::size_t s = std::size_t(dp.volumeStarts[1]); s < dp.positionMap.size(); ++s)
      EXPECT_EQ(dp.colorVA("LabelColor")[s - 2 * dp.edgeCount], V.labelColor);
  }
  // A surface has no volumes to update; the list waits.
  RenderWorld w;
  const QuadStrip strip(1);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  Render r(w.setup);
  r.initialize(&w.window);
  ASSERT_TRUE(r.finalize(&w.window));
  // The surface has no volume cell to name, so a face is listed under dimension 3. The handler
  // reports success and leaves the entry in place.
  w.dp().cellChanged(c.faces[0], 3);
  EXPECT_TRUE(r.volumeSelectChanged(w.mesh, "Mesh"));
  EXPECT_EQ(w.dp().changedVolumes.size(), 1u);
}

TEST(RenderColors, PartialHandlersWithoutBuffers)
{
  // Before any upload there is nothing to patch: false, and the changes stay listed.
  RenderWorld w;
  const QuadStrip strip(1);
  const Cells c = buildSurface(w.mesh, "Mesh", strip.pos, strip.faces);
  Render r(w.setup);
  // The members are set by hand and the parameters read directly, because going through finalize
  // would create the very buffers this test needs to be absent.
  r.mesh = &w.mesh;
  r.ccName = "Mesh";
  r.processParms();
  w.dp().cellChanged(c.faces[0], 2);
  w.dp().cellChanged(c.vertices[0], 0);
  EXPECT_FALSE(r.faceLabelsChanged(w.mesh, "Mesh"));
  EXPECT_FALSE(r.faceSelectChanged(w.mesh, "Mesh"));
  EXPECT_FALSE(r.vertexSelectChanged(w.mesh, "Mesh"));
  // Both face handlers read the same list, so one entry after two refused calls shows that neither
  // of them dropped it.
  EXPECT_EQ(w.dp().changedFaces.size(), 1u);
  EXPECT_EQ(w.dp().changedVertices.size(), 1u);
  // Dragging before the layout exists: the array does not fit the positions.
  w.dp().positionMap.resize(3);
  EXPECT_FALSE(r.selectPositionsChanged(w.mesh, "Mesh"));
}
