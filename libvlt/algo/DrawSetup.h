#pragma once

#include <QString>

namespace vlt {

class Mesh;

// Sets up the display of the complex `name` that a process has just built, from the complex
// `source` (empty: from nothing). The render group of its highest cells is shown ("Volumes" of a
// complex with volumes, else "Faces" when it has faces, else "Edges" or "Vertices"), the groups of
// another, existing source are hidden so that the new complex is seen, and the whole complex is
// marked for redrawing. With `makeCurrent` it becomes the mesh's current complex. A complex built
// anew under an old name shows no values it does not hold (dropValuelessChoices).
void ccUpdateDrawParms(Mesh& mesh, const QString& source, const QString& name, bool makeCurrent);

// For a complex whose cells were replaced: each render group whose current choice shows a signal
// without a value on the complex's cells, or a heat map without a value for their labels, gives the
// choice up, so that the group is drawn as on a new complex (faces and volumes by their labels) and
// no colour bar names values that are not there. Other choices stay.
void dropValuelessChoices(Mesh& mesh, const QString& name);

}
