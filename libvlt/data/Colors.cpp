/*
 * Holds the named colours in flat parallel lists and presents them as a two-level item model. A
 * colour is known by its position in the lists, while the model speaks of a group and a row within
 * it; colorOf and indexOfColor translate between the two. After construction every colour change,
 * be it an edit, a restore or a section read back, goes through setColor, which sends the signals.
 */
#include "data/Colors.h"

#include "base/Parms.h"

#include <QTextStream>

namespace vlt {

Colors* Colors::_instance = nullptr;

Colors::Colors()
{
  // The position of an entry is its identity: the groups below count by it, and Background (10)
  // and VoxelCursor (17) in the header point into it. An entry put in the middle shifts all that
  // follow. The names also serve as keys in the parameter section.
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
  // Each group is a name, its first colour and its count. Together they cover positions 0 to 17
  // without gaps; a colour outside them would have no model index.
  groups_ = {{"Mesh 1", 0, 4}, {"Mesh 2", 4, 4}, {"Stacks", 8, 2}, {"View", 10, 8}};
  // Until backupColors is called, restoring goes back to these built-in colours.
  backup_ = colors_;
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
  // An unchanged colour sends no signals, so a restore or read reports only the colours that
  // differ.
  if(index < 0 || index >= count() || !c.isValid() || colors_[size_t(index)] == c)
    return;
  colors_[size_t(index)] = c;
  const QModelIndex idx = indexOfColor(index);
  Q_EMIT dataChanged(idx, idx, {Qt::DecorationRole});
  Q_EMIT colorsChanged();
}

void Colors::backupColors() { backup_ = colors_; }

void Colors::restoreColors()
{
  for(int i = 0; i < count() && size_t(i) < backup_.size(); ++i)
    setColor(i, backup_[size_t(i)]);
}

void Colors::writeParms(QTextStream& out, const QString& section) const
{
  out << "[" << section << "]\n";
  for(int i = 0; i < count(); ++i)
    out << names_[size_t(i)] << ": " << colors_[size_t(i)].name(QColor::HexArgb) << "\n";
  out << "\n";
}

void Colors::readParms(const Parms& parms, const QString& section)
{
  for(int i = 0; i < count(); ++i) {
    QString text;
    if(!parms(section, names_[size_t(i)], text))
      continue;
    const QColor c(text);
    if(c.isValid())
      setColor(i, c);
  }
}

int Colors::colorOf(const QModelIndex& index) const
{
  // Internal id 0 marks a group row; a colour carries its group's position plus one.
  if(!index.isValid() || index.internalId() == 0)
    return -1;
  const size_t g = size_t(index.internalId() - 1);
  if(g >= groups_.size() || index.row() >= groups_[g].count)
    return -1;
  // Internal id 3 with row 1 means group 2, "Stacks", which starts at 8: colour 9, "Stack2 BBox".
  return groups_[g].first + index.row();
}

QModelIndex Colors::indexOfColor(int color) const
{
  for(size_t g = 0; g < groups_.size(); ++g)
    if(color >= groups_[g].first && color < groups_[g].first + groups_[g].count)
      return createIndex(color - groups_[g].first, 0, quintptr(g + 1));
  return QModelIndex();
}

QModelIndex Colors::index(int row, int column, const QModelIndex& parent) const
{
  if(column != 0 || row < 0)
    return QModelIndex();
  if(!parent.isValid())
    return size_t(row) < groups_.size() ? createIndex(row, 0, quintptr(0)) : QModelIndex();
  // Only groups have children, so a colour as parent gives no index.
  if(parent.internalId() != 0 || size_t(parent.row()) >= groups_.size())
    return QModelIndex();
  if(row >= groups_[size_t(parent.row())].count)
    return QModelIndex();
  return createIndex(row, 0, quintptr(parent.row() + 1));
}

QModelIndex Colors::parent(const QModelIndex& index) const
{
  if(!index.isValid() || index.internalId() == 0)
    return QModelIndex();
  // Row and internal id must match what index() makes for the group, or the two indices would not
  // compare equal.
  return createIndex(int(index.internalId() - 1), 0, quintptr(0));
}

int Colors::rowCount(const QModelIndex& parent) const
{
  if(!parent.isValid())
    return int(groups_.size());
  if(parent.internalId() == 0 && size_t(parent.row()) < groups_.size())
    return groups_[size_t(parent.row())].count;
  return 0;
}

int Colors::columnCount(const QModelIndex&) const { return 1; }

QVariant Colors::data(const QModelIndex& index, int role) const
{
  if(!index.isValid())
    return QVariant();
  const int c = colorOf(index);
  if(c < 0) {
    // A group answers with its name only; it has no decoration.
    if(index.internalId() == 0 && size_t(index.row()) < groups_.size() && role == Qt::DisplayRole)
      return groups_[size_t(index.row())].name;
    return QVariant();
  }
  if(role == Qt::DisplayRole)
    return names_[size_t(c)];
  if(role == Qt::DecorationRole)
    return colors_[size_t(c)];
  return QVariant();
}

bool Colors::setData(const QModelIndex& index, const QVariant& value, int role)
{
  const int c = colorOf(index);
  // Edits must name Qt::DecorationRole; the default role, Qt::EditRole, is refused, as are group
  // rows.
  if(c < 0 || role != Qt::DecorationRole)
    return false;
  const QColor col = value.value<QColor>();
  if(!col.isValid())
    return false;
  // Setting the colour it already has still returns true, though no signal follows.
  setColor(c, col);
  return true;
}

Qt::ItemFlags Colors::flags(const QModelIndex& index) const
{
  if(!index.isValid())
    return Qt::NoItemFlags;
  return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

QVariant Colors::headerData(int section, Qt::Orientation orientation, int role) const
{
  if(section == 0 && orientation == Qt::Horizontal && role == Qt::DisplayRole)
    return QStringLiteral("Colour");
  return QVariant();
}

}
