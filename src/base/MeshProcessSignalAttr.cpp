/*
 * Manages mesh signals as named attributes: erases selected entries, renames, sets units, deletes,
 * fills a signal from a cell axis, and carries values between faces and vertices. A run() resolves
 * the stack's mesh and the signal name, where a blank name stands for the current signal, and then
 * calls an overload or a helper on the attribute maps. Most work is a single step, but renaming
 * takes two: initialize() asks for the new name and keeps it in a member that run() reads
 * afterwards. Missing signals are reported by throwing a QString before anything is changed.
 */
#include "MeshProcessSignalAttr.hpp"

#include "ui_RenameDlg.h"

#include "algo/CellSets.h"
#include "algo/FaceAttr.h"
#include "cc/CCStructure.h"
#include "data/Mesh.h"
#include "geom/SymmetricTensor.h"

#include <QDialog>

#include <vector>

namespace vlt {

// ---- MeshEraseSignal ------------------------------------------------------------------------

MeshEraseSignal::MeshEraseSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Erase Signal");
  setDesc("Erase signal from selection.");
  setIcon(QIcon(":/images/EraseLabel.png"));
  addParm("Stack", "Stack name, empty for current", "");
}

MeshEraseSignal::~MeshEraseSignal() = default;

bool MeshEraseSignal::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  return run(mesh, mesh.signal());
}

// Removes entries, not the signal: even with every cell selected the attribute remains under its
// name, merely empty. Erased cells read as the signal's default from then on.
bool MeshEraseSignal::run(Mesh& mesh, const QString& signalName)
{
  if(!mesh.signalExists(signalName))
    throw errorText(QString("Signal '%1' does not exist").arg(signalName));
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);
  const AttrMap<CCIndex, CCIndexData>& ia = mesh.indexAttr();
  // The map must not change while it is walked.
  std::vector<CCIndex> selected;
  // Walks the signal rather than the complex, so cells of any dimension are covered and a selected
  // cell without a value needs no handling.
  for(const auto& entry : signal)
    if(ia[entry.first].selected)
      selected.push_back(entry.first);
  for(CCIndex c : selected)
    signal.erase(c);
  return true;
}

// ---- MeshRenameSignal -----------------------------------------------------------------------

MeshRenameSignal::MeshRenameSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Rename Signal");
  setDesc("Rename a signal; the new name is asked for when the process starts.");
  setIcon(QIcon(":/images/Process.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Signal Name", "Signal name, blank for current", "");
}

MeshRenameSignal::~MeshRenameSignal() = default;

// Has to precede run() for a rename to succeed, since it supplies the new name. Returning false
// reports that the dialog was cancelled; the name is then still empty.
bool MeshRenameSignal::initialize(QWidget* parent)
{
  // A name typed for an earlier run is not this run's: without a dialog there is none.
  _newName.clear();
  // Without a parent widget there is no dialog, so a following run() throws "New signal name
  // empty" for an existing signal. Callers without a window use the overload that takes the new
  // name.
  if(!parent)
    return true;
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  const QString signalName = parm("Signal Name").isEmpty() ? mesh.signal() : parm("Signal Name");
  // Checked before the dialog opens, so nobody types a name for a signal that is not there; the
  // overload of run() checks again, as it can be called by itself.
  if(!mesh.signalExists(signalName))
    throw errorText(QString("Signal '%1' does not exist").arg(signalName));
  QDialog dialog(parent);
  Ui_RenameDlg form;
  form.setupUi(&dialog);
  dialog.setWindowTitle(QString("Rename signal '%1'").arg(signalName));
  // The field starts with the old name, and accepting it unchanged makes run() succeed without
  // doing anything.
  form.newName->setText(signalName);
  if(dialog.exec() != QDialog::Accepted)
    return false;
  _newName = form.newName->text();
  return true;
}

bool MeshRenameSignal::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  return run(mesh, parm("Signal Name").isEmpty() ? mesh.signal() : parm("Signal Name"), _newName);
}

namespace {

// T must be the type the signal is stored with. The two names must differ, as the target is
// emptied before the source is walked; run() returns early for equal names.
template <typename T> void copySignal(Mesh& mesh, const QString& from, const QString& to)
{
  const AttrMap<CCIndex, T>& source = mesh.signalAttr<T>(from);
  AttrMap<CCIndex, T>& target = mesh.signalAttr<T>(to);
  target.clear();
  for(const auto& entry : source)
    target.insert(entry);
  // The default goes along because cells without an entry read it; otherwise they could change
  // value through the rename.
  target.defaultVal() = source.defaultVal();
}

} // namespace

// Works by copying everything to the new name and then erasing the old one. The checks come first,
// so a refused rename leaves both names as they were.
bool MeshRenameSignal::run(Mesh& mesh, const QString& signalName, const QString& newName)
{
  if(!mesh.signalExists(signalName))
    throw errorText(QString("Signal '%1' does not exist").arg(signalName));
  if(newName.isEmpty())
    throw errorText("New signal name empty");
  if(newName == signalName)
    return true;
  // Renaming onto another signal would silently drop that one.
  if(mesh.signalExists(newName))
    throw errorText(QString("Signal '%1' already exists").arg(newName));

  // The stored type picks the copy's value type. The last branch takes whatever is not one of the
  // four named types as a colour, so a new signal type needs a branch of its own here.
  const QString type = mesh.signalType(signalName);
  if(type == QLatin1String("Int"))
    copySignal<int>(mesh, signalName, newName);
  else if(type == QLatin1String("Double"))
    copySignal<double>(mesh, signalName, newName);
  else if(type == QLatin1String("Point2d"))
    copySignal<Vector<2, double>>(mesh, signalName, newName);
  else if(type == QLatin1String("Point3d"))
    copySignal<Vector<3, double>>(mesh, signalName, newName);
  else
    copySignal<Color<unsigned char>>(mesh, signalName, newName);
  // Colour map, bounds and unit are kept beside the values and are not covered by copySignal().
  // All three must be read before signalErase() removes the old name.
  const ColorMap colorMap = mesh.signalColorMap(signalName);
  mesh.signalColorMap(newName) = colorMap;
  mesh.setSignalBounds(mesh.signalBounds(signalName), newName);
  mesh.setSignalUnit(mesh.signalUnit(signalName), newName);
  mesh.signalErase(signalName);
  // The current signal moves to the new name only if the old name is still current, so renaming
  // some other signal does not switch the display.
  if(mesh.signal() == signalName)
    mesh.setSignal(newName);
  // Comes last, when the old name is gone and the new one is complete, so the choices are built
  // from the final set of signals.
  mesh.updateDrawChoices();
  return true;
}

// ---- MeshSetSignalUnit ----------------------------------------------------------------------

MeshSetSignalUnit::MeshSetSignalUnit(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Set Signal Unit");
  setDesc("Set the signal unit");
  setIcon(QIcon(":/images/Process.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Signal Name", "Signal name, blank for current", "");
  addParm("Signal Unit", "Signal unit", "");
}

MeshSetSignalUnit::~MeshSetSignalUnit() = default;

bool MeshSetSignalUnit::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  const QString signalName = parm("Signal Name").isEmpty() ? mesh.signal() : parm("Signal Name");
  // An empty name passes this check on purpose: it means that the parameter is blank and no signal
  // is current, which setSignalUnit() then refuses below with a message of its own.
  if(!signalName.isEmpty() && !mesh.signalExists(signalName))
    throw errorText(QString("No signal named: %1").arg(signalName));
  // A blank unit is handed on like any other text. Failure here sets the error message and returns
  // false, whereas an unknown name throws.
  if(!mesh.setSignalUnit(parm("Signal Unit"), signalName))
    return setErrorMessage(errorText("No signal name and no current signal"));
  return true;
}

// ---- MeshDeleteSignal -----------------------------------------------------------------------

MeshDeleteSignal::MeshDeleteSignal(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Delete Signal");
  setDesc("Delete the entire signal attribute.");
  setIcon(QIcon(":/images/DeleteLabel.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("Signal Name", "Signal name, blank for current", "");
}

MeshDeleteSignal::~MeshDeleteSignal() = default;

bool MeshDeleteSignal::run()
{
  Mesh& mesh = requireStackMesh(parm("Stack"), MissingStack::StackNotFound);
  return run(mesh, parm("Signal Name").isEmpty() ? mesh.signal() : parm("Signal Name"));
}

// Drops the whole attribute whatever the selection, in contrast to MeshEraseSignal, which removes
// entries and keeps the signal.
bool MeshDeleteSignal::run(Mesh& mesh, const QString& signalName)
{
  if(!mesh.signalExists(signalName))
    throw errorText(QString("Signal '%1' does not exist").arg(signalName));
  mesh.signalErase(signalName);
  return true;
}

// ---- MeshSignalFromAxis ---------------------------------------------------------------------

MeshSignalFromAxis::MeshSignalFromAxis(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/From Axis");
  setDesc("Generate a signal from the principal direction of an axis");
  addParm("Axis Name", "Axis to use", "");
  addParm("Signal Type", "Type of heat, 1st or 2nd principal direction, or anisotropy", "First",
          {"First", "Second", "Aniso"});
  addParm("Signal Name", "Name of output signal", "");
}

MeshSignalFromAxis::~MeshSignalFromAxis() = default;

bool MeshSignalFromAxis::run()
{
  // Always the current stack's mesh and its current complex.
  Mesh& mesh = requireStackMesh(QString(), MissingStack::InvalidStack);
  const QString cc = requireCC(mesh, QString());
  const QString axisName = parm("Axis Name");
  if(axisName.isEmpty())
    throw errorText("No cell axis specified");
  // Tested before axisAttr() is called, so a mistyped name ends in a message naming the axis and
  // the complex.
  if(!mesh.axisExists(cc, axisName))
    throw errorText(QString("Axis %1 for %2 does not exist").arg(axisName, cc));
  const AttrMap<CCIndex, SymmetricTensor>& axis = mesh.axisAttr(cc, axisName);
  const QString type = parm("Signal Type");
  if(type.isEmpty())
    throw errorText("No signal type specified");
  // Without a given name, axis "Growth" with type "First" writes to "Growth-First". An existing
  // signal of that name is written into, not replaced.
  const QString signalName = parm("Signal Name").isEmpty() ? axisName + '-' + type : parm("Signal Name");
  AttrMap<CCIndex, double>& signal = mesh.signalAttr<double>(signalName);
  mesh.updateProperties(cc);
  return run(axis, type, signal);
}

// The type chooses which eigenvalue of the tensor is stored, "first" being index 0 and "second"
// index 1, in any case of letters. It is settled before the loop, so an unusable type throws with
// no value written.
bool MeshSignalFromAxis::run(const AttrMap<CCIndex, SymmetricTensor>& axis, const QString& signalType,
                             AttrMap<CCIndex, double>& signal)
{
  const QString type = signalType.toLower();
  std::size_t value;
  if(type == QLatin1String("first"))
    value = 0;
  else if(type == QLatin1String("second"))
    value = 1;
  else if(type == QLatin1String("aniso"))
    throw errorText("Anisotropy not implemented");
  else
    throw errorText(QString("Unknown signal type: %1").arg(signalType));
  // Cells with an axis are overwritten; entries of other cells stay, since the signal is not
  // emptied first.
  for(const auto& entry : axis)
    signal[entry.first] = entry.second.evals()[value];
  return true;
}

// ---- MeshFaceSignalFromVertices, MeshFaceSignalToVertices -----------------------------------

MeshFaceSignalFromVertices::MeshFaceSignalFromVertices(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Face Signal from Vertices");
  setDesc("Copy the face signal from the average of the vertices.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Signal", "Name of the signal to copy, empty for current", "");
}

MeshFaceSignalFromVertices::~MeshFaceSignalFromVertices() = default;

bool MeshFaceSignalFromVertices::run()
{
  const SignalTarget t = requireStackTarget("No current signal");
  t.mesh->updateProperties(t.cc);
  // Reads and writes the same signal: the vertices' entries are the source and the active faces'
  // entries are replaced.
  return faceAttrFromVertices(t.cs(), t.values(), activeFaces(t.cs(), t.indexAttr()));
}

MeshFaceSignalToVertices::MeshFaceSignalToVertices(const Process& parent) : SignalProcess(parent)
{
  setName("Mesh/Signal/Face Signal to Vertices");
  setDesc("Copy the vertex signal from the average of the faces.");
  setIcon(QIcon(":/images/SmoothColor.png"));
  addParm("Stack", "Stack name, empty for current", "");
  addParm("CC Name", "Cell complex name, empty for current", "");
  addParm("Signal", "Name of the signal to copy, empty for current", "");
}

MeshFaceSignalToVertices::~MeshFaceSignalToVertices() = default;

bool MeshFaceSignalToVertices::run()
{
  const SignalTarget t = requireStackTarget("No current signal");
  t.mesh->updateProperties(t.cc);
  // The opposite direction, again within one signal. As both directions average, running one after
  // the other smooths the values and does not in general restore them.
  return faceAttrToVertices(t.cs(), t.values(), activeVertices(t.cs(), t.indexAttr()));
}

} // namespace vlt
