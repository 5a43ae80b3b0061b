#pragma once

#include "core/Process.h"
#include "geom/Vector.h"

#include <QString>

class QDialog;

namespace Ui {
class ExportMeshDialog;
}

namespace vlt {

class CCStructure;
class Mesh;
class Stack;

// "Mesh/System/Export": writes the current cell complex of a stack's mesh as PLY (binary or
// ascii) or OBJ. Files are written atomically: an existing file is replaced only once the whole
// new one is written, so a cancel or an error leaves it as it was.
class MeshExport : public Process {
  Q_OBJECT
public:
  MeshExport(const Process& parent);
  ~MeshExport() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  bool run(Mesh& mesh, const QString& fileName, const QString& type, bool transform);

  // Vertices (x, y, z, label [, signal]), faces (vertex numbers, label [, signal]) and, for a
  // complex above dimension 2, edges (source, target) and volumes (signed 1-based face numbers,
  // label [, signal]). True, or a thrown QString.
  bool savePLY(Mesh& mesh, const CCStructure& cs, const QString& fileName, bool transform, bool binary);
  // Positions, unit normals and faces of the current complex.
  bool saveOBJ(Mesh& mesh, const QString& fileName, bool transform);
  // Formats without a writer: they write nothing and fail with an error message.
  bool saveVTU(Mesh& mesh, const QString& fileName, bool transform, bool binary);
  bool saveText(Mesh& mesh, const QString& fileName, bool transform);
  bool saveCells(Mesh& mesh, const QString& fileName, bool transform);
  bool saveMeshEdit(Mesh& mesh, const QString& fileName, bool transform);
  bool saveMeshSTL(Mesh& mesh, const QString& fileName, bool transform);

  // A position as written: with transform, taken from the stack's active frame into world
  // coordinates; otherwise unchanged.
  static Vector<3, double> savedPos(const Vector<3, double>& pos, bool transform, const Stack& stack);

  // The name without its suffix, with the extension of the type.
  QString properFile(QString fileName, const QString& type) const;
  // Puts the name into the open dialog, choosing the type by its suffix.
  void setMeshFile(const QString& fileName);

public Q_SLOTS:
  void selectMeshFile();
  void selectMeshType(const QString& type);

private:
  QDialog* _dialog = nullptr;
  Ui::ExportMeshDialog* _form = nullptr;
};

}
