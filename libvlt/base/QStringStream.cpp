/*
 * Writes by byte count, so embedded nulls pass and stream width is ignored.
 */
#include "base/QStringStream.h"

#include <ostream>

std::ostream& operator<<(std::ostream& stream, const QString& text)
{
  const QByteArray utf8 = text.toUtf8();
  return stream.write(utf8.constData(), utf8.size());
}
