#pragma once

#include "core/Process.h"
#include "geom/Vector.h"

#include <QString>
#include <QStringList>

class QDialog;
class QIODevice;
class QListWidgetItem;

namespace Ui {
class OpenStackDialog;
class ExportStackDialog;
class LoadStackDialog;
}

namespace vlt {

class Stack;
class Store;

// Reads one store of a stack from a stack file: the own format (".vlts", older ".zrts"),
// INRIMAGE-4 (".inr") or TIFF (".tif", ".tiff"), chosen by the extension in any case. A failed
// read leaves the stack and all its stores as they were. A file of another size empties the
// other stores: the window is asked first about those that hold data (a no cancels the run), each
// forgets its file, and the status names them.
class StackOpen : public Process {
  Q_OBJECT
public:
  StackOpen(const Process& parent);
  ~StackOpen() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // True on success; false with an error message when a TIFF file cannot be read; throws a
  // QString on the other failures.
  bool run(Stack& stack, Store& store, QString fileName);

  // Readers of the own format's versions. Each reads the fields its version places after the
  // version text, then the voxels, and changes stack and store only when everything was read;
  // they throw a QString on every failure.
  bool loadVLTS_0(QIODevice& device, Stack& stack, Store& store);
  bool loadVLTS_1_0(QIODevice& device, Stack& stack, Store& store);
  bool loadVLTS_1_1(QIODevice& device, Stack& stack, Store& store);
  bool loadVLTS_1_2(QIODevice& device, Stack& stack, Store& store);
  bool loadVLTS_1_3(QIODevice& device, Stack& stack, Store& store);

public Q_SLOTS:
  void selectStackFile();

private:
  // The readers of versions 1.0 to 1.3 differ only in the fields before the voxels.
  bool loadVLTS_1(QIODevice& device, Stack& stack, Store& store, int minor);

  QString _lastFile;
  QDialog* _dialog = nullptr;
  Ui::OpenStackDialog* _ui = nullptr;
  // The other stores the last read emptied, with their files, for its status.
  QStringList _emptied;
};

// Writes one store with its stack's geometry to a stack file (".vlts" at the given zlib level,
// ".inr", ".tif"/".tiff"). The file is replaced only when it was written completely. A store that
// holds a file's numbers (a float mapping, or whole numbers kept) is written to a TIFF as those
// numbers, in the samples of that file's kind; the other formats hold 16-bit voxels, into which a
// store of mapped values is not written (lostValuesText) unless the user agreed to it over the
// window (replacing): the run refuses with that text, the window asks in its words. A TIFF written
// over the file the values were read from is refused alike when its levels do not give back every
// value of it. Afterwards the store's mapping tells what the file holds: the values for a TIFF,
// none for the others.
class StackSave : public Process {
public:
  StackSave(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const Stack& stack, Store& store, const QString& fileName, int compressionLevel);
  // "Compression" as a level; empty means 0 (none).
  int compressionLevel() const;

  // Why a save to the file loses values of a store of mapped values (or of whole numbers kept
  // beside values that were not finite), empty when it loses none:
  // "Store <stack>/<store> holds the <mapping> of '<source>'. A save writes 16-bit voxels: '<file>'
  // would hold the levels <lowest> to <highest>, not the values" for a file that is no TIFF; over
  // the source (the same file, by any name) "... A save writes 16-bit voxels: it would replace the
  // file's values with those levels", or for a TIFF whose levels do not give back each value "... A
  // save writes one value for each level: it would replace the file's values that share a level, or
  // are not finite, with the level's value".
  static QString lostValuesText(const Store& store, const QString& fileName);
  // The question over the window before such a save: lostValuesText, then whether to replace the
  // source with the levels (or their values), or to save the levels to the other file.
  static QString replaceValuesQuestion(const Store& store, const QString& fileName);
  // The user agreed to replace the values of the file with the levels: the next run to it writes.
  void replacing(const QString& fileName) { _agreed = fileName; }

private:
  QString _agreed;
};

// Reads one image file of any format the image reader knows into a store.
class StackImport : public Process {
public:
  StackImport(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Stack& stack, Store& store, QString fileName);
};

// Writes a store as a series of 2-D images, optionally with a voxel-size file beside them.
class StackExport : public Process {
  Q_OBJECT
public:
  StackExport(const Process& parent);
  ~StackExport() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(const Stack& stack, Store& store, const QString& fileName, const QString& type, unsigned numDigits,
           bool genSpacing);

public Q_SLOTS:
  void selectImageFile();
  void setImageType(const QString& type);

private:
  QDialog* _dialog = nullptr;
  Ui::ExportStackDialog* _ui = nullptr;
};

// Builds a store from a series of 2-D images, one per slice, described by the dialog or by a
// series profile file.
class StackImportSeries : public Process {
  Q_OBJECT
public:
  StackImportSeries(const Process& parent);
  ~StackImportSeries() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // A named profile that cannot be read, or an empty image list, fails before the stack changes.
  bool run(Stack& stack, Store& store, Vector<3, double> step, double brightness, QString profileFile);

  // Reads a series profile; every value found is stored at once, also when the profile turns out
  // invalid. True when the profile is valid.
  bool loadProfile(QString fileName, Vector<3, unsigned>& size, Vector<3, double>& step, double& brightness,
                   QStringList& files);

  const QStringList& imageFiles() const { return _imageFiles; }
  void setImageFiles(const QStringList& files) { _imageFiles = files; }

  // Members that need the open dialog.
  void setImageSize(Vector<3, unsigned> size);
  Vector<3, double> imageResolution() const;
  void setImageResolution(Vector<3, double> step);

public Q_SLOTS:
  void addFiles();
  void addFiles(const QStringList& files);
  void removeFiles();
  void filterFiles();
  void sortAscending(bool ascending = true);
  void sortDescending();
  void loadProfile(QString fileName = QString());
  void saveProfile();
  // Writes the dialog's profile to that file (".txt" appended unless it ends so).
  void saveProfile(QString fileName);

private:
  QStringList _imageFiles;
  Vector<3, unsigned> _imageSize;
  QString _profileFile;
  QDialog* _dialog = nullptr;
  Ui::LoadStackDialog* _ui = nullptr;
};

// Fills a store with one value (65535 at most) and forgets its file and its float mapping.
class ClearStack : public Process {
public:
  ClearStack(const Process& parent);

  bool run() override;
  // Gives the store its stack's voxel count first.
  bool run(Store& store, unsigned value);
};

// Makes a stack and store current; for scripts.
class SetCurrentStack : public Process {
public:
  SetCurrentStack(const Process& parent);

  bool run() override;
};

// Deletes a stack with its stores and mesh, after asking in the GUI.
class DeleteStack : public Process {
public:
  DeleteStack(const Process& parent);

  // Pins "Stack" to the stack found (empty: the current one) before asking.
  bool initialize(QWidget* parent) override;
  bool run() override;
};

// Deletes every store of a stack, after asking in the GUI.
class ResetStack : public Process {
public:
  ResetStack(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
};

// Renames a stack; in the GUI the rename dialog asks for the name unless "New Stack" is set.
class RenameStack : public Process {
public:
  RenameStack(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
};

// Deletes a store, after asking in the GUI.
class DeleteStore : public Process {
public:
  DeleteStore(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
};

// Renames a store; in the GUI the rename dialog asks for the name unless "New Store" is set.
class RenameStore : public Process {
public:
  RenameStore(const Process& parent);

  bool initialize(QWidget* parent) override;
  bool run() override;
};

// The own stack format's header and voxel data, written at a zlib level (0 or below: raw).
// Throws a QString when a write falls short and UserCancelException on a cancel.
void writeStackFile(QIODevice& device, const Stack& stack, const Store& store, int level);

}
