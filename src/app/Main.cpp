#include "CommandLine.h"
#include "Vexolith.h"

#include "base/Environment.h"
#include "base/QStringStream.h"
#include "base/Random.h"
#include "core/ProcessDefinition.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDataStream>
#include <QGLFormat>
#include <QList>
#include <QMetaType>
#include <QStringList>
#include <QThread>

#include <iostream>

Q_DECLARE_METATYPE(QList<float>)

namespace {
const QString loadViewProcess = QStringLiteral("Tools/System/Load View");
}

int main(int argc, char** argv)
{
  QCoreApplication::setOrganizationDomain("vexolith.example.org");
  QCoreApplication::setOrganizationName("Vexolith");
  QCoreApplication::setApplicationName("Vexolith");
  QCoreApplication::setApplicationVersion("2.0");

  const CommandLine cl = parseCommandLine(argc, argv);
  if(cl.command == CommandLine::Command::Usage) {
    printLines(std::cout, usageText());
    return 0;
  }
  if(cl.command != CommandLine::Command::None) {
    QCoreApplication app(argc, argv);
    printLines(std::cout, commandOutput(cl.command));
    return 0;
  }

  // Neither the window nor the application is destroyed: the program ends with them alive.
  auto* app = new QApplication(argc, argv);
  QGLFormat format = QGLFormat::defaultFormat();
  format.setSampleBuffers(false);
  QGLFormat::setDefaultFormat(format);

  qRegisterMetaType<QList<float>>("floatList");
  qRegisterMetaTypeStreamOperators<QList<float>>("floatList");
  qRegisterMetaType<QStringList>("QStringList");

  vlt::DEBUG = cl.debug;
  std::cerr << "Welcome to Vexolith!\n" << std::endl;
  std::cerr << "Parallel host evaluation: " << "OpenMP" << "\n" << std::endl;
  vlt::sran_time();

  auto* window = new Vexolith(QCoreApplication::applicationDirPath(), cl.addedLibraries);
  window->setDebug(cl.debug);
  window->show();

  if(isViewFile(cl.fileName))
    window->fileOpen(cl.fileName);
  else {
    window->setAutoOpenFile(cl.fileName);
    // The file opens after an initial Load View; a program whose libraries lack that process opens
    // it at once instead of greeting the user with an error box.
    if(vlt::validProcessName(loadViewProcess)) {
      QObject::connect(window, &Vexolith::processFinished, window, QOverload<>::of(&Vexolith::autoOpen));
      window->fileOpen(QString());
    } else
      window->autoOpen();
  }

  if(cl.model)
    window->startModel(cl.modelPath, cl.run);
  else if(cl.run)
    std::cerr << "You cannot use --run without specifying the starting --model" << std::endl;

  if(cl.geometry)
    window->setWindowSize(cl.width, cl.height);

  int code = 0;
  try {
    code = app->exec();
  } catch(const QString& text) {
    std::cerr << "Unhandled exception: " << text << std::endl;
    code = 1;
  }
  std::cerr << (code == 0 ? "Bye bye!" : "Error on exit") << std::endl;
  QThread::sleep(2);
  return code;
}
