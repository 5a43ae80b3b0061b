#include "MessageBoxes.h"

#include <QDialog>
#include <QFileDialog>

namespace {
MessageBoxes realBoxes;
MessageBoxes* installed = nullptr;
}

QMessageBox::StandardButton MessageBoxes::question(QWidget* parent, const QString& title, const QString& text,
                                                   QMessageBox::StandardButtons buttons,
                                                   QMessageBox::StandardButton defaultButton)
{
  return QMessageBox::question(parent, title, text, buttons, defaultButton);
}

void MessageBoxes::information(QWidget* parent, const QString& title, const QString& text)
{
  QMessageBox::information(parent, title, text);
}

void MessageBoxes::warning(QWidget* parent, const QString& title, const QString& text)
{
  QMessageBox::warning(parent, title, text);
}

void MessageBoxes::critical(QWidget* parent, const QString& title, const QString& text)
{
  QMessageBox::critical(parent, title, text);
}

int MessageBoxes::exec(QDialog& dialog) { return dialog.exec(); }

QString MessageBoxes::saveFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter,
                                   QString* selectedFilter, bool confirmOverwrite)
{
  return QFileDialog::getSaveFileName(parent, caption, dir, filter, selectedFilter,
                                      confirmOverwrite ? QFileDialog::Options() : QFileDialog::DontConfirmOverwrite);
}

QString MessageBoxes::openFileName(QWidget* parent, const QString& caption, const QString& dir, const QString& filter)
{
  return QFileDialog::getOpenFileName(parent, caption, dir, filter);
}

MessageBoxes& MessageBoxes::current() { return installed ? *installed : realBoxes; }

void MessageBoxes::install(MessageBoxes* boxes) { installed = boxes; }
