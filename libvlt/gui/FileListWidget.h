#pragma once

#include <QListWidget>
#include <QStringList>

namespace vlt {

// A list of file names that accepts files dropped on it and hands them on.
class FileListWidget : public QListWidget {
  Q_OBJECT
public:
  explicit FileListWidget(QWidget* parent = nullptr);

Q_SIGNALS:
  // The local files of a drop, in the order of the drop.
  void filesDropped(const QStringList& files);

protected:
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dragMoveEvent(QDragMoveEvent* event) override;
  void dropEvent(QDropEvent* event) override;
  QStringList mimeTypes() const override;
  Qt::DropActions supportedDropActions() const override;
};

}
