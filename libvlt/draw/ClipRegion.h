#pragma once

class QString;
class QTextStream;

namespace vlt {

class Clip;
class Parms;

// Drawing and GL state of one clipping slab: its two GL clip planes (2 id and 2 id + 1) and its grid.
class ClipRegion {
public:
  ClipRegion() = default;

  void setClip(Clip* clip);
  Clip* clip() const { return clip_; }
  unsigned plane0() const { return plane0_; }
  unsigned plane1() const { return plane1_; }

  // The slab's two planes as grids of the given size, when the clip's grid is on.
  void drawGrid(float size) const;
  // Loads the two plane equations and enables both planes when the clip is on.
  void drawClip() const;
  // Disables both planes.
  void disable() const;

  // The slab's section of the view file:
  //   [Clip1]
  //   Enabled: true        Grid: false        Width: 250
  //   Normal: 0 0 1        Position: 1 2 3    Orientation: 0 0 0 1  (quaternion x y z w)
  // one key a line. Without a clip only the header is written and nothing is read. Reading keeps
  // every value the section lacks or that does not parse (a short vector fills what it has), and
  // marks the clip changed.
  void writeParms(QTextStream& out, const QString& section) const;
  void readParms(const Parms& parms, const QString& section);

private:
  Clip* clip_ = nullptr;
  unsigned plane0_ = 0;
  unsigned plane1_ = 0;
};

}
