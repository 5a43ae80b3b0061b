#pragma once

#include <QString>
#include <QStringList>

#include <iosfwd>

// What the program's command line asks for, read before any application object exists.
struct CommandLine {
  enum class Command { None, Usage, Dir, Process, UserProcess, AllProcess, Include, Lib, Version, Resource };

  bool debug = false;
  QString modelPath;
  bool model = false;
  bool run = false;
  QStringList addedLibraries;
  bool geometry = false;
  int width = 1280;
  int height = 1024;
  QString fileName;
  Command command = Command::None;
};

// Reads the arguments from the second on; the first print-and-exit command (or a malformed value)
// ends the reading. A file argument becomes an absolute name (against the folder the program was
// started in) and sets the layer's current path to its folder as it is met.
CommandLine parseCommandLine(const QStringList& arguments);
CommandLine parseCommandLine(int argc, char** argv);

// "WxH" with both parts positive base-10 integers; false for anything else.
bool parseGeometry(const QString& text, int& width, int& height);

// The seventeen lines of the usage text.
QStringList usageText();
// The version line.
QString versionText();
// The lines a print-and-exit command writes; empty for Command::None. The folder commands need an
// application object (for the application directory).
QStringList commandOutput(CommandLine::Command command);
void printLines(std::ostream& out, const QStringList& lines);

// A view file opens at once, other files wait for the first process to finish.
bool isViewFile(const QString& fileName);
