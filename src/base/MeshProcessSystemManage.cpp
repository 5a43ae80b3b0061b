/*
 * Renames, deletes and resets the cell complexes of a mesh, and deletes the selected cells of the
 * current one. The first three check their names and then hand the work to the mesh. The selection
 * delete collects the doomed cells in a concurrent set, one dimension at a time with parallel
 * passes, where a pass reads what earlier passes put there. The finished set goes to deleteCells
 * in one call, so the complex itself is not changed while the passes are still reading it.
 */
#include "MeshProcessSystemManage.hpp"

#include "ui_RenameDlg.h"

#include "base/ConcurrentSet.h"
#include "base/Environment.h"
#include "base/StringParsers.h"
#include "cc/CCEdit.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"

#include <QDialog>
#include <QLineEdit>

#include <exception>
#include <mutex>
#include <set>
#include <vector>

namespace vlt {

// ---- CCRename -------------------------------------------------------------------------------

CCRename::CCRename(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Rename Cell Complex");
  setDesc("Rename a cell complex");
  setIcon(QIcon(":/images/open.png"));
  addParm("Stack", "Name of stack for cell complex to rename", "");
  addParm("Old Name", "Name of cell complex to rename, empty for the current one", "");
  addParm("New Name", "Name for new cell complex", "");
}

CCRename::~CCRename() = default;

bool CCRename::initialize(QWidget* parent)
{
  Mesh* mesh = getMesh(parm("Stack"), CurrentStack);
  if(!mesh)
    throw QString("%1::run Bad stack name or current mesh not found").arg(name());

  // An empty parameter stands for the current complex. The result is kept in the member, because
  // the parameterless run reads _oldName and _newName and does not look at the two name parameters
  // again.
  _oldName = parm("Old Name");
  if(_oldName.isEmpty())
    _oldName = mesh->ccName();
  if(_oldName.isEmpty())
    throw QString("%1::run Bad cell complex name or current cell complex not found").arg(name());

  _newName = parm("New Name");
  if(!_newName.isEmpty())
    return true;
  if(!parent)
    throw QString("%1::run New cell complex name empty").arg(name());

  QDialog dialog(parent);
  Ui_RenameDlg form;
  form.setupUi(&dialog);
  form.newName->setText(_oldName);
  // The dialog is reached only with an empty "New Name", so _newName is still empty here. A
  // cancelled dialog leaves it so and ends in the same exception as an accepted empty text.
  if(dialog.exec() == QDialog::Accepted)
    _newName = form.newName->text();
  if(_newName.isEmpty())
    throw QString("%1::run New cell complex name empty").arg(name());
  return true;
}

bool CCRename::run()
{
  Mesh* mesh = getMesh(parm("Stack"), CurrentStack);
  if(!mesh)
    throw QString("%1::run Bad stack name or current mesh not found").arg(name());
  return run(*mesh, _oldName, _newName);
}

bool CCRename::run(Mesh& mesh, const QString& oldName, const QString& newName)
{
  if(newName.isEmpty())
    throw QString("%1::run New cell complex name empty").arg(name());
  if(!mesh.exists(oldName))
    throw QString("%1::run Cell complex '%2' does not exist").arg(name(), oldName);
  if(oldName == newName)
    return true;
  // Renaming onto another complex would silently drop that complex.
  if(mesh.exists(newName))
    throw QString("%1::run Cell complex '%2' already exists").arg(name(), newName);

  // The structure and a copy of the draw parameters are in place under the new name before the old
  // entry is erased. Whether the complex was current is also read first, since after the erase the
  // old name no longer leads to a complex.
  mesh.ccStructure(newName) = std::move(mesh.ccStructure(oldName));
  const CCDrawParms parms = mesh.drawParms(oldName);
  mesh.drawParms(newName) = parms;
  const bool wasCurrent = mesh.ccName() == oldName;
  mesh.erase(oldName);
  if(wasCurrent)
    mesh.setCCName(newName);
  mesh.updateDrawChoices();
  return true;
}

// ---- CCDelete -------------------------------------------------------------------------------

CCDelete::CCDelete(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Delete Cell Complex");
  setDesc("Delete a cell complex");
  setIcon(QIcon(":/images/DeleteLabel.png"));
  addParm("Stack", "Name of stack for cell complex to delete", "");
  addParm("CC Name", "Name of cell complex to delete", "");
}

CCDelete::~CCDelete() = default;

bool CCDelete::run()
{
  Mesh* mesh = getMesh(parm("Stack"), CurrentStack);
  if(!mesh)
    throw QString("%1::run Bad stack name or current mesh not found").arg(name());
  QString ccName = parm("CC Name");
  if(ccName.isEmpty())
    ccName = mesh->ccName();
  if(ccName.isEmpty())
    throw QString("%1::run Bad cell complex name or no current cell complex").arg(name());
  if(!mesh->exists(ccName))
    throw QString("%1::run No cell complex named: %2").arg(name(), ccName);
  return run(*mesh, ccName);
}

bool CCDelete::run(Mesh& mesh, const QString& ccName)
{
  mesh.erase(ccName);
  mesh.updateDrawChoices();
  return true;
}

// ---- ResetMesh ------------------------------------------------------------------------------

ResetMesh::ResetMesh(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Reset");
  setDesc("Reset a mesh.");
  setIcon(QIcon(":/images/ClearStack.png"));
  addParm("Stack", "Stack name of the mesh to reset, empty for the current mesh", "");
}

ResetMesh::~ResetMesh() = default;

bool ResetMesh::run()
{
  const QString stack = parm("Stack");
  // An empty name is answered by currentMesh() directly, and getMesh sees only a name that was
  // given.
  Mesh* mesh = stack.isEmpty() ? currentMesh() : getMesh(stack, CurrentStack);
  if(!mesh)
    throw QString("%1::run Invalid mesh: %2").arg(name(), stack);
  resetMesh(mesh->name());
  return true;
}

// ---- DeleteSelection ------------------------------------------------------------------------

namespace {

using CellSet = ConcurrentSet<CCIndex>;

// Runs pred over the cells in parallel and adds those it accepts to D. An exception thrown by the
// complex in any thread ends the pass and is raised again on the calling thread.
template <typename Pred> void pass(const std::vector<CCIndex>& cells, CellSet& D, Pred pred)
{
  // An exception must not leave an OpenMP region, so it is caught per cell and the first one is
  // kept. The other cells are still tested. The predicates look up cells of another dimension than
  // the pass inserts, so the result does not depend on thread timing.
  std::exception_ptr error;
  std::mutex errorLock;
  const long n = long(cells.size());
#pragma omp parallel for num_threads(vltOmpNumThreads) schedule(static)
  for(long i = 0; i < n; ++i) {
    try {
      if(pred(cells[std::size_t(i)]))
        D.insert(cells[std::size_t(i)]);
    } catch(...) {
      const std::lock_guard<std::mutex> lock(errorLock);
      if(!error)
        error = std::current_exception();
    }
  }
  if(error)
    std::rethrow_exception(error);
}

// True for an empty list: a cell that bounds nothing counts as dangling. anyIn gives false there,
// so a cell without bounds is not deleted on their account.
template <typename Cells> bool allIn(const Cells& cells, const CellSet& D)
{
  for(CCIndex c : cells)
    if(D.count(c) == 0)
      return false;
  return true;
}

template <typename Cells> bool anyIn(const Cells& cells, const CellSet& D)
{
  for(CCIndex c : cells)
    if(D.count(c) != 0)
      return true;
  return false;
}

} // namespace

DeleteSelection::DeleteSelection(const Process& parent) : Process(parent)
{
  setName("Mesh/System/Delete Selection");
  setDesc("Delete selection from the mesh");
  setIcon(QIcon(":/images/DeleteLabel.png"));
  addParm("Delete Dangling Cells",
          "Should low-dimensional cells not in the boundary of higher-dimensional cells be deleted?", "Yes",
          booleanChoice());
  addParm("Dimension", "Dimension of cells to be deleted", "All",
          QStringList() << "Vertices" << "Edges" << "Faces" << "Volumes" << "All");
}

DeleteSelection::~DeleteSelection() = default;

bool DeleteSelection::run()
{
  Mesh* mesh = currentMesh();
  // A QString, not a character string, so the window shows the text.
  if(!mesh || mesh->ccName().isEmpty())
    throw QString("No mesh selected");
  const QString dimension = parm("Dimension");
  const QString ccName = mesh->ccName();
  CCStructure& cs = mesh->ccStructure(ccName);
  AttrMap<CCIndex, CCIndexData>& ia = mesh->indexAttr();
  mesh->updateAll(ccName, true);
  return run(cs, ia, dimension);
}

bool DeleteSelection::run(CCStructure& cs, AttrMap<CCIndex, CCIndexData>& indexAttr, const QString& dimension)
{
  const int maxDim = cs.maxDimension();
  if(maxDim > 3 || maxDim < 2)
    throw QString("DeleteSelection::run 3D cell complex with dimension %1").arg(maxDim);

  const bool all = dimension == "All";
  const bool V = all || dimension == "Vertices";
  const bool E = all || dimension == "Edges";
  const bool F = all || dimension == "Faces";
  const bool W = all || dimension == "Volumes";
  const bool dangling = stringToBool(parm("Delete Dangling Cells"));

  // The index operator adds an unselected record for a cell that has none; the map is concurrent.
  auto selected = [&indexAttr](CCIndex c) { return indexAttr[c].selected; };

  CellSet D;
  const QString type = cs.csType();
  if(type == "CCF") {
    const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
    const std::vector<CCIndex>& edges = cs.cellsOfDimension(1);
    const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
    static const std::vector<CCIndex> none;
    const std::vector<CCIndex>& volumes = maxDim == 3 ? cs.cellsOfDimension(3) : none;

    auto vertexPass = [&] { pass(vertices, D, selected); };
    auto edgePass = [&] {
      pass(edges, D, [&](CCIndex e) {
        // An edge goes when either end goes. Its own selected flag is not read: with edges chosen,
        // it also goes when both ends are selected. For "Edges" no vertex is in D, so one selected
        // end is not enough.
        const auto ends = cs.edgeBounds(e);
        if(D.count(ends.first) || D.count(ends.second))
          return true;
        return E && selected(ends.first) && selected(ends.second);
      });
    };
    auto cellPass = [&](const std::vector<CCIndex>& cells, bool flag) {
      pass(cells, D, [&](CCIndex c) { return (flag && selected(c)) || anyIn(cs.bounds(c), D); });
    };
    auto danglingPass = [&](const std::vector<CCIndex>& cells) {
      pass(cells, D, [&](CCIndex c) { return allIn(cs.cobounds(c), D); });
    };

    // Passes climb from vertices to volumes, because each cell asks whether something in its
    // boundary is already in D. With "Vertices", one selected vertex takes its edges, then their
    // faces, then in 3-D the volumes of those faces, whatever those cells' own flags say.
    if(V) {
      vertexPass();
      edgePass();
      cellPass(faces, F);
    } else if(E) {
      edgePass();
      cellPass(faces, F);
    } else if(F)
      cellPass(faces, F);
    if(maxDim == 3)
      cellPass(volumes, W);

    if(D.empty())
      return true;
    // The outside counts as deleted, so a border cell whose only cell is gone is dangling.
    D.insert(CCIndex::INFTY);
    // The dangling passes descend, since a cell dangles once the cells above it are gone. An edge
    // between a deleted and a kept face stays, and so do its two ends.
    if(dangling) {
      if(maxDim > 2)
        danglingPass(faces);
      danglingPass(edges);
      danglingPass(vertices);
    }
  } else if(type == "TriMesh") {
    // Edges have no pass of their own in a triangle mesh. "Edges" and "Volumes" therefore choose
    // nothing, and just the dangling test below runs for them.
    const std::vector<CCIndex>& vertices = cs.cellsOfDimension(0);
    const std::vector<CCIndex>& faces = cs.cellsOfDimension(2);
    auto facePass = [&] {
      pass(faces, D, [&](CCIndex f) { return (F && selected(f)) || anyIn(cs.faceVertices(f), D); });
    };
    if(V) {
      pass(vertices, D, selected);
      facePass();
    } else if(F)
      facePass();
    // Also with nothing chosen: unconnected vertices go.
    if(dangling)
      pass(vertices, D, [&](CCIndex v) { return allIn(cs.incidentCells(v, 2), D); });
  }

  // The cells are copied into a sorted set, so deleteCells meets them in an order that does not
  // depend on the threads.
  const std::set<CCIndex> ordered(D.begin(), D.end());
  if(!deleteCells(cs, ordered))
    return setErrorMessage(
      QString("%1::run Some selected cells stay: they bound cells that are not deleted").arg(name()));
  return true;
}

bool DeleteSelection::rewind(QWidget*)
{
  Mesh* mesh = currentMesh();
  if(mesh && !mesh->ccName().isEmpty())
    mesh->ccAttr(mesh->ccName(), "DeleteProcess") = name();
  return true;
}

}
