// The data objects' shared settings and their sections of the view file.
#include "draw/ImgData.h"

#include "base/Environment.h"
#include "base/Parms.h"
#include "data/Colors.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "data/TransferFunction.h"

#include <QDir>
#include <QFileInfo>
#include <QTextStream>
#include <QVersionNumber>

#include <cmath>
#include <iostream>

#include <vector>

namespace vlt {

int ImgData::ClearColor = Colors::Background;
double ImgData::SurfOffset = 0.01;
unsigned ImgData::TileCount = 20;
Vector<3, unsigned> ImgData::MaxTexSize(1024u, 1024u, 1024u);
double ImgData::DrawNormals = 0.0;
double ImgData::DrawOffset = 1.0;
double ImgData::DrawZeroLabels = 0.0;
double ImgData::DrawNhbds = 0.0;
bool ImgData::DeleteBadVertex = false;
double ImgData::MeshPointSize = 3.0;
bool ImgData::SeedVoxels = false;
int ImgData::VoxelEditRadius = 10;
int ImgData::VoxelEditMaxPix = 1024000;
bool ImgData::FillVoxels = false;
bool ImgData::MeshSelect = false;

namespace {

QString boolText(bool b) { return b ? QStringLiteral("true") : QStringLiteral("false"); }

// One colour point, "position red green blue alpha", into the function; false when it does not read.
bool addPoint(const QString& text, TransferFunction& fct)
{
  const QStringList words = text.split(' ', Qt::SkipEmptyParts);
  double v[5];
  bool ok = words.size() == 5;
  for(int i = 0; ok && i < 5; ++i) {
    v[i] = words[i].toDouble(&ok);
    ok = ok && std::isfinite(v[i]);
  }
  if(ok)
    fct.add_rgba_point(v[0], Color<float>(float(v[1]), float(v[2]), float(v[3]), float(v[4])));
  return ok;
}

// A store's own transfer function as the view file keeps it: its points separated by commas;
// empty while the display fits the function to the voxels.
QString transferFctText(const Store& store)
{
  if(!store.transferFctSet())
    return QString();
  QStringList points;
  for(const TransferFunction::Point& p : store.transferFct().points())
    points << QString("%1 %2 %3 %4 %5").arg(p.first).arg(p.second[0]).arg(p.second[1]).arg(p.second[2]).arg(p.second[3]);
  return points.join(", ");
}

// A data file's name as the view file keeps it: relative to the view's folder, absolute only
// where no relative path leads there. A relative name in the program is one in the working folder.
QString viewName(const QString& file, const QDir& viewFolder)
{
  if(file.isEmpty())
    return file;
  return viewFolder.relativeFilePath(absoluteFilePath(file));
}

// Views before version 2.0 could name their files relative to the folder the program ran in.
bool olderView(Parms& parms)
{
  QString text;
  parms("Main", "VLTVersion", text, QString("0.0"));
  return QVersionNumber::fromString(text.trimmed()) < QVersionNumber(2, 0);
}

// A name the view file holds, made absolute: in the view's folder. An older view's file found only
// in the process's working folder is taken from there, and noted.
QString dataName(const QString& stored, const QDir& viewFolder, bool older, ViewFiles& files)
{
  if(stored.isEmpty() || QFileInfo(stored).isAbsolute())
    return stored;
  const QString inView = QDir::cleanPath(viewFolder.absoluteFilePath(stored));
  if(!older || QFileInfo::exists(inView))
    return inView;
  const QString inWorking = QDir::cleanPath(QDir::current().absoluteFilePath(stored));
  if(!QFileInfo::exists(inWorking))
    return inView;
  files.taken[stored] = inWorking;
  return inWorking;
}

}

void ImgData::writeParms(QTextStream& out, const QString& name, const QDir& viewFolder, const ViewFiles& unread) const
{
  const auto fileText = [&viewFolder](const QString& file) { return Parms::escape(viewName(file, viewFolder)); };
  // A store or mesh without a file of its own keeps the name of the view's file it could not read.
  const auto storeFile = [&unread](const QString& key, const Store* s) {
    return !s ? QString() : s->file().isEmpty() ? unread.stores.value(key) : s->file();
  };
  out << "[Stack:" << Parms::escape(name) << "]\n";
  if(stack) {
    const QMap<QString, Store*> stores = stack->stores();
    const Store* main = stores.value(Stack::MainStore, nullptr);
    const Store* work = stores.value(Stack::WorkStore, nullptr);
    out << "StackFile: " << fileText(storeFile(Stack::MainStore, main)) << "\n";
    out << "WorkStackFile: " << fileText(storeFile(Stack::WorkStore, work)) << "\n";
    out << "CurrentStore: " << Parms::escape(stack->currentStoreName()) << "\n";
    // One entry per store in each list, in name order.
    for(auto it = stores.cbegin(); it != stores.cend(); ++it) {
      const Store* s = it.value();
      if(!s)
        continue;
      out << "Store: " << Parms::escape(it.key()) << "\n";
      out << "StoreFile: " << fileText(storeFile(it.key(), s)) << "\n";
      out << "StoreLabels: " << boolText(s->labels()) << "\n";
      out << "StoreVisible: " << boolText(s->isVisible()) << "\n";
      out << "StoreOpacity: " << s->opacity << "\n";
      out << "StoreBrightness: " << s->brightness << "\n";
      out << "StoreTransferFunction: " << transferFctText(*s) << "\n";
    }
    const Vector<3, double>& sc = stack->scale();
    out << "Scale: " << sc[0] << " " << sc[1] << " " << sc[2] << "\n";
    out << "ShowTrans: " << boolText(stack->showTrans()) << "\n";
    out << "ShowBBox: " << boolText(stack->showBBox()) << "\n";
    out << "ShowScale: " << boolText(stack->showScale()) << "\n";
    out << "TieScales: " << boolText(stack->tieScales()) << "\n";
  }
  const QString meshFile = !mesh ? QString() : mesh->file().isEmpty() ? unread.mesh : mesh->file();
  out << "MeshFile: " << fileText(meshFile) << "\n";
  out << "SurfOpacity: " << surfaceOpacity << "\n";
  out << "SurfBrightness: " << surfaceBrightness << "\n";
  out << "SurfShading: " << boolText(surfaceShading) << "\n";
  out << "\n";
}

ViewFiles ImgData::readParms(Parms& parms, const QString& section, const QDir& viewFolder)
{
  ViewFiles files;
  const bool older = olderView(parms);
  const auto fileOf = [&](const QString& text) { return dataName(parms.decoded(text), viewFolder, older, files); };
  QString text;
  if(mesh && parms(section, "MeshFile", text))
    files.mesh = fileOf(text);
  double d = 0;
  bool b = false;
  if(parms(section, "SurfOpacity", d))
    surfaceOpacity = float(d);
  if(parms(section, "SurfBrightness", d))
    surfaceBrightness = float(d);
  if(parms(section, "SurfShading", b))
    surfaceShading = b;
  if(!stack)
    return files;

  std::vector<QString> names, storeFiles, functions;
  std::vector<bool> labels, visible;
  std::vector<double> opacity, brightness;
  if(parms.all(section, "Store", names)) {
    parms.all(section, "StoreFile", storeFiles);
    parms.all(section, "StoreTransferFunction", functions);
    parms.all(section, "StoreLabels", labels);
    parms.all(section, "StoreVisible", visible);
    parms.all(section, "StoreOpacity", opacity);
    parms.all(section, "StoreBrightness", brightness);
    for(size_t i = 0; i < names.size(); ++i) {
      const QString name = parms.decoded(names[i]);
      if(name.isEmpty())
        continue;
      Store* s = stack->getStore(name, Stack::CreateStore);
      if(!s)
        continue;
      if(i < storeFiles.size())
        files.stores[name] = fileOf(storeFiles[i]);
      if(i < labels.size())
        s->setLabels(labels[i]);
      if(i < visible.size())
        s->setVisible(visible[i]);
      if(i < opacity.size())
        s->opacity = float(opacity[i]);
      if(i < brightness.size())
        s->brightness = float(brightness[i]);
      // A function the file keeps wins over the display's fit; a damaged one is left out whole.
      if(i < functions.size() && !functions[i].trimmed().isEmpty()) {
        TransferFunction fct;
        bool ok = true;
        for(const QString& point : functions[i].split(',', Qt::SkipEmptyParts))
          ok = ok && addPoint(point, fct);
        if(ok && !fct.empty())
          s->setTransferFct(fct);
        else
          std::cerr << "ImgData::readParms Bad transfer function of store " << name << ": " << functions[i]
                    << std::endl;
      }
    }
  } else {
    // Older files name only the two stores every stack has.
    if(parms(section, "StackFile", text) && stack->getStore(Stack::MainStore, Stack::CreateStore))
      files.stores[Stack::MainStore] = fileOf(text);
    if(parms(section, "WorkStackFile", text) && stack->getStore(Stack::WorkStore, Stack::CreateStore))
      files.stores[Stack::WorkStore] = fileOf(text);
  }
  if(parms(section, "CurrentStore", text) && stack->hasStore(parms.decoded(text)))
    stack->setCurrentStoreName(parms.decoded(text));

  Vector<3, double> sc = stack->scale();
  if(parms(section, "Scale", sc))
    stack->setScale(sc);
  if(parms(section, "ShowTrans", b))
    stack->setShowTrans(b);
  if(parms(section, "ShowBBox", b))
    stack->setShowBBox(b);
  if(parms(section, "ShowScale", b))
    stack->setShowScale(b);
  if(parms(section, "TieScales", b))
    stack->setTieScales(b);
  return files;
}

bool ImgData::setColorMap(const QString& fileName, const QString& storeName)
{
  const auto fail = [&fileName](const QString& why) {
    std::cerr << "ImgData::setColorMap Error loading " << fileName << ": " << why << std::endl;
    return false;
  };
  Store* store = stack ? stack->getStore(storeName, Stack::CurrentStore) : nullptr;
  if(!store)
    return fail(QString("no store '%1' in stack '%2'").arg(storeName, name));
  if(!QFileInfo(fileName).isReadable())
    return fail("cannot read the file");
  Parms parms(fileName, 1);
  std::vector<QString> points;
  if(!parms.all("TransferFunction", "Point", points) || points.empty())
    return fail("no Point in section [TransferFunction]");
  TransferFunction fct;
  for(const QString& text : points)
    if(!addPoint(text, fct))
      return fail(QString("bad point '%1' (want position red green blue alpha)").arg(text));
  store->setTransferFct(fct);
  Q_EMIT changedInterface();
  return true;
}

}
