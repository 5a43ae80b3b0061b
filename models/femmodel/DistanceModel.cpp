// The distance-field processes of the FEM library in the FEM model: the six that carry their own
// names and parameters as they are, and the three that take them from the model.

#include "DistanceField.h"

#include "core/Registration.h"

namespace vlt::fem::test {

// The distance processes that take their names and parameters from the model.
class TestDistanceFromSelected : public DistanceFromSelected {
public:
  TestDistanceFromSelected(const Process& parent) : DistanceFromSelected(parent)
  {
    // The base class is fully constructed before this body runs, so the name, description and
    // parameters set here are applied on top of whatever it set up.
    setName("Model/Distance Field Test/Distance From Selected Vertices");
    setDesc("Geodesic distance from the selected vertices, with precomputed Hodge values");
    // The Hodge values are an input here: the attribute named below must already be filled before
    // this process runs.
    addParm("Complex Name", "Name of mesh, empty for the current one", "");
    addParm("Hodge Attribute", "Name of double-valued attribute containing computed Hodge values", "Hodge Values");
    addParm("Solution Signal", "Name of the double signal to fill", "Signal");
    addParm("Diffusion Scale", "Spatial scale for initial diffusion", "100");
  }
};

// Unlike the process above, this one takes the Hodge attribute as something to fill, so it needs
// no earlier step to compute it. It also offers wedges, rescaling and face or volume signals.
class TestDistanceFromSelectedNew : public DistanceFromSelectedNew {
public:
  TestDistanceFromSelectedNew(const Process& parent) : DistanceFromSelectedNew(parent)
  {
    setName("Model/Distance Field Test/Distance From Selected Vertices New");
    setDesc("Geodesic distance from the selected vertices of a triangle or wedge mesh");
    addParm("Complex Name", "Name of mesh, empty for the current one", "");
    addParm("Hodge Attribute", "Name of double-valued attribute to fill with Hodge values", "Hodge Values");
    // All three processes here default to the same signal name, so running them in turn with
    // defaults aims each result at the same signal; give another name to keep an earlier one.
    addParm("Solution Signal", "Name of the double signal to fill", "Signal");
    addParm("Diffusion Scale", "Spatial scale for initial diffusion", "100");
    addParm("Element Type", "Type of the elements", "Linear Triangle", QStringList{"Linear Triangle", "Linear Wedge"});
    addParm("Rescale Signal", "Rescale the distance", "False", QStringList{"False", "Positive", "Negative"});
    // Held as text because the value is either a number or the word None.
    addParm("Cutoff value", "Bound of the rescaled range, None for the signal's own", "None");
    addParm("Min rescaled signal value", "Lower end of the rescaled range", "0");
    addParm("Max rescaled signal value", "Upper end of the rescaled range", "1");
    // The default is its own argument, not the first entry of the list: here False is chosen
    // although True is listed first.
    addParm("Interpolate Distance Signal to Face Signal", "Also write the face signal", "False",
            QStringList{"True", "False"});
    addParm("Interpolate Distance Signal to Volume Signal", "Also write the volume signal", "False",
            QStringList{"True", "False"});
  }
};

class TestDiffuseFromSelected : public DiffuseFromSelected {
public:
  TestDiffuseFromSelected(const Process& parent) : DiffuseFromSelected(parent)
  {
    setName("Model/Distance Field Test/Diffuse From Selected Vertices");
    setDesc("Steady diffusion with decay, the selected vertices held at 1");
    addParm("Complex Name", "Name of mesh, empty for the current one", "");
    addParm("Hodge Attribute", "Name of double-valued attribute containing computed Hodge values", "Hodge Values");
    addParm("Solution Signal", "Name of the double signal to fill", "Signal");
    // For steady diffusion with decay, the falloff length is the square root of diffusion over
    // decay: with the defaults, sqrt(0.1 / 0.1) = 1 in the mesh's length unit. Scaling both
    // constants equally leaves the steady result unchanged.
    addParm("Diffusion Constant", "Diffusion constant", "0.1");
    addParm("Decay Constant", "Decay constant", "0.1");
    // Starting from current values makes the signal an input too, so what an earlier process left
    // under that name becomes the first guess.
    addParm("Use initial", "Start from the signal's current values", "0");
    addParm("Max iteration", "Maximum solver iteration", "5000");
    addParm("Solve error", "Error threshold for solving", "1e-20");
  }
};

// Registered inside this namespace because the class names are unqualified; a further subclass
// needs its own line here.
VLT_REGISTER_PROCESS(TestDistanceFromSelected);
VLT_REGISTER_PROCESS(TestDistanceFromSelectedNew);
VLT_REGISTER_PROCESS(TestDiffuseFromSelected);

}

// The distance-field processes that carry their own names and parameters.
namespace vlt {
// The test namespace is closed by now, so these names are looked up from vlt itself.
VLT_REGISTER_PROCESS(InitializeFromVertexSelection);
VLT_REGISTER_PROCESS(Compute2DHodgeValues);
VLT_REGISTER_PROCESS(SolveSymmetricPoissonEquation);
VLT_REGISTER_PROCESS(SolveHeatEquation);
VLT_REGISTER_PROCESS(SolveDiffusionEquation);
VLT_REGISTER_PROCESS(DistanceField);
}
