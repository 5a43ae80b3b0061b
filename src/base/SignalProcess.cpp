/*
 * Turns the string parameters of a process into a mesh, a cell complex and a signal name, or
 * throws a QString that says which of them is lacking. The target helpers resolve the mesh first,
 * then its complex, then the signal, as the last two are looked up in the mesh. ShownSignal keeps
 * the outcome of a run until show() passes it to the mesh.
 */
#include "SignalProcess.hpp"

#include "data/CCDrawParms.h"
#include "data/Mesh.h"

#include <limits>

namespace vlt {

const AttrMap<CCIndex, double>& readSignal(Mesh& mesh, const QString& name)
{
  // One shared empty map outlives each call, so the returned reference stays valid. The type is
  // asked first because signalAttr is also what values() uses to make a new signal.
  static const AttrMap<CCIndex, double> none(0.0);
  return mesh.signalType(name) == QLatin1String("Double") ? mesh.signalAttr<double>(name) : none;
}

CCStructure& SignalTarget::cs() const { return mesh->ccStructure(cc); }
AttrMap<CCIndex, CCIndexData>& SignalTarget::indexAttr() const { return mesh->indexAttr(); }
AttrMap<CCIndex, double>& SignalTarget::values() const { return mesh->signalAttr<double>(signal); }

SignalProcess::~SignalProcess() = default;

QString SignalProcess::errorText(const QString& what, const char* where) const
{
  // "%1::" runs straight into its text.
  const QLatin1String separator(where);
  return name() + separator + (separator == QLatin1String("::") ? QString() : QStringLiteral(" ")) + what;
}

void SignalProcess::requireLabelsFit(std::int64_t start, std::int64_t step, std::size_t n) const
{
  // The zero test comes first, as n - 1 would wrap for n = 0. With start 2147483640 and step 4,
  // two labels end at 2147483644 and pass; a third would be 2147483648, one above the largest int,
  // and is refused.
  if(n > 0 && start + step * std::int64_t(n - 1) > std::numeric_limits<int>::max())
    throw errorText(QString("Labels from %1 in steps of %2 pass the largest label").arg(start).arg(step));
}

Mesh& SignalProcess::requireCurrentMesh(const char* where) const
{
  Mesh* mesh = currentMesh();
  if(!mesh)
    throw errorText("No mesh selected", where);
  return *mesh;
}

Mesh& SignalProcess::requireStackMesh(const QString& stack, MissingStack missing, const char* where)
{
  if(Mesh* mesh = getMesh(stack, CurrentStack))
    return *mesh;
  switch(missing) {
  case MissingStack::NoStackMesh:
    throw errorText("No stack (mesh)", where);
  case MissingStack::StackNotFound:
    throw errorText(QString("Stack not found or no current stack: %1").arg(stack), where);
  // Leaves the switch for the throw below it, so the function either returns a mesh or throws.
  case MissingStack::InvalidStack:
    break;
  }
  throw errorText(QString("Invalid stack name or no current stack: %1").arg(stack), where);
}

QString SignalProcess::requireCC(const Mesh& mesh, const QString& name, const char* where) const
{
  const QString cc = mesh.getCCName(name, false);
  if(cc.isEmpty())
    throw errorText("No cell complex", where);
  return cc;
}

QString SignalProcess::requireSignal(const Mesh& mesh, const QString& name, const QString& missing,
                                     const char* where) const
{
  // Existence is not tested here, which lets a run name a signal it is about to make.
  const QString signal = name.isEmpty() ? mesh.signal() : name;
  if(signal.isEmpty())
    throw errorText(missing, where);
  return signal;
}

QString SignalProcess::requireInputSignal(const Mesh& mesh, const QString& name, const QString& missing,
                                          const char* where) const
{
  // The test follows the fallback, so the mesh's current signal has to exist as well.
  const QString signal = requireSignal(mesh, name, missing, where);
  if(!mesh.signalExists(signal))
    throw errorText(QString("No signal named: %1").arg(signal), where);
  return signal;
}

QString SignalProcess::requireLabeling(Mesh& mesh, const QString& name, const char* where) const
{
  const QString labeling = mesh.getLabeling(name, false);
  // An empty result is an error only if a name was asked for; otherwise it goes back to the caller
  // as no current labeling.
  if(labeling.isEmpty() && !name.isEmpty())
    throw errorText(QString("No labeling named: %1").arg(name), where);
  return labeling;
}

SignalTarget SignalProcess::requireCurrentComplex(const QString& noMesh, const QString& noCC) const
{
  SignalTarget target;
  target.mesh = currentMesh();
  // The caller's text is thrown as it stands, without the prefix of errorText.
  if(!target.mesh)
    throw noMesh;
  target.cc = target.mesh->getCCName(QString(), false);
  if(target.cc.isEmpty())
    throw noCC;
  return target;
}

SignalTarget SignalProcess::requireCurrentTarget(const char* where) const
{
  return requireTarget(requireCurrentMesh(where), where);
}

SignalTarget SignalProcess::requireTarget(Mesh& mesh, const char* where) const
{
  SignalTarget target;
  target.mesh = &mesh;
  // When both complex and signal are lacking, the complex is the one reported.
  target.cc = requireCC(*target.mesh, QString(), where);
  target.signal = requireInputSignal(*target.mesh, parm("Signal"), QStringLiteral("No signal name"), where);
  return target;
}

SignalTarget SignalProcess::requireStackTarget(const QString& missing)
{
  SignalTarget target;
  target.mesh = &requireStackMesh(parm("Stack"), MissingStack::NoStackMesh);
  target.cc = requireCC(*target.mesh, parm("CC Name"));
  target.signal = requireInputSignal(*target.mesh, parm("Signal"), missing);
  return target;
}

// A null mesh makes show() return at once.
void ShownSignal::clear() { record(nullptr, QString(), QString()); }

void ShownSignal::record(Mesh* mesh, const QString& cc, const QString& signal)
{
  _mesh = mesh;
  _cc = cc;
  _signal = signal;
}

bool ShownSignal::show(QWidget* parent) const
{
  if(!parent || !_mesh || _signal.isEmpty())
    return true;
  // The notice fixed at construction picks the update; the signal becomes current and the render
  // choice either way.
  if(_notice == Notice::Signal)
    _mesh->updateSignal(_cc);
  else
    _mesh->updateProperties(_cc);
  _mesh->setSignal(_signal);
  _mesh->drawParms(_cc).showChoice("Faces", _signal);
  return true;
}

} // namespace vlt
