// The view (parameter) file, the process values in it, and the tasks of the main window.
#include "Vexolith.h"

#include "MessageBoxes.h"
#include "ProcessParmsModel.h"
#include "TaskEditDlg.h"
#include "TasksView.h"
#include "VexolithViewer.h"

#include "base/Environment.h"
#include "base/Parms.h"
#include "base/QStringStream.h"
#include "core/ProcessData.h"
#include "core/SetupProcess.h"
#include "data/Colors.h"
#include "data/LabelColors.h"
#include "data/ColorMap.h"
#include "data/Mesh.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "draw/CutSurf.h"
#include "draw/ImgData.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QPlainTextEdit>
#include <QSaveFile>
#include <QTextStream>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>
#include <vector>

namespace {

const char* boolText(bool b) { return b ? "true" : "false"; }

// A sampling factor the quick drawing can divide by.
double usableSampling(double factor) { return std::isfinite(factor) && factor >= 1.0 ? factor : 1.0; }

}

// ---------------------------------------------------------------------------------------------
// Writing

void Vexolith::writeParmsTo(QTextStream& out) const
{
  // Every line of this section is a key and a value that readParms looks up by the same section
  // and key. A key spelled differently on the two sides is not found on load, and the setting
  // falls back to its default there.
  out << "// Parameters for Vexolith\n";
  out << "[Main]\n";
  // readProcessParms compares this value as text with "1.0" and "1.1" to choose how to parse the
  // process parameters. "2.0" sorts after both, which selects the single [Process] section written
  // further down.
  out << "VLTVersion: 2.0\n";
  out << "VLTRevision: 3-93\n";
  out << vlt::Parms::escapedMark();
  out << "ClearColor: " << vlt::ImgData::ClearColor << "\n";
  out << "SurfOffset: " << vlt::ImgData::SurfOffset << "\n";
  out << "Slices: " << vlt::ImgData::Slices << "\n";
  out << "ScreenSampling: " << ui.Viewer->screenSamplingFactor << "\n";
  out << "TileCount: " << vlt::ImgData::TileCount << "\n";
  const vlt::Vector<3, unsigned>& tex = vlt::ImgData::MaxTexSize;
  out << "MaxTexSize: " << tex[0] << " " << tex[1] << " " << tex[2] << "\n";
  out << "\n";
  out << "DrawNormals: " << vlt::ImgData::DrawNormals << "\n";
  out << "DrawOffset: " << vlt::ImgData::DrawOffset << "\n";
  out << "DrawZeroLabels: " << vlt::ImgData::DrawZeroLabels << "\n";
  out << "DrawNhbds: " << vlt::ImgData::DrawNhbds << "\n";
  out << "DeleteBadVertex: " << boolText(vlt::ImgData::DeleteBadVertex) << "\n";
  out << "CudaHoldMem: " << cudaHoldMem << "\n";
  out << "\n";
  out << "MeshPointSize: " << vlt::ImgData::MeshPointSize << "\n";
  out << "MeshLineWidth: " << vlt::ImgData::MeshLineWidth << "\n";
  out << "SeedVoxels: " << boolText(vlt::ImgData::SeedVoxels) << "\n";
  out << "VoxelEditRadius: " << vlt::ImgData::VoxelEditRadius << "\n";
  out << "VoxelEditMaxPix: " << vlt::ImgData::VoxelEditMaxPix << "\n";
  out << "\n";

  // One line per palette entry, in palette order. The lines carry no index, so their order is what
  // ties a color to its label when the list is read back.
  out << "[Labels]\n";
  for(const vlt::Color<float>& c : vlt::labelColors())
    out << "Color: " << c[0] << " " << c[1] << " " << c[2] << " " << c[3] << "\n";
  out << "\n";

  vlt::Colors::instance()->writeParms(out, "Colors");
  // The viewer opens a second [Main] block for its own keys. readParms looks up the keys of both
  // blocks under that one section name, so the two must not use the same key for different things.
  ui.Viewer->writeParms(out, "Main");

  // readParms derives the same folder from the same path, so both directions hand the data objects
  // one common base for their file names.
  const QDir viewFolder = QFileInfo(projectFile()).absoluteDir();
  // Files that an earlier view named but that were not loaded, keyed by object name. Each object
  // gets its own entry when it is written, and an object without an entry gets an empty ViewFiles
  // from value().
  const QMap<QString, vlt::ViewFiles>& unread = setupProcess->processData()->unreadFiles;
  for(auto it = imgDataMap.cbegin(); it != imgDataMap.cend(); ++it)
    if(it.value())
      it.value()->writeParms(out, it.key(), viewFolder, unread.value(it.key()));
  if(cutSurf)
    cutSurf->writeParms(out, "Plane");
  vlt::ImgData::scaleBar.writeParms(out, "ScaleBar");
  vlt::ImgData::colorBar.writeParms(out, "ColorBar");

  // The definitions follow one another with no separator other than their NumParms counts, which
  // is how the reader tells where one process ends.
  out << "\n[Process]\n";
  for(auto it = vlt::processes.cbegin(); it != vlt::processes.cend(); ++it)
    writeProcessParms(it.value(), out);

  TaskEditDlg::writeTasks(out, taskMap);
}

// Reduces the unread files to those still worth keeping in the next view. A store's entry survives
// only while its object and store exist and the store has neither a file of its own nor unsaved
// changes; the mesh follows the same rule. For example, once a mesh has been saved under a new
// name, its file() is no longer empty and the old unread name is dropped.
void Vexolith::pruneUnreadViewFiles()
{
  QMap<QString, vlt::ViewFiles>& unread = setupProcess->processData()->unreadFiles;
  // Both loops erase while iterating. erase() returns the element after the removed one, so the
  // iterator is advanced by hand only when an entry is kept.
  for(auto it = unread.begin(); it != unread.end();) {
    const vlt::ImgData* d = imgDataMap.value(it.key(), nullptr);
    vlt::ViewFiles& files = it.value();
    for(auto s = files.stores.begin(); s != files.stores.end();) {
      const vlt::Store* store = d && d->stack ? d->stack->stores().value(s.key(), nullptr) : nullptr;
      if(!store || !store->file().isEmpty() || store->unsaved())
        s = files.stores.erase(s);
      else
        ++s;
    }
    if(!d || !d->mesh || !d->mesh->file().isEmpty() || d->mesh->unsaved())
      files.mesh.clear();
    // Objects with nothing left are removed altogether, so the map holds only names that still
    // have an unread store or mesh.
    if(files.stores.isEmpty() && files.mesh.isEmpty())
      it = unread.erase(it);
    else
      ++it;
  }
}

// Returns true only when the complete file is in place. On failure the modified flag stays as it
// was, so the view still counts as unsaved if it did before.
bool Vexolith::writeParms()
{
  // Must come before the writing, because writeParmsTo passes the unread files on to each object
  // and would otherwise pass on entries that no longer apply.
  pruneUnreadViewFiles();
  const QString file = projectFile();
  // Written aside and put in place only when complete, so a failure keeps the previous view.
  QSaveFile saveFile(file);
  // An empty project file name is caught before open() is tried, and ends in the same message and
  // result as a file that cannot be opened.
  if(file.isEmpty() || !saveFile.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::cerr << "writeParms::Cannot open parms file for writing-" << file << std::endl;
    return false;
  }
  QTextStream out(&saveFile);
  // The reading code decodes view files as UTF-8, so the stream must not use the locale's
  // encoding, or names with non-ASCII letters would change between saving and loading.
  out.setCodec("UTF-8");
  writeParmsTo(out);
  // The stream buffers its text. Without the flush, commit() could put a file in place that lacks
  // its end, and a late write error would not yet show in status().
  out.flush();
  // The stream status is tested first, so after a write error commit() is not called and QSaveFile
  // throws its temporary file away.
  if(out.status() != QTextStream::Ok || !saveFile.commit()) {
    std::cerr << "writeParms::Error writing parms file-" << file << ": " << saveFile.errorString() << std::endl;
    return false;
  }
  modifiedFlag = false;
  return true;
}

// Writes one process as its name, a count and that many name and value pairs. The count comes from
// the parameter names, and value(i) gives an empty string where a value is absent: three names
// with two values still give three pairs, the last with an empty ParmString. The reader depends on
// this, since it steps through all pairs of the section by these counts alone.
void Vexolith::writeProcessParms(const vlt::ProcessDefinition& def, QTextStream& out)
{
  out << "ProcessName: " << vlt::Parms::escape(def.name) << "\n";
  out << "NumParms: " << def.parmNames.size() << "\n";
  for(int i = 0; i < def.parmNames.size(); ++i) {
    out << "ParmName: " << vlt::Parms::escape(def.parmNames[i]) << "\n";
    out << "ParmString: " << vlt::Parms::escape(def.parms.value(i)) << "\n";
  }
}

// ---------------------------------------------------------------------------------------------
// Reading

QString Vexolith::viewFileFault(const QString& fileName)
{
  // An empty result means no fault. A missing file is none either, because readParms treats it as
  // an empty view with default settings.
  if(fileName.isEmpty() || !QFileInfo::exists(fileName))
    return QString();
  QFile f(fileName);
  if(!f.open(QIODevice::ReadOnly))
    return QString("Cannot open view file '%1': %2").arg(fileName, f.errorString());
  const QByteArray bytes = f.readAll();
  // Tested on the raw bytes before they are decoded, so an image or other binary file gets its own
  // message instead of being parsed as text.
  if(bytes.contains('\0'))
    return QString("'%1' is not a view file: it holds binary data").arg(fileName);
  // A blank file is accepted, while text must yield at least one section. A file holding just
  // "Slices: 5" is therefore refused.
  if(!bytes.trimmed().isEmpty() && vlt::Parms::fromText(QString::fromUtf8(bytes), 0).sections().isEmpty())
    return QString("'%1' is not a view file: it has no section such as [Main]").arg(fileName);
  return QString();
}

// Replaces the current settings by those of the project file, with defaults for keys it lacks. The
// order matters in places: the viewer reads its part before its lighting is passed on, and the
// process parameters and tasks come after the data objects have been set up.
void Vexolith::readParms()
{
  modifiedFlag = false;
  const QString file = projectFile();
  if(!file.isEmpty()) {
    // A missing file reads as empty; nothing is created for it.
    const QString shown = vlt::stripCurrentDir(QFileInfo(file).absoluteFilePath());
    setWindowTitle(shown.isEmpty() ? QString("Vexolith") : QString("Vexolith - ") + shown);
    if(QFileInfo::exists(file)) {
      QFile f(file);
      // Opened only to find out whether the file can be read; the parsing below goes through its
      // own Parms object. An unreadable file ends the load here, before the settings below are
      // replaced by defaults.
      if(!f.open(QIODevice::ReadOnly | QIODevice::Text)) {
        std::cerr << "readParms::Cannot open parms file for reading-" << file << std::endl;
        return;
      }
    }
  }

  vlt::Parms parms(file, 1);
  const QString main = "Main";
  parms(main, "SurfOffset", vlt::ImgData::SurfOffset, 0.01);
  // Read as unsigned and capped before the conversion, because the target is an int. A file value
  // of 4000000000 becomes 2147483647 instead of wrapping to a negative number.
  unsigned slices = 0;
  parms(main, "Slices", slices, 1024u);
  vlt::ImgData::Slices = int(std::min<unsigned>(slices, unsigned(std::numeric_limits<int>::max())));
  double sampling = 2.0;
  parms(main, "ScreenSampling", sampling, 2.0);
  // Values below 1, infinities and NaN all become 1.0, so 0.5 gives 1.0 while 2.5 is kept.
  ui.Viewer->screenSamplingFactor = usableSampling(sampling);
  parms(main, "TileCount", vlt::ImgData::TileCount, 20u);
  parms(main, "MaxTexSize", vlt::ImgData::MaxTexSize, vlt::Vector<3, unsigned>(1024u, 1024u, 1024u));
  parms(main, "DrawNormals", vlt::ImgData::DrawNormals, 0.0);
  parms(main, "DrawOffset", vlt::ImgData::DrawOffset, 1.0);
  // Written as a negated comparison so that NaN, which fails every comparison, is also replaced by
  // 1.0.
  if(!(vlt::ImgData::DrawOffset >= 1.0))
    vlt::ImgData::DrawOffset = 1.0;
  parms(main, "DrawZeroLabels", vlt::ImgData::DrawZeroLabels, 0.0);
  parms(main, "DrawNhbds", vlt::ImgData::DrawNhbds, 0.0);
  parms(main, "DeleteBadVertex", vlt::ImgData::DeleteBadVertex, false);
  parms(main, "CudaHoldMem", cudaHoldMem, quint64(0));

  vlt::ImgData::scaleBar.readParms(parms, "ScaleBar");
  vlt::ImgData::colorBar.readParms(parms, "ColorBar");

  parms(main, "VoxelEditRadius", vlt::ImgData::VoxelEditRadius, 25);
  parms(main, "VoxelEditMaxPix", vlt::ImgData::VoxelEditMaxPix, 1024000);
  parms(main, "MeshPointSize", vlt::ImgData::MeshPointSize, 3.0);
  parms(main, "MeshLineWidth", vlt::ImgData::MeshLineWidth, 1.0);
  parms(main, "FillVoxels", vlt::ImgData::FillVoxels, false);
  parms(main, "SeedVoxels", vlt::ImgData::SeedVoxels, false);

  vlt::Colors::instance()->readParms(parms, "Colors");

  // The set-up process takes the lighting the viewer read.
  ui.Viewer->readParms(parms, main);
  if(setupProcess) {
    setupProcess->setGlobalContrast(ui.Viewer->contrast);
    setupProcess->setGlobalBrightness(ui.Viewer->brightness);
    setupProcess->setGlobalShininess(ui.Viewer->shininess);
    setupProcess->setGlobalSpecular(ui.Viewer->specular);
  }

  // This is a reference to the shared palette, so the reading and the fallback below both change
  // it in place.
  std::vector<vlt::Color<float>>& palette = vlt::labelColors();
  parms.all("Labels", "Color", palette);
  if(palette.empty())
    palette = vlt::ColorMap::defaultLabelColors;

  const QDir viewFolder = QFileInfo(file).absoluteDir();
  QMap<QString, vlt::ViewFiles> viewFiles;
  // Two kinds of section are understood: the plain names Stack1 and Stack2, and names of two parts
  // joined by a colon. "Stack:Leaf" leads to an object called Leaf, while "Stack:a:b" splits into
  // three parts and is reported and skipped.
  for(const QString& section : parms.sections("Stack")) {
    if(section == "Stack1" || section == "Stack2") {
      QString stackFile, workFile, meshFile;
      parms(section, "StackFile", stackFile, QString());
      parms(section, "WorkStackFile", workFile, QString());
      parms(section, "MeshFile", meshFile, QString());
      // A Stack1 or Stack2 section that names no file creates no data object.
      if(stackFile.isEmpty() && workFile.isEmpty() && meshFile.isEmpty())
        continue;
      // The entry is stored under the object's own name, not the section title, so that it can be
      // matched with the object later. When addImgData gives no object, the section is passed
      // over.
      if(vlt::ImgData* data = addImgData(section))
        viewFiles[data->name] = data->readParms(parms, section, viewFolder);
      continue;
    }
    const QStringList parts = section.split(':');
    if(parts.size() != 2) {
      std::cerr << "Invalid section found reading stacks:" << section << std::endl;
      continue;
    }
    // The name is decoded after the split, so a colon that appears only through decoding stays
    // part of the name.
    if(vlt::ImgData* data = addImgData(parms.decoded(parts[1])))
      viewFiles[data->name] = data->readParms(parms, section, viewFolder);
  }
  // Read by Load View, which names each object's file once it was read from it.
  if(setupProcess && setupProcess->processData())
    setupProcess->processData()->viewFiles = viewFiles;

  if(cutSurf)
    cutSurf->readParms(parms, "Plane");

  readProcessParms();

  // The setting is kept in 64 bits but handed over as unsigned, so larger values are capped at the
  // unsigned maximum instead of losing their upper bits.
  vlt::setHoldMemGPU(unsigned(std::min<quint64>(cudaHoldMem, std::numeric_limits<unsigned>::max())));
}

// Brings each supported layout into four flat lists: process names, parameter counts, parameter
// names and parameter values. One common loop then cuts the lists up by the counts and stores the
// values in savedDefinitions. A mismatch between lists ends the whole method, including the tasks,
// because every later position would be shifted; values stored before that point stay.
void Vexolith::readProcessParms()
{
  vlt::Parms parms(projectFile(), 1);
  std::cerr << "Reading Process Parameters" << std::endl;
  QString version;
  // A file without a version counts as "0.0" and is read with the oldest layout.
  parms("Main", "VLTVersion", version, QString("0.0"));
  QStringList sections;
  if(version >= "1.1")
    sections << "Process";
  else
    sections << "StackProcess" << "MeshProcess" << "GlobalProcess";

  for(const QString& section : sections) {
    std::vector<QString> names, parmNames, parmStrings;
    std::vector<unsigned> counts;
    // The version decides the section names and the keys separately. A "1.0" file has the three
    // older sections but already uses the newer keys, whereas "1.1" and later have both the single
    // section and the newer keys.
    if(version >= "1.0") {
      parms.all(section, "ProcessName", names);
      parms.all(section, "NumParms", counts);
      parms.all(section, "ParmName", parmNames);
      parms.all(section, "ParmString", parmStrings);
      for(auto* list : {&names, &parmNames, &parmStrings})
        for(QString& s : *list)
          s = parms.decoded(s);
    } else {
      // The oldest layout keeps strings and numbers in separate lists, and only the first ones of
      // each process have names. With 3 strings of which 2 are named, and 1 named value, the count
      // becomes 3: two strings are taken, one is skipped and the value follows.
      std::vector<int> nbStrings, nbValues, nbNamedStrings, nbNamedValues;
      std::vector<QString> strings, values;
      parms.all(section, "ProcessName", names);
      parms.all(section, "NbProcessStrings", nbStrings);
      parms.all(section, "NbProcessValues", nbValues);
      parms.all(section, "NbProcessNamedStrings", nbNamedStrings);
      parms.all(section, "NbProcessNamedValues", nbNamedValues);
      parms.all(section, "ProcessParameter", parmNames);
      parms.all(section, "ProcessString", strings);
      parms.all(section, "ProcessValue", values);
      size_t si = 0, vi = 0;
      for(size_t i = 0; i < names.size(); ++i) {
        // The counts are checked before they are used as sizes. A negative count, or more named
        // entries than entries in total, would turn into a huge unsigned number in the steps
        // below.
        if(i >= nbStrings.size() || i >= nbValues.size() || i >= nbNamedStrings.size() || i >= nbNamedValues.size() ||
           nbNamedStrings[i] < 0 || nbNamedValues[i] < 0 || nbStrings[i] < nbNamedStrings[i] ||
           nbValues[i] < nbNamedValues[i]) {
          std::cerr << "Error reading Process definition for process " << names[i] << std::endl;
          return;
        }
        counts.push_back(unsigned(nbNamedStrings[i] + nbNamedValues[i]));
        for(int k = 0; k < nbNamedStrings[i]; ++k, ++si) {
          if(si >= strings.size()) {
            std::cerr << "Error reading String parms for process " << names[i] << std::endl;
            return;
          }
          parmStrings.push_back(strings[si]);
        }
        // Steps over the strings that have no name, so the next process starts at its own first
        // string.
        si += size_t(nbStrings[i] - nbNamedStrings[i]);
        for(int k = 0; k < nbNamedValues[i]; ++k, ++vi) {
          if(vi >= values.size()) {
            std::cerr << "Error reading Value parms for process " << names[i] << std::endl;
            return;
          }
          parmStrings.push_back(values[vi]);
        }
        vi += size_t(nbValues[i] - nbNamedValues[i]);
      }
    }

    // Older files name a process by the end of its menu path.
    if(version < "1.1")
      for(QString& name : names)
        for(auto it = savedDefinitions.cbegin(); it != savedDefinitions.cend(); ++it)
          if(it.key().endsWith(name))
            name = it.key();

    // Start of the current process in the flat lists. With counts of 2 and 3, the first process
    // takes entries 0 and 1 and the second takes 2 to 4.
    size_t offset = 0;
    for(size_t i = 0; i < names.size(); ++i) {
      const QString& name = names[i];
      if(i >= counts.size()) {
        std::cerr << "Error reading Process definition for process " << name << std::endl;
        return;
      }
      // Values are matched by parameter name rather than position, so a process whose parameters
      // have been reordered still gets the right ones. If a name occurs twice, the later value
      // wins.
      QMap<QString, QString> stored;
      for(size_t k = 0; k < counts[i]; ++k) {
        if(offset + k >= parmNames.size() || offset + k >= parmStrings.size()) {
          std::cerr << "Error reading Parms for process " << name << std::endl;
          return;
        }
        stored[parmNames[offset + k]] = parmStrings[offset + k];
      }
      auto def = savedDefinitions.find(name);
      if(def == savedDefinitions.end())
        std::cerr << "Process '" << name << "' not found." << std::endl;
      else
        for(int p = 0; p < def->parmNames.size(); ++p) {
          // The known definition decides which parameters exist. One that the file lacks keeps its
          // present value with a message, and a stored one that the definition does not have is
          // ignored.
          const auto found = stored.constFind(def->parmNames[p]);
          if(found == stored.constEnd())
            std::cerr << "Parameter '" << def->parmNames[p] << "' not found for process '" << name << "'" << std::endl;
          else if(p < def->parms.size())
            def->parms[p] = found.value();
        }
      // Also done for a process that was not found, since its entries still occupy the lists and
      // the next process would otherwise read them as its own.
      offset += counts[i];
    }
  }

  std::cerr << "Reading Tasks" << std::endl;
  // Read last, so that readTasks is given definitions which already carry the values from this
  // file.
  QMap<QString, QList<vlt::ProcessDefinition>> tasks;
  TaskEditDlg::readTasks(projectFile(), savedDefinitions, tasks);
  updateCurrentTasks(tasks);
}

// ---------------------------------------------------------------------------------------------
// The edit dialog

void Vexolith::editParms()
{
  const QString file = projectFile();
  if(file.isEmpty()) {
    MessageBoxes::current().information(
      this, "Cannot edit parameters",
      "To edit the parameter file, you first need to create one. Save the current parameters in File->Save");
    return;
  }
  // Saves first, so that the text shown for editing contains the present settings and not those of
  // the last save.
  writeParms();
  {
    QFile f(file);
    if(f.open(QIODevice::ReadOnly))
      editParmsForm.Parms->setPlainText(QString::fromUtf8(f.readAll()));
  }
  if(MessageBoxes::current().exec(*editParmsDialog) == QDialog::Accepted) {
    QSaveFile out(file);
    if(!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
      std::cerr << "EditParms::Error:Cannot open output file:" << file << std::endl;
      return;
    }
    out.write(editParmsForm.Parms->toPlainText().toUtf8());
    if(!out.commit()) {
      std::cerr << "EditParms::Error:Cannot open output file:" << file << std::endl;
      return;
    }
    setStatus(QString("Saved parameters to file: %1").arg(file), true);
  }
  // Reached after Cancel as well as after accepting. readParms fills the task map, so the tree can
  // be rebuilt only after it, and the viewer is redrawn once everything else is up to date.
  saveProcessesParameters();
  readParms();
  loadControls();
  recallProcessesParameters();
  reloadTasks();
  ui.Viewer->updateAll();
}

void Vexolith::editParmsSaveAs()
{
  // Writes a copy of the edited text and nothing more: the project file name stays the same and no
  // setting is read back. A cancelled dialog returns an empty name.
  const QString name = QFileDialog::getSaveFileName(this, "Select file to save parmaters to ", projectFile(),
                                                    "Parameter files *.vltv", nullptr, QFileDialog::DontUseNativeDialog);
  if(name.isEmpty())
    return;
  QSaveFile out(name);
  if(!out.open(QIODevice::WriteOnly | QIODevice::Text)) {
    std::cerr << "Vexolith::editParmsSaveAs Error:Cannot open output file:" << name << std::endl;
    return;
  }
  // The same encoding the reader expects.
  out.write(editParmsForm.Parms->toPlainText().toUtf8());
  if(!out.commit()) {
    std::cerr << "Vexolith::editParmsSaveAs Error:Cannot open output file:" << name << std::endl;
    return;
  }
  setStatus(QString("Saved parameters to file: %1").arg(name), true);
}

// ---------------------------------------------------------------------------------------------
// Tasks

void Vexolith::reloadTasks()
{
  QTreeWidget* tree = ui.ProcessTasksCommand;
  tree->clear();
  QStringList names = taskMap.keys();
  std::sort(names.begin(), names.end());
  for(const QString& task : names) {
    auto* top = new QTreeWidgetItem(QStringList(task));
    // A reference into taskMap, so parameters replaced in this loop are changed in the task itself
    // and not just in the tree.
    QList<vlt::ProcessDefinition>& processes = taskMap[task];
    for(int i = 0; i < processes.size(); ++i) {
      vlt::ProcessDefinition& def = processes[i];
      auto* item = new QTreeWidgetItem(QStringList(def.name));
      item->setToolTip(0, def.description);
      item->setIcon(0, def.icon);
      // The task name and the position within the task are what processTasksCommand uses to find
      // the process again. Task headings carry neither, which is how it tells them apart.
      item->setData(0, Qt::UserRole, task);
      item->setData(0, Qt::UserRole + 1, i);
      // A process that is not available stays visible but cannot be selected. An available one
      // whose parameters fail the check gets a fresh set from getProcessParms.
      if(!vlt::validProcessName(def.name))
        item->setFlags(item->flags() & ~Qt::ItemIsEnabled);
      else if(!vlt::checkProcessParms(def.name, def.parms, nullptr))
        vlt::getProcessParms(def.name, def.parms);
      top->addChild(item);
    }
    // An item can be expanded only once it belongs to a tree, so it is added first.
    tree->addTopLevelItem(top);
    top->setExpanded(true);
  }
}

// Merges the given tasks into taskMap. Tasks with the same name are replaced, and those not
// mentioned are left alone. Parameters are taken from the given process if they pass the check,
// else from the matching process of the task being replaced, else from getProcessParms.
void Vexolith::updateCurrentTasks(const QMap<QString, QList<vlt::ProcessDefinition>>& tasks)
{
  for(auto it = tasks.cbegin(); it != tasks.cend(); ++it) {
    // Work happens on a copy, because the existing list is still being consulted. It is replaced
    // only after the last process has been handled.
    QList<vlt::ProcessDefinition> work = it.value();
    const auto existing = taskMap.constFind(it.key());
    const bool exists = existing != taskMap.constEnd();
    // Marks which existing processes have been paired already. If a task holds the same process
    // twice, the first new one takes its fallback parameters from the first old one and the second
    // from the second.
    std::vector<bool> matched(exists ? size_t(existing->size()) : 0, false);
    for(vlt::ProcessDefinition& def : work) {
      // Descriptions, parameter names and icon follow the current definition, while the parameter
      // values stay as given. A process without a definition keeps what the caller supplied.
      if(const vlt::ProcessDefinition* known = vlt::getProcessDefinition(def.name)) {
        def.sortName = known->sortName;
        def.description = known->description;
        def.parmNames = known->parmNames;
        def.parmDescs = known->parmDescs;
        def.icon = known->icon;
        def.parmChoice = known->parmChoice;
      }
      int match = -1;
      for(int k = 0; exists && k < existing->size() && match < 0; ++k)
        if(!matched[size_t(k)] && existing->at(k).name == def.name)
          match = k;
      if(match >= 0) {
        matched[size_t(match)] = true;
        if(!vlt::checkProcessParms(def.name, def.parms, nullptr))
          def.parms = existing->at(match).parms;
        continue;
      }
      if(!vlt::checkProcessParms(def.name, def.parms, nullptr))
        vlt::getProcessParms(def.name, def.parms);
    }
    taskMap[it.key()] = work;
  }
}

void Vexolith::editTasks()
{
  TaskEditDlg dialog(taskMap, savedDefinitions, this, Qt::WindowFlags());
  if(MessageBoxes::current().exec(dialog) != QDialog::Accepted)
    return;
  const QMap<QString, QList<vlt::ProcessDefinition>> edited = dialog.model->tasks;
  // updateCurrentTasks never removes a task, so the map is emptied first; otherwise tasks deleted
  // or renamed in the dialog would remain.
  taskMap.clear();
  updateCurrentTasks(edited);
  reloadTasks();
}

// Shows the parameters of the selected process, or empties the parameter table when nothing usable
// is selected. A task heading passes the first test but has no index, so toInt reports failure and
// control falls through to the clearing below.
void Vexolith::processTasksCommand(QTreeWidgetItem* current, QTreeWidgetItem*)
{
  if(current && !current->isDisabled()) {
    currentProcessName = current->text(0);
    taskFlag = true;
    const QString task = current->data(0, Qt::UserRole).toString();
    bool ok = false;
    const int index = current->data(0, Qt::UserRole + 1).toInt(&ok);
    const auto it = taskMap.constFind(task);
    // The tree holds only a name and a number, so both are checked against taskMap again before
    // the entry is used.
    if(ok && it != taskMap.constEnd() && index >= 0 && index < it->size()) {
      parmsModel->setParms(it->at(index));
      return;
    }
  }
  parmsModel->clear();
  currentProcessName.clear();
}
