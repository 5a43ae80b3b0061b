/*
 * Converts a QGLFormat to and from a DOM element and writes DOM documents as indented XML. Formats
 * are stored as yes/no flags plus buffer sizes that matter only while their flag is on, a rule
 * that both directions follow. The writer walks the tree itself instead of using QDom's own
 * output, so that attributes come out in a fixed order, with the list of format attribute names
 * deciding it for format elements.
 */
#include "GLFormatXml.h"

#include <QDomNamedNodeMap>
#include <QGLFormat>
#include <QXmlStreamWriter>

#include <algorithm>

namespace vlt {

namespace {

const char* const GLFormatTag = "GLFormat";

QString yesNo(bool on) { return on ? QStringLiteral("yes") : QStringLiteral("no"); }

// Writes a node and, by recursion, its children in document order. CDATA is tested before text
// because Qt's DOM counts a CDATA section as text too. A doctype node matches no branch here;
// stateXml writes it.
void writeNode(QXmlStreamWriter& out, const QDomNode& node)
{
  if(node.isElement()) {
    const QDomElement e = node.toElement();
    out.writeStartElement(e.tagName());
    const QDomNamedNodeMap attributes = e.attributes();
    // The DOM keeps attributes in a hash, whose order is not dependable, so the names are
    // collected and sorted to make equal documents give equal output.
    QStringList names;
    for(int i = 0; i < attributes.count(); ++i)
      names << attributes.item(i).nodeName();
    if(e.tagName() == GLFormatTag) {
      const QStringList& order = glFormatAttributes();
      std::stable_sort(names.begin(), names.end(), [&order](const QString& a, const QString& b) {
        // Cast to unsigned, -1 becomes the largest value: "alpha" (2) sorts before "depth" (4),
        // and an unlisted name after both. The stable sort leaves several unlisted names in the
        // order they were collected.
        return unsigned(order.indexOf(a)) < unsigned(order.indexOf(b));  // unknown names (-1) last
      });
    } else
      names.sort();
    for(const QString& name : names)
      out.writeAttribute(name, e.attribute(name));
    for(QDomNode c = e.firstChild(); !c.isNull(); c = c.nextSibling())
      writeNode(out, c);
    out.writeEndElement();
  } else if(node.isCDATASection())
    out.writeCDATA(node.toCDATASection().data());
  else if(node.isText())
    out.writeCharacters(node.toText().data());
  else if(node.isComment())
    out.writeComment(node.toComment().data());
}

}

// The order here is the order of attributes in the written element, so moving a name changes the
// output.
const QStringList& glFormatAttributes()
{
  static const QStringList names = {"accum", "accumBufferSize", "alpha", "alphaBufferSize", "depth",
                                    "depthBufferSize", "doubleBuffer", "directRendering", "hasOverlay",
                                    "rgba", "redBufferSize", "greenBufferSize", "blueBufferSize",
                                    "sampleBuffers", "samples", "stereo", "stencil", "stencilBufferSize"};
  return names;
}

// The element is created by the document but not inserted; the caller has to append it.
QDomElement glFormatElement(const QGLFormat& f, QDomDocument& document)
{
  QDomElement e = document.createElement(GLFormatTag);
  // Skips a size whose buffer is off or that is -1, QGLFormat's mark for "not set"; other
  // negatives are written as 0. Depth on with 24 bits gives depth="yes" and depthBufferSize="24",
  // while depth on with -1 gives only the flag.
  const auto size = [&e](const char* name, bool on, int value) {
    if(on && value != -1)
      e.setAttribute(name, std::max(value, 0));
  };
  e.setAttribute("accum", yesNo(f.accum()));
  size("accumBufferSize", f.accum(), f.accumBufferSize());
  e.setAttribute("alpha", yesNo(f.alpha()));
  size("alphaBufferSize", f.alpha(), f.alphaBufferSize());
  e.setAttribute("depth", yesNo(f.depth()));
  size("depthBufferSize", f.depth(), f.depthBufferSize());
  e.setAttribute("doubleBuffer", yesNo(f.doubleBuffer()));
  e.setAttribute("directRendering", yesNo(f.directRendering()));
  e.setAttribute("hasOverlay", yesNo(f.hasOverlay()));
  e.setAttribute("rgba", yesNo(f.rgba()));
  size("redBufferSize", f.rgba(), f.redBufferSize());
  size("greenBufferSize", f.rgba(), f.greenBufferSize());
  size("blueBufferSize", f.rgba(), f.blueBufferSize());
  e.setAttribute("sampleBuffers", yesNo(f.sampleBuffers()));
  size("samples", f.sampleBuffers(), f.samples());
  e.setAttribute("stereo", yesNo(f.stereo()));
  e.setAttribute("stencil", yesNo(f.stencil()));
  size("stencilBufferSize", f.stencil(), f.stencilBufferSize());
  return e;
}

// Attributes that are absent leave the format's current value, so the caller's format supplies the
// defaults. Flags are read first because each size is applied only if its buffer is on by then.
void readGLFormat(const QDomElement& e, QGLFormat& f)
{
  // Any value other than "yes", in upper or lower case, switches the option off.
  const auto flag = [&e](const char* name, QGLFormat& format, void (QGLFormat::*set)(bool)) {
    if(e.hasAttribute(name))
      (format.*set)(e.attribute(name).toLower() == QLatin1String("yes"));
  };
  flag("alpha", f, &QGLFormat::setAlpha);
  flag("depth", f, &QGLFormat::setDepth);
  flag("rgba", f, &QGLFormat::setRgba);
  flag("stereo", f, &QGLFormat::setStereo);
  flag("stencil", f, &QGLFormat::setStencil);
  flag("doubleBuffer", f, &QGLFormat::setDoubleBuffer);
  flag("sampleBuffers", f, &QGLFormat::setSampleBuffers);
  flag("directRendering", f, &QGLFormat::setDirectRendering);
  flag("hasOverlay", f, &QGLFormat::setOverlay);

  // A number that cannot be parsed arrives as 0, from toInt.
  const auto size = [&e](const char* name, bool on, QGLFormat& format, void (QGLFormat::*set)(int)) {
    if(on && e.hasAttribute(name))
      (format.*set)(e.attribute(name).toInt());
  };
  size("accumBufferSize", f.accum(), f, &QGLFormat::setAccumBufferSize);
  size("alphaBufferSize", f.alpha(), f, &QGLFormat::setAlphaBufferSize);
  size("depthBufferSize", f.depth(), f, &QGLFormat::setDepthBufferSize);
  size("samples", f.sampleBuffers(), f, &QGLFormat::setSamples);
  size("stencilBufferSize", f.stencil(), f, &QGLFormat::setStencilBufferSize);
  // Read once, so that the three colour sizes are accepted or skipped together.
  const bool rgba = f.rgba();
  size("redBufferSize", rgba, f, &QGLFormat::setRedBufferSize);
  size("greenBufferSize", rgba, f, &QGLFormat::setGreenBufferSize);
  size("blueBufferSize", rgba, f, &QGLFormat::setBlueBufferSize);
}

QByteArray stateXml(const QDomDocument& document)
{
  QByteArray bytes;
  QXmlStreamWriter out(&bytes);
  out.setAutoFormatting(true);
  out.setAutoFormattingIndent(2);
  // Only the doctype's name is kept; it has to precede the root element.
  if(!document.doctype().name().isEmpty())
    out.writeDTD("<!DOCTYPE " + document.doctype().name() + ">");
  for(QDomNode n = document.firstChild(); !n.isNull(); n = n.nextSibling())
    writeNode(out, n);
  out.writeEndDocument();
  return bytes;
}

}
