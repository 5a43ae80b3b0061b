#pragma once

namespace vlt {

class Clip;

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

private:
  Clip* clip_ = nullptr;
  unsigned plane0_ = 0;
  unsigned plane1_ = 0;
};

}
