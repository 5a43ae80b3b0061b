// The distributed neighbourhood, the distributed vertex and edge objects, and the block-sparse
// product over them.

#include "SolverTestUtil.h"

#include "ThrownText.h"

#include "base/Environment.h"

#include <functional>
#include <random>

using namespace vlt;
using namespace vlt::test;

namespace {

using Nhbd = DistNhbd<CCStructure>;
using M1 = Matrix<1, 1, double>;
using M2 = Matrix<2, 2, double>;

// Copies the device side into a host vector, so that a whole buffer can be compared and printed at
// once.
std::vector<unsigned> deviceBuffer(const Nhbd& nhbd)
{
  return std::vector<unsigned>(nhbd.deviceNhbd->begin(), nhbd.deviceNhbd->end());
}

TEST(DistNhbd, WriteBuildsTheCompressedNeighbourhood)
{
  struct Case {
    const char* name;
    std::size_t vertices;
    std::vector<std::pair<unsigned, unsigned>> edges;
    int dimension;
    // Two entries per edge, one for either direction; 0 when the edges are the rows.
    std::uint32_t entries;
    // With n rows, the first n + 1 numbers are offsets into this same buffer, so the first is n +
    // 1. Row r owns the places from buffer[r] up to buffer[r + 1], filled with pairs of neighbour
    // and entry. In the triangle, row 1 spans 8 to 12 and holds 0, 1, 2, 2: neighbour 0 by entry
    // 1, neighbour 2 by entry 2. An isolated vertex has two equal offsets, as the 6, 6 below.
    std::vector<unsigned> buffer;
  };
  const std::vector<Case> cases = {
    // Row 0 meets 1 by entry 0 and 2 by entry 4, row 1 meets 0 by 1 and 2 by 2, row 2 meets 0 by 5
    // and 1 by 3.
    {"triangle", 3, {{0, 1}, {1, 2}, {0, 2}}, 0, 6, {4, 8, 12, 16, 1, 0, 2, 4, 0, 1, 2, 2, 0, 5, 1, 3}},
    {"no edges", 3, {}, 0, 0, {4, 4, 4, 4}},
    {"no vertices", 0, {}, 0, 0, {1}},
    {"isolated vertex", 3, {{0, 2}}, 0, 2, {4, 6, 6, 8, 2, 0, 0, 1}},
    {"two edges, one pair", 2, {{0, 1}, {1, 0}}, 0, 4, {3, 7, 11, 1, 0, 1, 3, 0, 1, 0, 2}},
    {"edges as rows", 3, {{0, 1}, {1, 2}}, 1, 0, {3, 3, 3}},
  };
  for(const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Graph g(c.vertices, c.edges);
    Nhbd nhbd(&g.cs);
    // Has to be set before write(), which builds the rows from the cells of this dimension.
    nhbd.dimension = c.dimension;
    nhbd.write();
    EXPECT_EQ(nhbd.numVertices, c.dimension == 0 ? c.vertices : c.edges.size());
    EXPECT_EQ(nhbd.numEdgeEntries, c.entries);
    EXPECT_EQ(nhbd.bufferSize, c.buffer.size());
    EXPECT_EQ(deviceBuffer(nhbd), c.buffer);
    // The map holds the entry of +e; that of -e is the next one, 2j + 1. The parallel edges of
    // "two edges, one pair" therefore keep four distinct entries although they join the same
    // vertices.
    if(c.dimension == 0) {
      for(std::size_t j = 0; j < g.edges.size(); ++j)
        EXPECT_EQ(nhbd.edgeIndex.at(g.edges[j]), 2 * j);
    }
  }
}

struct VertexRecord {
  V2 value;
  M2 block;
};
struct EdgeRecord {
  M1 block;
};

TEST(DistObjects, WriteAndReadMirrorTheRecords)
{
  Graph g(3, {{0, 1}, {1, 2}});
  Nhbd nhbd(&g.cs);
  nhbd.write();

  // Vertex 1 is left out on purpose, to see what write() does with a row that has no record.
  AttrMap<CCIndex, VertexRecord> vertexMap;
  vertexMap[g.vertices[0]].value = V2(1, 2);
  vertexMap[g.vertices[2]].value = V2(5, 6);
  DistVertexAttr<Nhbd, VertexRecord, V2> values(&nhbd, &vertexMap, &VertexRecord::value);
  values.write();
  // The vertex without a record got a zero one; the device holds the rows in vertex order.
  EXPECT_EQ(vertexMap.size(), 3u);
  EXPECT_EQ(std::vector<V2>(values.deviceData->begin(), values.deviceData->end()),
            (std::vector<V2>{V2(1, 2), V2(0, 0), V2(5, 6)}));
  // The host value is wiped first, so the check after read() can pass only if the value came back
  // from the device.
  vertexMap[g.vertices[0]].value = V2();
  values.read();
  EXPECT_EQ(vertexMap[g.vertices[0]].value, V2(1, 2));

  // +e and -e are separate records; entry 2j is +e of the j-th edge.
  AttrMap<ccf::OrientedObject<CCIndex>, EdgeRecord> orientedMap;
  // Edge 1 is used rather than edge 0, so the entries looked at are 2 and 3 and a missing offset
  // would show.
  orientedMap[+g.edges[1]].block(0, 0) = 7;
  orientedMap[-g.edges[1]].block(0, 0) = 8;
  DistEdgeAttr<Nhbd, EdgeRecord, M1> oriented(&nhbd, &orientedMap, &EdgeRecord::block);
  oriented.write();
  EXPECT_EQ((*oriented.deviceData)[2](0, 0), 7);
  EXPECT_EQ((*oriented.deviceData)[3](0, 0), 8);
  // With the map empty, read() has to create the records again and not just fill existing ones.
  orientedMap.clear();
  oriented.read();
  EXPECT_EQ(orientedMap[-g.edges[1]].block(0, 0), 8);

  // One record serves both entries of an edge.
  AttrMap<CCIndex, EdgeRecord> edgeMap;
  edgeMap[g.edges[0]].block(0, 0) = 3;
  DistEdgeSymmetricAttr<Nhbd, EdgeRecord, M1> symmetric(&nhbd, &edgeMap, &EdgeRecord::block);
  symmetric.write();
  EXPECT_EQ((*symmetric.deviceData)[0](0, 0), 3);
  EXPECT_EQ((*symmetric.deviceData)[1](0, 0), 3);
  // Entries 0 and 1 both lead back to this one record when it is read.
  edgeMap.clear();
  symmetric.read();
  EXPECT_EQ(edgeMap[g.edges[0]].block(0, 0), 3);
}

TEST(DistObjects, RefusalsCarryTheirTexts)
{
  // The third vertex has no edge but still counts as a row, hence the 3 in the size mismatch text
  // below.
  Graph g(3, {{0, 1}});
  Nhbd nhbd(&g.cs);
  nhbd.write();
  // The two work objects are built without an attribute map, so they have nothing on the host to
  // copy from or to. The vertex attribute below has a map but is never written, so its device
  // buffer is still empty when it is read.
  DistVertex<Nhbd, V1> workVector(&nhbd);
  DistEdge<Nhbd, M1> workEdges(&nhbd);
  AttrMap<CCIndex, VertexRecord> map;
  DistVertexAttr<Nhbd, VertexRecord, M2> neverWritten(&nhbd, &map, &VertexRecord::block);

  const std::vector<std::pair<std::function<void()>, std::string>> cases = {
    {[&] { workVector.write(); }, "Error: Distributed vector has no host storage"},
    {[&] { workVector.read(); }, "Error: Distributed vector has no host storage"},
    {[&] { workEdges.write(); }, "Error: Distributed edge has no host storage"},
    {[&] { workEdges.read(); }, "Error: Distributed edge has no host storage"},
    {[&] { neverWritten.read(); }, "Error: Distributed vector size mismatch on device buffer, actual 0, expected 3"},
  };
  for(const auto& c : cases)
    EXPECT_EQ(thrownText(c.first), c.second);
}

// y = A x with random blocks on a small triangulated grid with an isolated vertex, against the
// dense product of numpy.
template <std::size_t N> void checkBlockProduct(int threads)
{
  using V = Vector<N, double>;
  using M = Matrix<N, N, double>;
  struct Rec {
    V x, y;
    M diag;
  };
  struct ERec {
    M off;
  };
  // The pairs serve twice: they build the graph, and their order later ties edge j to its place in
  // the dense matrix.
  std::vector<std::pair<unsigned, unsigned>> ends;
  const unsigned w = 4, h = 3;
  for(unsigned r = 0; r < h; ++r)
    for(unsigned c = 0; c < w; ++c) {
      const unsigned i = r * w + c;
      if(c + 1 < w)
        ends.emplace_back(i, i + 1);
      // The vertical edges run from the higher index to the lower, such as (4, 0), unlike the
      // horizontal and diagonal ones. So +e lies below the diagonal of the matrix for some edges
      // and above it for others.
      if(r + 1 < h)
        ends.emplace_back(i + w, i);
      if(c + 1 < w && r + 1 < h)
        ends.emplace_back(i, i + w + 1);
    }
  // The additional vertex, number 12, is in no pair, so its row of the product is the diagonal
  // block alone.
  Graph g(w * h + 1, ends);
  Nhbd nhbd(&g.cs);
  nhbd.write();

  // A fixed seed, different for each block size, makes a failure repeatable.
  std::mt19937 random(17 + N);
  std::uniform_real_distribution<double> value(-1, 1);
  auto randomBlock = [&] {
    M m;
    for(std::size_t i = 0; i < N; ++i)
      for(std::size_t j = 0; j < N; ++j)
        m(i, j) = value(random);
    return m;
  };
  AttrMap<CCIndex, Rec> vertexMap;
  AttrMap<ccf::OrientedObject<CCIndex>, ERec> edgeMap;
  const std::size_t n = g.vertices.size();
  std::vector<std::vector<double>> dense(n * N, std::vector<double>(n * N, 0.0));
  std::vector<double> x(n * N);
  // Adds a block at its scalar place: with N = 2, component (1, 0) of the block in row 3, column 1
  // lands in dense[7][2].
  auto addBlock = [&](std::size_t row, std::size_t col, const M& m) {
    for(std::size_t i = 0; i < N; ++i)
      for(std::size_t j = 0; j < N; ++j)
        dense[row * N + i][col * N + j] += m(i, j);
  };
  for(std::size_t r = 0; r < n; ++r) {
    Rec& rec = vertexMap[g.vertices[r]];
    rec.diag = randomBlock();
    addBlock(r, r, rec.diag);
    for(std::size_t i = 0; i < N; ++i)
      x[r * N + i] = rec.x[i] = value(random);
  }
  // +e carries the block in row a, column b, and -e the one in row b, column a. They are drawn
  // independently, so the matrix is not symmetric and a product that mixed up the two directions
  // would differ.
  for(std::size_t j = 0; j < g.edges.size(); ++j) {
    const std::size_t a = ends[j].first, b = ends[j].second;
    addBlock(a, b, edgeMap[+g.edges[j]].off = randomBlock());
    addBlock(b, a, edgeMap[-g.edges[j]].off = randomBlock());
  }

  DistVertexAttr<Nhbd, Rec, V> xs(&nhbd, &vertexMap, &Rec::x), ys(&nhbd, &vertexMap, &Rec::y);
  DistVertexAttr<Nhbd, Rec, M> diag(&nhbd, &vertexMap, &Rec::diag);
  DistEdgeAttr<Nhbd, ERec, M> off(&nhbd, &edgeMap, &ERec::off);
  // The product works on the device data, so the operands are written before it. ys is not
  // written: the product fills it and read() brings it back into the records.
  xs.write();
  diag.write();
  off.write();
  DMatrix<Nhbd, M, V, double> A(&nhbd, &diag, &off);
  DVector<Nhbd, M, V, double> xv(&nhbd, &xs), yv(&nhbd, &ys);
  // The thread count is global, so it is put back right after the product, before anything that
  // could end this function early.
  const int saved = vltOmpNumThreads;
  vltSetOmpNumThreads(threads);
  yv = A * xv;
  vltSetOmpNumThreads(saved);
  ys.read();

  QJsonArray rows;
  for(const auto& row : dense)
    rows.append(toJson(row));
  const OracleResult r = runOracle("dense", QJsonObject{{"A", rows}, {"x", toJson(x)}});
  SOLVER_ORACLE_OR_SKIP(r);
  const std::vector<double> expected = fromJson(r.json()["y"]);
  ASSERT_EQ(expected.size(), n * N);
  // An inner vertex has six neighbours, so a component sums at most 7 N products of numbers within
  // -1 and 1; rounding stays far below 1e-12.
  for(std::size_t v = 0; v < n; ++v)
    for(std::size_t i = 0; i < N; ++i)
      EXPECT_NEAR(vertexMap[g.vertices[v]].y[i], expected[v * N + i], 1e-12) << "row " << v << " component " << i;
}

TEST(DistAlgebra, BlockProductMatchesTheDenseProduct)
{
  // 0 stands for all threads. The seed depends on N alone, so both rounds multiply the same matrix
  // and vector.
  for(int threads : {1, 0}) {
    SCOPED_TRACE(threads == 1 ? "one thread" : "all threads");
    checkBlockProduct<1>(threads);
    checkBlockProduct<2>(threads);
  }
}

} // namespace
