#include "Library.h"

#include <dlfcn.h>

namespace {
QString loaderError()
{
  const char* text = dlerror();
  return text ? QString::fromLocal8Bit(text) : QString("Unknown error");
}
}

Library::Library(const QString& path) : _path(path) {}

bool Library::load()
{
  if(_handle)
    return true;
  void* handle = dlopen(_path.toLocal8Bit().constData(), RTLD_NOW | RTLD_GLOBAL);
  if(!handle) {
    _error = loaderError();
    return false;
  }
  _handle = handle;
  _error = "No Error";
  return true;
}

bool Library::unload()
{
  if(!_handle)
    return true;
  if(dlclose(_handle) != 0) {
    _error = loaderError();
    return false;
  }
  _handle = nullptr;
  _error = "No Error";
  return true;
}

bool Library::isLibrary(const QString& path) { return path.endsWith(".so", Qt::CaseInsensitive); }
