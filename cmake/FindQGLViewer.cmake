# Finds libQGLViewer built for Qt 5 (Debian: libqglviewer-dev-qt5).
find_path(QGLViewer_INCLUDE_DIR QGLViewer/qglviewer.h)
find_library(QGLViewer_LIBRARY NAMES QGLViewer-qt5 QGLViewer)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(QGLViewer DEFAULT_MSG QGLViewer_LIBRARY QGLViewer_INCLUDE_DIR)
if(QGLViewer_FOUND AND NOT TARGET QGLViewer::QGLViewer)
  add_library(QGLViewer::QGLViewer UNKNOWN IMPORTED)
  set_target_properties(QGLViewer::QGLViewer PROPERTIES
    IMPORTED_LOCATION "${QGLViewer_LIBRARY}"
    INTERFACE_INCLUDE_DIRECTORIES "${QGLViewer_INCLUDE_DIR}"
    INTERFACE_LINK_LIBRARIES "Qt5::Widgets;Qt5::OpenGL;Qt5::Xml")
endif()
