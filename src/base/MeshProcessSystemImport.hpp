#pragma once

#include "core/Process.h"

#include <QString>

class QDialog;

namespace Ui {
class ImportMeshDialog;
}

namespace vlt {

class CCStructure;
class Mesh;
class PlyFile;

// Reads a PLY file into cs: vertices and faces (2-D), with volumes and an optional edge list (3-D),
// or with tetraFaces every 4-vertex face as one tetrahedron of its own label. Labels go to the
// index attribute, values to the signal "Signal". Every index of the file is checked first: on any
// failure a QString is thrown and the mesh and cs are as they were. transform and add are not
// used here (positions are taken as stored; the caller has emptied cs unless adding).
bool loadPly(Mesh& mesh, CCStructure& cs, const QString& fileName, bool transform, bool add, bool tetraFaces);

// Writes a parsed header to standard error (format, elements, properties and their types).
void showPLYHeader(PlyFile& ply);

// "Mesh/System/Import": reads a cell complex from a PLY or OBJ file into a named complex of a
// stack's mesh.
class MeshImport : public Process {
  Q_OBJECT
public:
  MeshImport(const Process& parent);
  ~MeshImport() override;

  bool initialize(QWidget* parent) override;
  bool run() override;
  // The type comes from the file's extension. Returns the reader's result; failures are thrown.
  // The mesh then names the file and the complex it filled; without add it counts as saved only
  // when that complex holds all its cells.
  bool run(Mesh& mesh, const QString& ccName, const QString& fileName, bool transform, bool add, bool tetraFaces);

  // PLY into the named complex (emptied first unless add). True, or a thrown QString; on a
  // failure the complex is as it was.
  bool loadMeshPly(Mesh& mesh, const QString& ccName, const QString& fileName, bool transform, bool add,
                   bool tetraFaces);
  // OBJ into the complex "OBJ Import": without add it replaces what the complex holds, with add
  // the triangles come beside its cells. The whole file is read and checked before the mesh is
  // touched; false with an error message on bad data.
  bool loadMeshOBJ(Mesh& mesh, const QString& fileName, bool transform, bool add = true);
  // Types that have no reader; nothing calls them.
  bool loadMeshText(Mesh& mesh, const QString& fileName, bool transform, bool add, bool tetraFaces);
  bool loadMeshCells(Mesh& mesh, const QString& fileName, bool transform, bool add, bool tetraFaces);
  bool loadMeshKeyence(Mesh& mesh, const QString& fileName, bool transform, bool add, bool tetraFaces);
  bool loadMeshEdit(Mesh& mesh, const QString& fileName, bool transform, bool add, bool tetraFaces);

  // The name without its suffix, with the extension of the type.
  QString properFile(QString fileName, const QString& type) const;
  // Puts the name into the open dialog; with an empty type the combo follows the suffix.
  void setMeshFile(const QString& fileName, const QString& type);

public Q_SLOTS:
  void selectMeshFile();
  void selectMeshType(const QString& type);

private:
  QDialog* _dialog = nullptr;
  Ui::ImportMeshDialog* _form = nullptr;
};

}
