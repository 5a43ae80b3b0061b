// A small FEM model library: constructs the FEM library's solver and providers with their
// parameters and registers them under "Model/FEM Test/", as a model plug-in does.

#include "AirMesh2D.h"
#include "VLTProcessCollision.h"
#include "VLTProcessFem.h"

#include "core/Registration.h"

namespace vlt::fem::test {

// Sets up the library's FEM solver, derivative providers and experiments for one model; apart from
// one helper the code is constructors, and the numerical work stays in the base classes. A
// provider's constructor sets its menu path with setName(), and the solver's parameters hold the
// same paths as text. The solver's "Derivs" list leads to a parameter such as "Element-Derivs",
// and that parameter's value leads to the registered process. A path changed in one place must
// therefore change in the other. Elements and loads meet in the same way, through attribute names
// such as "Triangle Elements" repeated as defaults.
class TestFemSolver : public FemSolver {
  // The model's own default (and value) of a solver block parameter.
  void solverDefault(const QString& parmName, const QString& value)
  {
    // Default and current value are set together, so a fresh process starts with the value that a
    // return to the default would give. This class does not add these parameters itself: they come
    // from FemSolver, whose constructor has already run when this is called.
    setParmDefault(parmName, value);
    setParm(parmName, value);
  }

public:
  TestFemSolver(const Process& parent) : FemSolver(parent)
  {
    setName("Model/FEM Test/FEM Solver");
    setDesc("Moves the FEM cell complex to equilibrium");
    addParm("Stack", "Stack holding the FEM mesh, empty for the current one", "");
    addParm("CC Name", "Cell complex of the mesh, empty for the current one", "");
    // The look-up has two steps: an entry here is the name of a parameter below, and that
    // parameter's value is the process path. The default uses four of the eight parameters; the
    // indenter, air and collision providers take part once their parameter names, say Air-Derivs,
    // are added to this list.
    addParm("Derivs", "Parameters naming the derivative processes, in order",
            "Element-Derivs Pressure-Derivs Neumann-Derivs Dirichlet-Derivs");
    addParm("Element-Derivs", "Element forces", "Model/FEM Test/Element Derivs");
    addParm("Pressure-Derivs", "Pressure loads", "Model/FEM Test/Pressure Derivs");
    addParm("Neumann-Derivs", "Traction loads", "Model/FEM Test/Neumann Derivs");
    addParm("Dirichlet-Derivs", "Fixed displacements", "Model/FEM Test/Dirichlet Derivs");
    addParm("Indenter-Derivs", "Spherical indenter", "Model/FEM Test/Indenter Derivs");
    addParm("Air-Derivs", "Air mesh", "Model/FEM Test/Air Mesh Derivs");
    addParm("Collision-2D-Derivs", "Collisions of 2-D cells", "Model/FEM Test/Collision 2D Derivs");
    addParm("Collision-3D-Derivs", "Collisions of 3-D cells", "Model/FEM Test/Collision 3D Derivs");
    // Takes a menu path like the parameters above, for example "Model/FEM Test/Stress Strain" to
    // refresh the stress display while the solver runs.
    addParm("Stress-Strain", "Process run after every step, empty for none", "");
    addParm("Converge Threshold",
            "Bound on the residual force norm; a run fails after 1000 steps in a row without a lower norm", "1e-6");
    solverDefault("Method", "Newton");
    solverDefault("Solver Type", "Preconditioned Conjugate Gradient");
    solverDefault("Dt", "1");
    solverDefault("Step", "1");
    solverDefault("Max Steps", "1");
    solverDefault("CG Max Iter", "1000");
    // A squared residual of 1e-20 is a residual norm of 1e-10, four orders of magnitude below the
    // Converge Threshold of 1e-6. The linear solve thus has to be much more accurate than the
    // outer loop's test; when one of the two is changed, look at the other.
    solverDefault("CG Tolerance", "1e-20");  // absolute, on the squared residual
    solverDefault("Max Newton Step", "1");
    solverDefault("Print Stats", "No");
  }
};

// Type and attribute parameters belong together but are set one by one. The defaults describe
// membrane triangles with a StVK TransIso material; going to "NeoHookean Iso" also means naming a
// map of Neo-Hookean records, by default "NeoHookean Material" in the set-up process.
class TestElementDerivs : public ElementDerivs {
public:
  TestElementDerivs(const Process& parent) : ElementDerivs(parent)
  {
    setName("Model/FEM Test/Element Derivs");
    setDesc("Elastic forces of the elements");
    addParm("Element Type", "Type of the elements", "Linear Triangle",
            QStringList{"Linear Triangle", "Linear Wedge", "Linear Tetra"});
    addParm("Element Attribute", "Attribute of the element records", "Triangle Elements");
    addParm("Material Type", "Material model", "StVK TransIso",
            QStringList{"StVK TransIso", "StVK TransIso Biot", "NeoHookean Iso"});
    addParm("Material Attribute", "Attribute of the material records", "TransIso Material");
    addParm("Analytic Jacobian", "Use the analytic tangent where the element has one", "No", booleanChoice());
  }
};

// The load providers share their element attribute with the element provider.
template <typename Base> class TestLoad : public Base {
public:
  // The base is a template parameter, so setName() and addParm() are found only through this->.
  // The three strings have the same type and are told apart by position: menu path, parameter
  // name, then that parameter's default value.
  TestLoad(const Process& parent, const char* path, const char* conditionParm, const char* conditionDefault)
    : Base(parent)
  {
    this->setName(path);
    this->addParm(conditionParm, "Attribute of the load records", conditionDefault);
    this->addParm("Element Attribute", "Attribute of the triangle elements", "Triangle Elements");
  }
};

// "Fem Pressure" is also the default under which Set Pressure stores its records, so the two work
// together without further settings.
class TestPressureDerivs : public TestLoad<PressureDerivs> {
public:
  TestPressureDerivs(const Process& parent)
    : TestLoad(parent, "Model/FEM Test/Pressure Derivs", "Pressure Attribute", "Fem Pressure")
  {
  }
};

class TestPressureEdgeDerivs : public TestLoad<PressureEdgeDerivs> {
public:
  TestPressureEdgeDerivs(const Process& parent)
    : TestLoad(parent, "Model/FEM Test/Pressure Edge Derivs", "Pressure Edge Attribute", "Fem Pressure Edge")
  {
  }
};

class TestNeumannDerivs : public TestLoad<NeumannDerivs> {
public:
  TestNeumannDerivs(const Process& parent)
    : TestLoad(parent, "Model/FEM Test/Neumann Derivs", "Neumann Attribute", "Fem Neumann")
  {
  }
};

// Derives from the provider directly and not through TestLoad, because fixed components belong to
// vertices and no element attribute is needed.
class TestDirichletDerivs : public DirichletDerivs {
public:
  TestDirichletDerivs(const Process& parent) : DirichletDerivs(parent)
  {
    setName("Model/FEM Test/Dirichlet Derivs");
    addParm("Dirichlet Attribute", "Attribute of the fixed components", "Fem Dirichlet");
  }
};

class TestIndenterDerivs : public IndenterDerivs {
public:
  TestIndenterDerivs(const Process& parent) : IndenterDerivs(parent)
  {
    setName("Model/FEM Test/Indenter Derivs");
    setDesc("A spherical indenter on the marked faces, held by a Lagrange multiplier");
    addParm("Indentation Attribute", "Attribute of the face marks", "Fem Indentation");
    addParm("Element Attribute", "Attribute of the triangle elements", "Triangle Elements");
    addParm("Indenter radius", "Radius of the indenter sphere", "1");
    // A zero vector has no direction, which leaves 0 0 0 free to stand for the surface normal.
    addParm("Indentation direction", "Direction of the indentation, 0 0 0 for the surface normal", "0 0 0");
    addParm("Delta", "Delta for numerical differentiation of Jacobian", "1e-6");
  }
};

// The two experiments act through the model's solver and Dirichlet provider.
template <typename Base> class TestExperiment : public Base {
public:
  // Adds the parameters both experiments share before the subclass adds its own. The Dirichlet
  // path has to be the one in the solver's "Dirichlet-Derivs"; otherwise the experiment and the
  // solver would work with different providers.
  TestExperiment(const Process& parent, const char* path) : Base(parent)
  {
    this->setName(path);
    this->addParm("Fem Solver", "The FEM solver process", "Model/FEM Test/FEM Solver");
    this->addParm("Dirichlet Derivs", "The Dirichlet provider", "Model/FEM Test/Dirichlet Derivs");
    this->addParm("Steps", "Number of load steps", "10");
    this->addParm("Label", "Dirichlet label of the moved vertices", "2");
    this->addParm("File Name", "Base of the CSV file name", "Experiment");
  }
};

class TestIndentDirichlet : public TestExperiment<IndentDirichlet> {
public:
  TestIndentDirichlet(const Process& parent) : TestExperiment(parent, "Model/FEM Test/Indent Dirichlet")
  {
    setDesc("Pushes a sphere into the surface and records force against depth");
    addParm("Indenter Radius", "Radius of the sphere", "1");
    addParm("Depth", "Final indentation depth", "0.1");
    addParm("Tolerance", "Contact tolerance", "1e-6");
    addParm("Vertex Index", "Vertex under the sphere, empty for the selected one", "");
  }
};

class TestExtensometerDirichlet : public TestExperiment<ExtensometerDirichlet> {
public:
  TestExtensometerDirichlet(const Process& parent) : TestExperiment(parent, "Model/FEM Test/Extensometer Dirichlet")
  {
    setDesc("Moves the labelled vertices step by step and records force against extension");
    addParm("Direction", "Direction of the extension", "1 0 0");
    // This is the total over the whole run: with the default of 10 steps, 0.1 comes to 0.01 per
    // step on average.
    addParm("Amount", "Total extension", "0.1");
  }
};

class TestAirMeshDerivs : public AirMesh2dDerivs {
public:
  TestAirMeshDerivs(const Process& parent) : AirMesh2dDerivs(parent)
  {
    setName("Model/FEM Test/Air Mesh Derivs");
    setDesc("Keeps the air triangles from collapsing");
    addParm("Element Attribute", "Attribute of the air triangles", "Air Triangles");
    addParm("Analytic Jacobian", "Use the analytic Jacobian", "No", booleanChoice());
    addParm("Delta", "Delta for numerical differentiation of Jacobian", "1e-6");
    // An area grows with the square of the mesh's length unit: when a mesh is scaled by 2, its
    // triangles reach the same shape at four times the area, so 5 would have to become 20.
    addParm("Threshold Area", "Area below which a triangle pushes back", "5");
    addParm("Constraint Strength", "Penalty factor", "1");
  }
};

// The 2-D and 3-D providers differ here in base class and menu path alone, so a parameter added in
// this constructor appears in both.
template <typename Base> class TestCollision : public Base {
public:
  TestCollision(const Process& parent, const char* path) : Base(parent)
  {
    this->setName(path);
    this->setDesc("Pushes vertices that entered the mesh back to its border");
    this->addParm("CC Name", "Cell complex to watch, empty for the current one", "");
    this->addParm("Force", "Penalty stiffness", "1");
    this->addParm("Grid Step", "Edge of a grid bin", "1");
    this->addParm("Draw Forces", "Scale of the drawn forces, 0 for none", "0");
    this->addParm("Delta", "Delta for numerical differentiation of Jacobian", "1e-6");
    this->addParm("Epsilon", "Margin of the inside test", "1e-6");
  }
};

class TestCollision2dDerivs : public TestCollision<Collision2dDerivs> {
public:
  TestCollision2dDerivs(const Process& parent) : TestCollision(parent, "Model/FEM Test/Collision 2D Derivs") {}
};

class TestCollision3dDerivs : public TestCollision<Collision3dDerivs> {
public:
  TestCollision3dDerivs(const Process& parent) : TestCollision(parent, "Model/FEM Test/Collision 3D Derivs") {}
};

// Registration makes a class available under the path its constructor sets. A new provider needs
// its line here as well as a solver parameter that holds its path.
VLT_REGISTER_PROCESS(TestFemSolver);
VLT_REGISTER_PROCESS(TestElementDerivs);
VLT_REGISTER_PROCESS(TestPressureDerivs);
VLT_REGISTER_PROCESS(TestPressureEdgeDerivs);
VLT_REGISTER_PROCESS(TestNeumannDerivs);
VLT_REGISTER_PROCESS(TestDirichletDerivs);
VLT_REGISTER_PROCESS(TestIndenterDerivs);
VLT_REGISTER_PROCESS(TestIndentDirichlet);
VLT_REGISTER_PROCESS(TestExtensometerDirichlet);
VLT_REGISTER_PROCESS(TestAirMeshDerivs);
VLT_REGISTER_PROCESS(TestCollision2dDerivs);
VLT_REGISTER_PROCESS(TestCollision3dDerivs);

}
