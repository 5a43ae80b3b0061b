/*
 * Turns parameter text into flags and dimension numbers, comparing in lower case and falling back
 * to a default rather than reporting an error.
 */
#include "base/StringParsers.h"

namespace vlt {

bool stringToBool(const QString& text)
{
  static const QStringList t = {"t", "true", "on", "yes", "y", "1"};
  return t.contains(text.toLower());
}

int stringToDim(const QString& text)
{
  const QString s = text.toLower();
  if(s == "vertices")
    return 0;
  if(s == "edges")
    return 1;
  if(s == "faces")
    return 2;
  if(s == "volumes")
    return 3;
  return 0;
}

std::vector<int> stringToDimVec(const QString& text, bool allWithEdges)
{
  const QString s = text.toLower();
  // Only the whole text counts: "all faces" goes on to the word search and gives {2}.
  if(s == "all")
    return allWithEdges ? std::vector<int>{0, 1, 2, 3} : std::vector<int>{0, 2, 3};
  std::vector<int> dims;
  const char* words[] = {"vertices", "edges", "faces", "volumes"};
  for(int d = 0; d < 4; ++d)
    if(s.contains(QLatin1String(words[d])))
      dims.push_back(d);
  // Empty when no dimension word was found.
  return dims;
}

}
