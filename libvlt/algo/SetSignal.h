#pragma once

// Showing a signal of doubles on the faces of a complex.

#include <QString>

namespace vlt {

class Mesh;

// Makes the signal the mesh's current one and the one drawn on the faces of complex cc ("Faces"
// visible, the signal as its render choice, the draw choices rebuilt), with the given unit and the
// named colour scheme in its colour map. With updateBounds the display range becomes the range of
// the signal's values. False when the colour scheme is unknown (the colours then stay); the rest
// is done all the same.
bool setSignal(Mesh& mesh, const QString& cc, const QString& name, bool updateBounds, const QString& unit,
               const QString& colorMap);

} // namespace vlt
