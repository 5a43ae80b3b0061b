"""Prints, as JSON, the attributes (name, value) in document order of every GLFormat element that
is a child of the root of a viewer state file."""
import json
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
print(json.dumps({"root": root.tag,
                  "formats": [list(e.attrib.items()) for e in root.findall("GLFormat")],
                  "children": [e.tag for e in root]}))
