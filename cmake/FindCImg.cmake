# CImg is a single header (Debian: cimg-dev).
find_path(CImg_INCLUDE_DIR CImg.h)
include(FindPackageHandleStandardArgs)
find_package_handle_standard_args(CImg DEFAULT_MSG CImg_INCLUDE_DIR)
if(CImg_FOUND AND NOT TARGET CImg::CImg)
  add_library(CImg::CImg INTERFACE IMPORTED)
  set_target_properties(CImg::CImg PROPERTIES
    INTERFACE_INCLUDE_DIRECTORIES "${CImg_INCLUDE_DIR}"
    INTERFACE_COMPILE_DEFINITIONS "cimg_display=0")
endif()
