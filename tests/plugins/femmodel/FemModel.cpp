// A small FEM model library: constructs the FEM library's solver and providers with their
// parameters and registers them under "Model/FEM Test/", as a model plug-in does.

#include "VLTProcessFem.h"

#include "core/Registration.h"

namespace vlt::fem::test {

// Adds what a model has to supply, the mesh names and the derivative processes, to the parameters
// FemSolver brings along, and gives those the model's own defaults.
class TestFemSolver : public FemSolver {
  // The model's own default (and value) of a solver block parameter.
  void solverDefault(const QString& parmName, const QString& value)
  {
    // The parameter exists already, declared by the base class, so it is changed and not added.
    // Default and current value are set together to keep them equal from the start.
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
    // A list separated by spaces, resolved in two steps: Element-Derivs names the parameter below,
    // whose value is the path of the process. The parameter names in the list therefore have
    // hyphens, not spaces.
    addParm("Derivs", "Parameters naming the derivative processes, in order",
            "Element-Derivs Pressure-Derivs Neumann-Derivs Dirichlet-Derivs");
    // These four defaults must match the paths the provider classes below pass to setName;
    // renaming one side alone breaks the link.
    addParm("Element-Derivs", "Element forces", "Model/FEM Test/Element Derivs");
    addParm("Pressure-Derivs", "Pressure loads", "Model/FEM Test/Pressure Derivs");
    addParm("Neumann-Derivs", "Traction loads", "Model/FEM Test/Neumann Derivs");
    addParm("Dirichlet-Derivs", "Fixed displacements", "Model/FEM Test/Dirichlet Derivs");
    addParm("Stress-Strain", "Process run after every step, empty for none", "");
    addParm("Converge Threshold", "Bound on the residual force norm", "1e-6");
    solverDefault("Method", "Newton");
    solverDefault("Solver Type", "Preconditioned Conjugate Gradient");
    solverDefault("Dt", "1");
    solverDefault("Step", "1");
    solverDefault("Max Steps", "1");
    solverDefault("CG Max Iter", "1000");
    // A squared residual of 1e-20 is a norm of 1e-10, well below the 1e-6 of Converge Threshold.
    solverDefault("CG Tolerance", "1e-20");  // absolute, on the squared residual
    solverDefault("Max Newton Step", "1");
    solverDefault("Print Stats", "No");
  }
};

class TestElementDerivs : public ElementDerivs {
public:
  TestElementDerivs(const Process& parent) : ElementDerivs(parent)
  {
    setName("Model/FEM Test/Element Derivs");
    setDesc("Elastic forces of the elements");
    addParm("Element Type", "Type of the elements", "Linear Triangle",
            QStringList{"Linear Triangle", "Linear Wedge", "Linear Tetra"});
    // The same default as in TestLoad, so that elements and loads refer to the same records;
    // change both together.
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
  TestLoad(const Process& parent, const char* path, const char* conditionParm, const char* conditionDefault)
    : Base(parent)
  {
    // Base depends on the template parameter, so inherited members are found only through this->.
    this->setName(path);
    this->addParm(conditionParm, "Attribute of the load records", conditionDefault);
    this->addParm("Element Attribute", "Attribute of the triangle elements", "Triangle Elements");
  }
};

class TestPressureDerivs : public TestLoad<PressureDerivs> {
public:
  TestPressureDerivs(const Process& parent)
    : TestLoad(parent, "Model/FEM Test/Pressure Derivs", "Pressure Attribute", "Fem Pressure")
  {
  }
};

// Registered like the others but not in the solver's default Derivs list; a solver uses it only
// after its parameters are changed to name it.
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

// Derives directly from its provider and not from TestLoad, because it takes no element attribute.
class TestDirichletDerivs : public DirichletDerivs {
public:
  TestDirichletDerivs(const Process& parent) : DirichletDerivs(parent)
  {
    setName("Model/FEM Test/Dirichlet Derivs");
    addParm("Dirichlet Attribute", "Attribute of the fixed components", "Fem Dirichlet");
  }
};

VLT_REGISTER_PROCESS(TestFemSolver);
VLT_REGISTER_PROCESS(TestElementDerivs);
VLT_REGISTER_PROCESS(TestPressureDerivs);
VLT_REGISTER_PROCESS(TestPressureEdgeDerivs);
VLT_REGISTER_PROCESS(TestNeumannDerivs);
VLT_REGISTER_PROCESS(TestDirichletDerivs);

}
