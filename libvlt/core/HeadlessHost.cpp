/*
 * Carries out window requests for a process when there is no main window. Stack and mesh requests
 * work directly on the maps in the process's ProcessData, where a stack and its mesh share one
 * name as key. Requests that need a view or a user end in an error message, and a refused request
 * returns what setErrorMessage returns.
 */
#include "core/HeadlessHost.h"

#include "base/Information.h"
#include "core/Process.h"
#include "core/ProcessData.h"
#include "core/WindowRequest.h"
#include "data/Mesh.h"
#include "data/Stack.h"

namespace vlt {

bool headlessSystemCommand(Process& process, int code, const QStringList& args)
{
  switch(WindowRequest(code)) {
  case WindowRequest::AddStack: {
    ProcessData* data = process.processData();
    const QString name = args.value(0);
    // A missing argument arrives here as an empty string, because QStringList::value does not fail
    // on a short list.
    if(!data || name.isEmpty() || name.contains(':'))
      return process.setErrorMessage("Bad parameters passed to Add Stack");
    // A null entry counts as absent and is replaced; an existing stack is kept, so repeating the
    // request adds nothing.
    if(!data->stacks.value(name, nullptr))
      data->stacks.insert(name, new Stack(name));
    if(!data->meshes.value(name, nullptr)) {
      Mesh* mesh = new Mesh(name);
      mesh->setStack(data->stacks.value(name));
      data->meshes.insert(name, mesh);
    }
    // The selection moves only if it names no stack: with "A" current and present, adding "B"
    // leaves "A" current.
    if(!data->stacks.contains(data->currentStackName))
      data->currentStackName = name;
    return true;
  }
  case WindowRequest::DeleteStack: {
    ProcessData* data = process.processData();
    const QString name = args.value(0);
    if(!data || !data->stacks.contains(name))
      return process.setErrorMessage(QString("No stack named '%1' to delete").arg(name));
    process.deleteImgData(name);
    return true;
  }
  case WindowRequest::RenameStack: {
    ProcessData* data = process.processData();
    const QString oldName = args.value(0), newName = args.value(1);
    // The rename runs last in the condition, so a bad name changes nothing.
    if(!data || newName.isEmpty() || newName.contains(':') || !process.renameImgData(oldName, newName))
      return process.setErrorMessage(QString("Cannot rename stack '%1' to '%2'").arg(oldName, newName));
    if(data->currentStackName == oldName)
      data->currentStackName = newName;
    return true;
  }
  case WindowRequest::ResetMesh: {
    ProcessData* data = process.processData();
    Mesh* mesh = data ? data->meshes.value(args.value(0), nullptr) : nullptr;
    if(!mesh)
      return process.setErrorMessage(QString("No mesh of stack '%1' to reset").arg(args.value(0)));
    mesh->reset();
    return true;
  }
  case WindowRequest::SetStatus:
    // Only the exact text "true" sets the flag; "True" or "1" gives false.
    Information::setStatus(args.value(0), args.size() > 1 && args[1] == "true");
    return true;
  case WindowRequest::LoadView:
  case WindowRequest::SaveView:
  case WindowRequest::TakeSnapshot:
  case WindowRequest::InfoMessage:
  case WindowRequest::GetSelectPixels:
    return process.setErrorMessage(QString("%1 needs the main window").arg(process.name()));
  case WindowRequest::MayEmptyStores:  // nobody to ask: the read goes on and its status names the stores
  default:
    return true;
  }
}

}
