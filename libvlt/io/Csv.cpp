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
  QString text = in.readLine();
  for(;;) {
    const QChar* at = text.constData();
    if(parseCsvRecord(at, at + text.size(), fields) || in.atEnd())
      return true;
    // A line end inside quotes belongs to the field.
    text += '\n' + in.readLine();
  }
}

bool parseCsvRecord(const QChar*& at, const QChar* end, QStringList& fields)
{
  fields.clear();
  QString field;
  for(;;) {
    field.clear();
    bool open = false;
    if(at < end && *at == '"') {
      open = true;
      for(++at; at < end; ++at) {
        if(*at == '"') {
          if(at + 1 < end && at[1] == '"')
            ++at;
          else {
            ++at;
            open = false;
            break;
          }
        }
        field += *at;
      }
    }
    // The rest of the field up to a comma or the line end, as it stands.
    const QChar* start = at;
    while(at < end && *at != ',' && *at != '\n')
      ++at;
    field.append(start, int(at - start));
    if(at < end && *at == ',') {
      fields << field;
      ++at;
      continue;
    }
    // "\r\n" ends a line like "\n"; a carriage return inside quotes stays.
    if(at > start && at[-1] == '\r')
      field.chop(1);
    fields << field;
    if(at < end)
      ++at;
    return !open;
  }
}

} // namespace vlt
