#include "data/Colors.h"

namespace vlt {

Colors* Colors::_instance = nullptr;

Colors::Colors()
{
  const std::pair<const char*, QColor> table[] = {
    {"Mesh1 Vertices", QColor(255, 255, 255)}, {"Mesh1 Edges", QColor(200, 200, 200)},
    {"Mesh1 Cells", QColor(255, 255, 0)}, {"Mesh1 Selected", QColor(255, 0, 0)},
    {"Mesh2 Vertices", QColor(255, 255, 255)}, {"Mesh2 Edges", QColor(200, 200, 200)},
    {"Mesh2 Cells", QColor(0, 255, 255)}, {"Mesh2 Selected", QColor(255, 0, 0)},
    {"Stack1 BBox", QColor(255, 255, 255)}, {"Stack2 BBox", QColor(255, 255, 0)},
    {"Background", QColor(0, 0, 0)}, {"Clip1 Grid", QColor(150, 150, 150)},
    {"Clip2 Grid", QColor(150, 150, 150)}, {"Clip3 Grid", QColor(150, 150, 150)},
    {"Cutting Surface Grid", QColor(200, 200, 200)}, {"Legend", QColor(255, 255, 255)},
    {"Scale Bar", QColor(255, 255, 255)}, {"Voxel Cursor", QColor(255, 255, 255)}};
  for(const auto& e : table) {
    names_.push_back(QString::fromLatin1(e.first));
    colors_.push_back(e.second);
  }
}

Colors* Colors::instance()
{
  if(!_instance)
    _instance = new Colors;
  return _instance;
}

QColor Colors::color(int index) const
{
  if(index < 0 || index >= count())
    return QColor(0, 0, 0);
  return colors_[size_t(index)];
}

QString Colors::name(int index) const
{
  if(index < 0 || index >= count())
    return QString();
  return names_[size_t(index)];
}

void Colors::setColor(int index, const QColor& c)
{
  if(index < 0 || index >= count() || colors_[size_t(index)] == c)
    return;
  colors_[size_t(index)] = c;
  Q_EMIT colorsChanged();
}

}
