#pragma once

// The frame of the processes on mesh signals and labels ("Mesh/Signal/...", "Mesh/Segmentation/...").
//
// Each such process has two layers. run() reads its string parameters by name (numbers with
// QString::toDouble and friends, unchecked, so a text that is not a number counts as 0; yes/no
// values with stringToBool), resolves the mesh, cell complex and signal with the helpers of
// SignalProcess below, calls a public typed run(...) and then publishes the result (display
// range, unit, update notice, status). The typed run takes the data as typed arguments, reads no
// parameter, and is what other processes call directly.
//
// Failures are QString texts thrown by value: "<menu path>::run <what>" (other separators where a
// process says so, see errorText). Per-cell work runs in parallelCells/progressCells: a static
// partition over vltOmpNumThreads threads, each cell writing only its own result, results
// buffered apart from the input so a cancelled run leaves the input as it was.

#include "base/Environment.h"
#include "base/Progress.h"
#include "base/UserCancel.h"
#include "cc/CCIndex.h"
#include "core/Process.h"

#include <omp.h>

#include <QString>

#include <cstddef>
#include <cstdint>

class QWidget;

namespace vlt {

class CCStructure;
class Mesh;
struct CCIndexData;
template <typename K, typename V> class AttrMap;

// The signal of doubles of that name, for reading: an empty map (default 0) when the mesh has no
// such signal, which is then not created.
const AttrMap<CCIndex, double>& readSignal(Mesh& mesh, const QString& name);

namespace detail {
// Runs body(begin, end) on each of vltOmpNumThreads threads, thread t taking the t-th of
// consecutive blocks of [0, n) (the first n mod T blocks one longer).
template <typename Body> void forEachBlock(std::size_t n, Body&& body)
{
#pragma omp parallel num_threads(vltOmpNumThreads > 0 ? vltOmpNumThreads : 1)
  {
    const std::size_t t = std::size_t(omp_get_thread_num()), count = std::size_t(omp_get_num_threads());
    const std::size_t size = n / count, extra = n % count;
    const std::size_t begin = t * size + (t < extra ? t : extra);
    body(begin, begin + size + (t < extra ? 1 : 0));
  }
}
} // namespace detail

// Calls op(i) for every i in [0, n) in parallel, with a static partition into blocks. op must
// not throw (an exception cannot leave a parallel region).
template <typename Op> void parallelCells(std::size_t n, Op&& op)
{
  detail::forEachBlock(n, [&](std::size_t begin, std::size_t end) {
    for(std::size_t i = begin; i < end; ++i)
      op(i);
  });
}

// parallelCells with a cancellable progress display titled `title`, polled once per cell: after
// a cancel the remaining cells are skipped, and UserCancelException is thrown once the loop is
// done. The display runs to n / threads, the length of one block, each thread reporting how far
// it is through its own block.
template <typename Op> void progressCells(const QString& title, std::size_t n, Op&& op)
{
  const int blockLength = int(n / std::size_t(vltOmpNumThreads > 0 ? vltOmpNumThreads : 1));
  progressStart(title, blockLength, true);
  detail::forEachBlock(n, [&](std::size_t begin, std::size_t end) {
    for(std::size_t i = begin; i < end; ++i)
      if(progressAdvance(int(i - begin), 1000))
        op(i);
  });
  if(!progressAdvance(blockLength, 1000))
    userCancel();
}

// What a run works on: a mesh, one of its complexes and a signal name.
struct SignalTarget {
  Mesh* mesh = nullptr;
  QString cc;
  QString signal;

  // The complex, the mesh's index attribute, and the signal's values (made when new).
  CCStructure& cs() const;
  AttrMap<CCIndex, CCIndexData>& indexAttr() const;
  AttrMap<CCIndex, double>& values() const;
};

// Base of the signal and segmentation processes: the resolution of their data with the shared
// failure texts.
class SignalProcess : public Process {
  Q_OBJECT
public:
  explicit SignalProcess(const Process& parent) : Process(parent) {}
  ~SignalProcess() override;

  // The menu path, the separator and the text: errorText("No mesh selected") gives
  // "<menu path>::run No mesh selected"; where is "::run", ":run", ":step", "::step" or "::",
  // which alone is not followed by a blank ("<menu path>::No mesh selected").
  QString errorText(const QString& what, const char* where = "::run") const;

  // Refuses a numbering of n labels from start in steps of step whose last label would pass the
  // largest one (of an int), before the run changes anything: throws "<menu path>::run Labels from
  // <start> in steps of <step> pass the largest label".
  void requireLabelsFit(std::int64_t start, std::int64_t step, std::size_t n) const;

protected:
  // The current stack's mesh; "No mesh selected" without one.
  Mesh& requireCurrentMesh(const char* where = "::run") const;

  // Texts for a "Stack" value that leads to no mesh; %1 of the two last ones is the value.
  enum class MissingStack {
    NoStackMesh,    // "No stack (mesh)"
    StackNotFound,  // "Stack not found or no current stack: %1"
    InvalidStack,   // "Invalid stack name or no current stack: %1"
  };
  // The mesh of the named stack, the current one for an empty name.
  Mesh& requireStackMesh(const QString& stack, MissingStack missing, const char* where = "::run");

  // The named cell complex of the mesh, the current one for an empty name; "No cell complex" when
  // that does not exist.
  QString requireCC(const Mesh& mesh, const QString& name, const char* where = "::run") const;

  // name, or the mesh's current signal when it is empty; `missing` ("No signal name", "No current
  // signal") when both are empty.
  QString requireSignal(const Mesh& mesh, const QString& name, const QString& missing = QStringLiteral("No signal name"),
                        const char* where = "::run") const;

  // The same for a signal the run reads: a name of no signal of the mesh throws "No signal named:
  // <name>", before the run makes it as an empty one.
  QString requireInputSignal(const Mesh& mesh, const QString& name,
                             const QString& missing = QStringLiteral("No signal name"), const char* where = "::run") const;

  // The labeling of that name the run reads, the current one for an empty name (Mesh::getLabeling;
  // "" when there is no current one): a name of no labeling throws "No labeling named: <name>".
  QString requireLabeling(Mesh& mesh, const QString& name, const char* where = "::run") const;

  // The current mesh and its current complex (no signal), or the full text noMesh or noCC thrown.
  SignalTarget requireCurrentComplex(const QString& noMesh, const QString& noCC) const;

  // Current style: the current mesh, its current complex, and the signal of the "Signal"
  // parameter or the current one, which the run reads (requireInputSignal).
  SignalTarget requireCurrentTarget(const char* where = "::run") const;
  // The same on the given mesh.
  SignalTarget requireTarget(Mesh& mesh, const char* where = "::run") const;
  // Named style: the three parameters "Stack" (MissingStack::NoStackMesh), "CC Name" and "Signal"
  // (`missing` when it and the current signal are empty).
  SignalTarget requireStackTarget(const QString& missing = QStringLiteral("No signal name"));
};

// What a process shows when its run ends: run() records the mesh, complex and signal; finalize,
// on the GUI thread, marks the complex for recolouring, shows the "Faces" render group with the
// signal as render choice and makes the signal current.
class ShownSignal {
public:
  enum class Notice { Signal, Properties };
  explicit ShownSignal(Notice notice) : _notice(notice) {}

  void clear();
  void record(Mesh* mesh, const QString& cc, const QString& signal);
  Mesh* mesh() const { return _mesh; }
  const QString& cc() const { return _cc; }
  const QString& signal() const { return _signal; }

  // Does nothing without a parent widget or a complete record; always true.
  bool show(QWidget* parent) const;

private:
  Notice _notice;
  Mesh* _mesh = nullptr;
  QString _cc;
  QString _signal;
};

} // namespace vlt
