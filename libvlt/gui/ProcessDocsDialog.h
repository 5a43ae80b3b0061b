#pragma once

#include <QDialog>
#include <QString>

namespace vlt {

// The documentation of the defined processes: menu path, description and parameters of each.
class ProcessDocsDialog : public QDialog {
  Q_OBJECT
public:
  explicit ProcessDocsDialog(QWidget* parent);

  // The page shown, as HTML, from the definitions as they are now.
  static QString documentation();
  // The program's manual as one HTML page: the README of the documentation folder (docDir) and
  // the documentation of the defined processes. Written whole into `folder` (made when missing)
  // as "VLTUserManual.html"; its path, or empty with the reason in *error.
  static QString writeManual(const QString& folder, QString* error = nullptr);
};

}
