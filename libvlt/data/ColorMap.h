#pragma once

#include "geom/Color.h"
#include "geom/Vector.h"

#include <QString>
#include <QtGlobal>

#include <vector>

namespace vlt {

// How the values of an attribute turn into colours. The kind, the colour list and the channel list
// are saved with a mesh; the empty colour and the flag live in memory only.
class ColorMap {
public:
  // 32 bits wide, so any stored value fits.
  enum CMType : qint32 { UNDEFINED = 0, LABEL = 1, INDEX = 2, RANGE = 3 };

  // One channel (component) of the mapped values.
  struct ChannelMap {
    qint32 code = 3;
    QString name;
    // Text of the colour bar (that of the first visible channel).
    QString label;
    Vector<2, int> indices = Vector<2, int>(-1, -1);
    // Display range, lower then upper.
    Vector<2, double> bounds = Vector<2, double>(0.0, 1.0);
    bool visible = true;

    // Bounds compare as doubles, so a NaN bound is unequal to everything.
    bool operator==(const ChannelMap& other) const
    {
      return code == other.code && name == other.name && label == other.label
             && indices[0] == other.indices[0] && indices[1] == other.indices[1]
             && bounds[0] == other.bounds[0] && bounds[1] == other.bounds[1] && visible == other.visible;
    }
    bool operator!=(const ChannelMap& other) const { return !(*this == other); }
  };

  ColorMap() : channels(1) {}

  // Same kind, colours and channels; the empty colour and the flag are not compared.
  bool operator==(const ColorMap& other) const
  {
    if(type != other.type || colors.size() != other.colors.size() || channels != other.channels)
      return false;
    for(std::size_t i = 0; i < colors.size(); ++i)
      for(std::size_t c = 0; c < 4; ++c)
        if(colors[i][c] != other.colors[i][c])
          return false;
    return true;
  }
  bool operator!=(const ColorMap& other) const { return !(*this == other); }

  // The built-in label palette (16 colours), the fallback of every label palette.
  static const std::vector<Color<float>> defaultLabelColors;

  CMType type = LABEL;
  std::vector<Color<unsigned char>> colors;
  // Colour of cells that have no value.
  Color<unsigned char> emptyColor = Color<unsigned char>(32, 32, 32, 255);
  std::vector<ChannelMap> channels;
  bool flag = false;
};

}
