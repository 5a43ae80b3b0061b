#include "io/SaveFile.h"

#include <QFileInfo>

namespace vlt {

SaveFile::SaveFile(const QString& fileName) : _name(fileName), _file(fileName)
{
  // In a folder where no temporary file can be made, fail rather than overwrite the target in place.
  _file.setDirectWriteFallback(false);
}

bool SaveFile::open()
{
  if(QFileInfo(_name).isDir()) {
    _error = QStringLiteral("%1 is a folder").arg(_name);
    return false;
  }
  if(!_file.open(QIODevice::WriteOnly)) {
    _error = _file.errorString();
    return false;
  }
  return true;
}

bool SaveFile::commit()
{
  if(!_file.isOpen()) {
    if(_error.isEmpty())
      _error = QStringLiteral("%1 was not opened").arg(_name);
    return false;
  }
  const bool ok = _file.commit();
  if(!ok)
    _error = _file.errorString();
  return ok;
}

QString SaveFile::errorString() const
{
  if(!_error.isEmpty())
    return _error;
  return _file.errorString();
}

}
