#include "CommandLine.h"

#include "AddressSanitizer.h"
#include "Readme.h"

#include "base/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMap>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using Command = CommandLine::Command;

namespace {

CommandLine parse(const QStringList& args) { return parseCommandLine(QStringList{"Vexolith"} + args); }

// A file argument as the command line keeps it: absolute, against the folder the test runs in.
QString started(const QString& name) { return name.isEmpty() ? QString() : QDir::current().absoluteFilePath(name); }

struct ProgramRun {
  int exitCode = -1;
  QString out;
  QString err;
};

// Runs the program without any display, so a command that needed one would fail; an empty value
// of extraEnv removes the variable. The program runs under the runner (a command and its options)
// when one is given.
ProgramRun runProgram(const QStringList& args, const QMap<QString, QString>& extraEnv = {},
                      const QStringList& runner = {})
{
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.remove("DISPLAY");
  env.remove("WAYLAND_DISPLAY");
  env.remove("QT_QPA_PLATFORM");
  for(auto it = extraEnv.begin(); it != extraEnv.end(); ++it)
    if(it.value().isEmpty())
      env.remove(it.key());
    else
      env.insert(it.key(), it.value());
  QProcess p;
  p.setProcessEnvironment(env);
  const QString program = VLT_BIN_DIR "/Vexolith";
  if(runner.isEmpty())
    p.start(program, args);
  else
    p.start(runner.front(), runner.mid(1) + QStringList{program} + args);
  ProgramRun r;
  if(!p.waitForFinished(runner.isEmpty() ? 30000 : 120000)) {
    p.kill();
    p.waitForFinished();
    return r;
  }
  r.exitCode = p.exitStatus() == QProcess::NormalExit ? p.exitCode() : -2;
  r.out = QString::fromUtf8(p.readAllStandardOutput());
  r.err = QString::fromUtf8(p.readAllStandardError());
  return r;
}

}

TEST(CommandLine, ParsesFlagsCommandsAndFiles)
{
  struct Row {
    QStringList args;
    Command command;
    bool debug, model, run;
    QString modelPath, fileName;
  };
  const Row rows[] = {
    {{}, Command::None, false, false, false, "", ""},
    {{"--debug", "--version"}, Command::Version, true, false, false, "", ""},
    {{"--version", "--debug"}, Command::Version, false, false, false, "", ""},
    {{"--dir", "extra.vltv"}, Command::Dir, false, false, false, "", ""},
    {{"-h", "--dir"}, Command::Usage, false, false, false, "", ""},
    {{"--lib", "--help"}, Command::Lib, false, false, false, "", ""},
    {{"--all-process"}, Command::AllProcess, false, false, false, "", ""},
    {{"--user-process"}, Command::UserProcess, false, false, false, "", ""},
    {{"--resource"}, Command::Resource, false, false, false, "", ""},
    {{"--include"}, Command::Include, false, false, false, "", ""},
    {{"--process"}, Command::Process, false, false, false, "", ""},
    // The value after --model is taken whatever it holds.
    {{"--model", "--run"}, Command::None, false, true, false, "--run", ""},
    {{"--model", "Stack/Filters/Blur", "--run"}, Command::None, false, true, true, "Stack/Filters/Blur", ""},
    {{"--run"}, Command::None, false, false, true, "", ""},
    {{"--model"}, Command::Usage, false, false, false, "", ""},
    {{"--addlibrary"}, Command::Usage, false, false, false, "", ""},
    // Unknown options are file arguments; only the first file counts.
    {{"--verbose", "b.vltv"}, Command::None, false, false, false, "", "--verbose"},
    {{"a.vltv", "b.vltv"}, Command::None, false, false, false, "", "a.vltv"},
    // What came before the stopping argument stays done.
    {{"--debug", "cells.tif", "--geom", "800X600", "--model", "x"}, Command::Usage, true, false, false, "", "cells.tif"},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.args.join(' ').toStdString());
    const CommandLine cl = parse(row.args);
    EXPECT_EQ(cl.command, row.command);
    EXPECT_EQ(cl.debug, row.debug);
    EXPECT_EQ(cl.model, row.model);
    EXPECT_EQ(cl.run, row.run);
    EXPECT_EQ(cl.modelPath, row.modelPath);
    EXPECT_EQ(cl.fileName, started(row.fileName));
  }
}

TEST(CommandLine, GeometryNeedsTwoPositiveIntegersJoinedByLowerCaseX)
{
  struct Row {
    QString value;
    bool ok;
    int width, height;
  };
  const Row rows[] = {
    {"800x600", true, 800, 600}, {"1x1", true, 1, 1},     {"800X600", false, 1280, 1024},
    {"800x600x2", false, 1280, 1024}, {"0x600", false, 1280, 1024}, {"800x", false, 1280, 1024},
    {"x600", false, 1280, 1024}, {"-800x600", false, 1280, 1024}, {"axb", false, 1280, 1024},
    {"", false, 1280, 1024},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.value.toStdString());
    const CommandLine cl = parse({"--geom", row.value, "view.vltv"});
    EXPECT_EQ(cl.geometry, row.ok);
    EXPECT_EQ(cl.command, row.ok ? Command::None : Command::Usage);
    EXPECT_EQ(cl.width, row.width);
    EXPECT_EQ(cl.height, row.height);
    // A bad value stops the reading before the file.
    EXPECT_EQ(cl.fileName, started(row.ok ? "view.vltv" : ""));
  }
  EXPECT_EQ(parse({"--geom"}).command, Command::Usage);
}

// The file is found where the program was started, also once the current path is its folder.
TEST(CommandLine, KeepsAddedLibrariesInOrderAndSetsTheFirstFilesFolder)
{
  const CommandLine cl = parse({"--addlibrary", "/x/one.so", "data/a.vltv", "--addlibrary", "two.so", "other/b.vltv"});
  EXPECT_EQ(cl.addedLibraries, QStringList({"/x/one.so", "two.so"}));
  EXPECT_EQ(cl.fileName, started("data/a.vltv"));
  EXPECT_EQ(vlt::currentPath(), QDir::current().absoluteFilePath("data"));
  EXPECT_EQ(vlt::absoluteFilePath(cl.fileName), started("data/a.vltv"));
  EXPECT_EQ(parse({"/elsewhere/../b.vltv"}).fileName, "/b.vltv");
  vlt::setCurrentPath(QDir::currentPath());

  EXPECT_TRUE(isViewFile("DATA.VLTV"));
  EXPECT_TRUE(isViewFile("old.zrtv"));
  EXPECT_FALSE(isViewFile("stack.tif"));
  EXPECT_FALSE(isViewFile(""));
}

TEST(Program, PrintsVersionAndUsageWithoutADisplay)
{
  for(const QStringList& args : {QStringList{"--version"}, {"--debug", "--version"}, {"--version", "--debug"}}) {
    const ProgramRun r = runProgram(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, "Vexolith version 2.0 rev. 3-93\n");
    EXPECT_EQ(r.err, "");
  }
  QFile fixture(VLT_FIXTURE_DIR "/app/usage.txt");
  ASSERT_TRUE(fixture.open(QIODevice::ReadOnly));
  const QString usage = QString::fromUtf8(fixture.readAll());
  EXPECT_EQ(usage.count('\n'), 17);
  for(const QStringList& args : {QStringList{"--help"}, {"-h"}, {"--model"}, {"--geom", "800X600"},
                                 {"--geom", "0x600"}, {"--addlibrary"}}) {
    SCOPED_TRACE(args.join(' ').toStdString());
    const ProgramRun r = runProgram(args);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, usage);
  }
}

TEST(Program, PrintsItsFolders)
{
  QTemporaryDir one, two;
  const QMap<QString, QString> env{{"VEXOLITH_PROCESS_PATH", one.path() + ":" + two.path()}};
  const QString binDir = QFileInfo(VLT_BIN_DIR).canonicalFilePath();

  struct Row {
    QString option;
    QString expected;
  };
  const Row rows[] = {
    {"--dir", binDir + "\n"},
    {"--process", one.path() + "\n"},
    {"--lib", vlt::libDir().path() + "\n"},
    {"--include", vlt::includeDir().path() + "\n"},
    {"--resource", vlt::resourceDir().path() + "\n"},
  };
  for(const Row& row : rows) {
    SCOPED_TRACE(row.option.toStdString());
    const ProgramRun r = runProgram({row.option, "extra.vltv"}, env);
    EXPECT_EQ(r.exitCode, 0);
    EXPECT_EQ(r.out, row.expected);
  }

  const ProgramRun all = runProgram({"--all-process"}, env);
  EXPECT_EQ(all.exitCode, 0);
  EXPECT_TRUE(all.out.startsWith(one.path() + "\n" + two.path() + "\n")) << all.out.toStdString();

  // The user's folder is the one the README names, and once made it is searched.
  QTemporaryDir home;
  QString named = vlt::test::readmeValue("the user's own folder `processes` under the application data folder "
                                         "\\(`(~/[^`]+)`\\) when it exists");
  ASSERT_TRUE(named.startsWith("~/")) << named.toStdString();
  named.replace(0, 1, home.path());
  const QMap<QString, QString> homeEnv{{"HOME", home.path()}, {"XDG_DATA_HOME", ""}};
  const ProgramRun user = runProgram({"--user-process"}, homeEnv);
  EXPECT_EQ(user.exitCode, 0);
  EXPECT_EQ(user.out.toStdString(), (named + "\n").toStdString());
  ASSERT_TRUE(QDir().mkpath(named));
  const ProgramRun searched = runProgram({"--all-process"}, homeEnv);
  EXPECT_TRUE(searched.out.split('\n').contains(named)) << searched.out.toStdString();
}

// OpenMP's waiting threads wait as the runtime has them wait, or as the user chose: a shorter spin
// of the program's own puts a solver's threads to sleep between its short loops, and on a loaded
// machine waking them costs several times the work. The runtime's display of its settings (the
// last one, from the runtime the program runs with) shows the spin count.
TEST(Program, RunsOpenMpWithTheRuntimesSpinUnlessTheUserChoseOne)
{
  struct Row {
    QString policy, spinCount, expected;
  };
  const Row rows[] = {{"", "", "300000"}, {"active", "", "30000000000"}, {"passive", "", "0"}, {"", "1000", "1000"}};
  for(const Row& row : rows) {
    SCOPED_TRACE((row.policy + " " + row.spinCount).toStdString());
    const ProgramRun r = runProgram(
      {"--version"}, {{"OMP_DISPLAY_ENV", "verbose"}, {"OMP_WAIT_POLICY", row.policy}, {"GOMP_SPINCOUNT", row.spinCount}});
    EXPECT_EQ(r.exitCode, 0);
    const int at = r.err.lastIndexOf("GOMP_SPINCOUNT = '");
    ASSERT_GE(at, 0) << r.err.toStdString();
    EXPECT_EQ(r.err.mid(at).section('\'', 1, 1), row.expected);
  }
}

// A program it starts sees the user's OpenMP settings alone, and the program holds no descriptor of
// its command line at its end (the probe preloaded into the program reports both).
TEST(Program, HandsOnlyTheUsersSettingsOnToAProgramItStarts)
{
  struct Row {
    QString policy, spinCount;
  };
  const Row rows[] = {{"", ""}, {"", "1000"}, {"passive", ""}};
  for(const Row& row : rows) {
    SCOPED_TRACE((row.policy + " " + row.spinCount).toStdString());
    QTemporaryDir dir;
    const QString out = dir.filePath("probe.txt");
    // AddressSanitizer's runtime wants to be the first library; the probe comes before it.
    const QString asan = qEnvironmentVariable("ASAN_OPTIONS") + ":verify_asan_link_order=0";
    const QMap<QString, QString> env{{"LD_PRELOAD", VLT_PROGRAM_END_PROBE},
                                     {"VLT_PROBE_OUT", out},
                                     {"ASAN_OPTIONS", asan},
                                     {"OMP_WAIT_POLICY", row.policy},
                                     {"GOMP_SPINCOUNT", row.spinCount}};
    const ProgramRun r = runProgram({"--version"}, env);
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    QFile file(out);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << r.err.toStdString();
    QStringList open;
    QMap<QString, QString> childEnv;
    for(const QString& line : QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts))
      if(line.startsWith("fd "))
        open << line.mid(3);
      else if(line.startsWith("env "))
        childEnv.insert(line.mid(4).section('=', 0, 0), line.section('=', 1));
    ASSERT_TRUE(childEnv.contains("PATH")) << "no program was started";
    for(const QString& target : open)
      EXPECT_FALSE(target.endsWith("/cmdline")) << target.toStdString();
    for(const char* name : {"OMP_WAIT_POLICY", "GOMP_SPINCOUNT"}) {
      const QString user = env[name];
      EXPECT_EQ(childEnv.contains(name), !user.isEmpty()) << name;
      EXPECT_EQ(childEnv.value(name).toStdString(), user.toStdString()) << name;
    }
    // Nor a variable of the program's own that the user did not set.
    const QProcessEnvironment user = QProcessEnvironment::systemEnvironment();
    for(auto it = childEnv.begin(); it != childEnv.end(); ++it)
      EXPECT_TRUE(!it.key().startsWith("VEXOLITH_") || user.contains(it.key())) << it.key().toStdString();
  }
}

// Valgrind's core runs the program, whether valgrind follows the programs it starts or not.
TEST(Program, RunsUnderValgrind)
{
#ifdef VLT_ADDRESS_SANITIZER
  GTEST_SKIP() << "valgrind does not run a program built with AddressSanitizer";
#endif
  const QString valgrind = QStandardPaths::findExecutable("valgrind");
  if(valgrind.isEmpty())
    GTEST_SKIP() << "valgrind is not installed";
  const QString version = runProgram({"--version"}).out;
  ASSERT_FALSE(version.isEmpty());
  for(const char* children : {"--trace-children=no", "--trace-children=yes"}) {
    SCOPED_TRACE(children);
    const ProgramRun r = runProgram({"--version"}, {}, {valgrind, "-q", children});
    EXPECT_EQ(r.exitCode, 0) << r.err.toStdString();
    EXPECT_EQ(r.out.toStdString(), version.toStdString());
  }
}
