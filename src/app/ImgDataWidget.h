#pragma once

#include <QStringList>
#include <QWidget>

class VexolithViewer;

namespace vlt {

class Process;

// The data-object panel of the "Main" tab: the stacks with their stores, the clipping planes and
// the cutting surface. Here it keeps its links to the set-up process and the viewer.
class ImgDataWidget : public QWidget {
  Q_OBJECT
public:
  explicit ImgDataWidget(QWidget* parent = nullptr);

  // The viewer's mainWindow must be set before the call.
  void initialize(Process* process, VexolithViewer* viewer);
  void reload();
  void selectStack(const QString& stack, const QString& store);

  Process* process() const { return _process; }
  VexolithViewer* viewer() const { return _viewer; }

Q_SIGNALS:
  void execProcess(const QString& name, const QStringList& values);
  void updateActiveText();

private:
  Process* _process = nullptr;
  VexolithViewer* _viewer = nullptr;
};

}
