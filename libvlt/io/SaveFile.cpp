#include "io/SaveFile.h"

#include <QFileInfo>

#include <algorithm>

namespace vlt {

SaveFile::SaveFile(const QString& fileName) : _name(fileName), _file(fileName)
{
  // In a folder where no temporary file can be made, fail rather than overwrite the target in place.
  _file.setDirectWriteFallback(false);
}

bool SaveFile::open()
{
  if(_name.isEmpty()) {
    _error = QStringLiteral("No file name given");
    return false;
  }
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

bool SaveFile::write(const QByteArray& bytes)
{
  // The device buffers and may drop the tail of a short write without an error, so the file's own
  // size is what tells whether every byte arrived.
  if(!_file.isOpen() || !_file.flush())
    return fail(bytes.size(), 0);
  const qint64 start = _file.size();
  _file.write(bytes);
  _file.flush();
  const qint64 written = _file.size() - start;
  return written == bytes.size() || fail(bytes.size(), written);
}

bool SaveFile::fail(qint64 wanted, qint64 written)
{
  _error = QStringLiteral("%1: only %2 of %3 bytes written").arg(_name).arg(std::max<qint64>(written, 0)).arg(wanted);
  _file.cancelWriting();
  return false;
}

bool SaveFile::commit()
{
  if(!_file.isOpen()) {
    if(_error.isEmpty())
      _error = QStringLiteral("%1 was not opened").arg(_name);
    return false;
  }
  const bool ok = _file.commit();
  if(!ok && _error.isEmpty())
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
