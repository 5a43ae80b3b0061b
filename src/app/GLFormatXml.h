#pragma once

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QStringList>

class QGLFormat;

namespace vlt {

// The "GLFormat" element of the viewer's state file: the format's options as "yes" or "no" and,
// while an option is on, the size it asks for (a size of -1, "any", is left out; other negative
// sizes are written as 0). Attributes in the order of glFormatAttributes().
QDomElement glFormatElement(const QGLFormat& format, QDomDocument& document);
const QStringList& glFormatAttributes();

// Reads an element into the format: each flag present is on when its value is "yes" in any case
// (the accumulation buffer is not read back); then each size present whose option is now on, as a
// decimal integer (text that is not one gives 0). Attributes that are absent change nothing.
void readGLFormat(const QDomElement& element, QGLFormat& format);

// The document as indented XML, every element's attributes in a fixed order: a "GLFormat"
// element's in the order above, any other element's by name.
QByteArray stateXml(const QDomDocument& document);

}
