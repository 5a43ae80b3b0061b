// The morphogen part of the FEM model: constructs the FEM library's morphogen solver, its
// providers, its visualiser and the two set-up processes with their parameters and registers
// them under "Model/FEM Morphogen/", as a model plug-in does.

#include "NewAttributes.h"
#include "VLTProcessFemMorphogen.h"

#include "core/Registration.h"
#include "data/Mesh.h"

namespace vlt::fem::test {

namespace {
// The parameters that name the model's attributes, alike in every process that reads them.
void morphogenParm(ProcessParms& p) { p.addParm("Morphogen Attribute", "Attribute of the concentrations", "Morphogen"); }
// Every process keeps its own value for the attribute names. The defaults agree, but an attribute
// renamed in one process has to be renamed in the others that use it.
void dirichletParm(ProcessParms& p)
{
  p.addParm("Dirichlet Attribute", "Attribute of the fixed concentrations", "Morphogen Dirichlet");
}
void elementParms(ProcessParms& p)
{
  p.addParm("Element Type", "Type of the elements", "Linear Triangle",
            QStringList{"Linear Triangle", "Linear Wedge", "Linear Tetra"});
  p.addParm("Element Attribute", "Attribute of the elements", "Morphogen Elements");
}

// The current mesh and complex of a set-up process, or a thrown message.
CCStructure& currentComplex(const Process& p, Mesh*& mesh)
{
  mesh = p.currentMesh();
  // The tests run left to right: a null mesh stops before ccName(), and an empty name before
  // exists(). ccStructure() is thus asked only for a complex the mesh has.
  if(!mesh || mesh->ccName().isEmpty() || !mesh->exists(mesh->ccName()))
    throw QString("%1::run No current mesh or cell complex").arg(p.name());
  return mesh->ccStructure(mesh->ccName());
}
}

class TestMorphogenSolver : public FemMorphogenSolver {
  // Sets the default and the current value together, so that neither stays at what the base
  // constructor gave it. Parameters this class adds itself go through addParm instead.
  void solverDefault(const QString& parmName, const QString& value)
  {
    setParmDefault(parmName, value);
    setParm(parmName, value);
  }

public:
  TestMorphogenSolver(const Process& parent) : FemMorphogenSolver(parent)
  {
    setName("Model/FEM Morphogen/Morphogen Solver");
    setDesc("Diffuses the morphogen over the elements of the current cell complex");
    // Resolved in two hops: Dirichlet-Derivs in this list is the name of a parameter below, whose
    // value, Model/FEM Morphogen/Dirichlet Derivs, is the name TestMorphogenDirichletDerivs gives
    // itself. A rename at one end has to be made at the other.
    addParm("Derivs", "Parameters naming the derivative processes, in order", "Diffusion-Derivs Dirichlet-Derivs");
    addParm("Diffusion-Derivs", "Diffusion, production and decay", "Model/FEM Morphogen/Diffusion Derivs");
    addParm("Dirichlet-Derivs", "Fixed concentrations", "Model/FEM Morphogen/Dirichlet Derivs");
    addParm("Visualize Process", "Process showing the field after every step, empty for none",
            "Model/FEM Morphogen/Visualize");
    addParm("Converge Threshold",
            "Bound on the derivative norm of a steady state; a run fails after 1000 steps in a row without a lower "
            "norm",
            "1e-8");
    solverDefault("Method", "Backward Euler");
    solverDefault("Solver Type", "Preconditioned Conjugate Gradient");
    solverDefault("Dt", "0.1");
    solverDefault("Step", "1");
    solverDefault("Max Steps", "100");
    solverDefault("CG Max Iter", "2000");
    // As the bound is on the squared residual, 1e-24 means a residual norm of 1e-12.
    solverDefault("CG Tolerance", "1e-24");  // absolute, on the squared residual
    solverDefault("Print Stats", "No");
  }
  // The providers make the concentration map they will write; a start that fails keeps it not.
  bool initialize(QWidget* parent) override
  {
    // The old names have to be noted before the base starts, or a map it adds would count as old
    // and be kept. If the base throws, the destructor drops the new names. No name is passed to
    // writes(), so after a good start new maps stay even while empty.
    NewAttributes attributes(currentMesh());
    return attributes.finish(FemMorphogenSolver::initialize(parent));
  }
};

class TestMorphogenDiffusionDerivs : public MorphogenDiffusionDerivs {
public:
  TestMorphogenDiffusionDerivs(const Process& parent) : MorphogenDiffusionDerivs(parent)
  {
    setName("Model/FEM Morphogen/Diffusion Derivs");
    setDesc("Diffusion, production and decay of the morphogen");
    morphogenParm(*this);
    dirichletParm(*this);
    elementParms(*this);
    addParm("Diffusion Constant", "Diffusion constant D", "1");
    addParm("Production Constant", "Production per unit area or volume", "0");
    addParm("Decay Constant", "Decay rate", "0");
    // Held apart from the solver's Method: changing one does not change the other here, so the two
    // defaults have to be kept alike by hand.
    addParm("Solver Method", "Must equal the solver's Method", "Backward Euler");
  }
};

class TestMorphogenDirichletDerivs : public MorphogenDirichletDerivs {
public:
  TestMorphogenDirichletDerivs(const Process& parent) : MorphogenDirichletDerivs(parent)
  {
    setName("Model/FEM Morphogen/Dirichlet Derivs");
    setDesc("Holds the marked vertices at their concentration");
    morphogenParm(*this);
    dirichletParm(*this);
  }
};

class TestMorphogenVisualize : public MorphogenVisualize {
public:
  TestMorphogenVisualize(const Process& parent) : MorphogenVisualize(parent)
  {
    setName("Model/FEM Morphogen/Visualize");
    setDesc("Shows the morphogen as signals and gradient axes");
    morphogenParm(*this);
    addParm("Morphogen Signal", "Signal written, empty for none", "Morphogen");
    addParm("Morphogen Axis", "Axis attribute of the gradients, empty for none", "Morphogen Gradient");
    elementParms(*this);
    addParm("Copy signal from Face to Volume", "Copy a triangle's values up through wedges", "False",
            QStringList{"True", "False"});
    addParm("Numbers of layers of wedges to copy signal", "Wedge layers to copy through", "1");
  }
};

class TestCreateMorphogenElement : public CreateMorphogenElement {
public:
  TestCreateMorphogenElement(const Process& parent) : CreateMorphogenElement(parent)
  {
    setName("Model/FEM Morphogen/Create Elements");
    setDesc("Makes morphogen elements on the selected faces or volumes");
    elementParms(*this);
  }
  bool run() override
  {
    Mesh* mesh = nullptr;
    // This also fills mesh, so it has to come before the guard: one built on the null pointer
    // would watch nothing. If it throws, there is no guard yet and nothing to take back.
    CCStructure& cs = currentComplex(*this, mesh);
    NewAttributes attributes(mesh);
    return attributes.finish(CreateMorphogenElement::run(*mesh, cs, parm("Element Type"), parm("Element Attribute")));
  }
};

class TestSetMorphogenDirichlet : public SetMorphogenDirichlet {
public:
  TestSetMorphogenDirichlet(const Process& parent) : SetMorphogenDirichlet(parent)
  {
    setName("Model/FEM Morphogen/Set Dirichlet");
    setDesc("Holds the selected vertices at a concentration");
    morphogenParm(*this);
    dirichletParm(*this);
    addParm("Labels", "Flag stored for the selected vertices, 0 frees them", "1");
    addParm("Values", "Concentration of the selected vertices", "1");
  }
  bool run() override
  {
    Mesh* mesh = nullptr;
    const CCStructure& cs = currentComplex(*this, mesh);
    NewAttributes attributes(mesh);
    // Naming both maps lets finish() drop them if they are new and still empty. On a mesh with
    // neither map, a successful run that sets no vertex leaves both at size 0, and both names go.
    // A map from before the run stays, empty or not.
    attributes.writes(parm("Morphogen Attribute"));
    attributes.writes(parm("Dirichlet Attribute"));
    // The maps are looked up after the guard has noted the old names, so a name added by the
    // lookup is taken back too if the run fails.
    return attributes.finish(SetMorphogenDirichlet::run(
        cs, mesh->indexAttr(), mesh->attributes.attrMap<CCIndex, MorphogenData>(parm("Morphogen Attribute"), true),
        mesh->attributes.attrMap<CCIndex, MorphogenDirichlet>(parm("Dirichlet Attribute"), true)));
  }
};

// A process added above needs its own line here, and a derivative process also needs an entry in
// the solver's Derivs parameter.
VLT_REGISTER_PROCESS(TestMorphogenSolver);
VLT_REGISTER_PROCESS(TestMorphogenDiffusionDerivs);
VLT_REGISTER_PROCESS(TestMorphogenDirichletDerivs);
VLT_REGISTER_PROCESS(TestMorphogenVisualize);
VLT_REGISTER_PROCESS(TestCreateMorphogenElement);
VLT_REGISTER_PROCESS(TestSetMorphogenDirichlet);

}
