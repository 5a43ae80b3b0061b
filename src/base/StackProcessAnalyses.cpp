#include "StackProcessAnalyses.hpp"

#include "base/Environment.h"
#include "base/Units.h"
#include "core/Registration.h"
#include "data/Stack.h"
#include "data/Store.h"
#include "io/SaveFile.h"

#include <QTextStream>

#include <omp.h>

#include <algorithm>
#include <vector>

namespace vlt {

ComputeVolume::ComputeVolume(const Process& parent) : Process(parent)
{
  setName("Stack/Analyses/Compute Volumes");
  setDesc("Compute the volumes of the labels, number of voxels x voxel size.");
  setIcon(QIcon(":/images/CellFiles3D.png"));
  addParm("File Name", "The name of the file to write the data", "");
}

bool ComputeVolume::run()
{
  const Stack* stack = currentStack();
  if(!stack)
    throw QString("%1::run No current stack").arg(name());
  return run(stack->currentStore(), parm("File Name"));
}

bool ComputeVolume::run(const Store* store, const QString& fileName)
{
  if(!store)
    throw QString("%1::run No current store").arg(name());
  // The table goes beside the target first, so a failed write keeps the old file.
  SaveFile file(fileName);
  if(!file.open())
    return setErrorMessage(QString("Error, cannot open file '%1' for writing").arg(fileName));

  // One counter per voxel value. Each thread counts its block of voxels into its own table, and
  // the tables are summed, so the pass stays linear in the voxels whatever the number of labels.
  constexpr size_t values = 65536;
  const HostVector<ushort>& data = store->data();
  const long n = long(data.size());
  const int threads = std::max(1, std::min<int>(vltOmpNumThreads, int(n / (1 << 20)) + 1));
  std::vector<quint64> counts(values * size_t(threads), 0);
#pragma omp parallel num_threads(threads)
  {
    quint64* own = counts.data() + values * size_t(omp_get_thread_num());
#pragma omp for schedule(static)
    for(long i = 0; i < n; ++i)
      ++own[data[size_t(i)]];
  }
  for(int t = 1; t < threads; ++t)
    for(size_t v = 0; v < values; ++v)
      counts[v] += counts[values * size_t(t) + v];

  const Vector<3, double> step = store->stackStep();
  const float voxel = float(step[0] * step[1] * step[2]);

  QByteArray table;
  QTextStream out(&table);
  out.setCodec("UTF-8");
  out << QString("Label,Volume (%1)").arg(UM3) << '\n';
  for(size_t label = 1; label < values; ++label)
    if(counts[label] != 0)
      out << label << ',' << float(counts[label]) * voxel << '\n';
  out.flush();
  if(!file.write(table) || !file.commit())
    return setErrorMessage(QString("Error, cannot write file '%1': %2").arg(fileName, file.errorString()));
  return true;
}

VLT_REGISTER_PROCESS(ComputeVolume);

}
