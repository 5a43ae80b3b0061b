#pragma once

#include <QAbstractItemModel>
#include <QColor>
#include <QString>

#include <vector>

class QTextStream;

namespace vlt {

class Parms;

// The program's named colours (clear colour, cursor, ...), shared by the viewer and the editors.
// As an item model the top-level rows are groups with their colours as children; a colour's
// decoration role is its QColor, and setting it changes the colour at once.
class Colors : public QAbstractItemModel {
  Q_OBJECT
public:
  enum Index { Background = 10, VoxelCursor = 17 };

  Colors();
  // The shared instance, made on first use.
  static Colors* instance();
  static Colors* _instance;

  int count() const { return int(colors_.size()); }
  QColor color(int index) const;
  QString name(int index) const;
  void setColor(int index, const QColor& c);

  // The colours to go back to, and going back to them.
  void backupColors();
  void restoreColors();

  // One "<colour name>: #aarrggbb" line per colour under the section header. Reading keeps the
  // colours the section does not name or names with no valid colour.
  void writeParms(QTextStream& out, const QString& section) const;
  void readParms(const Parms& parms, const QString& section);

  QModelIndex index(int row, int column, const QModelIndex& parent = QModelIndex()) const override;
  QModelIndex parent(const QModelIndex& index) const override;
  int rowCount(const QModelIndex& parent = QModelIndex()) const override;
  int columnCount(const QModelIndex& parent = QModelIndex()) const override;
  QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;

Q_SIGNALS:
  void colorsChanged();

private:
  struct Group {
    QString name;
    int first, count;
  };
  // The colour behind a child index, -1 for a group or an invalid index.
  int colorOf(const QModelIndex& index) const;
  QModelIndex indexOfColor(int color) const;

  std::vector<QString> names_;
  std::vector<QColor> colors_;
  std::vector<QColor> backup_;
  std::vector<Group> groups_;
};

}
