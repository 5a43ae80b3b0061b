// Every viewer program, assembled from the shader resources with its generated pieces spliced in,
// must pass the reference GLSL front end (desktop GLSL 1.10, all pieces linked per stage).
#include "ViewerPrograms.h"

#include "draw/Shader.h"
#include "draw/VolumeShaderCode.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

const char* validator = "/usr/bin/glslangValidator";

// Runs the validator on the program's pieces; returns its output on failure, empty on success.
QString validate(const vlt::Shader& shader, const QString& label)
{
  std::vector<QString> vs, fs;
  QString error;
  if(!shader.sources(vs, fs, &error))
    return error;
  QTemporaryDir dir;
  QStringList args{"-d", "-l"};
  auto write = [&](const std::vector<QString>& texts, const char* ext) {
    for(size_t i = 0; i < texts.size(); ++i) {
      // The argument count grows with each file, so names stay unique: the first two vertex pieces
      // become 2_0.vert and 3_1.vert. The extension tells the validator which stage a piece
      // belongs to.
      const QString path = dir.filePath(QString("%1_%2.%3").arg(args.size()).arg(i).arg(ext));
      // The file is local to one pass of the loop, so its destructor flushes and closes it before
      // the validator starts.
      QFile f(path);
      f.open(QIODevice::WriteOnly);
      f.write(texts[i].toUtf8());
      args << path;
    }
  };
  write(vs, "vert");
  write(fs, "frag");
  QProcess p;
  p.start(validator, args);
  p.waitForFinished(60000);
  // The exit code means something only after a normal exit, so a crash counts as a failure too.
  if(p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0)
    return QString();
  return label + ":\n" + QString::fromUtf8(p.readAllStandardOutput() + p.readAllStandardError());
}

}

TEST(ShaderSources, ResourcesHoldTheTwentySixFiles)
{
  const QStringList files = QDir(":/shaders").entryList(QDir::Files);
  EXPECT_EQ(files.size(), 26) << files.join(" ").toStdString();
  QStringList used;
  for(const ViewerProgram& p : viewerPrograms())
    for(const QString& f : p.vertex + p.fragment)
      if(!f.isEmpty())
        used << QFileInfo(f).fileName();
  // Checks one direction only: a resource that no program lists fails here, while a listed name
  // without a resource does not.
  for(const QString& f : files)
    EXPECT_TRUE(used.contains(f)) << f.toStdString() << " is in no program";
}

TEST(ShaderSources, EveryProgramPassesTheValidator)
{
  if(!QFile::exists(validator))
    GTEST_SKIP() << "glslangValidator is not installed";

  using Stores = std::vector<vlt::VolumeStoreCode>;
  const std::vector<std::pair<const char*, Stores>> storeSets = {
    {"no store", {}},
    {"one label store", {{true, true, true}}},
    {"label and colour stores", {{true, true, true}, {false, true, false}}},
    {"hidden colour store", {{false, false, true}, {true, true, true}}},
  };

  for(const ViewerProgram& p : viewerPrograms()) {
    vlt::Shader shader(0);
    assembleProgram(shader, p);
    // Programs with a generated piece are validated once per variant of that piece, the others
    // once as assembled.
    if(p.name == "combine") {
      for(int n : {0, 1, 3}) {
        // Replaces only fragment piece 1 and leaves the assembled rest, so one shader object
        // serves the counts 0, 1 and 3 in turn.
        shader.changeFragmentShaderCode(1, combineShaderCode(n));
        const QString out = validate(shader, QString("combine with %1 data objects").arg(n));
        EXPECT_TRUE(out.isEmpty()) << out.toStdString();
      }
    } else if(p.name == "raycasting" || p.name == "volumeSurf") {
      const bool rc = p.name == "raycasting";
      for(const auto& set : storeSets)
        for(bool clip : {false, true}) {
          const auto kind = rc ? vlt::VolumeProgram::RayCasting : vlt::VolumeProgram::VolumeSurface;
          // The generated piece sits at fragment index 2 for raycasting and 3 for volumeSurf, so
          // these numbers must follow the order of the programs' fragment lists. Four store sets
          // with clipping off and on give eight validator runs for each program.
          shader.changeFragmentShaderCode(rc ? 2 : 3, vlt::volumeShaderCode(set.second, kind, clip));
          const QString out = validate(shader, QString("%1, %2, clip %3").arg(p.name, set.first).arg(clip));
          EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
    } else {
      const QString out = validate(shader, p.name);
      EXPECT_TRUE(out.isEmpty()) << out.toStdString();
    }
  }
}
