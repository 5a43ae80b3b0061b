#pragma once

#include <QString>
#include <QStringList>

#include <utility>
#include <vector>

namespace vlt {

// The image formats snapshots are written in ("JPEG", "PNG", "PPM", "BMP"), those of them the
// image writers of this installation support, in that order.
QStringList snapshotFormats();
// The extension a format gives a file name without one ("JPEG": "jpg"); an unknown format gives
// its own name in lower case.
QString snapshotExtension(const QString& format);
// The file-dialog filter of a format ("PNG (*.png)"), and the format of a filter: the text up to
// its first blank.
QString snapshotFilter(const QString& format);
QString formatOfFilter(const QString& filter);
// The format a file's suffix names ("shot.JPEG": "JPEG"), empty for any other suffix.
QString snapshotFormatOf(const QString& fileName);

// The file of a numbered snapshot: "<absolute folder>/<name up to its first dot>-<counter, at
// least 4 digits>.<suffix after the last dot, or the format's extension without one>".
QString numberedSnapshotName(const QString& fileName, int counter, const QString& format);
// The name with its suffix replaced by the format's extension, in the same folder.
QString correctedSnapshotName(const QString& fileName, const QString& format);

// The format and the frame name of a movie file chosen with a filter: the first suffix of the
// table (suffix, format) that ends the name after a dot, whatever its case, is removed from it;
// without one the format is the filter's (the text up to its first blank).
std::pair<QString, QString> movieFormat(const QString& fileName, const QString& filter,
                                        const std::vector<std::pair<QString, QString>>& suffixes);

}
