// Reading and writing a CSV table of 10^6 rows x 10 columns, beside pandas' read_csv and to_csv on
// the same file in the same run.

#include "PeerTime.h"

#include "data/CSVData.h"

#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <string>

using namespace vlt;

namespace {

// Times CSVData parsing and serialising one table beside pandas doing the same work. A shared
// fixture builds the table and its file on first use, before the timed loops begin, and keeps both
// until the program exits. The load benchmark reads that file, and the save benchmark writes a
// sibling of it, so the input stays as it was made.
constexpr int Rows = 1000000, Columns = 10;

// The table and its file, made once: numbers of a few digits and short words.
struct Fixture {
  QTemporaryDir dir;
  QString file;
  CSVData table;
  Fixture()
  {
    file = dir.filePath("table.csv");
    for(int c = 0; c < Columns; ++c)
      table.addColumn(QString("col%1").arg(c), false);
    unsigned x = 12345;
    for(int r = 0; r < Rows; ++r) {
      QStringList row;
      for(int c = 0; c < Columns; ++c) {
        // Unsigned arithmetic wraps modulo 2^32, and the seed is fixed, so each run gets the same
        // table.
        x = x * 1103515245u + 12345u;
        // Columns 2, 5 and 8 hold words, the rest numbers of six significant digits: a remainder
        // of 50000 gives 50000 / 7, written as 7142.86.
        row << (c % 3 == 2 ? QString("w%1").arg(x % 977) : QString::number(double(x % 100000) / 7.0, 'g', 6));
      }
      table.addRow(row);
    }
    // This local file closes when the constructor returns, so its data is flushed before a
    // benchmark or the python process reads it.
    QFile f(file);
    if(f.open(QIODevice::WriteOnly))
      f.write(table.toCsv());
  }
};

Fixture& fixture()
{
  static Fixture f;
  return f;
}

void BM_CSVLoad(benchmark::State& state)
{
  Fixture& f = fixture();
  for(auto _ : state) {
    QFile in(f.file);
    if(!in.open(QIODevice::ReadOnly)) {
      state.SkipWithError("cannot read the table file");
      return;
    }
    // A new table per pass keeps rows from piling up; opening, reading and freeing are timed too.
    CSVData t;
    t.fromCsv(in.readAll());
    if(t.rows() != quint64(Rows))
      state.SkipWithError("wrong row count");
  }
}
BENCHMARK(BM_CSVLoad)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_CSVSave(benchmark::State& state)
{
  Fixture& f = fixture();
  for(auto _ : state) {
    QFile out(f.file + ".ours.csv");
    if(!out.open(QIODevice::WriteOnly) || out.write(f.table.toCsv()) <= 0)
      state.SkipWithError("cannot write the table file");
  }
}
BENCHMARK(BM_CSVSave)->Unit(benchmark::kMillisecond)->Iterations(3);

void pandas(benchmark::State& state, const char* op)
{
  // Calling fixture() here makes the file exist before the command runs, even when only a pandas
  // benchmark is selected.
  bench::peerTime(state,
                  "/usr/bin/python3 " VLT_SOURCE_DIR "/bench/libvlt/csv_pandas.py '" + fixture().file.toStdString() + "' " + op,
                  "python3 with pandas is not available");
}

void BM_CSVLoad_pandas(benchmark::State& state) { pandas(state, "read"); }
BENCHMARK(BM_CSVLoad_pandas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

void BM_CSVSave_pandas(benchmark::State& state) { pandas(state, "write"); }
BENCHMARK(BM_CSVSave_pandas)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);

}
