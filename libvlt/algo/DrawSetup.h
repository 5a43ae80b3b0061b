#pragma once

#include <QString>

namespace vlt {

class Mesh;

// Sets up the display of the complex `name` that a process has just built, from the complex
// `source` (empty: from nothing). The render group of its highest cells is shown ("Volumes" of a
// complex with volumes, else "Faces" when it has faces, else "Edges" or "Vertices"), the groups of
// another, existing source are hidden so that the new complex is seen, and the whole complex is
// marked for redrawing. With `makeCurrent` it becomes the mesh's current complex.
void ccUpdateDrawParms(Mesh& mesh, const QString& source, const QString& name, bool makeCurrent);

}
