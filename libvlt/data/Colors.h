#pragma once

#include <QColor>
#include <QObject>
#include <QString>

#include <vector>

namespace vlt {

// The program's named colours (clear colour, cursor, ...), shared by the viewer and the editors.
class Colors : public QObject {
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

Q_SIGNALS:
  void colorsChanged();

private:
  std::vector<QString> names_;
  std::vector<QColor> colors_;
};

}
