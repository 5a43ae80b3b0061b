/*
 * Takes dropped local files and passes their paths on through filesDropped; it adds no rows
 * itself. The enter, move and drop handlers share one test, localFiles, so a drag is accepted
 * exactly when its drop would deliver something.
 */
#include "gui/FileListWidget.h"

#include <QDragEnterEvent>
#include <QDragMoveEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vlt {

FileListWidget::FileListWidget(QWidget* parent) : QListWidget(parent)
{
  setAcceptDrops(true);
  setDragDropMode(QAbstractItemView::DropOnly);
}

namespace {
QStringList localFiles(const QMimeData* mime)
{
  QStringList files;
  // Other URLs are left out, so a mixed drop delivers just its local files and a purely remote one
  // gives an empty list.
  if(mime && mime->hasUrls())
    for(const QUrl& url : mime->urls())
      if(url.isLocalFile())
        files << url.toLocalFile();
  return files;
}
}

void FileListWidget::dragEnterEvent(QDragEnterEvent* event)
{
  if(!localFiles(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

// The base view would judge by its model and the item under the cursor; here the files alone
// decide.
void FileListWidget::dragMoveEvent(QDragMoveEvent* event)
{
  if(!localFiles(event->mimeData()).isEmpty())
    event->acceptProposedAction();
  else
    event->ignore();
}

void FileListWidget::dropEvent(QDropEvent* event)
{
  const QStringList files = localFiles(event->mimeData());
  if(files.isEmpty()) {
    event->ignore();
    return;
  }
  event->acceptProposedAction();
  Q_EMIT filesDropped(files);
}

QStringList FileListWidget::mimeTypes() const { return {"text/uri-list"}; }

Qt::DropActions FileListWidget::supportedDropActions() const { return Qt::CopyAction | Qt::MoveAction; }

}
