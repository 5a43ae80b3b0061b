// Snapshots: the tiled image snapshot, where snapshot files go and how they are numbered,
// screenshots, the clipboard image and movie frames.
#include "VexolithViewer.h"

#include "MessageBoxes.h"
#include "SnapshotDialog.h"
#include "SnapshotNames.h"

#include "base/QStringStream.h"
#include "data/Colors.h"
#include "draw/GLFuncs.h"
#include "io/SaveFile.h"

#include <QApplication>
#include <QBuffer>
#include <QCheckBox>
#include <QClipboard>
#include <QDoubleSpinBox>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QInputDialog>
#include <QKeyEvent>
#include <QOpenGLFunctions_3_0>
#include <QSpinBox>

#include <iostream>

// ---------------------------------------------------------------------------------------------
// Settings

void VexolithViewer::setSnapshotFileName(const QString& name)
{
  // Stored as an absolute path, so a later change of the working directory does not move the
  // snapshots. An empty name stays empty, which makes saveSnapshot() ask for one.
  snapshot_.fileName = name.isEmpty() ? QString() : QFileInfo(name).absoluteFilePath();
}

// Returns false and keeps the old format when the dialog is cancelled.
bool VexolithViewer::openSnapshotFormatDialog()
{
  QInputDialog dialog(this);
  dialog.setWindowTitle(tr("Snapshot format"));
  dialog.setLabelText(tr("Image format:"));
  dialog.setComboBoxItems(vlt::snapshotFormats());
  dialog.setComboBoxEditable(false);
  dialog.setTextValue(snapshot_.format);
  if(MessageBoxes::current().exec(dialog) != QDialog::Accepted)
    return false;
  snapshot_.format = dialog.textValue();
  return true;
}

// ---------------------------------------------------------------------------------------------
// The tiled snapshot

QImage VexolithViewer::frameBufferSnapshot()
{
  // grabFramebuffer() renders the view again, so the image reflects the current state, including
  // the frustum of a tile while tiling.
  makeCurrent();
  raise();
  return grabFramebuffer();
}

void VexolithViewer::snapshotToClipboard() { QApplication::clipboard()->setImage(frameBufferSnapshot()); }

// Replaces the projection with that of the current tile, for either camera type. preDraw() calls
// it while tiling; modelview is left as the active matrix mode, as the drawing code expects.
void VexolithViewer::snapshotProjection()
{
  auto* gl = vlt::glfuncs;
  if(!gl)
    return;
  const vlt::TileFrustum& f = tileFrustum_;
  gl->glMatrixMode(GL_PROJECTION);
  gl->glLoadIdentity();
  if(QGLViewer::camera()->type() == qglviewer::Camera::PERSPECTIVE)
    gl->glFrustum(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
  else
    gl->glOrtho(f.left, f.right, f.bottom, f.top, f.zNear, f.zFar);
  gl->glMatrixMode(GL_MODELVIEW);
}

// Stores the settings, where they stay for later snapshots, and hands over to the other overload.
// A size with a negative side means the size of the widget.
bool VexolithViewer::saveImageSnapshot(const QString& fileName, QSize finalSize, int quality, double oversampling,
                                       bool useGui)
{
  if(finalSize.width() < 0 || finalSize.height() < 0)
    finalSize = size();
  snapshot_.finalSize = finalSize;
  snapshot_.quality = quality;
  snapshot_.oversampling = oversampling;
  return saveImageSnapshot(fileName, useGui);
}

// Renders the view tile by tile into one image and writes it. The return value is false only for a
// failure, so a caller can warn on it.
bool VexolithViewer::saveImageSnapshot(const QString& fileName, bool useGui)
{
  // Nothing is drawn before the GL set-up (a hidden window).
  if(!isValid())
    return false;
  vlt::Colors* colors = vlt::Colors::instance();
  // Remembered before the dialog can turn the background white, so that Restore can bring it back.
  const QColor background = colors->color(vlt::Colors::Background);
  bool expand = true;
  if(useGui) {
    if(!imageDialog_)
      imageDialog_ = new SnapshotDialog(this);
    imageDialog_->imageWidth->setValue(width());
    imageDialog_->imageHeight->setValue(height());
    imageDialog_->quality->setValue(snapshot_.quality);
    // Cancelling is not a failure: returning true keeps saveSnapshot() from showing a warning.
    if(MessageBoxes::current().exec(*imageDialog_) != QDialog::Accepted)
      return true;
    // Handles pending events, such as those from closing the dialog, before the view is grabbed.
    QCoreApplication::processEvents();
    snapshot_.quality = imageDialog_->quality->value();
    snapshot_.finalSize = QSize(imageDialog_->imageWidth->value(), imageDialog_->imageHeight->value());
    snapshot_.oversampling = imageDialog_->oversampling->value();
    if(imageDialog_->whiteBackground->isChecked())
      colors->setColor(vlt::Colors::Background, Qt::white);
    expand = imageDialog_->expandFrustum->isChecked();
  }
  // Whatever happens from here, the view gets its background back and stops tiling.
  struct Restore {
    VexolithViewer& viewer;
    vlt::Colors& colors;
    QColor background;
    ~Restore()
    {
      // Runs on every return below, so a tile that fails halfway does not leave the view tiling.
      viewer.tileRegion_.reset();
      if(colors.color(vlt::Colors::Background) != background)
        colors.setColor(vlt::Colors::Background, background);
      viewer.update();  // the widget shows the whole view again, not the last tile
    }
  } restore{*this, *colors, background};

  // An empty size falls back to the widget's size, so the plan always gets at least the size of
  // the view on screen.
  if(snapshot_.finalSize.width() < 1 || snapshot_.finalSize.height() < 1)
    snapshot_.finalSize = size();
  qglviewer::Camera& cam = *QGLViewer::camera();
  vlt::SnapshotView view;
  view.width = width();
  view.height = height();
  view.finalWidth = snapshot_.finalSize.width();
  view.finalHeight = snapshot_.finalSize.height();
  view.oversampling = snapshot_.oversampling;
  view.expand = expand;
  view.perspective = cam.type() == qglviewer::Camera::PERSPECTIVE;
  view.zNear = cam.zNear();
  view.zFar = cam.zFar();
  view.fieldOfView = cam.fieldOfView();
  cam.getOrthoWidthHeight(view.orthoHalfWidth, view.orthoHalfHeight);
  const std::optional<vlt::TilePlan> plan = vlt::planTiles(view);
  if(!plan) {
    std::cerr << "Snapshot of " << view.finalWidth << "x" << view.finalHeight << " from a " << view.width << "x"
              << view.height << " view: an oversampling of " << view.oversampling << " leaves no tile" << std::endl;
    return false;
  }

  // Four bytes per pixel, so 20000 x 20000 needs 1.6 GB. QImage does not throw when it cannot
  // allocate that but becomes null.
  QImage image(view.finalWidth, view.finalHeight, QImage::Format_ARGB32);
  if(image.isNull()) {
    MessageBoxes::current().warning(this, tr("Image saving error"), tr("Unable to create resulting image"));
    return false;
  }

  makeCurrent();
  tileRegion_ = plan->region(0, 0);
  for(int i = 0; i < plan->columns; ++i)
    for(int j = 0; j < plan->rows; ++j) {
      // Frustum and region must both be set before the grab, because the drawing it triggers reads
      // them.
      tileFrustum_ = plan->frustum(i, j);
      tileRegion_ = plan->region(i, j);
      // The grab draws the view; its pre-draw projects through the tile's frustum.
      const QImage tile = frameBufferSnapshot().scaled(plan->subWidth, plan->subHeight, Qt::IgnoreAspectRatio,
                                                       Qt::SmoothTransformation);
      if(!vlt::pasteTile(image, tile, *plan, i, j)) {
        std::cerr << "Snapshot: tile " << i << "," << j << " could not be drawn" << std::endl;
        return false;
      }
    }
  // Tiling ends before the file is written, so a repaint from here on shows the whole view.
  tileRegion_.reset();
  return writeImage(image, fileName);
}

// Encodes the image in memory first, so a format or encoder failure is found before the target
// file is opened.
bool VexolithViewer::writeImage(const QImage& image, const QString& fileName) const
{
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  QImageWriter writer(&buffer, snapshot_.format.toLatin1());
  writer.setQuality(snapshot_.quality);
  if(!writer.write(image)) {
    std::cerr << "Snapshot: cannot write a " << snapshot_.format << " image: " << writer.errorString() << std::endl;
    return false;
  }
  vlt::SaveFile file(fileName);
  // The commit is reached only when opening and writing both succeeded.
  if(!file.open() || !file.write(bytes) || !file.commit()) {
    std::cerr << "Snapshot: cannot write " << fileName << ": " << file.errorString() << std::endl;
    return false;
  }
  return true;
}

// ---------------------------------------------------------------------------------------------
// Snapshot files, screenshots and movies

void VexolithViewer::saveSnapshot(bool automatic, bool overwrite)
{
  MessageBoxes& boxes = MessageBoxes::current();
  // An automatic snapshot also asks for a name when none has been set yet; after that it goes
  // straight to saving.
  if(snapshot_.fileName.isEmpty() || !automatic) {
    QStringList filters;
    for(const QString& f : vlt::snapshotFormats())
      filters << vlt::snapshotFilter(f);
    QString filter = vlt::snapshotFilter(snapshot_.format);
    QString name = boxes.saveFileName(this, tr("Choose a file name to save under"), snapshot_.fileName,
                                      filters.join(";;"), &filter, !overwrite);
    if(name.isEmpty())
      return;
    // An empty filter keeps the format chosen earlier.
    if(!filter.isEmpty())
      snapshot_.format = vlt::formatOfFilter(filter);
    const QString extension = vlt::snapshotExtension(snapshot_.format);
    const QFileInfo info(name);
    if(!info.suffix().isEmpty()) {
      // The comparison is case sensitive, so a suffix PNG counts as different from png.
      if(info.suffix() != extension) {
        const QString fixed = vlt::correctedSnapshotName(name, snapshot_.format);
        const QMessageBox::StandardButton answer = boxes.question(
          this, tr("Wrong extension"),
          info.fileName() + tr(" has a wrong extension.\nSave as ") + QFileInfo(fixed).fileName() + tr(" instead ?"),
          QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
        // Cancel gives up the snapshot, while No keeps the name as typed and still writes the
        // chosen format.
        if(answer == QMessageBox::Cancel)
          return;
        if(answer == QMessageBox::Yes)
          name = fixed;
      }
    } else {
      // With the extension png, both "shot" and "shot." become "shot.png".
      if(!name.endsWith('.'))
        name += '.';
      name += extension;
    }
    setSnapshotFileName(name);
  }

  QString target = snapshot_.fileName;
  // A negative counter means no numbering, and the name is used as it is. The counter advances
  // before the save, so a frame that fails still uses up its number.
  if(automatic && snapshot_.counter >= 0)
    target = vlt::numberedSnapshotName(snapshot_.fileName, snapshot_.counter++, snapshot_.format);
  // Automatic snapshots (movie frames) never show the image dialog.
  if(!saveImageSnapshot(target, !automatic))
    boxes.warning(this, tr("Snapshot problem"), tr("Unable to save snapshot in\n") + target);
}

// Saves once under the given name. The counter is set to -1 so that no number is added, and name
// and counter are put back afterwards, so a running series continues where it was.
void VexolithViewer::saveSnapshot(const QString& fileName, bool overwrite)
{
  const QString name = snapshot_.fileName;
  const int counter = snapshot_.counter;
  setSnapshotFileName(fileName);
  snapshot_.counter = -1;
  saveSnapshot(true, overwrite);
  snapshot_.fileName = name;
  snapshot_.counter = counter;
}

// Only prepares a recording: it sets the name, format and counter that automatic snapshots then
// use for the frames. Switching off needs no work here.
void VexolithViewer::recordMovie(bool on)
{
  if(!on)
    return;
  QString filter;
  const QString name = MessageBoxes::current().saveFileName(this, tr("Record movie"), QString(), filters(), &filter);
  if(name.isEmpty()) {
    // Tells listeners that recording has not started, since the request to start came in as on.
    Q_EMIT recordingMovie(false);
    return;
  }
  const auto [format, frames] = vlt::movieFormat(name, filter, extToFilter);
  // Vector formats have no writer here: refuse them once rather than fail at every frame.
  if(!vlt::snapshotFormats().contains(format)) {
    MessageBoxes::current().warning(this, tr("Record movie"),
                                    tr("Movie frames cannot be saved as %1 images").arg(format));
    Q_EMIT recordingMovie(false);
    return;
  }
  // From 0 upwards saveSnapshot() numbers the frames, so each recording starts again at 0.
  snapshot_.counter = 0;
  setSnapshotFileName(frames);
  snapshot_.format = format;
  // A factor below 1 (or not a number) would leave the frames empty; the size stays as it is.
  if(!(snapshot_.oversampling >= 1.0))
    snapshot_.oversampling = 1.0;
  // A quality outside 1 to 100, such as 0 or 150, becomes 95; values inside the range are kept.
  if(snapshot_.quality < 1 || snapshot_.quality > 100)
    snapshot_.quality = 95;
}

bool VexolithViewer::snapshotKey(QKeyEvent* event)
{
  // Key and modifiers are joined into one number, the form in which the shortcuts are compared:
  // Ctrl+S is 0x53 with 0x04000000, or 0x04000053.
  const unsigned key = unsigned(event->key()) | unsigned(event->modifiers());
  // The test for a non-zero key keeps an event without a key code from matching a shortcut that is
  // set to 0.
  if(key == shortcut(QGLViewer::SAVE_SCREENSHOT) && key) {
    saveSnapshot(false, false);
    return true;
  }
  if(key == shortcut(QGLViewer::SNAPSHOT_TO_CLIPBOARD) && key) {
    snapshotToClipboard();
    return true;
  }
  return false;
}
