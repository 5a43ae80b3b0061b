#pragma once

#include <QSaveFile>
#include <QString>

namespace vlt {

// Writes a file atomically: the bytes go to a temporary file beside the target, which replaces
// the target only when commit() succeeds. Until then, and after any failure, the old file stays
// as it was. Destroying an uncommitted SaveFile discards what was written.
class SaveFile {
public:
  explicit SaveFile(const QString& fileName);
  SaveFile(const SaveFile&) = delete;
  SaveFile& operator=(const SaveFile&) = delete;

  // False (with errorString()) when the temporary file cannot be made.
  bool open();
  QIODevice& device() { return _file; }
  // Writes all the bytes at once. A write that stops short (a full disk) is not always reported by
  // the device itself; here it drops what was written, so commit() fails and the target stays.
  bool write(const QByteArray& bytes);
  // Replaces the target; false (with errorString()) when a write or the replacement failed.
  bool commit();
  // Drops everything written; the target is untouched.
  void cancel() { _file.cancelWriting(); }

  const QString& fileName() const { return _name; }
  QString errorString() const;

private:
  // Drops what was written, so that commit() fails with the short write as the error.
  bool fail(qint64 wanted, qint64 written);

  QString _name;
  QSaveFile _file;
  QString _error;
};

}
