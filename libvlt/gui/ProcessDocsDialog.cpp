/*
 * Builds an HTML page from the global list of process definitions, shows it in a browser widget
 * and also writes it to disk as part of a manual. Both uses go through documentation(), which
 * reads the definitions at the time of the call, so an open dialog keeps the page it was built
 * with.
 */
#include "gui/ProcessDocsDialog.h"

#include "base/Environment.h"
#include "core/ProcessDefinition.h"
#include "io/SaveFile.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QTextCursor>
#include <QTextDocument>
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

namespace {

// Plain text as HTML, its line breaks kept.
QString html(const QString& text) { return text.toHtmlEscaped().replace('\n', "<br>"); }

}

QString ProcessDocsDialog::documentation()
{
  QString page;
  for(const ProcessDefinition& def : processes) {
    page += QString("<h3>%1</h3>").arg(html(def.name));
    if(!def.description.isEmpty())
      page += QString("<p>%1</p>").arg(html(def.description));
    // A process without parameters ends here, with no empty table.
    if(def.parmNames.isEmpty())
      continue;
    page += "<table border=\"1\" cellpadding=\"3\"><tr><th>Parameter</th><th>Default</th><th>Description</th></tr>";
    // The names set the number of rows. value(i) gives an empty string past the end of a list, so
    // missing defaults or descriptions leave blank cells.
    for(int i = 0; i < def.parmNames.size(); ++i)
      page += QString("<tr><td>%1</td><td>%2</td><td>%3</td></tr>")
                .arg(html(def.parmNames[i]), html(def.parmDefaults.value(i)), html(def.parmDescs.value(i)));
    page += "</table>";
  }
  return page;
}

QString ProcessDocsDialog::writeManual(const QString& folder, QString* error)
{
  // Each failure returns an empty path, and the reason is stored only if the caller passed a place
  // for it.
  const auto fail = [error](const QString& why) {
    if(error)
      *error = why;
    return QString();
  };
  QTextDocument manual;
  QFile readme(docDir().filePath("README.md"));
  // An unreadable README does not stop the manual: a short notice takes its place and the process
  // section still follows.
  if(readme.open(QIODevice::ReadOnly | QIODevice::Text))
    manual.setMarkdown(QString::fromUtf8(readme.readAll()));
  else
    manual.setHtml(QString("<h1>Vexolith</h1><p>The README was not found in %1.</p>")
                     .arg(docDir().absolutePath().toHtmlEscaped()));
  // The cursor has to be at the end, or the process section would land in front of the README
  // text.
  QTextCursor end(&manual);
  end.movePosition(QTextCursor::End);
  end.insertHtml("<h2>Processes</h2>" + documentation());

  if(!QDir().mkpath(folder))
    return fail(QString("Cannot make the folder %1").arg(folder));
  const QString path = QDir(folder).filePath("VLTUserManual.html");
  SaveFile file(path);
  // The steps stop at the first failure, so commit is reached only after the whole page was
  // written.
  if(!file.open() || !file.write(manual.toHtml("utf-8").toUtf8()) || !file.commit())
    return fail(QString("Cannot write %1: %2").arg(path, file.errorString()));
  return path;
}

}
