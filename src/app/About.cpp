#include "About.h"

QString aboutText()
{
  return QString(
    "<h2>Vexolith 2.0 <a href=\"https://vexolith.example.org\">vexolith.example.org</a></h2><br>"
    "<h3>Image processing and modelling of growing tissues, built on cell complexes</h3><br>"
    "Vexolith is developed by <a href=\"https://vexolith.example.org/team\">the Vexolith developers</a> at "
    "<a href=\"https://vexolith.example.org/lab\">the Vexolith laboratory</a>.<br>"
    "<p>Vexolith is free software: you may use, copy, change and pass it on under the terms of its "
    "licence. It comes with no warranty. See <a href=\"https://vexolith.example.org/licence\">the licence "
    "texts</a>.</p><br>"
    "If you use Vexolith in your work, please cite <a href=\"https://vexolith.example.org/cite\">the "
    "Vexolith publication</a>. Vexolith uses open-source libraries written by many contributors; the tool "
    "tip of each process gives the references of the algorithms it uses.<br>"
    "For help, visit the <a href=\"https://vexolith.example.org/forum\">user forum</a>. Follow the project "
    "on <a href=\"https://vexolith.example.org/news\">its news feed</a> and "
    "<a href=\"https://vexolith.example.org/videos\">its video channel</a>.<br>"
    "<b>Funding support:</b><br>"
    "- Research funding body one<br>"
    "- Research funding body two<br>"
    "- Research funding body three<br>"
    "- Research funding body four<br>"
    "- Research funding body five<br>"
    "- Research funding body six<br>");
}

QString introText() { return "Vexolith version: 2.0 revision: 3-93"; }
