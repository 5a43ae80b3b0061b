#include "ImgDataWidget.h"

#include "VexolithViewer.h"

#include <iostream>

namespace vlt {

ImgDataWidget::ImgDataWidget(QWidget* parent) : QWidget(parent) {}

void ImgDataWidget::initialize(Process* process, VexolithViewer* viewer)
{
  if(!process) {
    std::cerr << "ImgDataWidget::initialize Null process passed" << std::endl;
    return;
  }
  _process = process;
  _viewer = viewer;
  if(!viewer) {
    std::cerr << "ImgDataWidget::initialize Error, called with null viewer pointer" << std::endl;
    return;
  }
}

void ImgDataWidget::reload() {}

void ImgDataWidget::selectStack(const QString&, const QString&) {}

}
