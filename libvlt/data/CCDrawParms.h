#pragma once

#include "base/TbbAllocators.h"
#include "cc/CCIndex.h"
#include "data/ColorCache.h"
#include "data/ColorMap.h"
#include "data/DrawChoice.h"
#include "data/RenderChoice.h"
#include "data/RenderGroup.h"
#include "geom/Color.h"
#include "geom/UIntTriple.h"
#include "geom/Vector.h"

#include <QString>
#include <QStringList>

#include <tbb/concurrent_vector.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <map>
#include <vector>

namespace vlt {

// Everything the viewer draws of one cell complex: the render groups with their choices, the
// named arrays with their GL buffer ids, the position layout and colour caches of the render
// process, and the change word that tells the render process what to rebuild.
//
// The change word and the change lists may be written from any thread; everything else belongs to
// the GUI thread. Buffer ids are plain numbers (0 = no buffer yet): this class makes no GL call.
class CCDrawParms {
public:
  enum ChangeBits : std::uint32_t {
    ChangeProperties = 0x1,
    ChangePositions = 0x2,
    ChangeTopology = 0x4,
    ChangeVertexSelect = 0x8,
    ChangeFaceSelect = 0x20,
    ChangeVolumeSelect = 0x40,
    ChangeSelectPositions = 0x80,
    ChangeFaceLabels = 0x100,
    ChangeDrawChoices = 0x400,
    ChangeLabels = 0x800,
    ChangeSignal = 0x1000,
    ChangeHeat = 0x2000,
    ChangeAxis = 0x4000,
    ChangeCellAxis = 0x8000,
    ChangePolaritySignal = 0x10000,
    ChangeAttributes = 0x20000,
    ChangeCustomVertex = 0x40000,
    ChangeCellEdges = 0x80000,
    // The same bits by their short names.
    Properties = ChangeProperties,
    Positions = ChangePositions,
    Topology = ChangeTopology,
    VertexSelect = ChangeVertexSelect,
    FaceSelect = ChangeFaceSelect,
    VolumeSelect = ChangeVolumeSelect,
    SelectPositions = ChangeSelectPositions,
    FaceLabels = ChangeFaceLabels,
    DrawChoices = ChangeDrawChoices,
    Labels = ChangeLabels,
    Signal = ChangeSignal,
    Heat = ChangeHeat,
    Axis = ChangeAxis,
    CellAxis = ChangeCellAxis,
    PolaritySignal = ChangePolaritySignal,
    AttributesChanged = ChangeAttributes,
    CustomVertex = ChangeCustomVertex,
    CellEdges = ChangeCellEdges,
  };

  // A named array with its GL buffer id.
  template <typename T>
  struct Array {
    std::vector<T> data;
    unsigned id = 0;
  };
  using ElementArray = std::vector<unsigned>;
  using VertexArray = std::vector<Vector<3, float>>;
  using ColorArray = std::vector<Color<unsigned char>>;
  using CellList = tbb::concurrent_vector<CCIndex, CacheAlignedAllocator<CCIndex>>;

  CCDrawParms() = default;
  CCDrawParms(const CCDrawParms&) = default;
  CCDrawParms& operator=(const CCDrawParms&) = default;

  // Change word: notices set bits from any thread, the render process reads and clears them.
  std::uint32_t changes() const { return _changes.value.load(std::memory_order_acquire); }
  bool isChanged(std::uint32_t bits) const { return (changes() & bits) != 0; }
  // Sets the bits.
  void changed(std::uint32_t bits) { _changes.value.fetch_or(bits, std::memory_order_acq_rel); }
  void clearChanges(std::uint32_t bits) { _changes.value.fetch_and(~bits, std::memory_order_acq_rel); }
  // The word as it was; the word is 0 afterwards.
  std::uint32_t takeChanges() { return _changes.value.exchange(0, std::memory_order_acq_rel); }

  // Whether the complex is drawn at all.
  bool visible = true;

  // Render groups, in the order they were made.
  QStringList groupList() const;
  bool hasGroup(const QString& group) const;
  // The group of that name, made (hidden, empty) when new.
  RenderGroup& renderGroup(const QString& group);
  // False when there was no such group.
  bool eraseGroup(const QString& group);
  // Visibility survives for a group that does not exist yet: setting it makes the group.
  bool isGroupVisible(const QString& group) const;
  void setGroupVisible(const QString& group, bool visible);
  void setAllGroupsVisible(bool visible);

  // Render choices of a group (empty for an unknown group).
  QStringList renderChoiceList(const QString& group) const;
  QString currentRenderChoice(const QString& group) const;
  // Makes the choice current when the group has it; false and no change otherwise.
  bool setRenderChoice(const QString& group, const QString& choice);
  // The render choice of that name, made with the defaults when new (the group too).
  RenderChoice& renderChoice(const QString& group, const QString& choice);
  // Draws the choice in the group from the next rebuild of the draw choices on, which it asks for:
  // the group visible, the choice named, listed in the group and current, so that the window's
  // menus offer it before that rebuild.
  void showChoice(const QString& group, const QString& choice);

  // Makes the draw choice, or resets an existing one to a fresh record with these names.
  DrawChoice& createDrawChoice(unsigned drawType, const QString& group, const QString& name,
                               const QString& colorMap, const QString& elementEA, const QString& colorVA,
                               const QString& vertexVA, const QString& normalVA, const QString& clipVA);
  void eraseDrawChoice(const QString& group, const QString& name);
  QStringList drawChoiceList(const QString& group) const;
  bool hasDrawChoice(const QString& group, const QString& name) const;
  // The draw choice of that name, made empty when new (the group too).
  DrawChoice& drawChoice(const QString& group, const QString& name);

  // A draw setting kept as text, stored with the default when there is none yet.
  QString& drawParm(const QString& ccName, const QString& group, const QString& choice, const QString& key,
                    const QString& defaultValue);
  // The named colour map, default-made when new.
  ColorMap& colorMap(const QString& name);
  bool hasColorMap(const QString& name) const;

  // Named arrays, made empty when new. References stay valid while the record lives.
  ElementArray& elementEA(const QString& name) { return _elementArrays[name]; }
  bool hasElementEA(const QString& name) const { return _elementArrays.count(name) > 0; }
  VertexArray& vertexVA(const QString& name) { return _vertexArrays[name].data; }
  unsigned& vertexVAid(const QString& name) { return _vertexArrays[name].id; }
  VertexArray& normalVA(const QString& name) { return _normalArrays[name].data; }
  unsigned& normalVAid(const QString& name) { return _normalArrays[name].id; }
  VertexArray& clipVA(const QString& name) { return _clipArrays[name].data; }
  unsigned& clipVAid(const QString& name) { return _clipArrays[name].id; }
  ColorArray& colorVA(const QString& name) { return _colorArrays[name].data; }
  unsigned& colorVAid(const QString& name) { return _colorArrays[name].id; }
  bool hasColorVA(const QString& name) const { return _colorArrays.count(name) > 0; }

  // Records a cell whose selection (or, for a face, label) changed; from any thread.
  void cellChanged(CCIndex cell, int dimension);

  // Position layout of the render process: one slot per drawn item (vertex points, two per edge,
  // face corners, volume corners), each (cell number, vertex number, face number).
  std::vector<UIntTriple> positionMap;
  std::uint32_t vertexCount = 0;
  std::uint32_t edgeCount = 0;
  std::uint32_t faceCount = 0;
  std::uint32_t volumeCount = 0;
  std::uint32_t faceBase = 0;
  std::uint32_t volumeBase = 0;
  // Per face: its first slot, and its first slots in the first and second volume that hold it
  // (volumeCount where there is none).
  std::vector<UIntTriple> faceRecords;
  // Per volume: its first slot.
  std::vector<std::int32_t> volumeStarts;
  // Identity colour of each face or volume corner (position p at entry p - vertexCount).
  ColorArray pickColors;
  unsigned pickColorsId = 0;
  // The "Vertex" array's data and buffer after the last position update.
  const void* vertexVAdata = nullptr;
  unsigned vertexVAbuffer = 0;

  // The cell of a vertex-array entry r, for the viewer's tools: the record at r below split(),
  // else at r + 2 * offset(); each record is (cell number, vertex number, face number). It is the
  // position map itself.
  const std::vector<UIntTriple>& vaInverseMap() const { return positionMap; }
  std::uint32_t split() const { return vertexCount; }
  std::uint32_t offset() const { return edgeCount; }

  // Colour caches, one per vertex, face and volume in the order of the complex's cell lists.
  std::vector<ColorCache> vertexColorCache;
  std::vector<ColorCache> faceColorCache;
  std::vector<ColorCache> volumeColorCache;
  bool hasLabels = false;
  bool hasSelectedVertices = false;
  bool hasSelectedFaces = false;
  // Weight of the label (or heat) colour over the signal, or -1 when blending is off.
  float blendFactor = -1.0f;

  // Cells whose selection or label changed since the last render; the render process empties them.
  CellList changedVertices;
  CellList changedEdges;
  CellList changedFaces;
  CellList changedVolumes;

private:
  // An atomic that copies by value, so the record stays copy-assignable as a whole.
  struct AtomicWord {
    std::atomic<std::uint32_t> value{0};
    AtomicWord() = default;
    AtomicWord(const AtomicWord& o) : value(o.value.load(std::memory_order_acquire)) {}
    AtomicWord& operator=(const AtomicWord& o)
    {
      value.store(o.value.load(std::memory_order_acquire), std::memory_order_release);
      return *this;
    }
  };

  RenderGroup* findGroup(const QString& group);
  const RenderGroup* findGroup(const QString& group) const;

  AtomicWord _changes;
  // Groups in the order they were made, with their records by name.
  QStringList _groupOrder;
  std::map<QString, RenderGroup> _groups;
  std::map<std::array<QString, 4>, QString> _drawParms;
  std::map<QString, ColorMap> _colorMaps;
  std::map<QString, ElementArray> _elementArrays;
  std::map<QString, Array<Vector<3, float>>> _vertexArrays;
  std::map<QString, Array<Vector<3, float>>> _normalArrays;
  std::map<QString, Array<Vector<3, float>>> _clipArrays;
  std::map<QString, Array<Color<unsigned char>>> _colorArrays;
};

}
