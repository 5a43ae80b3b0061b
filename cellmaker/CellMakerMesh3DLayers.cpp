/*
 * Offers cell-layer tissues as menu processes: some write editable starter files, the others read
 * such files and build 3-D cells from them. A tissue maker's plain run() reads the parameters and
 * enters runLayerMaker, which opens the named complex and calls the typed run through a callback.
 * The typed run fills a local CellLayers with settings and ends in buildTissue, so each setting
 * has to be in place before that call. The new cells are built aside and moved into the complex at
 * the end; labels and display are dealt with only after the typed run has returned true.
 */
#include "CellMakerMesh3DLayers.hpp"

#include "CellLayers.hpp"
#include "CellMakerFrame.hpp"

#include "algo/Labels.h"
#include "base/StringParsers.h"
#include "base/Units.h"
#include "cc/CCIndexData.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "core/RunOnGuiThread.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/OutputComplex.h"

#include <QIcon>
#include <QStringList>

#include <functional>

namespace vlt {

namespace {

// A plain pointer to a Qt resource path, so it needs no run-time initialisation; the QIcon itself
// is made in each constructor.
const char* const layersIcon = ":/images/LayerFiles.png";

// Takes a flat list of name, default, name, default. {"File Name", "Layers.v", "Add Cells", "No"}
// gives two parameters, at i = 0 and i = 2. The names are also the keys that the run() methods
// pass to parm(), so a change here has to be made there too.
void addParms(Process& p, const QStringList& namesAndDefaults)
{
  // Testing i + 1 keeps the default's index in range: a last name without a default is dropped,
  // and an empty list adds nothing.
  for(int i = 0; i + 1 < namesAndDefaults.size(); i += 2) {
    const QString& name = namesAndDefaults[i];
    // Matched by exact spelling. Under another name the parameter would be free text instead of a
    // yes/no choice.
    if(name == "Add Cells")
      p.addParm(name, name, namesAndDefaults[i + 1], ProcessParms::booleanChoice());
    else
      p.addParm(name, name, namesAndDefaults[i + 1]);
  }
}

QString cannotOpen(const QString& fileName) { return QString("Error:Cannot open output file: %1").arg(fileName); }

// Runs a maker into its fixed complex. The typed run replaces the complex only on success, so a
// failure keeps what it held; a complex this run made is removed again.
bool runLayerMaker(Process& p, const QString& ccName, const QString& group,
                   const std::function<bool(CCStructure&, AttrMap<CCIndex, CCIndexData>&)>& typed)
{
  // A reference to the mesh, not a copy: the output complex, the label counter and the display
  // settings below all belong to this one mesh.
  Mesh& mesh = cellMakerMesh(p, "No mesh selected");
  OutputComplex out(mesh, ccName);
  // Made before the typed run, since that run can draw labels from the mesh's counter through
  // buildTissue; keepIf is then told how the run ended.
  NewLabels taken(mesh);
  // No message is set here: the typed runs that return false have already set their own with
  // setErrorMessage.
  if(!taken.keepIf(typed(out.cs(), mesh.indexAttr())))
    return false;
  // Reached only after a success. A false result returns above, and an exception from the typed
  // run skips this line as well.
  out.keep();
  // A tissue of its own is numbered from 1, not from the counter: later labels go above it.
  raiseLabelCounterPast(mesh, mesh.ccStructure(ccName));
  // The group differs by maker: the Bezier maker shows "Faces", the others "Volumes". These
  // display steps come last, so a failed run does not switch the mesh to another complex.
  mesh.drawParms(ccName).setGroupVisible(group, true);
  mesh.updateAll(ccName, true);
  mesh.setCCName(ccName);
  return true;
}

// Builds into a new 3-D complex (holding the earlier volumes when adding, the cells added taking
// their labels from the mesh's counter) and puts it in cs's place.
void buildTissue(Process& p, CellLayers& layers, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                 const QString& fileName, bool addCells)
{
  // Fetched again because the typed runs receive just the complex and the attribute map, while the
  // label callback below needs the mesh.
  Mesh& mesh = cellMakerMesh(p, "No mesh selected");
  // Has to be installed before makeCellLayers, which is where cells get their labels. The callback
  // refers to the mesh rather than owning it, and stays in layers after this function returns.
  layers.newLabels = [&mesh](std::size_t count) { return mesh.newLabels(count); };
  // Starts empty. The old content is copied only when adding and at least one volume exists, so a
  // complex with faces but no volumes is replaced even with addCells set.
  CCStructure built(3);
  if(addCells && !cs.cellsOfDimension(3).empty())
    built = cs;
  // Works on the copy, so an exception from here leaves cs with its old cells. addCells is passed
  // on as given, even when there was nothing to copy.
  layers.makeCellLayers(built, indexAttr, fileName, addCells);
  cs = std::move(built);
}

// The radial, spherical and block makers: both functions required.
bool runWithBothFunctions(Process& p, int system, CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr,
                          const QString& fileName, const QString& segYFile, const QString& segZFile, bool addCells)
{
  CellLayers layers;
  // Comes before the assignments below, so that the values set here have the last word over
  // whatever the initialisation puts in place.
  layers.cellMakerInit();
  // Both files are tried before either result is looked at, and each flag records whether its own
  // function was opened.
  layers.useSegYFunc = layers.openSegSizeFunc(segYFile, layers.segYFunc);
  layers.useSegZFunc = layers.openSegSizeFunc(segZFile, layers.segZFunc);
  // One missing function is enough to stop, with the same message for either. Nothing has been
  // built yet, so cs is unchanged.
  if(!layers.useSegYFunc || !layers.useSegZFunc)
    return p.setErrorMessage("No Func file specified");
  // The one setting in which the callers differ: Cylindrical for the radial and spherical makers,
  // Block for the block maker.
  layers.coordSystem = system;
  buildTissue(p, layers, cs, indexAttr, fileName, addCells);
  return true;
}

// Shared by the radial and spherical makers. It is an object with a run-time constructor, so it
// has to stay above the registrations at the end: within one source file such objects are
// initialised in order of definition.
const QString radialDescription = "Create radially symmetric layers of 3D cells as defined in the layer file.\n"
                                  "Functions can be specified to change the cell sizes along the Y (radial)\n"
                                  "and Z (longitudinal) axes.\n"
                                  "Add cells parameter will add to the existing mesh without clearing it first";

} // namespace

CellLayersFileRadial::CellLayersFileRadial(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Create Default File/Radial Cell Layers File");
  setDesc("Create an initial cell layers file to define a radially symmetric tissue of 3D cells.\n"
          "To be used with the Create (Radial, Bezier, or Hejnowicz) Cell Layers processes,\n"
          "It will define a basic Arabidopsis hypocotyl or mature embryo.\n"
          "The file can be edited by hand to define different layouts of layers.\n");
  setIcon(QIcon(layersIcon));
  // The same default name as in the tissue makers, so writing the file and then making the tissue
  // works without editing a parameter. The block file maker uses it too, so the two layouts need
  // different names to exist side by side.
  addParms(*this, {"File Name", "Layers.v"});
}

CellLayersFileRadial::~CellLayersFileRadial() = default;

bool CellLayersFileRadial::run()
{
  const QString fileName = parm("File Name");
  if(!writeCellLayersFileRadial(fileName))
    return setErrorMessage(cannotOpen(fileName));
  return true;
}

CellLayersFileBlock::CellLayersFileBlock(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Create Default File/Block Cell Layers File");
  setDesc("Create an initial cell layers file to define a block of 3D cells.\n"
          "To be used with the Create Block Cell Layers process.\n"
          "The segment size, number of segments, and number of cells can be\n"
          "defined in each direction.The file can be edited by hand to define different layouts of layers.\n");
  setIcon(QIcon(layersIcon));
  // The ten names here are looked up again, letter for letter, in run() below.
  addParms(*this, {"File Name", "Layers.v", "X Segment Size", "5.0", "Y Segment Size", "5.0", "Z Segment Size", "5.0",
                   "X Num Segments", "5", "Y Num Segments", "5", "Z Num Segments", "10", "X Num Cells", "3",
                   "Y Num Cells", "5", "Z Num Cells", "10"});
}

CellLayersFileBlock::~CellLayersFileBlock() = default;

bool CellLayersFileBlock::run()
{
  // Order matters: three sizes, three segment counts, three cell counts, each as X, Y, Z. The six
  // counts are all int, so a swapped pair would still compile.
  return run(parm("File Name"), parmFloat("X Segment Size"), parmFloat("Y Segment Size"),
             parmFloat("Z Segment Size"), parmInt("X Num Segments"), parmInt("Y Num Segments"),
             parmInt("Z Num Segments"), parmInt("X Num Cells"), parmInt("Y Num Cells"),
             parmInt("Z Num Cells"));
}

bool CellLayersFileBlock::run(const QString& fileName, float xSize, float ySize, float zSize, int xSegs, int ySegs,
                              int zSegs, int xCells, int yCells, int zCells)
{
  if(!writeCellLayersFileBlock(fileName, xSize, ySize, zSize, xSegs, ySegs, zSegs, xCells, yCells, zCells))
    return setErrorMessage(cannotOpen(fileName));
  return true;
}

CellMakerSegSizeFuncs::CellMakerSegSizeFuncs(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Create Default File/Segment Size Function Files");
  setDesc("Create initial segment size function files (.func) to control the segment size in\n"
          "Y and Z as a function of the distance along the Z axis.\n"
          "The function files can be edited by hand or with a function editor.\n");
  setIcon(QIcon(layersIcon));
  // Despite their names these two parameters hold file names, not sizes. The defaults match "SegY
  // Func" and "SegZ Func" of the tissue makers.
  addParms(*this, {"Y Cell Size", "segY.func", "Z Cell Size", "segZ.func"});
}

CellMakerSegSizeFuncs::~CellMakerSegSizeFuncs() = default;

bool CellMakerSegSizeFuncs::run() { return run(parm("Y Cell Size"), parm("Z Cell Size")); }

// Both files come from the same writer, which is given nothing but the name, so Y and Z start out
// alike until they are edited.
bool CellMakerSegSizeFuncs::run(const QString& yFile, const QString& zFile)
{
  if(!writeCellMakerFuncFile(yFile))
    return setErrorMessage(cannotOpen(yFile));
  // If this second file fails, the first one has already been written and stays on disk.
  if(!writeCellMakerFuncFile(zFile))
    return setErrorMessage(cannotOpen(zFile));
  return true;
}

CellMakerMakeRadial::CellMakerMakeRadial(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Radial Cell Layers");
  setDesc(radialDescription);
  setIcon(QIcon(layersIcon));
  addParms(*this, {"File Name", "Layers.v", "SegY Func", "segY.func", "SegZ Func", "segZ.func", "Add Cells", "No"});
}

CellMakerMakeRadial::~CellMakerMakeRadial() = default;

bool CellMakerMakeRadial::run()
{
  // The complex name is fixed, so a second run works on the same complex: it replaces the cells,
  // or extends them when "Add Cells" is yes. The parameters are read inside the callback, which
  // runs before runLayerMaker returns.
  return runLayerMaker(*this, "Radial Mesh", "Volumes", [this](CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia) {
    return run(cs, ia, parm("File Name"), parm("SegY Func"), parm("SegZ Func"), stringToBool(parm("Add Cells")));
  });
}

bool CellMakerMakeRadial::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                              const QString& segYFile, const QString& segZFile, bool addCells)
{
  return runWithBothFunctions(*this, CellLayers::Cylindrical, cs, indexAttr, fileName, segYFile, segZFile, addCells);
}

CellMakerMakeSpherical::CellMakerMakeSpherical(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Spherical Cell Layers");
  setDesc(radialDescription);
  setIcon(QIcon(layersIcon));
  addParms(*this, {"File Name", "Layers.v", "SegY Func", "segY.func", "SegZ Func", "segZ.func", "Add Cells", "No"});
}

CellMakerMakeSpherical::~CellMakerMakeSpherical() = default;

bool CellMakerMakeSpherical::run()
{
  // Takes the same parameters and the same path as the radial maker; the separate complex name
  // keeps the two tissues from overwriting each other.
  return runLayerMaker(*this, "Spherical Mesh", "Volumes",
                       [this](CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia) {
                         return run(cs, ia, parm("File Name"), parm("SegY Func"), parm("SegZ Func"),
                                    stringToBool(parm("Add Cells")));
                       });
}

bool CellMakerMakeSpherical::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                                 const QString& segYFile, const QString& segZFile, bool addCells)
{
  // The cylindrical mapping: the spherical one of the generator is not a tissue of its own yet.
  return runWithBothFunctions(*this, CellLayers::Cylindrical, cs, indexAttr, fileName, segYFile, segZFile, addCells);
}

CellMakerMakeBezier::CellMakerMakeBezier(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Bezier Cell Layers");
  setDesc("Create radially symmetric layers of 3D cells as defined in the layer file.\n"
          "The coordinate system is defined using the Bezier which should be overlaid\n"
          "on the organ of interest. Points should be dragged so that the x-y bottom left\n"
          "corner lies on the center of the organ and the left y axis should then dragged\n"
          "to be in line with the x axis, with the origin in the middle of the line.\n"
          "Add cells parameter will add to the existing mesh without clearing it first\n"
          "U-Scale and V-Scale scales the input, and X-Scale and Y-Scales the output \n"
          "of the Bezier\n");
  setIcon(QIcon(layersIcon));
  addParms(*this, {"File Name", "Layers.v", "Add Cells", "No", "U-Scale", "18.0", "V-Scale", "120.0", "X-Scale", "1.0",
                   "Y-Scale", "1.0"});
}

CellMakerMakeBezier::~CellMakerMakeBezier() = default;

bool CellMakerMakeBezier::run()
{
  // Shows the face group after the build, where the other tissue makers show the volumes.
  return runLayerMaker(*this, "Bezier Mesh", "Faces", [this](CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia) {
    return run(cs, ia, parm("File Name"), stringToBool(parm("Add Cells")), parmFloat("U-Scale"),
               parmFloat("V-Scale"), parmFloat("X-Scale"), parmFloat("Y-Scale"));
  });
}

bool CellMakerMakeBezier::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                              bool addCells, float uScale, float vScale, float xScale, float yScale)
{
  CellLayers layers;
  // No segment size functions are opened in this maker, so useSegYFunc and useSegZFunc keep
  // whatever they hold after this call.
  layers.cellMakerInit();
  layers.uScale = uScale;
  layers.vScale = vScale;
  layers.xScale = xScale;
  layers.yScale = yScale;
  layers.coordSystem = CellLayers::BezierSystem;
  // May be null. The control points are then left alone, but the build is still started, with a
  // null cutSurf.
  CuttingSurface* surface = cuttingSurface();
  layers.cutSurf = surface;
  if(surface)
    // The viewer draws and drags the same control points.
    runOnGuiThread([surface] {
      // A reference into the surface itself, so the adjusted points stay adjusted after the run,
      // even if the build then fails.
      Bezier& bezier = surface->bezier;
      for(std::size_t i = 0; i < bezier.ctrlPoints.size(); ++i) {
        qglviewer::Vec& p = bezier.ctrlPoints[i];
        // Puts every control point into the plane z = 0, whatever depth it was dragged to.
        p.z = 0;
        // Pins the first row and the first column to y = 0. With ctrlX = 4 and 16 points these are
        // 0 to 3, then 4, 8 and 12; the other nine keep their y. The test for ctrlX > 0 comes
        // first because the remainder by zero is undefined.
        if(bezier.ctrlX > 0 && (i < bezier.ctrlX || i % bezier.ctrlX == 0))
          p.y = 0;
      }
    });
  buildTissue(*this, layers, cs, indexAttr, fileName, addCells);
  return true;
}

CellMakerMakeHejnowicz::CellMakerMakeHejnowicz(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Hejnowicz Cell Layers");
  setDesc("Create radially symmetric layers of 3D cells as defined in the layer file.\n"
          "The cells follow the natural coordinates of a published model of organ growth.\n"
          "UV-Scale scales the input, and XY-Scale scales the output, and A-Parm is \n"
          "a parameter as defined in the paper\n"
          "A function can be used to change the cell sizes along the (Y) radial axis");
  setIcon(QIcon(layersIcon));
  // There is no "SegZ Func" here: this maker takes a function for Y only.
  addParms(*this, {"File Name", "Layers.v", "SegY Func", "segY.func", "Add Cells", "No", "UV-Scale", "50.0",
                   "XY-Scale", "8.0", "A-Parm", "10.0"});
}

CellMakerMakeHejnowicz::~CellMakerMakeHejnowicz() = default;

bool CellMakerMakeHejnowicz::run()
{
  return runLayerMaker(*this, "Hejnowicz Mesh", "Volumes",
                       [this](CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia) {
                         return run(cs, ia, parm("File Name"), parm("SegY Func"), stringToBool(parm("Add Cells")),
                                    parmFloat("UV-Scale"), parmFloat("XY-Scale"),
                                    parmFloat("A-Parm"));
                       });
}

bool CellMakerMakeHejnowicz::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                                 const QString& segYFile, bool addCells, float uvScale, float xyScale, float aParm)
{
  CellLayers layers;
  layers.cellMakerInit();
  layers.uvScale = uvScale;
  layers.xyScale = xyScale;
  layers.aParm = aParm;
  // Just the Y function is opened and required; useSegZFunc stays as cellMakerInit left it.
  layers.useSegYFunc = layers.openSegSizeFunc(segYFile, layers.segYFunc);
  if(!layers.useSegYFunc)
    return setErrorMessage("No Func file specified");
  layers.coordSystem = CellLayers::Hejnowicz;
  buildTissue(*this, layers, cs, indexAttr, fileName, addCells);
  return true;
}

CellMakerMakeBlock::CellMakerMakeBlock(const Process& parent) : Process(parent)
{
  setName("Tools/Cell Maker/Mesh 3D/Cell Layers/Block Cell Layers");
  setDesc("Create a block of layers of 3D cells as defined in the layer file.\n"
          "Functions can be specified to change the cell sizes along the Y (radial)\n"
          "and Z (longitudinal) axes.\n"
          "Add cells parameter will add to the existing mesh without clearing it first");
  setIcon(QIcon(layersIcon));
  addParms(*this, {"File Name", "Layers.v", "SegY Func", "segY.func", "SegZ Func", "segZ.func", "Add Cells", "No"});
}

CellMakerMakeBlock::~CellMakerMakeBlock() = default;

bool CellMakerMakeBlock::run()
{
  return runLayerMaker(*this, "Block Mesh", "Volumes", [this](CCStructure& cs, AttrMap<CCIndex, CCIndexData>& ia) {
    return run(cs, ia, parm("File Name"), parm("SegY Func"), parm("SegZ Func"), stringToBool(parm("Add Cells")));
  });
}

bool CellMakerMakeBlock::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& fileName,
                             const QString& segYFile, const QString& segZFile, bool addCells)
{
  // Differs from the radial maker in the coordinate system alone; the function files and the
  // adding of cells are handled alike.
  return runWithBothFunctions(*this, CellLayers::Block, cs, indexAttr, fileName, segYFile, segZFile, addCells);
}

// Each process needs its own line here: a class left out would still compile but would not be
// registered by this file.
VLT_REGISTER_PROCESS(CellLayersFileRadial);
VLT_REGISTER_PROCESS(CellLayersFileBlock);
VLT_REGISTER_PROCESS(CellMakerSegSizeFuncs);
VLT_REGISTER_PROCESS(CellMakerMakeRadial);
VLT_REGISTER_PROCESS(CellMakerMakeSpherical);
VLT_REGISTER_PROCESS(CellMakerMakeBezier);
VLT_REGISTER_PROCESS(CellMakerMakeHejnowicz);
VLT_REGISTER_PROCESS(CellMakerMakeBlock);

}
