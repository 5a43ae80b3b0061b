/*
 * Copies the mesh of one stack over the other, or exchanges the two, as the chosen action says.
 * transferCopy passes a mesh through a memory buffer into a fresh one; run() first makes the
 * copies the action needs, then empties each target and moves its copy in. An exchange depends on
 * that order, since each mesh is both source and target.
 */
#include "MeshProcessMulti.hpp"

#include "core/Registration.h"
#include "data/Mesh.h"

#include <QBuffer>
#include <QByteArray>

#include <memory>

namespace vlt {

namespace {

// The mesh written into memory and read back into a new mesh; null with the reason in error.
std::unique_ptr<Mesh> transferCopy(Mesh& from, QString& error)
{
  // The inner block ends the life of the writing buffer, which closes it, before a second buffer
  // opens the same bytes for reading.
  QByteArray bytes;
  {
    QBuffer out(&bytes);
    if(!out.open(QIODevice::WriteOnly) || !from.write(out, false)) {
      error = from.lastError();
      return nullptr;
    }
  }
  auto copy = std::make_unique<Mesh>(from.name());
  QBuffer in(&bytes);
  if(!in.open(QIODevice::ReadOnly) || !copy->read(in, false)) {
    error = copy->lastError();
    return nullptr;
  }
  return copy;
}

} // namespace

CopySwapMeshes::CopySwapMeshes(const Process& parent) : Process(parent)
{
  setName("Mesh/MultiMesh/Swap or Copy Mesh 1 and 2");
  setDesc("Copy or Swap Mesh 1 and 2");
  setIcon(QIcon(":/images/CopySwapStacks.png"));
  addParm("Action", "Direction of copy or swap", "1 -> 2", QStringList() << "1 -> 2" << "1 <- 2" << "1 <-> 2");
}

CopySwapMeshes::~CopySwapMeshes() = default;

bool CopySwapMeshes::initialize(QWidget*) { return run(parm("Action")); }

bool CopySwapMeshes::run(const QString& action)
{
  Mesh* mesh1 = getMesh("Stack1", CurrentStack);
  if(!mesh1)
    return setErrorMessage("Error, mesh 1 empty");
  Mesh* mesh2 = getMesh("Stack2", CurrentStack);
  if(!mesh2)
    return setErrorMessage("Error, mesh 2 empty");

  const bool toMesh2 = action == "1 -> 2" || action == "1 <-> 2";
  const bool toMesh1 = action == "1 <- 2" || action == "1 <-> 2";
  if(!toMesh1 && !toMesh2)
    return setErrorMessage("Error, bad action:" + action);

  QString error;
  std::unique_ptr<Mesh> into2, into1;
  if(toMesh2 && !(into2 = transferCopy(*mesh1, error)))
    return setErrorMessage(QString("Error, mesh 1 could not be copied: %1").arg(error));
  if(toMesh1 && !(into1 = transferCopy(*mesh2, error)))
    return setErrorMessage(QString("Error, mesh 2 could not be copied: %1").arg(error));

  if(into1) {
    // mesh1 is used again after the reset, so this relies on resetMesh keeping the Mesh object
    // itself alive.
    resetMesh("Stack1");
    mesh1->takeContent(*into1);
  }
  if(into2) {
    resetMesh("Stack2");
    mesh2->takeContent(*into2);
  }
  // Updates wait until both targets hold their new content.
  if(into1)
    mesh1->updateAll(true);
  if(into2)
    mesh2->updateAll(true);
  return true;
}

VLT_REGISTER_PROCESS(CopySwapMeshes);

}
