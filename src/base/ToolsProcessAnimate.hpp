#pragma once

// Key-frame animations of the view, their file, playback and rotation movies.

#include "core/Process.h"
#include "geom/Quaternion.h"
#include "geom/Vector.h"

#include <QString>

#include <array>
#include <cstdint>
#include <vector>

namespace vlt {

// One key frame: where the camera and the six scene frames are, and how many steps the player
// takes to get here from the key frame before. Slots: Camera, Stack1, Stack2, Clip1, Clip2,
// Clip3, CutSurf. The camera's position is relative to the centre.
struct Animate {
  static constexpr std::size_t Slots = 7;
  std::array<Vector<3, double>, Slots> pos{};
  std::array<Quaternion, Slots> orient{};
  std::array<std::uint64_t, Slots> word{};
  double zoom = 0.0;
  Vector<3, double> centre;
  std::int32_t steps = 0;
};

// The key frames of the program, shared by the animation processes.
extern std::vector<Animate> animVec;

// The slot names under which the frames are placed.
extern const std::array<const char*, Animate::Slots> animSlotNames;

// The key-frame file: the count, then 24 lines per key frame (7 positions, 7 orientations x y z w,
// 7 words, the zoom, the centre, the steps), numbers in six significant digits.
QByteArray keyFramesText(const std::vector<Animate>& frames);
// The key frames of such a text, with any white space between the numbers. False, with the reason,
// when the count is 0 or missing, or the text does not hold that many complete key frames.
bool parseKeyFrames(const QByteArray& text, std::vector<Animate>& frames, QString& reason);

// "Tools/Animate/Add Key Frame": appends the current camera and scene frames.
class AnimationAddKeyFrame : public Process {
  Q_OBJECT
public:
  AnimationAddKeyFrame(const Process& parent);
  bool run() override;
  // Throws when there is no viewer camera to take the view from.
  bool run(int steps);
};

// "Tools/Animate/Play": moves the view through the key frames, once or in a loop.
class AnimationPlay : public Process {
  Q_OBJECT
public:
  AnimationPlay(const Process& parent);
  bool run() override;
  bool run(bool loop);
};

// "Tools/Animate/Clear".
class AnimationClear : public Process {
  Q_OBJECT
public:
  AnimationClear(const Process& parent);
  bool run() override;
};

// "Tools/Animate/Save".
class AnimationSave : public Process {
  Q_OBJECT
public:
  AnimationSave(const Process& parent);
  bool run() override;
  bool run(const QString& fileName);
};

// "Tools/Animate/Load": the key frames are replaced only by a complete file.
class AnimationLoad : public Process {
  Q_OBJECT
public:
  AnimationLoad(const Process& parent);
  bool run() override;
  bool run(const QString& fileName);
};

// "Tools/Animate/Animate Rotation": turns a stack about an axis in equal steps, with a numbered
// snapshot after each step when a snapshot file is named.
class AnimateRotation : public Process {
  Q_OBJECT
public:
  AnimateRotation(const Process& parent);
  bool run() override;
};

}
