/*
 * Records the poses of the camera, two stacks, three clipping planes and the cutting surface as
 * key frames, plays them back by interpolation and keeps them in a text file. The processes share
 * animVec: adding appends to it, clearing empties it, loading replaces it, playing and saving read
 * it. Slot k has to mean the same object in pos, orient, word and animSlotNames, in the recorder
 * as in the player. The rotation process stands apart: it turns a stack directly, step by step,
 * and uses no key frames.
 */
#include "ToolsProcessAnimate.hpp"

#include "base/Progress.h"
#include "base/StringParsers.h"
#include "base/UserCancel.h"
#include "cc/CCStructure.h"
#include "core/Registration.h"
#include "core/RunOnGuiThread.h"
#include "data/Clip.h"
#include "data/CuttingSurface.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/SaveFile.h"

#include <QCoreApplication>
#include <QFile>
#include <QSize>
#include <QTextStream>

#include <QGLViewer/camera.h>
#include <QGLViewer/manipulatedCameraFrame.h>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vlt {

std::vector<Animate> animVec;

// The recorder fills the slots by number: 0 camera, 1 and 2 stacks, 3 to 5 clips, 6 cutting
// surface. The player passes entry k to setFrameVis with the pose of slot k, so a changed order
// here would move the wrong object.
const std::array<const char*, Animate::Slots> animSlotNames{
  {"Camera", "Stack1", "Stack2", "Clip1", "Clip2", "Clip3", "CutSurf"}};

namespace {

// Numbers of one key frame in the file: 21 position, 28 orientation, 7 word, zoom, 3 centre, steps.
constexpr std::size_t numbersPerFrame = 61;

Vector<3, double> toVec(const qglviewer::Vec& v) { return Vector<3, double>(v.x, v.y, v.z); }
qglviewer::Vec toQgl(const Vector<3, double>& v) { return qglviewer::Vec(v[0], v[1], v[2]); }

// A zero vector comes back unchanged instead of being divided by zero, so a caller that needs a
// true direction must check the length afterwards, as AnimateRotation does.
Vector<3, double> unit(const Vector<3, double>& v)
{
  const double n = v.norm();
  return n > 0.0 ? v / n : v;
}

// The camera part of a key frame split into the distance along its viewing axis and the rest,
// turned back into the camera's own coordinates.
struct CameraSplit {
  double along = 0.0;
  Vector<3, double> across;
  explicit CameraSplit(const Animate& a)
  {
    // The camera's z axis in scene coordinates. The position is relative to the centre, so its dot
    // product with this axis is the signed distance from the centre along the viewing line. For an
    // unturned camera at (1, 2, 10), along is 10 and across is (1, 2, 0).
    const Vector<3, double> axis = unit(a.orient[0].rotate(Vector<3, double>(0.0, 0.0, 1.0)));
    along = axis * a.pos[0];
    across = a.orient[0].inverseRotate(a.pos[0] - along * axis);
  }
};

// One bit per store in the key order of the QMap, so what a bit means depends on which stores
// exist. Visible "A", hidden "B" and visible "C" give binary 101, which is 5. A null store still
// takes up its bit, and stores past the 64th are left out because the word has no bit for them.
std::uint64_t storeWord(const Stack& stack)
{
  std::uint64_t word = 0;
  int bit = 0;
  const QMap<QString, Store*> stores = stack.stores();
  for(auto it = stores.constBegin(); it != stores.constEnd() && bit < 64; ++it, ++bit)
    if(it.value() && it.value()->isVisible())
      word |= std::uint64_t(1) << bit;
  return word;
}

// Shown alone gives 1, grid alone 2, both 3.
std::uint64_t shownWord(bool shown, bool grid) { return (shown ? 1u : 0u) | (grid ? 2u : 0u); }

}

// parseKeyFrames reads by position alone, so a field added or moved here needs the same change
// there and in numbersPerFrame. An empty vector gives the count 0, which the parser refuses.
QByteArray keyFramesText(const std::vector<Animate>& frames)
{
  QByteArray text;
  QTextStream out(&text);
  out << frames.size() << '\n';
  for(const Animate& a : frames) {
    for(const Vector<3, double>& p : a.pos)
      out << p[0] << ' ' << p[1] << ' ' << p[2] << '\n';
    for(const Quaternion& q : a.orient)
      out << q[0] << ' ' << q[1] << ' ' << q[2] << ' ' << q[3] << '\n';
    for(const std::uint64_t w : a.word)
      out << qulonglong(w) << '\n';
    out << a.zoom << '\n' << a.centre[0] << ' ' << a.centre[1] << ' ' << a.centre[2] << '\n' << a.steps << '\n';
  }
  // The stream buffers its output; without the flush the returned array could lack the end of the
  // text.
  out.flush();
  return text;
}

bool parseKeyFrames(const QByteArray& text, std::vector<Animate>& frames, QString& reason)
{
  // simplified() reduces line ends and runs of blanks to single spaces, so the split gives one
  // number per item. An empty text gives one empty word, whose conversion fails below.
  const QList<QByteArray> words = text.simplified().split(' ');
  bool ok = false;
  const quint32 count = words.isEmpty() ? 0 : words[0].toUInt(&ok, 10);
  if(!ok || count == 0) {
    // AnimationLoad::run compares the reason with exactly this word to choose its message, so the
    // two must change together. A first word that is no unsigned number ends here too.
    reason = "empty";
    return false;
  }
  // The count is checked against what the text holds before anything is sized from it.
  if(std::size_t(words.size() - 1) < std::size_t(count) * numbersPerFrame) {
    // The division counts whole key frames: 100 numbers give 100 / 61 = 1.
    reason = QString("cut short: %1 key frames named, numbers for %2").arg(count).arg((words.size() - 1) / numbersPerFrame);
    return false;
  }
  // Parsing fills a separate vector, so the caller's frames keep their content when a later number
  // is refused.
  std::vector<Animate> read(count);
  int at = 1;
  const auto number = [&](double& v) {
    v = words[at].toDouble(&ok);
    if(!ok || !std::isfinite(v))
      throw QString("'%1' at number %2 is no finite number").arg(QString::fromUtf8(words[at])).arg(at);
    ++at;
  };
  try {
    for(Animate& a : read) {
      for(Vector<3, double>& p : a.pos)
        for(std::size_t i = 0; i < 3; ++i)
          number(p[i]);
      for(Quaternion& q : a.orient)
        for(std::size_t i = 0; i < 4; ++i)
          number(q[i]);
      // Words are read as 64-bit integers and not through number(), because a double is exact only
      // up to 2^53 and could lose low bits.
      for(std::uint64_t& w : a.word) {
        w = words[at].toULongLong(&ok, 10);
        if(!ok)
          throw QString("'%1' at number %2 is no visibility word").arg(QString::fromUtf8(words[at])).arg(at);
        ++at;
      }
      number(a.zoom);
      for(std::size_t i = 0; i < 3; ++i)
        number(a.centre[i]);
      a.steps = words[at].toInt(&ok, 10);
      if(!ok)
        throw QString("'%1' at number %2 is no step count").arg(QString::fromUtf8(words[at])).arg(at);
      ++at;
    }
  } catch(const QString& text) {
    reason = text;
    return false;
  }
  // Words beyond the last named key frame are ignored.
  frames = std::move(read);
  return true;
}

// ---- AnimationAddKeyFrame ---------------------------------------------------------------------

AnimationAddKeyFrame::AnimationAddKeyFrame(const Process& parent) : Process(parent)
{
  setName("Tools/Animate/Add Key Frame");
  setDesc("Add a key frame to the animation");
  setIcon(QIcon(":/images/AverageStacks.png"));
  addParm("Steps", "Steps from previous frame", "100");
}

bool AnimationAddKeyFrame::run() { return run(parmInt("Steps")); }

bool AnimationAddKeyFrame::run(int steps)
{
  qglviewer::Camera* cam = camera();
  Stack* s1 = getStack("Stack1", 0);
  Stack* s2 = getStack("Stack2", 0);
  CuttingSurface* cut = cuttingSurface();
  if(!cam)
    throw QString("%1::run No viewer camera to take the key frame from").arg(name());
  if(!s1 || !s2 || !cut || !clip1())
    throw QString("%1::run The scene needs Stack1, Stack2, the clipping planes and the cutting surface").arg(name());
  Animate a;
  a.steps = steps;
  const auto place = [&a](std::size_t k, const qglviewer::Frame& f, std::uint64_t word) {
    a.pos[k] = toVec(f.position());
    a.orient[k] = Quaternion(f.orientation());
    a.word[k] = word;
  };
  // The window moves these frames; they are read where it does.
  runOnGuiThread([&] {
    a.centre = toVec(cam->sceneCenter());
    // Storing the offset from the centre lets the player blend the centre and the offset
    // separately. With the centre at (5, 0, 0) and the camera at (5, 0, 20), (0, 0, 20) is stored.
    // The camera's word stays 0.
    a.pos[0] = toVec(cam->position()) - a.centre;
    a.orient[0] = Quaternion(cam->orientation());
    // The zoom is a dynamic property of the camera frame; if it was never set, the variant is
    // invalid and 0 is stored.
    const QVariant zoom = cam->frame()->property("zoom");
    a.zoom = zoom.isValid() ? zoom.toDouble() : 0.0;
    place(1, s1->frame(), storeWord(*s1));
    place(2, s2->frame(), storeWord(*s2));
    const Clip* clips[3] = {clip1(), clip2(), clip3()};
    for(std::size_t c = 0; c < 3; ++c)
      place(3 + c, clips[c]->frame, shownWord(clips[c]->enabled, clips[c]->grid));
    place(6, cut->frame, shownWord(cut->drawCut, cut->grid));
  });
  animVec.push_back(a);
  return true;
}

// ---- AnimationPlay ----------------------------------------------------------------------------

AnimationPlay::AnimationPlay(const Process& parent) : Process(parent)
{
  setName("Tools/Animate/Play");
  setDesc("Play the animation key frames");
  setIcon(QIcon(":/images/Process.png"));
  addParm("Loop", "Loop animation", "No", QStringList{"Yes", "No"});
}

bool AnimationPlay::run() { return run(stringToBool(parm("Loop"))); }

// Each outer pass plays the segment from key frame i to the next and takes the step count from the
// one it leads to. Three key frames give the segments 0-1 and 1-2; looping adds 2-0, so the steps
// of key frame 0 count only in a loop. A loop ends only by cancelling or by an error.
bool AnimationPlay::run(bool loop)
{
  const std::size_t n = animVec.size();
  if(n < 2)
    throw QString("%1::run There must be at least 2 key frames").arg(name());
  // A loop whose segments are all jumps would never draw nor end.
  if(loop && std::none_of(animVec.begin(), animVec.end(), [](const Animate& a) { return a.steps > 0; }))
    throw QString("%1::run A looped animation needs a key frame with steps above 0").arg(name());

  struct Sent {
    Vector<3, double> pos;
    Quaternion orient;
    std::uint64_t word = 0;
  };
  // What each slot was last given, so that a step sends only what has changed.
  std::array<Sent, Animate::Slots> last{};
  Vector<3, double> lastCentre;
  double lastZoom = 0.0;

  for(std::size_t i = 0;; i = (i + 1) % n) {
    if(!loop && i == n - 1)
      return true;
    if(!progressAdvance(0, 1000))
      throw UserCancelException();
    const Animate& A = animVec[i];
    const Animate& B = animVec[(i + 1) % n];
    const CameraSplit ca(A), cb(B);
    // No steps (0 or fewer) make the segment a jump: the next one starts from B.
    const int S = B.steps;
    if(S <= 0)
      continue;
    // Only the segment from key frame 0 draws step 0; for a later one, that pose is where a drawn
    // segment before it ended. With S = 4 the former runs t = 0, 0.25, 0.5, 0.75, 1 and the latter
    // starts at 0.25.
    for(int s = i == 0 ? 0 : 1; s <= S; ++s) {
      if(!progressAdvance(0, 1000))
        throw UserCancelException();
      // On the very first step the remembered values are mere defaults, so everything is sent
      // without comparing.
      const bool first = i == 0 && s == 0;
      const double t = double(s) / S;
      for(std::size_t k = 0; k < Animate::Slots; ++k) {
        const Vector<3, double> p = (1.0 - t) * A.pos[k] + t * B.pos[k];
        const Quaternion q = slerp(A.orient[k], B.orient[k], t);
        // Visibility cannot be blended: it switches to the target's word at step 1 and holds for
        // the rest of the segment.
        const std::uint64_t w = s == 0 ? A.word[k] : B.word[k];
        if(k == 0) {
          const double z = (1.0 - t) * A.zoom + t * B.zoom;
          const Vector<3, double> c = (1.0 - t) * A.centre + t * B.centre;
          // The distance is blended on its own and laid along the turned axis, so the camera
          // swings around the centre on an arc. For two views 10 away and 90 degrees apart,
          // blending the positions would come as near as 7.07 halfway; here d stays 10.
          const double d = (1.0 - t) * std::abs(ca.along) + t * std::abs(cb.along);
          const Vector<3, double> e = unit(q.rotate(Vector<3, double>(0.0, 0.0, 1.0)));
          // The centre is added back to get a scene position. The sideways offsets are in camera
          // coordinates, so turning them by the blended orientation keeps them sideways to the
          // current view.
          const Vector<3, double> P = c + d * e + (1.0 - t) * q.rotate(ca.across) + t * q.rotate(cb.across);
          if(first || P != last[0].pos || q != last[0].orient || c != lastCentre || z != lastZoom) {
            if(!setCameraVis(P, q, c, z))
              throw QString("%1::run %2").arg(name(), errorMessage());
            last[0].pos = P;
            last[0].orient = q;
            lastCentre = c;
            lastZoom = z;
          }
          continue;
        }
        if(first || w != last[k].word || p != last[k].pos || q != last[k].orient)
          if(!setFrameVis(animSlotNames[k], w, p, q))
            throw QString("%1::run %2").arg(name(), errorMessage());
        last[k] = Sent{p, q, w};
      }
      updateViewer();
    }
  }
}

// ---- AnimationClear, AnimationSave, AnimationLoad ---------------------------------------------

AnimationClear::AnimationClear(const Process& parent) : Process(parent)
{
  setName("Tools/Animate/Clear");
  setDesc("Clear the animation key frames");
  setIcon(QIcon(":/images/Clear.png"));
}

bool AnimationClear::run()
{
  animVec.clear();
  return true;
}

AnimationSave::AnimationSave(const Process& parent) : Process(parent)
{
  setName("Tools/Animate/Save");
  setDesc("Save the key frames to a file");
  setIcon(QIcon(":/images/save.png"));
  addParm("File Name", "File name to save key frames", "Animation.txt");
}

bool AnimationSave::run() { return run(parm("File Name")); }

bool AnimationSave::run(const QString& fileName)
{
  if(animVec.empty())
    throw QString("%1::run Animation is empty").arg(name());
  if(fileName.isEmpty())
    throw QString("%1::run File name is empty").arg(name());
  SaveFile file(fileName);
  if(!file.open())
    throw QString("%1::run Cannot open file: %2").arg(name(), fileName);
  if(!file.write(keyFramesText(animVec)) || !file.commit())
    throw QString("%1::run Cannot write file: %2 (%3)").arg(name(), fileName, file.errorString());
  std::cerr << "Saved " << animVec.size() << " frames to file: " << fileName.toStdString() << std::endl;
  return true;
}

AnimationLoad::AnimationLoad(const Process& parent) : Process(parent)
{
  setName("Tools/Animate/Load");
  setDesc("Load the key frames to a file");
  setIcon(QIcon(":/images/open.png"));
  addParm("File Name", "File name to load key frames", "Animation.txt");
}

bool AnimationLoad::run() { return run(parm("File Name")); }

bool AnimationLoad::run(const QString& fileName)
{
  if(fileName.isEmpty())
    throw QString("%1::run File name is empty").arg(name());
  QFile file(fileName);
  if(!file.open(QIODevice::ReadOnly | QIODevice::Text))
    throw QString("%1::run Cannot open file: %2").arg(name(), fileName);
  std::vector<Animate> frames;
  QString reason;
  if(!parseKeyFrames(file.readAll(), frames, reason)) {
    if(reason == "empty")
      throw QString("%1::run Input file is empty: %2").arg(name(), fileName);
    throw QString("%1::run Bad key-frame file %2: %3").arg(name(), fileName, reason);
  }
  std::cerr << "Reading " << frames.size() << " frames from file: " << fileName.toStdString() << std::endl;
  animVec = std::move(frames);
  return true;
}

// ---- AnimateRotation --------------------------------------------------------------------------

AnimateRotation::AnimateRotation(const Process& parent) : Process(parent)
{
  setName("Tools/Animate/Animate Rotation");
  setDesc("Create an animation of rotation about an axis");
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Vector", "Vector to rotate around", "0 1 0");
  addParm("Rotation", "Rotation in degrees", "360");
  addParm("Steps", "Steps to perform the rotation", "100");
  addParm("Snapshot File", "Snapshot file, empty for no snapshots", "Snapshot/Frame");
  addParm("Start Frame", "Starting number for snapshot file names", "0");
  addParm("Translate Origin", "Translate to center of mass", "Yes", QStringList{"Yes", "No"});
  addParm("Camera Frame", "Rotate in camera frame", "Yes", QStringList{"Yes", "No"});
}

bool AnimateRotation::run()
{
  Stack* stack = getStack(parm("Stack"), CurrentStack);
  if(!stack)
    throw QString("%1::run No stack").arg(name());
  Mesh* mesh = getMesh(stack->name(), CurrentStack);
  if(!mesh)
    throw QString("%1::run No mmesh").arg(name());
  const QString ccName = mesh->getCCName(parm("CC Name"), false);
  if(ccName.isEmpty())
    throw QString("%1::run No cell complex").arg(name());
  const CCStructure& cs = mesh->ccStructure(ccName);
  auto& indexAttr = mesh->indexAttr();

  const double degrees = parmDouble("Rotation");
  const double stepsValue = parmDouble("Steps");
  if(!(stepsValue >= 1.0))
    throw QString("%1::initialize Steps must be >= 1").arg(name());
  // Larger values are capped because converting them to int would be undefined. A fraction is cut
  // off: 2.9 gives 2 steps. The test above is a negation so that NaN fails it as well.
  const int steps = stepsValue >= 2147483647.0 ? 2147483647 : int(stepsValue);
  int frame = parmInt("Start Frame");
  const QString snapshotFile = parm("Snapshot File");

  Vector<3, double> axis = vectorFrom<Vector<3, double>>(parmNumbers("Vector"));
  axis = unit(axis);
  // The vector "0 0 0" still has length 0 after unit() and is refused here.
  if(!(std::abs(axis.norm() - 1.0) <= 1e-5))
    throw QString("%1::initialize Bad vector %2").arg(name(), parm("Vector"));
  qglviewer::ManipulatedFrame& f = stack->frame();
  // The frame's rotate calls take the rotation in the stack's own coordinates. With this option
  // the axis is read as a scene direction and converted; without it, it already counts as the
  // stack's own. The turn leaves its axis in place, so one conversion serves all steps.
  if(stringToBool(parm("Camera Frame")))
    axis = toVec(f.transformOf(toQgl(axis)));
  // The factor is pi / 180. The default values give 360 / 100 = 3.6 degrees per step.
  const auto q = static_cast<qglviewer::Quaternion>(Quaternion(axis, degrees * 0.017453292519943295 / steps));

  const bool aroundCentre = stringToBool(parm("Translate Origin"));
  qglviewer::Vec pivot;
  if(aroundCentre) {
    double w = 0.0;
    Vector<3, double> m;
    for(const CCIndex face : cs.cellsOfDimension(2)) {
      const CCIndexData& d = indexAttr[face];
      // Face positions are weighted by measure: 1 at x = 0 and 3 at x = 4 give (0 + 12) / 4 = 3.
      w += d.measure;
      m += d.measure * d.pos;
    }
    if(!(w > 0.0))
      throw QString("%1::initialize No faces in mesh for translation").arg(name());
    // The mean is in stack coordinates, but rotateAroundPoint() takes a scene point. Turning about
    // the pivot does not move it, so it is computed once.
    pivot = f.inverseCoordinatesOf(toQgl(m / w));
  }

  for(int i = 0; i < steps; ++i) {
    QCoreApplication::processEvents();
    // Cancelling leaves the stack turned by the steps already done.
    if(!progressAdvance(0, 1000))
      return false;
    // The window draws this frame; it is turned where it is drawn.
    runOnGuiThread([&] {
      if(aroundCentre)
        f.rotateAroundPoint(q, pivot);
      else
        f.rotate(q);
    });
    updateState();
    updateViewer();
    if(!snapshotFile.isEmpty()) {
      // Padding to five digits makes the names sort in step order: frame 7 gives
      // "Snapshot/Frame-00007.jpg" with the default base.
      const QString file = QString("%1-%2.jpg").arg(snapshotFile).arg(frame, 5, 10, QChar('0'));
      if(!takeSnapshot(file, QSize(-1, -1), 95, 1.0))
        throw QString("%1::run Snapshot %2 failed: %3").arg(name(), file, errorMessage());
      ++frame;
    }
  }
  return true;
}

VLT_REGISTER_PROCESS(AnimationAddKeyFrame);
VLT_REGISTER_PROCESS(AnimationPlay);
VLT_REGISTER_PROCESS(AnimationClear);
VLT_REGISTER_PROCESS(AnimationSave);
VLT_REGISTER_PROCESS(AnimationLoad);
VLT_REGISTER_PROCESS(AnimateRotation);

}
