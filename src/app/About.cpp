#include "About.h"

QString aboutText()
{
  // One neutral line per part of the box; none for the funding list, which no one has filled.
  return QString(
    "<h2>Vexolith 2.0</h2><br>"
    "<h3>Image processing and modelling of growing tissues, built on cell complexes</h3><br>"
    "Vexolith is developed by its contributors.<br>"
    "<p>Vexolith is free software: you may use, copy, change and pass it on under the terms of its "
    "licence. It comes with no warranty.</p><br>"
    "If you use Vexolith in published work, please cite it. Vexolith uses open-source libraries written "
    "by many contributors; the tool tip of each process gives the references of the algorithms it uses.<br>"
    "For help, see Help &gt; User Manual and Help &gt; Process Docs.<br>");
}

QString introText() { return "Vexolith version: 2.0 revision: 3-93"; }
