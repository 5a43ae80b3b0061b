#include "io/Csv.h"

#include <QTextStream>

namespace vlt {

QString csvField(const QString& text)
{
  if(!text.contains(',') && !text.contains('"') && !text.contains('\n') && !text.contains('\r'))
    return text;
  QString quoted = text;
  quoted.replace('"', "\"\"");
  return '"' + quoted + '"';
}

bool readCsvRecord(QTextStream& in, QStringList& fields)
{
  fields.clear();
  if(in.atEnd())
    return false;
  QString line = in.readLine();
  QString field;
  bool quoted = false;
  for(int i = 0;; ++i) {
    if(i == line.size()) {
      if(!quoted || in.atEnd())
        break;
      // A line end inside quotes belongs to the field.
      field += '\n';
      line = in.readLine();
      i = -1;
      continue;
    }
    const QChar c = line[i];
    if(quoted) {
      if(c != '"')
        field += c;
      else if(i + 1 < line.size() && line[i + 1] == '"')
        field += line[++i];
      else
        quoted = false;
    } else if(c == '"' && field.isEmpty())
      quoted = true;
    else if(c == ',') {
      fields << field;
      field.clear();
    } else
      field += c;
  }
  fields << field;
  return true;
}

} // namespace vlt
