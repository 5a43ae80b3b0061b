#pragma once

// How a colour map turns values into colours, and how its colours are set up.
//
// By kind: a label map colours a positive integer by its place (modulo) in the colour list, or in
// the built-in label palette while the list is empty, and gives the empty colour to 0 and below;
// an index map takes entry i of the list, the empty colour outside it; a range map places a value
// within the channel's bounds and interpolates the list linearly (a grey ramp while the list is
// empty), clamping at the ends; bounds no further apart than a billionth of their magnitude (one
// value up to rounding) give everything at or above them the top colour. A value that is not a
// number gets the empty colour everywhere.

#include "data/ColorMap.h"
#include "geom/Color.h"
#include "geom/Vector.h"

#include <QString>
#include <QStringList>

namespace vlt {

// Entry i of the colour list, without interpretation; the empty colour outside the list.
Color<unsigned char> getRawColor(const ColorMap& cm, int i);

// The colour of an integer value in a channel.
Color<unsigned char> getColor(const ColorMap& cm, unsigned channel, int value);
// The colour of n (1, 2 or 3) components. One component is the value itself; with more, the
// channel's first index picks a component when it names one, else the vector's length is used.
Color<unsigned char> getColorImpl(const ColorMap& cm, unsigned channel, int n, const double* values);
// A colour value is its own colour.
Color<unsigned char> getColor(const ColorMap& cm, unsigned channel, const Color<unsigned char>& value);

// Channel j, when the map has it; channelMap makes missing channels.
bool isVisible(const ColorMap& cm, unsigned j);
ColorMap::ChannelMap& channelMap(ColorMap& cm, unsigned j);

// Replaces the colour list by a named scheme with count colours (0: the scheme's own count).
// False, and the map unchanged, for an unknown name.
bool setColors(ColorMap& cm, const QString& scheme, int count);
QStringList colorSchemes();

// Kinds. A range map gets `channels` channels (at least one); new ones take the default values.
void makeLabelMap(ColorMap& cm);
void makeIndexMap(ColorMap& cm);
void makeRangeMap(ColorMap& cm, int channels);

// How a double attribute (a signal, a heat map, a model's result) is shown: through a continuous
// range map over `bounds`, coloured by the map's own colour list or, when it has none, the scheme
// "Uniform Jet", its first channel named after the attribute and labelled with the name and unit
// for the viewer's colour bar ("Area (µm²)"). A map that holds a label palette (isLabelPalette)
// keeps colouring values as labels, and an index map its colour per value. Bounds that are not finite or are reversed leave the channel's
// bounds as they were. The mesh calls it whenever a process sets the display range of a double
// signal or heat map, and the draw calls it for a map still of the label kind; call it directly for
// a colour map of another double attribute.
void showValueRange(ColorMap& cm, const Vector<2, double>& bounds, const QString& name, const QString& unit);
// True for a label map that was given colours of its own, no more than the label palette holds
// (the "Labels" scheme, say): picked to show values as labels. A label map without colours of its
// own (the default) or with a ramp's many colours is not one.
bool isLabelPalette(const ColorMap& cm);

}
