/*
 * Translates between image formats, extensions, dialog filters and file names, with one table
 * behind the image formats and a table from the caller for movies. A filter starts with the
 * format's name and a blank, which is how formatOfFilter reads back what snapshotFilter wrote.
 */
#include "SnapshotNames.h"

#include <QDir>
#include <QFileInfo>
#include <QImageWriter>

namespace vlt {

namespace {

struct Format {
  const char* name;
  const char* extension;
  const char* writer;  // the image writer's name of the format
};

// Extensions must be in lower case here, because snapshotFormatOf lowers a file's suffix before
// comparing.
const Format formats[] = {{"JPEG", "jpg", "jpeg"}, {"PNG", "png", "png"}, {"PPM", "ppm", "ppm"}, {"BMP", "bmp", "bmp"}};

}

QStringList snapshotFormats()
{
  const QList<QByteArray> supported = QImageWriter::supportedImageFormats();
  QStringList list;
  for(const Format& f : formats)
    if(supported.contains(QByteArray(f.writer)))
      list << f.name;
  return list;
}

QString snapshotExtension(const QString& format)
{
  for(const Format& f : formats)
    if(format == QLatin1String(f.name))
      return f.extension;
  return format.toLower();
}

QString snapshotFilter(const QString& format) { return format + " (*." + snapshotExtension(format) + ")"; }

QString formatOfFilter(const QString& filter) { return filter.section(' ', 0, 0); }

QString snapshotFormatOf(const QString& fileName)
{
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  // The table lists only "jpg" as an extension, so the longer spelling needs its own test.
  if(suffix == QLatin1String("jpeg"))
    return "JPEG";
  for(const Format& f : formats)
    if(suffix == QLatin1String(f.extension))
      return f.name;
  return QString();
}

QString numberedSnapshotName(const QString& fileName, int counter, const QString& format)
{
  // "shot.v2.png" with counter 7 becomes "shot-0007.png" in its absolute folder; a counter above
  // 9999 keeps all its digits.
  const QFileInfo info(fileName);
  const QString suffix = info.suffix().isEmpty() ? snapshotExtension(format) : info.suffix();
  return info.absolutePath() + "/" + info.baseName() + "-" + QString("%1").arg(counter, 4, 10, QChar('0')) + "."
         + suffix;
}

QString correctedSnapshotName(const QString& fileName, const QString& format)
{
  const QFileInfo info(fileName);
  // completeBaseName drops only the last suffix, so "shot.v2.png" becomes "shot.v2.jpg" for JPEG.
  // A relative folder stays relative.
  return QDir(info.path()).filePath(info.completeBaseName() + "." + snapshotExtension(format));
}

std::pair<QString, QString> movieFormat(const QString& fileName, const QString& filter,
                                        const std::vector<std::pair<QString, QString>>& suffixes)
{
  // The first match wins, so where one suffix ends another, as "gz" does "tar.gz", the longer must
  // come first in the table.
  for(const auto& s : suffixes) {
    const QString ending = "." + s.first;
    if(fileName.endsWith(ending, Qt::CaseInsensitive))
      return {s.second, fileName.left(fileName.size() - ending.size())};
  }
  return {formatOfFilter(filter), fileName};
}

}
