#pragma once

#include "cc/CCIndex.h"
#include "cc/CCIndexData.h"
#include "core/Process.h"
#include "data/AttrMap.h"
#include "geom/Vector.h"

#include <QList>
#include <QString>

#include <vector>

class QDialog;
class QIODevice;

namespace Ui {
class OpenMeshDialog;
class SaveMeshDialog;
}

namespace vlt {

class Mesh;
class Stack;

// Reads a version text such as "1.3 " from the device: the bytes up to and including the next
// blank, split at '.', each part a decimal integer. The device is left after the blank. Throws a
// QString when the data end before a blank or a part is not an integer.
QList<int> extractVersion(QIODevice& device);

// A position read from an older mesh file, in the mesh's coordinates: unless scaled, divided by
// the stack's display scale and multiplied by its scale factor; with transform, taken into the
// stack's main frame.
Vector<3, double> realPos(const Vector<3, double>& pos, bool scaled, bool transform, const Stack& stack);

// A file to offer when a mesh is saved: its own file, else one beside its stack's data (the main
// store's file with ".vltm"), else one named after the stack in the view file's folder, or in the
// current folder while there is no view file.
QString proposedMeshFile(const Mesh& mesh, const Stack* stack, const QString& viewFile);

// The signed 1-based reference of the triangle (e, a, b) seen from a cell, e being its smallest
// vertex: a new face (appended to faces and faceVertices) is +k, one met before is -k.
int getFace(AttrMap<Vector<3, unsigned>, int>& table, unsigned e, unsigned a, unsigned b, std::vector<CCIndex>& faces,
            std::vector<std::vector<unsigned>>& faceVertices);

// "Mesh/System/Open": reads a mesh file of any version this system wrote into the mesh of a
// stack. The file is checked (magic and version) before the mesh it replaces is emptied.
class MeshOpen : public Process {
  Q_OBJECT
public:
  MeshOpen(const Process& parent);
  ~MeshOpen() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // True when the mesh was read; its complexes are then marked to be drawn anew (geometry, draw
  // choices, render groups), and the mesh as saved. Returns false with an error message, or throws
  // a QString, on a bad file; a cancel throws UserCancelException. add has no effect: the mesh is
  // replaced.
  bool run(Mesh& mesh, QString fileName, bool transform, bool add);

  // Version 0.1 and 1.0 to 1.3: vertices with their cyclic neighbour lists.
  bool loadZRTM_0(QIODevice& device, Mesh& mesh, bool scale, bool transform, bool extended);
  bool loadZRTM_1_0(QIODevice& device, Mesh& mesh, bool& scale, bool& transform, bool extended);
  bool loadZRTM_1_1(QIODevice& device, Mesh& mesh, bool& scale, bool& transform, bool extended);
  bool loadZRTM_1_2(QIODevice& device, Mesh& mesh, bool& scale, bool& transform, bool extended);
  bool loadZRTM_1_3(QIODevice& device, Mesh& mesh, bool& scale, bool& transform);

  // Version 2.0 and 2.1, from the start of the device.
  bool loadVLTM_2_x(QIODevice& device, Mesh& mesh, bool& transform);
  bool readCellMesh(QIODevice& device, Mesh& mesh, std::vector<CCIndex>& vertices, std::vector<CCIndex>& faces,
                    std::vector<std::vector<unsigned>>& faceVertices, std::vector<CCIndex>& volumes,
                    std::vector<std::vector<int>>& volumeFaces, AttrMap<CCIndex, CCIndexData>& indexAttr,
                    AttrMap<CCIndex, double>& signalAttr, bool transform);
  bool readVertices(QIODevice& device, Mesh& mesh, AttrMap<CCIndex, CCIndexData>& indexAttr,
                    AttrMap<CCIndex, double>& signalAttr, std::vector<CCIndex>& vertices, bool transform);
  bool readNhbds(QIODevice& device, std::vector<std::vector<unsigned>>& nhbds);
  // Triangles from cyclic vertex neighbourhoods, each made once from its largest vertex.
  bool makeTriangles(const std::vector<CCIndex>& vertices, const std::vector<std::vector<unsigned>>& nhbds,
                     std::vector<CCIndex>& faces, std::vector<std::vector<unsigned>>& faceVertices,
                     AttrMap<CCIndex, CCIndexData>& indexAttr);

  void setMeshFile(const QString& fileName);

public Q_SLOTS:
  void selectMeshFile();

private:
  QString _fileName;
  Ui::OpenMeshDialog* _form = nullptr;
  QDialog* _dialog = nullptr;
};

// The open process under a type name of its own, built directly by the load-all tool.
class MeshLoad : public MeshOpen {
  Q_OBJECT
public:
  MeshLoad(const Process& parent) : MeshOpen(parent) {}
  ~MeshLoad() override;
};

// "Mesh/System/Save": writes the mesh of a stack in the current mesh file version. The file is
// replaced only when the whole mesh was written.
class MeshSave : public Process {
  Q_OBJECT
public:
  MeshSave(const Process& parent);
  ~MeshSave() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // True when the file was written; false with an error message when it could not be, in which
  // case an existing file of that name is left as it was.
  bool run(Mesh& mesh, const QString& fileName, bool transform);

  // Shows the name in the dialog with ".vltm" in place of ".zrtm", or appended.
  void setMeshFile(const QString& fileName);
  // The name with its suffix replaced by ".vltm".
  static QString properFile(QString fileName);
  // The file a mesh read from fileName is saved to by default: that file when it is a mesh file
  // (".vltm", ".zrtm", or no suffix), else the one beside it with ".vltm" (the writer has one
  // format, and never goes into an imported file).
  static QString ownMeshFile(const QString& fileName);

public Q_SLOTS:
  void selectMeshFile();

private:
  QDialog* _dialog = nullptr;
  Ui::SaveMeshDialog* _form = nullptr;
};

}
