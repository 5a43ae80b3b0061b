#include <QApplication>
#include <QMainWindow>

#include <iostream>

int main(int argc, char** argv)
{
  QApplication app(argc, argv);
  QApplication::setApplicationName("Vexolith");
  for(int i = 1; i < argc; ++i) {
    const QString a = QString::fromLocal8Bit(argv[i]);
    if(a == "--version") {
      std::cout << "Vexolith " << VEXOLITH_VERSION << std::endl;
      return 0;
    }
  }
  QMainWindow window;
  window.setWindowTitle("Vexolith");
  window.resize(1024, 768);
  window.show();
  const int code = app.exec();
  std::cerr << "Bye bye!" << std::endl;
  return code;
}
