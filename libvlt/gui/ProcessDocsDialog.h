#pragma once

#include <QDialog>

namespace vlt {

// The documentation of the defined processes: menu path, description and parameters of each.
class ProcessDocsDialog : public QDialog {
  Q_OBJECT
public:
  explicit ProcessDocsDialog(QWidget* parent);

  // The page shown, as HTML, from the definitions as they are now.
  static QString documentation();
};

}
