#pragma once

#include <QMessageBox>
#include <QString>

class QDialog;
class QWidget;

// Every message box, question and modal dialog of the window goes through here, so that a test can
// answer them instead of a user.
class MessageBoxes {
public:
  virtual ~MessageBoxes() = default;

  virtual QMessageBox::StandardButton question(QWidget* parent, const QString& title, const QString& text,
                                               QMessageBox::StandardButtons buttons,
                                               QMessageBox::StandardButton defaultButton);
  virtual void information(QWidget* parent, const QString& title, const QString& text);
  virtual void warning(QWidget* parent, const QString& title, const QString& text);
  virtual void critical(QWidget* parent, const QString& title, const QString& text);
  // Runs a prepared dialog (or message box) modally and returns its result.
  virtual int exec(QDialog& dialog);
  // The name of a file to save under, empty when cancelled; the filter chosen goes to
  // selectedFilter, which also holds the one to start with.
  virtual QString saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                               QString* selectedFilter, bool confirmOverwrite = true);
  // The name of an existing file to open, empty when cancelled.
  virtual QString openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter);

  // The boxes in use: the real ones unless a replacement is installed.
  static MessageBoxes& current();
  // Installs a replacement, which the caller keeps; nullptr goes back to the real boxes.
  static void install(MessageBoxes* boxes);
};
