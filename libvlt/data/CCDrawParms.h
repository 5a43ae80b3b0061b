#pragma once

#include <QString>
#include <QStringList>

#include <atomic>
#include <cstdint>
#include <map>

namespace vlt {

// How one cell complex of a mesh is drawn: which render groups are shown, and a word of change
// bits that notices set (from any thread) and the render process takes (on the GUI thread).
class CCDrawParms {
public:
  // Change bits; which notice sets which bits is the mesh's business.
  enum Change : std::uint32_t {
    Properties = 0x1,
    Positions = 0x2,
    Topology = 0x4,
    VertexSelect = 0x8,
    FaceSelect = 0x20,
    VolumeSelect = 0x40,
    SelectPositions = 0x80,
    FaceLabels = 0x100,
    DrawChoices = 0x400,
    Labels = 0x800,
    Signal = 0x1000,
    Heat = 0x2000,
    Axis = 0x4000,
    CellAxis = 0x8000,
    PolaritySignal = 0x10000,
    AttributesChanged = 0x20000,
    CustomVertex = 0x40000,
    CellEdges = 0x80000,
  };

  CCDrawParms() = default;
  CCDrawParms(const CCDrawParms& other);
  CCDrawParms& operator=(const CCDrawParms& other);

  // Whether the complex is drawn at all.
  bool visible = true;

  // Render groups ("Vertices", "Edges", "Faces", ...) in the order they were first named.
  QStringList groupList() const { return _groupOrder; }
  bool isGroupVisible(const QString& group) const;
  // Names the group when it is new.
  void setGroupVisible(const QString& group, bool visible);
  void setAllGroupsVisible(bool visible);
  bool eraseGroup(const QString& group);

  void changed(std::uint32_t bits) { _changes.fetch_or(bits, std::memory_order_relaxed); }
  std::uint32_t changes() const { return _changes.load(std::memory_order_relaxed); }
  // The bits set since the last call, cleared.
  std::uint32_t takeChanges() { return _changes.exchange(0, std::memory_order_relaxed); }

private:
  QStringList _groupOrder;
  std::map<QString, bool> _groupVisible;
  std::atomic<std::uint32_t> _changes{0};
};

}
