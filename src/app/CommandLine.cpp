/*
 * Turns the program's arguments into a CommandLine record and produces the text for the commands
 * that only print. Parsing fills the record from left to right and stops at the first print
 * command or bad value; commandOutput then maps the command to lines and printLines writes them.
 * Apart from moving the current path when a file name is met, parsing has no outside effect, and
 * the folder queries are made only when the output is requested.
 */
#include "CommandLine.h"

#include "base/Environment.h"
#include "base/QStringStream.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>

#include <ostream>

namespace {

using Command = CommandLine::Command;

// Pairs an option's exact spelling with its command. A new print command needs an enumerator, a
// row in the table below, a case in commandOutput and a line in usageText.
struct NamedCommand {
  const char* option;
  Command command;
};

// In the order they are tried.
const NamedCommand printCommands[] = {
  {"--dir", Command::Dir},         {"--process", Command::Process}, {"--user-process", Command::UserProcess},
  {"--all-process", Command::AllProcess}, {"--include", Command::Include}, {"--lib", Command::Lib},
  {"--version", Command::Version}, {"--resource", Command::Resource},
};

// Resolves a relative path against the process's current directory; symbolic links are not
// followed.
QString absoluteFolder(const QString& path) { return QDir(path).absolutePath(); }

}

// Writes the outputs only once both parts are valid, so on failure the caller keeps its earlier
// size. "800x600" gives 800 and 600; "800x" fails on its empty second part, "800x600x2" has three
// parts, and "800X600" is not split because the separator is case-sensitive.
bool parseGeometry(const QString& text, int& width, int& height)
{
  const QStringList parts = text.split('x', Qt::KeepEmptyParts, Qt::CaseSensitive);
  if(parts.size() != 2)
    return false;
  bool okW = false, okH = false;
  const int w = parts[0].toInt(&okW, 10);
  const int h = parts[1].toInt(&okH, 10);
  if(!okW || !okH || w <= 0 || h <= 0)
    return false;
  width = w;
  height = h;
  return true;
}

CommandLine parseCommandLine(const QStringList& arguments)
{
  CommandLine cl;
  const int n = arguments.size();
  // Index 0 is the program name. For "prog --geom 800x600 a.vltv", the option at 1 also consumes
  // index 2, and index 3 becomes the file name.
  for(int i = 1; i < n; ++i) {
    const QString& a = arguments[i];
    if(a == "--debug") {
      cl.debug = true;
      continue;
    }
    if(a == "--help" || a == "-h") {
      cl.command = Command::Usage;
      return cl;
    }
    // The return leaves the whole parse, so with "--version --dir" the version wins. Fields set by
    // earlier arguments keep their values.
    for(const NamedCommand& c : printCommands)
      if(a == c.option) {
        cl.command = c.command;
        return cl;
      }
    // Guards the reads of the following argument; an option that needs a value but stands last
    // turns into the usage command.
    const bool hasValue = i + 1 < n;
    if(a == "--model") {
      if(!hasValue) {
        cl.command = Command::Usage;
        return cl;
      }
      cl.modelPath = arguments[++i];
      cl.model = true;
    } else if(a == "--addlibrary") {
      if(!hasValue) {
        cl.command = Command::Usage;
        return cl;
      }
      cl.addedLibraries << arguments[++i];
    } else if(a == "--run")
      cl.run = true;
    else if(a == "--geom") {
      if(!hasValue || !parseGeometry(arguments[i + 1], cl.width, cl.height)) {
        cl.command = Command::Usage;
        return cl;
      }
      cl.geometry = true;
      // Steps over the size just parsed, which would otherwise be taken for the file name on the
      // next pass.
      ++i;
    } else if(cl.fileName.isEmpty()) {
      // Taken against the folder the program started in, before the current path moves to the
      // file's own folder, so that a relative name is not resolved twice.
      cl.fileName = QDir::cleanPath(QDir::current().absoluteFilePath(a));
      vlt::setCurrentPath(QFileInfo(cl.fileName).path());
    }
  }
  return cl;
}

CommandLine parseCommandLine(int argc, char** argv)
{
  QStringList arguments;
  // Keeps argv[0] in the list, since the other overload starts reading at index 1. The bytes are
  // decoded with the local 8-bit encoding.
  for(int i = 0; i < argc; ++i)
    arguments << QString::fromLocal8Bit(argv[i]);
  return parseCommandLine(arguments);
}

QStringList usageText()
{
  return {
    "Usage: Vexolith [<Command>] | [--debug] [--addlibrary LibraryPath] [--model ModelPath [--run]] [FILE.vltv]",
    "  Flags:",
    "    --debug        - Launch Vexolith in debug mode",
    "    --model        - set the model/process",
    "    --run          - runs the model/process automatically",
    "    --addlibrary   - adds a process library to Vexolith",
    "    --geom WxH     - set the window size",
    "  Commands:",
    "    --dir          - Print the application directory and exit",
    "    --process      - Print the process directory and exit",
    "    --user-process - Print the user process directory and exit",
    "    --all-process  - Print all the directories searched for processes and exit",
    "    --resource     - Print the resource directory and exit",
    "    --include      - Print the include directory and exit",
    "    --lib          - Print the library directory and exit",
    "    --version      - Display the version and revision and exit",
    "    --help |-h     - Print this help",
  };
}

QString versionText() { return "Vexolith version 2.0 rev. 3-93"; }

QStringList commandOutput(Command command)
{
  switch(command) {
  case Command::None:
    return {};
  case Command::Usage:
    return usageText();
  case Command::Dir:
    return {QCoreApplication::applicationDirPath()};
  case Command::Process: {
    const QStringList dirs = vlt::processDirs();
    // With no directory this still gives one empty line, so a script reading the output gets a
    // line either way; --all-process prints nothing in that case.
    return dirs.isEmpty() ? QStringList{QString()} : QStringList{absoluteFolder(dirs.first())};
  }
  case Command::UserProcess: {
    const QStringList dirs = vlt::userProcessDirs();
    return dirs.isEmpty() ? QStringList{QString()} : QStringList{absoluteFolder(dirs.first())};
  }
  case Command::AllProcess: {
    QStringList lines;
    for(const QString& d : vlt::processDirs())
      lines << absoluteFolder(d);
    return lines;
  }
  case Command::Include:
    return {vlt::includeDir().path()};
  case Command::Lib:
    return {vlt::libDir().path()};
  case Command::Version:
    return {versionText()};
  case Command::Resource:
    return {vlt::resourceDir().path()};
  }
  return {};
}

void printLines(std::ostream& out, const QStringList& lines)
{
  for(const QString& line : lines)
    out << line << '\n';
  // Pushes the lines out at once, since the program is expected to exit after printing.
  out.flush();
}

// Looks only at the ending, ignoring case: "Scan.VLTV" counts, and the file need not exist.
bool isViewFile(const QString& fileName)
{
  const QString lower = fileName.toLower();
  return lower.endsWith(".vltv") || lower.endsWith(".zrtv");
}
