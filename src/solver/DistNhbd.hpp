#pragma once

// The graph of a cell complex as the block-sparse solvers read it: the vertices (cells of one
// dimension) numbered as rows, every edge giving two off-diagonal entries, and a compressed
// neighbourhood buffer on the device that the block-sparse product walks row by row.
//
// Header template over the complex type, so that every library that solves instances it itself.

#include "algo/DeviceVector.h"
#include "algo/VectorOps.h"
#include "base/HostVector.h"
#include "cc/CCIndex.h"
#include "solver/ParallelBlocks.hpp"

#include <QString>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace vlt {

namespace detail {

// Runs op (an allocation or a copy of `count` elements of `elementSize` bytes). A failure is thrown
// as the QString "<what> <count> <elementSize>", followed by ", err:" and the text of a standard
// exception.
template <typename F> void distGuard(const char* what, std::size_t count, std::size_t elementSize, F&& op)
{
  const QString base = QString::fromLatin1(what) + ' ' + QString::number(count) + ' ' + QString::number(elementSize);
  try {
    op();
  } catch(const std::exception& e) {
    throw QString(base + ", err:" + QString::fromUtf8(e.what()));
  } catch(...) {
    throw base;
  }
}

} // namespace detail

template <typename CS> class DistNhbd {
public:
  // The complex must outlive the neighbourhood; nothing is numbered before write().
  explicit DistNhbd(const CS* complex) : cs(complex) {}
  DistNhbd(const DistNhbd&) = delete;
  DistNhbd& operator=(const DistNhbd&) = delete;
  virtual ~DistNhbd() { allocGPU(deviceNhbd, 0); }

  // (Re)numbers the rows and edge entries from the current complex and builds the device buffer:
  // words 0 .. numVertices are the offsets of each row's pairs (the last one is bufferSize), then
  // for every row its (column, entry) pairs ordered by column, then entry. Row i is the i-th cell
  // of cellsOfDimension(dimension); the j-th edge has the entries 2j (row of its first end, column
  // of its second, the block of +e) and 2j + 1 (the reverse, the block of -e). With a dimension
  // other than 0 there are no pairs.
  void write();

  std::uint32_t numVertices = 0;
  std::uint32_t numEdgeEntries = 0;
  std::uint32_t bufferSize = 0;
  const CS* cs;
  int dimension = 0;
  std::unique_ptr<DeviceVector<unsigned>> deviceNhbd;
  std::unordered_map<CCIndex, std::uint32_t> vertexIndex;
  std::unordered_map<CCIndex, std::uint32_t> edgeIndex;  // the first of the edge's two entries
};

template <typename CS> void DistNhbd<CS>::write()
{
  const std::vector<CCIndex>& vertices = cs->cellsOfDimension((unsigned short)dimension);
  numVertices = std::uint32_t(vertices.size());
  vertexIndex.clear();
  vertexIndex.reserve(vertices.size());
  for(std::uint32_t i = 0; i < numVertices; ++i)
    vertexIndex[vertices[i]] = i;

  HostVector<unsigned> buffer;
  if(dimension != 0) {
    numEdgeEntries = 0;
    bufferSize = numVertices + 1;
    buffer.assign(bufferSize, numVertices + 1);
  } else {
    const std::vector<CCIndex>& edges = cs->cellsOfDimension(1);
    numEdgeEntries = std::uint32_t(2 * edges.size());
    edgeIndex.clear();
    edgeIndex.reserve(edges.size());
    for(std::uint32_t j = 0; j < edges.size(); ++j)
      edgeIndex[edges[j]] = 2 * j;

    // Row and column of every entry; the threads only read vertexIndex.
    std::vector<std::uint32_t> row(numEdgeEntries), column(numEdgeEntries);
    parallelBlocks(edges.size(), solverThreads(), [&](std::size_t j) {
      const auto ends = cs->edgeBounds(edges[j]);
      const auto a = vertexIndex.find(ends.first), b = vertexIndex.find(ends.second);
      if(a == vertexIndex.end() || b == vertexIndex.end())
        throw QString("DistNhbd::write Edge %1 has an end that is not a vertex of the complex")
            .arg(QString::fromStdString(to_string(edges[j])));
      row[2 * j] = column[2 * j + 1] = a->second;
      row[2 * j + 1] = column[2 * j] = b->second;
      return true;
    });

    bufferSize = numVertices + 1 + 2 * numEdgeEntries;
    buffer.resize(bufferSize);
    std::vector<std::uint32_t> count(numVertices, 0);
    for(std::uint32_t k = 0; k < numEdgeEntries; ++k)
      ++count[row[k]];
    buffer[0] = numVertices + 1;
    for(std::uint32_t r = 0; r < numVertices; ++r)
      buffer[r + 1] = buffer[r] + 2 * count[r];
    // Scattered in entry order, so each row only needs its pairs ordered by column.
    std::vector<std::uint32_t> next(buffer.begin(), buffer.begin() + numVertices);
    for(std::uint32_t k = 0; k < numEdgeEntries; ++k) {
      const std::uint32_t p = next[row[k]];
      buffer[p] = column[k];
      buffer[p + 1] = k;
      next[row[k]] = p + 2;
    }
    unsigned* words = buffer.data();
    parallelBlocks(numVertices, solverThreads(), [&](std::size_t r) {
      const std::uint32_t begin = words[r], end = words[r + 1];
      if(end - begin > 2) {
        std::vector<std::pair<unsigned, unsigned>> pairs;
        pairs.reserve((end - begin) / 2);
        for(std::uint32_t p = begin; p < end; p += 2)
          pairs.emplace_back(words[p], words[p + 1]);
        std::sort(pairs.begin(), pairs.end());
        for(std::uint32_t p = begin, i = 0; p < end; p += 2, ++i) {
          words[p] = pairs[i].first;
          words[p + 1] = pairs[i].second;
        }
      }
      return true;
    });
  }

  detail::distGuard("DistNhbd::write Unable to allocate object of sizes", bufferSize, 12,
                    [&] { allocGPU(deviceNhbd, bufferSize); });
  detail::distGuard("DistNhbd::write Unable to copy object of sizes", bufferSize, 12,
                    [&] { copyGPU(&buffer, deviceNhbd.get()); });
}

}
