#include "gui/ProcessDocsDialog.h"

#include "core/ProcessDefinition.h"

#include <QDialogButtonBox>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace vlt {

ProcessDocsDialog::ProcessDocsDialog(QWidget* parent) : QDialog(parent)
{
  setObjectName("ProcessDocsDialog");
  setWindowTitle(tr("Process documentation"));
  resize(800, 900);
  auto* layout = new QVBoxLayout(this);
  auto* text = new QTextBrowser(this);
  text->setObjectName("documentation");
  text->setOpenExternalLinks(true);
  text->setHtml(documentation());
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close, this);
  connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
  layout->addWidget(buttons);
}

QString ProcessDocsDialog::documentation()
{
  QString html;
  for(const ProcessDefinition& def : processes) {
    html += QString("<h3>%1</h3>").arg(def.name.toHtmlEscaped());
    if(!def.description.isEmpty())
      html += QString("<p>%1</p>").arg(def.description.toHtmlEscaped());
    if(def.parmNames.isEmpty())
      continue;
    html += "<table border=\"1\" cellpadding=\"3\"><tr><th>Parameter</th><th>Default</th><th>Description</th></tr>";
    for(int i = 0; i < def.parmNames.size(); ++i)
      html += QString("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                .arg(def.parmNames[i].toHtmlEscaped(), def.parmDefaults.value(i).toHtmlEscaped(),
                     def.parmDescs.value(i).toHtmlEscaped());
    html += "</table>";
  }
  return html;
}

}
