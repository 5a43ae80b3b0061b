#pragma once

// Answers modal dialogs and question boxes that a test opens: the answer is queued before the
// call that shows the dialog and runs inside the dialog's own event loop.

#include <QApplication>
#include <QDialog>
#include <QFileDialog>
#include <QTimer>

#include <functional>

namespace vlt::test {

// Acts on the modal dialog once it is shown (looking again every few milliseconds for a while);
// act must close the dialog.
inline void whenDialogShows(std::function<void(QDialog&)> act, int tries = 200)
{
  QTimer::singleShot(tries == 200 ? 0 : 10, [act, tries] {
    if(auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget()))
      act(*dialog);
    else if(tries > 0)
      whenDialogShows(act, tries - 1);
  });
}

// Answers the next file dialog with the file, after noting the name it offered (when asked) and
// queueing the next answer (then); an empty file cancels it, as does any other dialog.
inline void answerFileDialog(const QString& file, QString* offered = nullptr, std::function<void()> then = {})
{
  whenDialogShows([=](QDialog& d) {
    auto* files = qobject_cast<QFileDialog*>(&d);
    if(!files) {
      d.reject();
      return;
    }
    if(offered)
      *offered = files->selectedFiles().value(0);
    if(then)
      then();
    if(file.isEmpty())
      files->reject();
    else {
      files->selectFile(file);
      QMetaObject::invokeMethod(files, "accept");
    }
  });
}

}
