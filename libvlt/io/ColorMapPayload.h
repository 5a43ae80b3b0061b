#pragma once

// Payload form of colour maps: kind, colour list and channel list. The empty colour and the flag
// are not stored; a colour map read back keeps the values it had for them.

#include "data/ColorMap.h"
#include "io/AttrPayload.h"

#include <algorithm>
#include <vector>

namespace vlt {

namespace payload {
// Smallest channel record: code, two empty texts, the integer pair, the bounds and the flag.
constexpr std::size_t minChannelBytes = 4 + 4 + 4 + 8 + 16 + 1;
} // namespace payload

inline bool readAttr(ColorMap::ChannelMap& channel, const QByteArray& bytes, std::size_t& pos)
{
  readPOD(channel.code, bytes, pos);
  readAttr(channel.name, bytes, pos);
  readAttr(channel.label, bytes, pos);
  readPODVector(channel.indices[0], 2, bytes, pos);
  readPODVector(channel.bounds[0], 2, bytes, pos);
  return readAttr(channel.visible, bytes, pos);
}

inline bool writeAttr(const ColorMap::ChannelMap& channel, QByteArray& bytes)
{
  writePOD(channel.code, bytes);
  writeAttr(channel.name, bytes);
  writeAttr(channel.label, bytes);
  writePODVector(channel.indices[0], 2, bytes);
  writePODVector(channel.bounds[0], 2, bytes);
  return writeAttr(channel.visible, bytes);
}

// A list: its length as 32 bits, then each element.
template <typename T>
bool writeAttr(const std::vector<T>& list, QByteArray& bytes)
{
  writePOD(quint32(list.size()), bytes);
  for(const T& element : list)
    writeAttr(element, bytes);
  return true;
}

// Reads one colour-map record into cm: its kind, colours and channels. A count is trusted only as
// far as the bytes left can hold it, so a damaged count cannot size a list.
inline bool readAttr(ColorMap& cm, const QByteArray& bytes, std::size_t& pos)
{
  static_assert(sizeof(Color<unsigned char>) == 4, "a colour is four bytes");
  qint32 kind = 0;
  readPOD(kind, bytes, pos);

  quint32 colorCount = 0;
  readPOD(colorCount, bytes, pos);
  if(!payload::fits(pos, std::size_t(colorCount) * 4, std::size_t(bytes.size())))
    payload::fail("ReadChar Error reading past end of attribute");
  std::vector<Color<unsigned char>> colors(colorCount);
  if(colorCount > 0)
    std::memcpy(static_cast<void*>(colors.data()), bytes.constData() + pos, std::size_t(colorCount) * 4);
  pos += std::size_t(colorCount) * 4;

  quint32 channelCount = 0;
  readPOD(channelCount, bytes, pos);
  std::vector<ColorMap::ChannelMap> channels;
  channels.reserve(std::min<std::size_t>(channelCount, payload::left(bytes, pos) / payload::minChannelBytes));
  for(quint32 i = 0; i < channelCount; ++i) {
    ColorMap::ChannelMap channel;
    readAttr(channel, bytes, pos);
    channels.push_back(std::move(channel));
  }

  cm.type = ColorMap::CMType(kind);
  cm.colors = std::move(colors);
  cm.channels = std::move(channels);
  return true;
}

inline bool writeAttr(const ColorMap& cm, QByteArray& bytes)
{
  writePOD(qint32(cm.type), bytes);
  writePOD(quint32(cm.colors.size()), bytes);
  for(const Color<unsigned char>& c : cm.colors)
    writeChar(&c[0], 4, bytes);
  return writeAttr(cm.channels, bytes);
}

} // namespace vlt
