#include "MeshProcessSystem.hpp"

#include <QByteArray>
#include <QIODevice>
#include <QString>

namespace vlt {

QList<int> extractVersion(QIODevice& device)
{
  QByteArray text;
  char c = 0;
  while(true) {
    if(device.read(&c, 1) != 1)
      throw QString("extractVersion:Could not read enough data from file (read = %1, expected = %2)")
        .arg(text.size())
        .arg(text.size() + 1);
    if(c == ' ')
      break;
    text.append(c);
  }
  QList<int> version;
  for(const QByteArray& part : text.split('.')) {
    bool ok = false;
    const int n = part.toInt(&ok, 10);
    if(!ok)
      throw QString("extractVersion:Version number must contain only integers (read = '%1')")
        .arg(QString::fromLatin1(part));
    version << n;
  }
  return version;
}

}
