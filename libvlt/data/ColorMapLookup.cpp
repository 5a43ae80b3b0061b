/*
 * Turns values into colours: the public getters reduce their input to one number and pass it to a
 * label, index or range helper, which falls back to the map's empty colour for values it has no
 * place for. Ranges go on to rampColor, which blends neighbouring entries of the colour list. The
 * list itself is filled by setColors from a fixed table of schemes, each a function of position
 * and index. showValueRange joins both halves for a double attribute: it settles the kind, fills
 * an empty list and then sets up the first channel.
 */
#include "data/ColorMapLookup.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

namespace vlt {

namespace {

using Colorb = Color<unsigned char>;

Colorb fromFloat(double r, double g, double b, double a = 1.0)
{
  const auto c = [](double v) {
    // Written as a negated test so that NaN also ends at 0 and never reaches lround.
    if(!(v > 0.0))
      return (unsigned char)0;
    if(v >= 1.0)
      return (unsigned char)255;
    return (unsigned char)std::lround(v * 255.0);
  };
  return Colorb(c(r), c(g), c(b), c(a));
}

Colorb mix(const Colorb& a, const Colorb& b, double t)
{
  Colorb r;
  for(std::size_t i = 0; i < 4; ++i)
    r[i] = (unsigned char)std::lround(a[i] + (double(b[i]) - double(a[i])) * t);
  return r;
}

// A value in [0, 1] through the colour list (a grey ramp while it is empty).
Colorb rampColor(const ColorMap& cm, double t)
{
  t = std::min(1.0, std::max(0.0, t));
  if(cm.colors.empty())
    return fromFloat(t, t, t);
  if(cm.colors.size() == 1)
    return cm.colors.front();
  const double x = t * double(cm.colors.size() - 1);
  // The last segment starts at size - 2, so t = 1 blends fully to the last entry and nothing past
  // the end is read. The returns above ensure two colours, without which the unsigned subtraction
  // would wrap. With 5 colours, t = 0.6 gives x = 2.4: entry 2 blended 40% towards entry 3.
  const std::size_t i = std::min(cm.colors.size() - 2, std::size_t(x));
  return mix(cm.colors[i], cm.colors[i + 1], x - double(i));
}

// Values that agree to this share of their magnitude are one value: a double holds about 16
// digits, and sums and solvers leave noise in the last few of them.
constexpr double SameValue = 1e-9;

Colorb rangeColor(const ColorMap& cm, unsigned channel, double v)
{
  if(std::isnan(v))
    return cm.emptyColor;
  double lo = 0.0, hi = 1.0;
  if(channel < cm.channels.size()) {
    lo = cm.channels[channel].bounds[0];
    hi = cm.channels[channel].bounds[1];
  }
  const double span = hi - lo;
  // Bounds 1000 and 1000.0000001 give a precision of about 1e-6 and a span of 1e-7, so they count
  // as one value. An infinite bound has no usable magnitude and gets precision 0; its span is
  // refused below.
  const double precision =
    std::isfinite(lo) && std::isfinite(hi) ? SameValue * std::max(std::fabs(lo), std::fabs(hi)) : 0.0;
  // A range no wider than its values' precision holds one value, as a collapsed or reversed one
  // does: everything at or above it goes to the top.
  if(!(span > precision) || !std::isfinite(span))
    return rampColor(cm, v >= std::min(lo, hi) - precision ? 1.0 : 0.0);
  return rampColor(cm, (v - lo) / span);
}

Colorb labelColor(const ColorMap& cm, long long label)
{
  if(label <= 0)
    return cm.emptyColor;
  // The label is not shifted down by one: with 16 colours label 1 takes entry 1, and label 16
  // wraps to entry 0.
  if(!cm.colors.empty())
    return cm.colors[std::size_t(label % (long long)cm.colors.size())];
  const auto& palette = ColorMap::defaultLabelColors;
  const Color<float>& c = palette[std::size_t(label % (long long)palette.size())];
  return Colorb(c);
}

Colorb indexColor(const ColorMap& cm, long long i)
{
  if(i < 0 || i >= (long long)cm.colors.size())
    return cm.emptyColor;
  return cm.colors[std::size_t(i)];
}

Colorb intColor(const ColorMap& cm, unsigned channel, long long v)
{
  switch(cm.type) {
  case ColorMap::LABEL:
    return labelColor(cm, v);
  case ColorMap::INDEX:
    return indexColor(cm, v);
  // Takes the undefined kind as well as ranges.
  default:
    return rangeColor(cm, channel, double(v));
  }
}

// Schemes: each gives the colour at t in [0, 1] and its own colour count.
struct Scheme {
  const char* name;
  int count;
  std::function<Colorb(double t, int i)> color;
};

Colorb jet(double t)
{
  // Three tents with flat tops, centred at t = 0.75, 0.5 and 0.25 for red, green and blue. At t =
  // 0 only blue is left, at half strength; at t = 0.5 green is full, with red and blue at one
  // half.
  const auto f = [](double x) { return std::min(1.0, std::max(0.0, 1.5 - std::fabs(x))); };
  return fromFloat(f(4.0 * t - 3.0), f(4.0 * t - 2.0), f(4.0 * t - 1.0));
}

// Hue from blue (t = 0) over green to red (t = 1) at full saturation: steps of equal hue.
Colorb uniformJet(double t)
{
  const double h = (1.0 - t) * 4.0; // 0 red .. 4 blue, in sixths of the circle
  // The one component that rises or falls within a sixth of the circle. For t = 0.375, h is 2.5
  // and x is 0.5: full green with half blue.
  const double x = 1.0 - std::fabs(std::fmod(h, 2.0) - 1.0);
  double r = 0, g = 0, b = 0;
  if(h < 1.0) {
    r = 1;
    g = x;
  } else if(h < 2.0) {
    r = x;
    g = 1;
  } else if(h < 3.0) {
    g = 1;
    b = x;
  } else {
    g = x;
    b = 1;
  }
  return fromFloat(r, g, b);
}

// A helix through the colour cube with rising brightness.
Colorb helix(double t, double start, double rotations, double hue)
{
  const double angle = 2.0 * M_PI * (start / 3.0 + 1.0 + rotations * t);
  // The swing vanishes at t = 0 and t = 1, so each helix runs from black to white whatever its
  // hue; components that leave [0, 1] in between are cut off by fromFloat.
  const double amp = hue * t * (1.0 - t) / 2.0;
  const double c = std::cos(angle), s = std::sin(angle);
  return fromFloat(t + amp * (-0.14861 * c + 1.78277 * s), t + amp * (-0.29227 * c - 0.90649 * s),
                   t + amp * (1.97294 * c));
}

Colorb paletteColor(int i)
{
  const auto& palette = ColorMap::defaultLabelColors;
  return Colorb(palette[std::size_t(i) % palette.size()]);
}

const std::vector<Scheme>& schemes()
{
  // Built once, on first use; colorSchemes lists the names in this order, and setColors matches
  // them exactly, case included.
  static const std::vector<Scheme> list = {
    {"Greyscale", 256, [](double t, int) { return fromFloat(t, t, t); }},
    {"Jet", 256, [](double t, int) { return jet(t); }},
    {"Uniform Jet", 256, [](double t, int) { return uniformJet(t); }},
    {"Cool Helix", 256, [](double t, int) { return helix(t, 0.5, -1.5, 1.2); }},
    {"Warm Helix", 256, [](double t, int) { return helix(t, 1.0, 0.8, 1.5); }},
    {"Labels", 16, [](double, int i) { return paletteColor(i); }},
    // Index 0 is a neutral grey, the following ones the label hues.
    {"Vertex Index", 16, [](double, int i) { return i == 0 ? fromFloat(0.5, 0.5, 0.5) : paletteColor(i - 1); }},
    {"Single Cyan", 1, [](double, int) { return fromFloat(0, 1, 1); }},
    {"Single Red", 1, [](double, int) { return fromFloat(1, 0, 0); }},
    {"Single Green", 1, [](double, int) { return fromFloat(0, 1, 0); }},
    {"Single Yellow", 1, [](double, int) { return fromFloat(1, 1, 0); }},
  };
  return list;
}

} // namespace

Color<unsigned char> getRawColor(const ColorMap& cm, int i)
{
  return indexColor(cm, i);
}

Color<unsigned char> getColor(const ColorMap& cm, unsigned channel, int value)
{
  return intColor(cm, channel, value);
}

Color<unsigned char> getColorImpl(const ColorMap& cm, unsigned channel, int n, const double* values)
{
  if(n < 1 || !values)
    return cm.emptyColor;
  double v = values[0];
  if(n > 1) {
    const int pick = channel < cm.channels.size() ? cm.channels[channel].indices[0] : -1;
    if(pick >= 0 && pick < n)
      v = values[pick];
    else {
      // Components (3, 4) give 5. One NaN component makes the length NaN, which the test below
      // sends to the empty colour.
      double s = 0.0;
      for(int i = 0; i < n; ++i)
        s += values[i] * values[i];
      v = std::sqrt(s);
    }
  }
  if(std::isnan(v))
    return cm.emptyColor;
  if(cm.type == ColorMap::LABEL || cm.type == ColorMap::INDEX) {
    // A long long ends near 9.2e18, so larger values and infinities are turned away before
    // llround, whose result would be unspecified for them. Values that pass are rounded: 2.6 is
    // coloured as 3.
    if(!(std::fabs(v) < 9.0e18))
      return cm.emptyColor;
    return intColor(cm, channel, std::llround(v));
  }
  return rangeColor(cm, channel, v);
}

Color<unsigned char> getColor(const ColorMap&, unsigned, const Color<unsigned char>& value)
{
  return value;
}

bool isVisible(const ColorMap& cm, unsigned j)
{
  return j < cm.channels.size() && cm.channels[j].visible;
}

ColorMap::ChannelMap& channelMap(ColorMap& cm, unsigned j)
{
  // Growing the list can move its channels, so references taken from earlier calls may no longer
  // be valid.
  if(j >= cm.channels.size())
    cm.channels.resize(std::size_t(j) + 1);
  return cm.channels[j];
}

bool setColors(ColorMap& cm, const QString& scheme, int count)
{
  for(const Scheme& s : schemes()) {
    if(scheme != QLatin1String(s.name))
      continue;
    const int n = count > 0 ? count : s.count;
    std::vector<Colorb> colors(static_cast<std::size_t>(n));
    // Positions run from 0 to 1 with both ends included: three greys are 0, 128 and 255. A single
    // colour is taken at t = 0, which also avoids dividing by zero.
    for(int i = 0; i < n; ++i)
      colors[std::size_t(i)] = s.color(n > 1 ? double(i) / double(n - 1) : 0.0, i);
    cm.colors = std::move(colors);
    return true;
  }
  return false;
}

QStringList colorSchemes()
{
  QStringList names;
  for(const Scheme& s : schemes())
    names << QString::fromLatin1(s.name);
  return names;
}

void makeLabelMap(ColorMap& cm)
{
  // Only the kind changes; a colour list filled for a range stays and then colours labels by
  // modulo.
  cm.type = ColorMap::LABEL;
}

void makeIndexMap(ColorMap& cm)
{
  cm.type = ColorMap::INDEX;
}

void makeRangeMap(ColorMap& cm, int channels)
{
  cm.type = ColorMap::RANGE;
  // Channels that remain keep their names and bounds; surplus ones are dropped with theirs.
  cm.channels.resize(std::size_t(std::max(1, channels)));
}

bool isLabelPalette(const ColorMap& cm)
{
  return cm.type == ColorMap::LABEL && !cm.colors.empty() && cm.colors.size() <= ColorMap::defaultLabelColors.size();
}

void showValueRange(ColorMap& cm, const Vector<2, double>& bounds, const QString& name, const QString& unit)
{
  if(isLabelPalette(cm) || cm.type == ColorMap::INDEX)
    return;
  // A map that is already a range keeps all its channels; one that is converted is cut down to its
  // first.
  if(cm.type != ColorMap::RANGE)
    makeRangeMap(cm, 1);
  if(cm.colors.empty())
    setColors(cm, QStringLiteral("Uniform Jet"), 0);
  ColorMap::ChannelMap& channel = cm.channels.front();
  // Equal bounds are accepted, since rangeColor handles a collapsed range. Refused bounds do not
  // stop the name and label below from being updated.
  if(std::isfinite(bounds[0]) && std::isfinite(bounds[1]) && bounds[0] <= bounds[1])
    channel.bounds = bounds;
  channel.name = name;
  channel.label = unit.isEmpty() ? name : QString("%1 (%2)").arg(name, unit);
}

}
