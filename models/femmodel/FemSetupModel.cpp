// The FEM model's set-up and display processes: each reads its parameters, resolves the
// mesh, the cell complex, the cells and the maps, and calls the library's typed run.

#include "FemAttrLookup.h"
#include "NewAttributes.h"
#include "VLTProcessFemDisplay.h"

#include "algo/CellSets.h"
#include "base/StringParsers.h"
#include "core/Registration.h"
#include "data/Mesh.h"

namespace vlt::fem::test {

namespace {

// Wraps the library's set-up, growth and display processes so that they run from parameters given
// as text. For most of them control enters at Model::run(), which refuses a wrong complex name,
// calls the subclass's runModel() and passes the names noted by writes() to NewAttributes. A
// runModel() turns parameter text into maps, cells and numbers and hands them to the library's
// typed run. The processes meet through the mesh: one stores a map under a name and a later one
// looks it up by that name. Processes that set records therefore come before those that grow or
// display them.
const QStringList elementTypes{"Linear Triangle", "Linear Wedge", "Linear Tetra"};
const QStringList combineMethods{"Sum", "Average", "Min", "Max"};

// The frame of the model's processes: menu path, the mesh and complex parameters and the
// look-ups every run() needs.
template <typename Base> class Model : public Base {
public:
  // Subclasses pass the bare menu name; the common path is put in front here. Stack and CC Name
  // are added first, so they stand before the subclass's own parameters.
  Model(const Process& parent, const QString& name, const QString& desc) : Base(parent)
  {
    this->setName("Model/FEM Test/" + name);
    this->setDesc(desc);
    this->addParm("Stack", "Stack holding the FEM mesh, empty for the current one", "");
    this->addParm("CC Name", "Cell complex, empty for the current one", "");
  }

  // The model's part of the run; the names it adds to the mesh's attributes stay as NewAttributes
  // says.
  bool run() final
  {
    // A complex named is one the run works on: a name of none is refused before anything.
    if(!this->parm("CC Name").isEmpty())
      ccName(mesh());
    // Constructed before runModel(), because names added by the run can be told from older ones
    // only against the state before it.
    NewAttributes attributes(this->getMesh(this->parm("Stack"), Process::CurrentStack));
    // The list is a member and outlives a run. Without this, a second run of the same object would
    // also hand over the names of the first, even if the parameters had changed in between.
    writtenNames.clear();
    // A QString thrown in here by mesh(), ccName() or reads() leaves run() at once: the loop and
    // finish() are skipped, and just the destructor of `attributes` still runs.
    const bool ok = runModel();
    // The names can be passed on only now, because writes() fills the list while runModel() is at
    // work.
    for(const QString& name : writtenNames)
      attributes.writes(name);
    // finish() is told whether the run succeeded, and its answer, not `ok` itself, is the result
    // of the process.
    return attributes.finish(ok);
  }

protected:
  // Called by run() after a non-empty CC Name has been checked. An empty one is resolved later,
  // when the subclass calls complex() or ccName(); a subclass that calls neither can run without a
  // current complex.
  virtual bool runModel() = 0;

  // Throws when there is no mesh, so callers get a reference they can use without a null test.
  Mesh& mesh()
  {
    Mesh* m = this->getMesh(this->parm("Stack"), Process::CurrentStack);
    if(!m)
      throw QString("%1::run Invalid stack name or no current stack: %2").arg(this->name(), this->parm("Stack"));
    return *m;
  }
  // An empty parameter asks for the current complex. An unknown name and a missing current complex
  // both give an empty result and end in the exception. Pass on the returned name, not the
  // parameter text, to calls that are keyed by complex, such as axisAttr().
  QString ccName(Mesh& m)
  {
    const QString cc = m.getCCName(this->parm("CC Name"), false);
    if(cc.isEmpty())
      throw QString("%1::run Invalid cell complex name or no current cell complex: %2")
          .arg(this->name(), this->parm("CC Name"));
    return cc;
  }
  CCStructure& complex(Mesh& m) { return m.ccStructure(ccName(m)); }
  // The map the run writes, made when missing.
  template <typename R> AttrMap<CCIndex, R>& records(Mesh& m, const char* parmName)
  {
    // Notes the name as well as making the map, so a runModel() that takes its map from here needs
    // no writes() of its own.
    writes(parmName);
    return m.attributes.attrMap<CCIndex, R>(this->parm(parmName), true);
  }
  // The map named by the parameter is written by the library's run.
  void writes(const char* parmName) { writtenNames << this->parm(parmName); }
  // An attribute the run only reads, such as the elements a display walks: a name of none is
  // refused before the run, which would read it as empty.
  void reads(Mesh& m, const char* parmName)
  {
    if(!m.attributes.attrList().contains(this->parm(parmName)))
      throw QString("%1::run No attribute named: %2").arg(this->name(), this->parm(parmName));
  }
  // A map the run only reads: the mesh's; a name of none is refused (the mesh gains none).
  template <typename R> const AttrMap<CCIndex, R>& existing(Mesh& m, const char* parmName)
  {
    // This check has to come first: attrMapOrNone() returns a pointer, and it is dereferenced at
    // once.
    reads(m, parmName);
    return *attrMapOrNone<CCIndex, R>(m.attributes, this->parm(parmName));
  }
  double number(const char* parmName) const { return this->parmDouble(parmName); }
  int integer(const char* parmName) const { return this->parmInt(parmName); }
  bool yes(const char* parmName) const { return stringToBool(this->parm(parmName)); }
  // The selected cells of "Dimension", or all of them when none is selected.
  CellList cellsOfDimension(Mesh& m, CCStructure& cs)
  {
    // Reads "Dimension", so the subclass must have called dimensionParm() in its constructor. In
    // the same way activeElementCells() and kind() rely on elementParms() and kindParm().
    return activeCells(cs, m.indexAttr(), stringToDim(this->parm("Dimension")));
  }
  // Asks for the selection through selectedCells() with the fixed dimension 2, where its
  // neighbours go through activeCells(). The loads use it, so that they act on the faces the user
  // picked.
  CellList selectedFaces(Mesh& m, CCStructure& cs) { return selectedCells(cs, m.indexAttr(), 2); }
  CellList activeElementCells(Mesh& m, CCStructure& cs)
  {
    // Triangles are faces and have dimension 2; any other text counts as a volume type, so "Linear
    // Wedge" and "Linear Tetra" both give 3. A further membrane type added to elementTypes would
    // need its own case here.
    return activeCells(cs, m.indexAttr(), this->parm("Element Type") == "Linear Triangle" ? 2 : 3);
  }

  void elementParms()
  {
    // The choice is passed on as text and compared as text in activeElementCells(), so a spelling
    // changed in elementTypes has to change there too.
    this->addParm("Element Type", "Type of the elements", "Linear Triangle", elementTypes);
    this->addParm("Element Attribute", "Attribute of the element records", "Triangle Elements");
  }
  // `def` is one of the choices by its text, such as "Faces" for membranes or "Volumes" for
  // solids.
  void dimensionParm(const char* def)
  {
    this->addParm("Dimension", "Cells that receive the records", def, ProcessParms::dimensionChoice());
  }
  // The direction kinds by name: E2 (fibre), KPar and KPer (growth).
  int kind() const
  {
    // The numbers go to the library as they are, so their order must not change. The three choices
    // of kindParm() give 0, 1 and 2; -1 results for other text, for instance if a name were
    // changed there and not here.
    const QString k = this->parm("Kind");
    return k == "E2" ? 0 : k == "KPar" ? 1 : k == "KPer" ? 2 : -1;
  }
  void kindParm() { this->addParm("Kind", "Direction set", "E2", QStringList{"E2", "KPar", "KPer"}); }

private:
  // Attribute names the current run writes: filled by writes(), directly or through records(), and
  // emptied and read by run(). Duplicates stay in the list, so two parameters holding the same
  // name hand it over twice.
  QStringList writtenNames;
};

// -----------------------------------------------------------------------------------------------
// Reference shapes and directions

class ModelSetRefCfg : public Model<SetRefCfg> {
public:
  ModelSetRefCfg(const Process& p) : Model(p, "Set Reference Configuration", "Current shape as rest shape")
  {
    elementParms();
    addParm("Thickness", "Membrane thickness", "1");
    addParm("Set Pre-Growth", "Also the configuration before growth", "Yes", booleanChoice());
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // The library gets the attribute's name and not a map, so records() has no part in this run
    // and the name has to be noted by hand.
    writes("Element Attribute");
    // The class name in front is required: Model declares a run() without arguments, which hides
    // the library's overloads from a plain call. The same holds for the other runModel() methods
    // that call a run with arguments.
    return SetRefCfg::run(m, complex(m), parm("Element Type"), parm("Element Attribute"), yes("Set Pre-Growth"));
  }
};

class ModelSetAnisoDir : public Model<SetAnisoDir> {
public:
  ModelSetAnisoDir(const Process& p) : Model(p, "Set Anisotropy Direction", "Element directions from a vector")
  {
    elementParms();
    kindParm();
    addParm("Direction", "Direction vector", "1 0 0");
    addParm("Mode", "0 along the vector, 1 across it", "0", QStringList{"0", "1"});
    // For example, 0 0 0 has length 0, which is below 1e-6, and counts as no direction; 1 0 0 has
    // length 1 and is used.
    addParm("Tolerance", "Length below which a direction is absent", "1e-6");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // Kept in a variable because both the cell search and the run need it; calling complex() twice
    // would resolve the name twice.
    CCStructure& cs = complex(m);
    writes("Element Attribute");
    // The cells depend on the element type: with "Linear Triangle" the selection that matters is
    // one of faces, with wedges and tetras one of volumes. The kind is passed before the mode.
    return SetAnisoDir::run(m, cs, parm("Element Type"), parm("Element Attribute"), activeElementCells(m, cs),
                            stringTo<Point3d>(parm("Direction")), kind(), integer("Mode"), number("Tolerance"));
  }
};

class ModelSetAnisoDirMorphogens : public Model<SetAnisoDirMorphogens> {
public:
  ModelSetAnisoDirMorphogens(const Process& p)
    : Model(p, "Set Anisotropy Direction From Morphogens", "Element directions from signal gradients")
  {
    elementParms();
    kindParm();
    // The signals are passed to the library by name, and no check is made here. The second and
    // third may stay empty, so that one signal is enough to give a direction.
    addParm("Morphogen 1", "Per-vertex signal", "");
    addParm("Morphogen 2", "Per-vertex signal, empty for none", "");
    addParm("Morphogen 3", "Per-vertex signal, empty for none", "");
    addParm("Mode", "0 along the gradient, 1 across it", "0", QStringList{"0", "1"});
    addParm("Tolerance", "Length below which a direction is absent", "1e-6");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    CCStructure& cs = complex(m);
    writes("Element Attribute");
    // Here the mode comes before the kind, the other way round from SetAnisoDir::run. Both are
    // int, so a swapped pair would compile and quietly choose another direction set.
    return SetAnisoDirMorphogens::run(m, cs, parm("Element Type"), parm("Element Attribute"),
                                      activeElementCells(m, cs), parm("Morphogen 1"), parm("Morphogen 2"),
                                      parm("Morphogen 3"), integer("Mode"), kind(), number("Tolerance"));
  }
};

// Shows where the two direction processes above left no result. "Kind" must be the one given to
// them: after setting E2, a look at KPar would report on a different direction set.
class ModelDisplayFailedAnisotropy : public Model<DisplayFailedAnisotropyPropagation> {
public:
  ModelDisplayFailedAnisotropy(const Process& p)
    : Model(p, "Display Failed Anisotropy", "Selects the elements without a direction")
  {
    elementParms();
    kindParm();
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // The elements are input here: the result is a selection, so the attribute goes through
    // reads() and is not noted as written.
    reads(m, "Element Attribute");
    return DisplayFailedAnisotropyPropagation::run(m, complex(m), parm("Element Type"), parm("Element Attribute"),
                                                   kind());
  }
};

// Works on the element records alone: runModel() asks for no complex, so none needs to be current.
// A name typed into CC Name is still checked by run().
class ModelComputeCurrentDirections : public Model<ComputeCurrentDirections> {
public:
  ModelComputeCurrentDirections(const Process& p)
    : Model(p, "Compute Current Directions", "Directions in the deformed shape")
  {
    elementParms();
    addParm("Tolerance", "Length below which a direction is absent", "1e-6");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // Refuses a missing element attribute before the library is called, so a mistyped name ends in
    // a message instead of a run over no elements.
    reads(m, "Element Attribute");
    return ComputeCurrentDirections::run(m, parm("Element Type"), parm("Element Attribute"), number("Tolerance"));
  }
};

// -----------------------------------------------------------------------------------------------
// Loads and boundary conditions (membrane elements in "Element Attribute")

template <typename Base> class ModelLoad : public Model<Base> {
public:
  // Adds the element attribute that the loads on membranes share. Its default is the one the load
  // providers use, so elements and loads refer to the same records.
  ModelLoad(const Process& p, const QString& name, const QString& desc) : Model<Base>(p, name, desc)
  {
    this->addParm("Element Attribute", "Attribute of the membrane elements", "Triangle Elements");
  }

protected:
  // The word template is needed because records() is a member template of a dependent base;
  // without it the < would be read as less-than. The element map is made when missing, so a load
  // set before the elements meets an empty map and no refusal.
  TriangleAttr& membranes(Mesh& m) { return this->template records<ElasticTriangle3>(m, "Element Attribute"); }
};

class ModelSetPressure : public ModelLoad<SetPressure> {
public:
  ModelSetPressure(const Process& p) : ModelLoad(p, "Set Pressure", "Pressure on the selected faces")
  {
    addParm("Pressure Attribute", "Attribute of the pressures", "Fem Pressure");
    addParm("Pressure", "Pressure value", "0.1");
    addParm("Pressure Label", "Label of the pressure", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    CCStructure& cs = complex(m);
    // The numbers are read before the call because the order in which arguments are evaluated is
    // not fixed: written inside it, records() could make the map before a number has been read.
    // Several runModel() methods below keep to the same order.
    const double pressure = number("Pressure");
    const int label = integer("Pressure Label");
    // Cells come after the two maps in this call. The load goes to the selected faces, and the
    // membrane map is passed along with the pressure map.
    return SetPressure::run(cs, m.indexAttr(), membranes(m), records<Pressure>(m, "Pressure Attribute"),
                            selectedFaces(m, cs), pressure, label);
  }
};

// Volumes need no membrane records, so this derives from Model and not from ModelLoad. It stores
// plain doubles, which Set Face Pressure From Volumes then reads under the same default name; run
// this process first.
class ModelSet3DCellPressure : public Model<Set3DCellPressure> {
public:
  ModelSet3DCellPressure(const Process& p) : Model(p, "Set 3D Cell Pressure", "Pressure inside the selected volumes")
  {
    addParm("Volume Pressure Attribute", "Attribute of the volume pressures", "Fem Volume Pressure");
    addParm("Pressure", "Pressure value", "0.1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const double pressure = number("Pressure");
    return Set3DCellPressure::run(complex(m), m.indexAttr(), records<double>(m, "Volume Pressure Attribute"),
                                  pressure);
  }
};

class ModelSetFacePressureFromVolumes : public ModelLoad<SetFacePressureFromVolumes> {
public:
  ModelSetFacePressureFromVolumes(const Process& p)
    : ModelLoad(p, "Set Face Pressure From Volumes", "Net pressure of the volumes on the selected walls")
  {
    addParm("Pressure Attribute", "Attribute of the pressures", "Fem Pressure");
    addParm("Volume Pressure Attribute", "Attribute of the volume pressures", "Fem Volume Pressure");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // The volume pressures are input and come through existing(), so a missing map is refused. The
    // face pressures and membranes come through records() and are made when missing. The value
    // type double must stay the same as in ModelSet3DCellPressure, which fills the volume map.
    return SetFacePressureFromVolumes::run(complex(m), m.indexAttr(), membranes(m),
                                           records<Pressure>(m, "Pressure Attribute"),
                                           existing<double>(m, "Volume Pressure Attribute"));
  }
};

// Edge pressures have their own record type and their own map, so a face can carry a pressure and
// an edge pressure at once. The default name matches the one of the Pressure Edge Derivs provider.
class ModelSetEdgePressure : public ModelLoad<SetEdgePressure> {
public:
  ModelSetEdgePressure(const Process& p) : ModelLoad(p, "Set Edge Pressure", "Edge pressure on the selected faces")
  {
    addParm("Pressure Edge Attribute", "Attribute of the edge pressures", "Fem Pressure Edge");
    addParm("Pressure Edge", "Edge pressure value", "0.1");
    addParm("Pressure Edge Label", "Label of the edge pressure", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    return SetEdgePressure::run(complex(m), m.indexAttr(), membranes(m),
                                records<PressureEdge>(m, "Pressure Edge Attribute"));
  }
};

// Marks the faces that the Indenter Derivs provider works on, through the shared default name "Fem
// Indentation". The marks have an effect in a solve once "Indenter-Derivs" is listed in the
// solver's "Derivs".
class ModelSetFacesForIndenter : public ModelLoad<SetFacesForIndenter> {
public:
  ModelSetFacesForIndenter(const Process& p)
    : ModelLoad(p, "Set Faces For Indenter", "The selected boundary faces touch the indenter")
  {
    addParm("Indentation Attribute", "Attribute of the indenter faces", "Fem Indentation");
    addParm("Indenter Label", "Label of the indenter", "1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    return SetFacesForIndenter::run(complex(m), m.indexAttr(), membranes(m),
                                    records<Indentation>(m, "Indentation Attribute"));
  }
};

// Fixed components belong to vertices, so there is no element attribute here. The default name is
// the one that the Dirichlet Derivs provider reads.
class ModelSetDirichlet : public Model<SetDirichlet> {
public:
  ModelSetDirichlet(const Process& p) : Model(p, "Set Dirichlet", "Fixed coordinates of the selected vertices")
  {
    addParm("Dirichlet Attribute", "Attribute of the fixed components", "Fem Dirichlet");
    addParm("Fix X", "Flag of x: 0 free, above 0 fixed (a group), -1 keeps the stored one", "1");
    addParm("Fix Y", "Flag of y", "1");
    addParm("Fix Z", "Flag of z", "1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // One flag per coordinate. With 1, -1 and 0, for instance, x is fixed in group 1, y keeps the
    // flag it had and z becomes free; -1 thus allows one coordinate to be changed without knowing
    // the others.
    const Point3i fixed(integer("Fix X"), integer("Fix Y"), integer("Fix Z"));
    return SetDirichlet::run(complex(m), m.indexAttr(), records<Dirichlet>(m, "Dirichlet Attribute"), fixed);
  }
};

class ModelSetNeumann : public ModelLoad<SetNeumann> {
public:
  ModelSetNeumann(const Process& p) : ModelLoad(p, "Set Neumann", "Traction on the selected faces")
  {
    addParm("Neumann Attribute", "Attribute of the tractions", "Fem Neumann");
    addParm("Direction", "Traction direction", "0 0 1");
    addParm("Amount", "Traction per unit area", "1");
    addParm("Neumann Label", "Label of the traction", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    CCStructure& cs = complex(m);
    // The selected faces come before the two maps here, while SetPressure::run takes them after
    // its maps.
    return SetNeumann::run(cs, m.indexAttr(), selectedFaces(m, cs), membranes(m),
                           records<Neumann>(m, "Neumann Attribute"));
  }
};

// -----------------------------------------------------------------------------------------------
// Materials

template <typename Base> class ModelMaterial : public Model<Base> {
public:
  // Both parameters are added here, before any subclass constructor body runs;
  // ModelSetNeoHookeanMaterial relies on that when it changes their defaults.
  ModelMaterial(const Process& p, const QString& name, const QString& desc) : Model<Base>(p, name, desc)
  {
    this->addParm("Material Attribute", "Attribute of the material records", "TransIso Material");
    this->dimensionParm("Faces");
  }
};

// With both moduli at their default of 100, the modulus along the fibres equals the one across
// them; the anisotropy comes from setting them apart. The fibre direction itself is kept with the
// elements and set by the E2 kind of the direction processes.
class ModelSetTransIsoMaterial : public ModelMaterial<SetTransIsoMaterial> {
public:
  ModelSetTransIsoMaterial(const Process& p)
    : ModelMaterial(p, "Set TransIso Material", "Transversely isotropic material of the active cells")
  {
    addParm("Young E1E3", "Modulus across the fibres", "100");
    addParm("Young E2", "Modulus along the fibres", "100");
    addParm("Poisson", "Poisson ratio", "0.3");
    addParm("Material Label", "Label of the material", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const double youngE1E3 = number("Young E1E3"), youngE2 = number("Young E2"), poisson = number("Poisson");
    const int label = integer("Material Label");
    // "Dimension" decides which cells get a record: "Faces" for membranes, "Volumes" for solids.
    // The three doubles are told apart by position alone: across, along, then Poisson.
    return SetTransIsoMaterial::run(cellsOfDimension(m, complex(m)), records<TransIsoMaterial>(m, "Material Attribute"),
                                    youngE1E3, youngE2, poisson, label);
  }
};

class ModelSetNeoHookeanMaterial : public ModelMaterial<SetNeoHookeanMaterial> {
public:
  ModelSetNeoHookeanMaterial(const Process& p)
    : ModelMaterial(p, "Set NeoHookean Material", "Neo-Hookean material of the active cells")
  {
    // The base constructor has already added both parameters, so they are changed and not added
    // again. Default and value are set as a pair to keep them equal. A name of its own keeps these
    // records apart from the TransIso ones, which have another type.
    setParmDefault("Material Attribute", "NeoHookean Material");
    setParm("Material Attribute", "NeoHookean Material");
    setParmDefault("Dimension", "Volumes");
    setParm("Dimension", "Volumes");
    addParm("C1", "First constant", "100");
    addParm("C2", "Second constant", "100");
    addParm("Material Label", "Label of the material", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const double c1 = number("C1"), c2 = number("C2");
    const int label = integer("Material Label");
    // The record type has to be the one the library's run fills; the cells come from "Dimension",
    // here "Volumes" unless the user changes it.
    return SetNeoHookeanMaterial::run(cellsOfDimension(m, complex(m)),
                                      records<NeoHookeanMaterial>(m, "Material Attribute"), c1, c2, label);
  }
};

// One constructor and one runModel() serve two library classes whose run takes the same arguments,
// so a change here affects both processes.
template <typename Base> class ModelMaterialMorphogens : public ModelMaterial<Base> {
public:
  ModelMaterialMorphogens(const Process& p, const QString& name)
    : ModelMaterial<Base>(p, name, "Moduli raised by morphogen signals")
  {
    this->addParm("E1E3 Signal", "Signal scaling E1E3, empty for none", "");
    this->addParm("E2 Signal", "Signal scaling E2, empty for none", "");
    this->addParm("Proportionality", "Direction of the scaling", "Positive", QStringList{"Positive", "Negative"});
    this->addParm("Poisson", "Poisson ratio", "0.3");
    this->addParm("Material Label", "Label of the material", "0");
    this->addParm("Young E1E3 scaling factor", "Largest rise of E1E3", "100");
    this->addParm("Young E2 scaling factor", "Largest rise of E2", "100");
  }
  bool runModel() override
  {
    Mesh& m = this->mesh();
    // The scaling signals are read: a name of no signal is refused (empty means none).
    for(const char* scaling : {"E1E3 Signal", "E2 Signal"})
      if(!this->parm(scaling).isEmpty() && !m.signalExists(this->parm(scaling)))
        throw QString("%1::run No signal named: %2").arg(this->name(), this->parm(scaling));
    // An empty signal name reaches the library on purpose, as the check above lets it through to
    // mean no scaling. The signals are looked up before records() is called, so a refused name
    // leaves no new material map behind.
    return Base::run(m, this->cellsOfDimension(m, this->complex(m)),
                     this->template records<TransIsoMaterial>(m, "Material Attribute"), this->parm("E1E3 Signal"),
                     this->parm("E2 Signal"), this->parm("Proportionality"));
  }
};

class ModelSetTransIsoMaterialMorphogens : public ModelMaterialMorphogens<SetTransIsoMaterialMorphogens> {
public:
  ModelSetTransIsoMaterialMorphogens(const Process& p)
    : ModelMaterialMorphogens(p, "Set TransIso Material From Morphogens")
  {
  }
};

// Differs from the class above in library base and menu name; parameters and checks are the shared
// ones.
class ModelSetTransIsoMaterialMorphogensFaces : public ModelMaterialMorphogens<SetTransIsoMaterialMorphogensFaces> {
public:
  ModelSetTransIsoMaterialMorphogensFaces(const Process& p)
    : ModelMaterialMorphogens(p, "Set TransIso Material From Morphogens On Faces")
  {
  }
};

class ModelCellsToFacesTransIsoMaterial : public Model<CellsToFacesTransIsoMaterial> {
public:
  ModelCellsToFacesTransIsoMaterial(const Process& p)
    : Model(p, "Cells To Faces TransIso Material", "Faces take the materials of their volumes")
  {
    addParm("Material Attribute", "Attribute of the material records", "TransIso Material");
    addParm("Combine Method", "How two volumes combine", "Average", combineMethods);
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    CCStructure& cs = complex(m);
    // Volumes and faces are keys of the same map: materials are read at the volumes and stored at
    // the faces. This is why the map comes through records(), as something written. If it is new,
    // it holds no volume materials yet, so the materials of the volumes have to be set first.
    return CellsToFacesTransIsoMaterial::run(cs, activeFaces(cs, m.indexAttr()),
                                             records<TransIsoMaterial>(m, "Material Attribute"),
                                             parm("Combine Method"));
  }
};

// -----------------------------------------------------------------------------------------------
// Growth

class ModelSetGrowth : public Model<SetGrowth> {
public:
  ModelSetGrowth(const Process& p) : Model(p, "Set Growth", "Growth parameters of the active cells")
  {
    addParm("Growth Attribute", "Attribute of the growth records", "Fem Growth");
    dimensionParm("Faces");
    // The texts must match those asked for by number() in runModel(), down to the spaces. With a
    // default of 0, a rate that is left alone adds no growth.
    for(const char* n : {"KPar", "KPer", "KIso", "KPar Strain", "KPer Strain", "KIso Strain", "KPar Strain Thresh",
                         "KPer Strain Thresh", "KIso Strain Thresh"})
      addParm(n, "Growth rate or threshold", "0");
    addParm("Growth Label", "Label of the growth", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // Nine doubles follow one another in the call below, in three groups: rates, strain rates and
    // thresholds, each in the order KPar, KPer, KIso. The compiler cannot notice a swapped pair,
    // so the names of the variables are the check.
    const double kPar = number("KPar"), kPer = number("KPer"), kIso = number("KIso");
    const double kParStrain = number("KPar Strain"), kPerStrain = number("KPer Strain"),
                 kIsoStrain = number("KIso Strain");
    const double kParThresh = number("KPar Strain Thresh"), kPerThresh = number("KPer Strain Thresh"),
                 kIsoThresh = number("KIso Strain Thresh");
    const int label = integer("Growth Label");
    return SetGrowth::run(cellsOfDimension(m, complex(m)), records<Growth>(m, "Growth Attribute"), kPar, kPer, kIso,
                          kParStrain, kPerStrain, kIsoStrain, kParThresh, kPerThresh, kIsoThresh, label);
  }
};

// The library's run() does the resolving: the model only declares the parameters.
class ModelSetGrowthExt : public SetGrowthExt {
public:
  // This does not derive from Model, so the full menu path is written out, Stack and CC Name are
  // added by hand, and the handling of new attributes in Model::run() does not apply.
  ModelSetGrowthExt(const Process& p) : SetGrowthExt(p)
  {
    setName("Model/FEM Test/Set Growth Ext");
    setDesc("Extended growth parameters of the active cells");
    addParm("Stack", "Stack holding the FEM mesh, empty for the current one", "");
    addParm("CC Name", "Cell complex, empty for the current one", "");
    addParm("Dimension", "Cells that receive the records", "Volumes", dimensionChoice());
    // Default type and dimension go together: tetras are volumes. When one is changed, the other
    // usually has to follow.
    addParm("Element Type", "Type of the elements", "Linear Tetra", elementTypes);
    addParm("Growth Ext Attribute", "Attribute of the growth records", "Fem Growth Ext");
    // Gives twelve parameters, a rate, a strain rate and a threshold for each of four names. The
    // library's run() looks them up itself, so these spellings must be kept.
    for(const char* n : {"KPar", "KPer", "KOrt", "KIso"}) {
      addParm(n, "Growth rate", "0");
      addParm(QString(n) + " Strain", "Strain-driven growth rate", "0");
      addParm(QString(n) + " Strain Thresh", "Strain threshold", "0");
    }
    addParm("Growth Label", "Label of the growth", "0");
  }
};

// The factors and thresholds of the morphogen growth processes: morphogens 1 to `morphogens` for
// KPar, KPer and KIso, 1 and 2 for the KIso Strain (and KOrt when ext).
template <typename Base> class ModelGrowthMorphogens : public Model<Base> {
public:
  // The flags decide how many factors appear. With morphogens 2 and ext on, four rates with two
  // factors each give 8, and with four thresholds and two strain factors the loops add 14
  // parameters. With morphogens 3 and ext off, it is 9 factors, 3 thresholds and 2 strain factors.
  ModelGrowthMorphogens(const Process& p, const QString& name, const QString& growthDefault, int morphogens, bool ext,
                        const QStringList& functions)
    : Model<Base>(p, name, "Growth rates raised by morphogen signals")
  {
    this->addParm("Growth Attribute", "Attribute of the growth records", growthDefault);
    this->dimensionParm("Faces");
    for(int k = 1; k <= 3; ++k)
      this->addParm(QString("Morphogen %1").arg(k), "Per-cell signal, empty for none", "");
    // The first entry of the list is the default, so the list passed in must not be empty.
    this->addParm("Function", "Transform of the signals", functions.first(), functions);
    QStringList rates{"KPar", "KPer", "KIso"};
    if(ext)
      rates << "KOrt";
    for(const QString& r : rates) {
      // KOrt stops at two factors whatever `morphogens` says, while the other rates follow it.
      for(int k = 1; k <= (r == "KOrt" ? 2 : morphogens); ++k)
        this->addParm(QString("%1 scaling factor %2").arg(r).arg(k), "Factor of the morphogen", "0");
      this->addParm(r + " Thresh", "Threshold of the rate", "0");
    }
    for(int k = 1; k <= 2; ++k)
      this->addParm(QString("KStrainIso scaling factor %1").arg(k), "Factor of the morphogen", "0");
  }

protected:
  // The position of "Function" among its choices.
  int function(const QStringList& functions) const { return std::max(0, int(functions.indexOf(this->parm("Function")))); }
  // One component per morphogen. "Exponents" is not added by this class but by the subclasses that
  // use it, so a subclass without that parameter must not call this.
  Point3d exponents() const { return stringTo<Point3d>(this->parm("Exponents")); }
};

// The position of an entry is cast to FunctionEnum, so the order in these two lists carries
// meaning: adding or sorting entries changes which function runs.
const QStringList decreasingFunctions{"Exponential", "Decreasing Cubic"};
const QStringList increasingFunctions{"Increasing Cubic", "Linear"};

class ModelSetGrowthMorphogens : public ModelGrowthMorphogens<SetGrowthMorphogens> {
public:
  ModelSetGrowthMorphogens(const Process& p)
    : ModelGrowthMorphogens(p, "Set Growth From Morphogens", "Fem Growth", 2, false, decreasingFunctions)
  {
    addParm("Exponents", "Exponent of each morphogen", "1 1 1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const FunctionEnum f = FunctionEnum(function(decreasingFunctions));
    // runBase() is not hidden by Model::run(), so it needs no class name in front. Three signal
    // names are passed even though the rates take factors for two morphogens.
    return runBase(m, cellsOfDimension(m, complex(m)), records<Growth>(m, "Growth Attribute"), parm("Morphogen 1"),
                   parm("Morphogen 2"), parm("Morphogen 3"), f, exponents());
  }
};

// The record type is GrowthExt and the default attribute "Fem Growth Ext", which keeps these
// records apart from the plain growth records. The parameter name is still "Growth Attribute".
class ModelSetGrowthMorphogensExt : public ModelGrowthMorphogens<SetGrowthMorphogensExt> {
public:
  ModelSetGrowthMorphogensExt(const Process& p)
    : ModelGrowthMorphogens(p, "Set Growth Ext From Morphogens", "Fem Growth Ext", 2, true, decreasingFunctions)
  {
    addParm("Exponents", "Exponent of each morphogen", "1 1 1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const FunctionEnum f = FunctionEnum(function(decreasingFunctions));
    // Same sequence of arguments as the plain variant; the record type of the map is what differs.
    return runBase(m, cellsOfDimension(m, complex(m)), records<GrowthExt>(m, "Growth Attribute"), parm("Morphogen 1"),
                   parm("Morphogen 2"), parm("Morphogen 3"), f, exponents());
  }
};

class ModelSetGrowthMorphogensFaces : public ModelGrowthMorphogens<SetGrowthMorphogensFaces> {
public:
  // The factors go up to morphogen 3 here, and the choices are the increasing functions. There is
  // no "Exponents" parameter, and accordingly runModel() passes no exponents.
  ModelSetGrowthMorphogensFaces(const Process& p)
    : ModelGrowthMorphogens(p, "Set Growth From Morphogens On Faces", "Fem Growth", 3, false, increasingFunctions)
  {
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // The list must be the one given to the constructor: with decreasingFunctions neither choice
    // would be found, and the result would be 0 for both.
    const FunctionEnum f = FunctionEnum(function(increasingFunctions));
    return SetGrowthMorphogensFaces::run(m, cellsOfDimension(m, complex(m)), records<Growth>(m, "Growth Attribute"),
                                         parm("Morphogen 1"), parm("Morphogen 2"), parm("Morphogen 3"), f);
  }
};

class ModelCellsToFacesGrowth : public Model<CellsToFacesGrowth> {
public:
  ModelCellsToFacesGrowth(const Process& p)
    : Model(p, "Cells To Faces Growth", "Faces take the growth of their volumes")
  {
    addParm("Growth Attribute", "Attribute of the growth records", "Fem Growth");
    addParm("Combine Method", "How two volumes combine", "Average", combineMethods);
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    CCStructure& cs = complex(m);
    // As with the materials, one map is read at the volumes and written at the faces, so the
    // volume growth has to be set before this runs. activeFaces() decides which faces receive a
    // record.
    return CellsToFacesGrowth::run(cs, activeFaces(cs, m.indexAttr()), records<Growth>(m, "Growth Attribute"),
                                   parm("Combine Method"));
  }
};

// Record is the growth type that Base::run expects: Growth for Grow, GrowthExt for GrowExt. The
// two template arguments must be changed together.
template <typename Base, typename Record> class ModelGrow : public Model<Base> {
public:
  ModelGrow(const Process& p, const QString& name, const QString& growthDefault)
    : Model<Base>(p, name, "One growth step of the elements")
  {
    this->elementParms();
    this->addParm("Growth Attribute", "Attribute of the growth records", growthDefault);
    // One run makes one step, so with 0.1 it takes ten runs to cover a time of 1.
    this->addParm("Dt", "Time step", "0.1");
    this->addParm("Tolerance", "Length below which a direction is absent", "1e-6");
  }
  bool runModel() override
  {
    Mesh& m = this->mesh();
    // The growth records are input and must exist: a missing map is refused and not replaced by
    // one without growth. Either Set Growth or a morphogen process has to come first, with a
    // matching attribute name.
    return Base::run(m, this->complex(m), this->parm("Element Type"), this->parm("Element Attribute"),
                     this->template existing<Record>(m, "Growth Attribute"), this->number("Dt"),
                     this->number("Tolerance"));
  }
};

class ModelGrowTriangles : public ModelGrow<Grow, Growth> {
public:
  ModelGrowTriangles(const Process& p) : ModelGrow(p, "Grow", "Fem Growth") {}
};

// Its default attribute is the one that Set Growth Ext and Set Growth Ext From Morphogens fill.
class ModelGrowExt : public ModelGrow<GrowExt, GrowthExt> {
public:
  ModelGrowExt(const Process& p) : ModelGrow(p, "Grow Ext", "Fem Growth Ext") {}
};

// -----------------------------------------------------------------------------------------------
// Displays

template <typename Base> class ModelVis : public Model<Base> {
public:
  ModelVis(const Process& p, const QString& name, const QString& desc) : Model<Base>(p, name, desc) {}

protected:
  // Called from subclass constructors with the base name of the output: "Growth" gives the signal
  // "Growth" and the label signal "Growth Labels". The second name is a default only and does not
  // follow when the user changes the first.
  void signalParms(const QString& signal)
  {
    this->addParm("Signal Name", "Signal that shows the value", signal);
    this->addParm("Labels Name", "Label signal that shows the labels", signal + " Labels");
  }
};

// The chosen text itself is passed to the library, so the spelling matters. Note that the
// thresholds are called "KPar Thresh" here, but "KPar Strain Thresh" among the parameters of Set
// Growth.
const QStringList growthChoices{"KPar", "KPer", "KIso", "KPar Strain", "KPer Strain", "KIso Strain", "KPar Thresh",
                                "KPer Thresh", "KIso Thresh"};
// Adds the KOrt entries to the nine plain choices, in the second or third place of each group of
// four.
const QStringList growthExtChoices{"KPar",        "KPer",        "KOrt",        "KIso",
                                   "KPar Strain", "KPer Strain", "KOrt Strain", "KIso Strain",
                                   "KPar Thresh", "KPer Thresh", "KOrt Thresh", "KIso Thresh"};

class ModelVisGrowth : public ModelVis<VisGrowth> {
public:
  ModelVisGrowth(const Process& p) : ModelVis(p, "Visualize Growth", "A growth field as a signal")
  {
    addParm("Growth Attribute", "Attribute of the growth records", "Fem Growth");
    addParm("Visualize", "Field shown", "KIso", growthChoices);
    signalParms("Growth");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // Needs the growth map and no complex. The two output signals are passed by name, so the
    // library receives text and not maps for them.
    return VisGrowth::run(m, existing<Growth>(m, "Growth Attribute"), parm("Visualize"), parm("Signal Name"),
                          parm("Labels Name"));
  }
};

class ModelVisGrowthExt : public ModelVis<VisGrowthExt> {
public:
  ModelVisGrowthExt(const Process& p) : ModelVis(p, "Visualize Growth Ext", "An extended growth field as a signal")
  {
    addParm("Growth Attribute", "Attribute of the growth records", "Fem Growth Ext");
    addParm("Visualize", "Field shown", "KIso", growthExtChoices);
    // The same default signal as in Visualize Growth: with unchanged names both displays use one
    // signal, and the later run decides what is seen.
    signalParms("Growth");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    return VisGrowthExt::run(m, existing<GrowthExt>(m, "Growth Attribute"), parm("Visualize"), parm("Signal Name"),
                             parm("Labels Name"));
  }
};

class ModelVisPressure : public ModelVis<VisPressure> {
public:
  ModelVisPressure(const Process& p) : ModelVis(p, "Visualize Pressure", "Face pressures as a signal")
  {
    addParm("Pressure Attribute", "Attribute of the pressures", "Fem Pressure");
    signalParms("Pressure");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // A pressure is a single value, so there is no "Visualize" choice to pass as in the growth
    // displays.
    return VisPressure::run(m, existing<Pressure>(m, "Pressure Attribute"), parm("Signal Name"), parm("Labels Name"));
  }
};

class ModelVisTransIsoMaterial : public ModelVis<VisTransIsoMaterial> {
public:
  ModelVisTransIsoMaterial(const Process& p) : ModelVis(p, "Visualize Material", "A material field as a signal")
  {
    addParm("Material Attribute", "Attribute of the material records", "TransIso Material");
    elementParms();
    // The three choices are passed on as text, like the growth fields, and are spelled as the
    // parameters of Set TransIso Material are.
    addParm("Visualize", "Field shown", "Young E2", QStringList{"Young E1E3", "Young E2", "Poisson"});
    signalParms("Material");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    return VisTransIsoMaterial::run(m, existing<TransIsoMaterial>(m, "Material Attribute"), parm("Element Type"),
                                    parm("Element Attribute"), parm("Visualize"), parm("Signal Name"),
                                    parm("Labels Name"));
  }
};

class ModelVisDirichlet : public Model<VisDirichlet> {
public:
  ModelVisDirichlet(const Process& p) : Model(p, "Visualize Dirichlet", "Fixed components as vertex colours")
  {
    addParm("Dirichlet Attribute", "Attribute of the fixed components", "Fem Dirichlet");
    addParm("Visualize", "Components shown", "AnyDir",
            QStringList{"X", "Y", "Z", "XY", "XZ", "YZ", "XYZ", "AnyDir", "Clear"});
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // Asks the mesh for the complex name directly and not through ccName(). With an empty CC Name
    // and no current complex, the empty name reaches the library's run instead of ending in an
    // exception here; a wrong name has already been refused by run().
    return VisDirichlet::run(m, m.getCCName(parm("CC Name"), false), existing<Dirichlet>(m, "Dirichlet Attribute"),
                             parm("Visualize"));
  }
};

class ModelVisDirections : public Model<VisDirections> {
public:
  ModelVisDirections(const Process& p) : Model(p, "Visualize Directions", "Current E2 and KPar directions as axes")
  {
    elementParms();
    addParm("Tolerance", "Length below which a direction is absent", "1e-6");
    addParm("E2 Axis", "Axis attribute of the E2 directions", "E2 Direction");
    addParm("KPar Axis", "Axis attribute of the KPar directions", "KPar Direction");
    addParm("Axis Length", "Length of the drawn axes", "1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    // Axis attributes are kept per complex, so the resolved name is needed for both outputs and
    // not just for a check.
    const QString cc = ccName(m);
    reads(m, "Element Attribute");
    const double tolerance = number("Tolerance"), length = number("Axis Length");
    // Tolerance and length are both doubles with the two axis maps between them: the first decides
    // what counts as a direction, the last how long it is drawn.
    return VisDirections::run(m, parm("Element Type"), parm("Element Attribute"), tolerance,
                              m.axisAttr(cc, parm("E2 Axis")), m.axisAttr(cc, parm("KPar Axis")), length);
  }
};

class ModelDisplaySymmTensorAlongField : public Model<DisplaySymmTensorAlongField> {
public:
  ModelDisplaySymmTensorAlongField(const Process& p)
    : Model(p, "Display Tensor Along Field", "Tensor component along a field gradient")
  {
    elementParms();
    // Matches the default output of Stress Strain, which has to run before this display does.
    addParm("Tensor Axis", "Axis attribute of the tensors", "Stress Tensor");
    addParm("Field", "Per-vertex signal whose gradient is followed", "");
    addParm("Projected Axis", "Axis attribute of the projected tensors", "Projected Tensor");
    addParm("Projected Signal", "Signal of the projected values", "Projected Value");
    addParm("Threshold", "Smallest component kept", "0");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const QString cc = ccName(m);
    reads(m, "Element Attribute");
    // The tensor axis and the field are inputs and are checked by name before they are fetched, so
    // a mistyped name is refused. The two projected outputs are not checked, since they may be
    // new.
    if(!m.axisExists(cc, parm("Tensor Axis")))
      throw QString("%1::run No axis named: %2").arg(name(), parm("Tensor Axis"));
    if(!m.signalExists(parm("Field")))
      throw QString("%1::run No signal named: %2").arg(name(), parm("Field"));
    const double threshold = number("Threshold");
    // Tensors and field go in first, the projected axis and signal after them. The maps of each
    // kind have the same type, so a swapped pair would compile and write into an input.
    return DisplaySymmTensorAlongField::run(m, m.ccStructure(cc), parm("Element Type"), parm("Element Attribute"),
                                            m.axisAttr(cc, parm("Tensor Axis")), m.signalAttr<double>(parm("Field")),
                                            m.axisAttr(cc, parm("Projected Axis")),
                                            m.signalAttr<double>(parm("Projected Signal")), threshold);
  }
};

// Named outputs: an empty name is an output not wanted.
template <typename Base> class ModelOutputs : public Model<Base> {
public:
  using Model<Base>::Model;

protected:
  // Null tells the library to leave an output out: "Stress 1" is empty by default and gives null,
  // "Stress Trace" gives the address of that signal's map. The map belongs to the mesh, so the
  // caller must not delete it.
  DoubleAttr* signal(Mesh& m, const char* parmName)
  {
    const QString n = this->parm(parmName);
    return n.isEmpty() ? nullptr : &m.signalAttr<double>(n);
  }
  // Same rule as signal(), with the complex name added because axes are kept per complex.
  TensorAttr* axis(Mesh& m, const QString& cc, const char* parmName)
  {
    const QString n = this->parm(parmName);
    return n.isEmpty() ? nullptr : &m.axisAttr(cc, n);
  }
};

// The path made from this name, "Model/FEM Test/Stress Strain", is what the solver's
// "Stress-Strain" parameter needs to run this after its steps. Five outputs are wanted by default:
// two traces, the Von Mises stress and two tensors.
class ModelStressStrain : public ModelOutputs<StressStrain> {
public:
  ModelStressStrain(const Process& p) : ModelOutputs(p, "Stress Strain", "Stress and strain of the elements")
  {
    elementParms();
    addParm("Material Type", "Material model", "StVK TransIso",
            QStringList{"StVK TransIso", "StVK TransIso Biot", "NeoHookean Iso"});
    addParm("Material Attribute", "Attribute of the material records", "TransIso Material");
    addParm("Stress Trace", "Signal, empty for none", "Stress Trace");
    addParm("Strain Trace", "Signal, empty for none", "Strain Trace");
    addParm("Stress 1", "Signal, empty for none", "");
    addParm("Stress 2", "Signal, empty for none", "");
    addParm("Stress 3", "Signal, empty for none", "");
    addParm("Strain 1", "Signal, empty for none", "");
    addParm("Strain 2", "Signal, empty for none", "");
    addParm("Strain 3", "Signal, empty for none", "");
    addParm("Normal Stress", "Signal, empty for none", "");
    addParm("Normal Strain", "Signal, empty for none", "");
    addParm("Von Mises Stress", "Signal, empty for none", "Von Mises Stress");
    addParm("Stress Tensor", "Axis attribute, empty for none", "Stress Tensor");
    addParm("Strain Tensor", "Axis attribute, empty for none", "Strain Tensor");
    // With 1, no cell index is left out; with 3, tensors appear on about a third of the cells,
    // which keeps a dense mesh readable.
    addParm("Tensor Stride", "Tensors on one cell index in this many", "1");
    addParm("Biot", "Biot strain of membranes", "No", booleanChoice());
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const QString cc = ccName(m);
    reads(m, "Element Attribute");
    // An empty material name is the run's own refusal.
    if(!parm("Material Attribute").isEmpty())
      reads(m, "Material Attribute");
    // Read before the call, so that it does not depend on when signal() and axis() fetch the
    // output maps.
    const int stride = integer("Tensor Stride");
    // Eleven signal pointers of one type follow each other, then two axis pointers. The order
    // alone gives them their meaning, so a new output has to be placed with care.
    return StressStrain::run(m, parm("Element Type"), parm("Element Attribute"), parm("Material Type"),
                             parm("Material Attribute"), signal(m, "Stress Trace"), signal(m, "Strain Trace"),
                             signal(m, "Stress 1"), signal(m, "Stress 2"), signal(m, "Stress 3"),
                             signal(m, "Strain 1"), signal(m, "Strain 2"), signal(m, "Strain 3"),
                             signal(m, "Normal Stress"), signal(m, "Normal Strain"), signal(m, "Von Mises Stress"),
                             axis(m, cc, "Stress Tensor"), axis(m, cc, "Strain Tensor"), stride, yes("Biot"));
  }
};

class ModelCumulativeGrowthStrain : public Model<CumulativeGrowthStrain> {
public:
  ModelCumulativeGrowthStrain(const Process& p)
    : Model(p, "Cumulative Growth Strain", "Growth strain since the original configuration")
  {
    elementParms();
    addParm("Growth Trace", "Signal", "Growth Trace");
    // The "Total" in the strain defaults keeps these results apart from those of Stress Strain,
    // whose defaults are "Strain Trace" and "Strain Tensor"; both displays can thus exist side by
    // side.
    addParm("Strain Trace", "Signal", "Total Strain Trace");
    addParm("Stretch Sum", "Signal", "Stretch Sum");
    addParm("Growth Tensor", "Axis attribute", "Growth Tensor");
    addParm("Strain Tensor", "Axis attribute", "Total Strain Tensor");
    addParm("Stretch Tensor", "Axis attribute", "Stretch Tensor");
    addParm("Tensor Stride", "Tensors on one cell index in this many", "1");
  }
  bool runModel() override
  {
    Mesh& m = mesh();
    const QString cc = ccName(m);
    reads(m, "Element Attribute");
    const int stride = integer("Tensor Stride");
    // The outputs are passed as references, so leaving a name empty does not switch one off as it
    // does in ModelOutputs.
    return CumulativeGrowthStrain::run(m, parm("Element Type"), parm("Element Attribute"),
                                       m.signalAttr<double>(parm("Growth Trace")),
                                       m.signalAttr<double>(parm("Strain Trace")),
                                       m.signalAttr<double>(parm("Stretch Sum")), m.axisAttr(cc, parm("Growth Tensor")),
                                       m.axisAttr(cc, parm("Strain Tensor")), m.axisAttr(cc, parm("Stretch Tensor")),
                                       stride);
  }
};

// Like ModelSetGrowthExt, this derives from the library class directly: the constructor sets the
// full path and declares parameters, and run() is the library's own.
class ModelVectorRender : public VectorRender {
public:
  ModelVectorRender(const Process& p) : VectorRender(p)
  {
    setName("Model/FEM Test/Vector Render");
    setDesc("Element directions, stresses or strains as segments");
    // The drawing goes into a complex with its own name, so it does not mix with the cells of the
    // mesh's complex as long as the two names differ.
    addParm("Output CC", "Cell complex of the drawing", "Vectors");
    addParm("Draw Type", "What is drawn", "Cauchy Stress",
            QStringList{"Material Anisotropy", "Growth Anisotropy", "Cauchy Stress", "Green Strain"});
    addParm("Draw Vector", "Which vectors", "Both", QStringList{"Max", "Min", "Both", "None"});
    addParm("Size", "Scale of the vectors", "1");
    addParm("Width", "Line width", "2");
    addParm("Offset", "Distance from the surface", "0.01");
    addParm("Element Attribute", "Attribute of the membrane elements", "Triangle Elements");
  }
};

}

// Objects at namespace scope are initialised in the order they stand in the file, so the choice
// lists above exist before anything these macros define. The lines must stay below the lists. A
// new class needs its own line here to appear in the program.
VLT_REGISTER_PROCESS(ModelSetRefCfg);
VLT_REGISTER_PROCESS(ModelSetAnisoDir);
VLT_REGISTER_PROCESS(ModelSetAnisoDirMorphogens);
VLT_REGISTER_PROCESS(ModelDisplayFailedAnisotropy);
VLT_REGISTER_PROCESS(ModelComputeCurrentDirections);
VLT_REGISTER_PROCESS(ModelSetPressure);
VLT_REGISTER_PROCESS(ModelSet3DCellPressure);
VLT_REGISTER_PROCESS(ModelSetFacePressureFromVolumes);
VLT_REGISTER_PROCESS(ModelSetEdgePressure);
VLT_REGISTER_PROCESS(ModelSetFacesForIndenter);
VLT_REGISTER_PROCESS(ModelSetDirichlet);
VLT_REGISTER_PROCESS(ModelSetNeumann);
VLT_REGISTER_PROCESS(ModelSetTransIsoMaterial);
VLT_REGISTER_PROCESS(ModelSetNeoHookeanMaterial);
VLT_REGISTER_PROCESS(ModelSetTransIsoMaterialMorphogens);
VLT_REGISTER_PROCESS(ModelSetTransIsoMaterialMorphogensFaces);
VLT_REGISTER_PROCESS(ModelCellsToFacesTransIsoMaterial);
VLT_REGISTER_PROCESS(ModelSetGrowth);
VLT_REGISTER_PROCESS(ModelSetGrowthExt);
VLT_REGISTER_PROCESS(ModelSetGrowthMorphogens);
VLT_REGISTER_PROCESS(ModelSetGrowthMorphogensExt);
VLT_REGISTER_PROCESS(ModelSetGrowthMorphogensFaces);
VLT_REGISTER_PROCESS(ModelCellsToFacesGrowth);
VLT_REGISTER_PROCESS(ModelGrowTriangles);
VLT_REGISTER_PROCESS(ModelGrowExt);
VLT_REGISTER_PROCESS(ModelVisGrowth);
VLT_REGISTER_PROCESS(ModelVisGrowthExt);
VLT_REGISTER_PROCESS(ModelVisPressure);
VLT_REGISTER_PROCESS(ModelVisTransIsoMaterial);
VLT_REGISTER_PROCESS(ModelVisDirichlet);
VLT_REGISTER_PROCESS(ModelVisDirections);
VLT_REGISTER_PROCESS(ModelDisplaySymmTensorAlongField);
VLT_REGISTER_PROCESS(ModelStressStrain);
VLT_REGISTER_PROCESS(ModelCumulativeGrowthStrain);
VLT_REGISTER_PROCESS(ModelVectorRender);

}
