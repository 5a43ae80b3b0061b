#include "cc/CCBuild.h"

#include "base/Environment.h"
#include "cc/CCStructure.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <iostream>
#include <string>
#include <unordered_map>
#include <unordered_set>

namespace vlt {

using ccf::CellStructure;
using ccf::Flip;
using ccf::FlipTable;
using ccf::NEG;
using ccf::POS;
using ccf::RO;

namespace {

constexpr std::uint32_t None = 0xffffffffu;

inline std::uint64_t pairKey(std::uint32_t a, std::uint32_t b)
{
  return a < b ? (std::uint64_t(a) << 32) | b : (std::uint64_t(b) << 32) | a;
}

struct BuildInput
{
  const std::vector<CCIndex>* vertices = nullptr;
  const std::vector<CCIndex>* edges = nullptr; // explicit edges, or null
  const std::vector<std::pair<unsigned, unsigned>>* edgePairs = nullptr;
  const std::vector<CCIndex>* faces = nullptr;
  const std::vector<std::vector<unsigned>>* faceVertices = nullptr;
  const std::vector<std::vector<unsigned>>* faceEdges = nullptr;
  const std::vector<CCIndex>* volumes = nullptr; // null: no volumes
  const std::vector<std::vector<int>>* volumeFaces = nullptr;
};

// Flips collected by local cell numbers, then written to the table with every cell's array sized
// once.
class BulkFlips
{
public:
  explicit BulkFlips(std::vector<CCIndex>& cellOfNumber) : cells(cellOfNumber) {}

  void reserve(std::size_t n) { quads.reserve(n); }
  void add(std::uint32_t j, std::uint32_t f0, std::uint32_t f1, std::uint32_t i) { quads.push_back({j, f0, f1, i}); }

  void commit(FlipTable& table, const std::function<void()>& alongside) const
  {
    table.appendNumbered(cells, quads, alongside);
  }

  std::size_t size() const { return quads.size(); }

private:
  std::vector<CCIndex>& cells;
  std::vector<std::array<std::uint32_t, 4>> quads;
};

// Pairs the border cells at one joint by the sign of ro(joint, b) * ro(b, INFTY): the flip
// (joint, negative | positive, INFTY).
void pairBorder(BulkFlips& bulk, std::uint32_t joint, std::vector<std::pair<std::uint32_t, RO>>& cells,
                std::uint32_t infty)
{
  std::vector<std::uint32_t> neg, pos;
  for(const auto& c : cells)
    (c.second == NEG ? neg : pos).push_back(c.first);
  std::size_t i = 0;
  for(; i < neg.size() && i < pos.size(); ++i)
    bulk.add(joint, neg[i], pos[i], infty);
  std::vector<std::uint32_t> rest(neg.begin() + std::ptrdiff_t(i), neg.end());
  rest.insert(rest.end(), pos.begin() + std::ptrdiff_t(i), pos.end());
  for(std::size_t k = 0; k + 1 < rest.size(); k += 2)
    bulk.add(joint, rest[k], rest[k + 1], infty);
}

// Every given index once, and none of them reserved; the lists in the order vertices, faces,
// edges, volumes, so that the first fault found is the same whichever check finds it. Indices
// from one counter lie close together: then a bit per index in their range tells them apart.
bool checkIndices(const BuildInput& in, std::string& why)
{
  const std::pair<const std::vector<CCIndex>*, const char*> lists[] = {
    {in.vertices, "vertex"}, {in.faces, "face"}, {in.edges, "edge"}, {in.volumes, "volume"}};
  std::size_t total = 0;
  std::uint64_t low = ~std::uint64_t(0), high = 0;
  for(const auto& l : lists)
    if(l.first) {
      total += l.first->size();
      for(CCIndex c : *l.first)
        if(c.isCell()) {
          low = std::min<std::uint64_t>(low, c.value);
          high = std::max<std::uint64_t>(high, c.value);
        }
    }
  const bool dense = low <= high && high - low < 64 * std::uint64_t(total) + (1u << 20);
  std::vector<std::uint64_t> bits(dense ? std::size_t((high - low) / 64 + 1) : 0, 0);
  std::unordered_set<CCIndex> seen;
  if(!dense)
    seen.reserve(total);
  for(const auto& l : lists) {
    if(!l.first)
      continue;
    for(CCIndex c : *l.first) {
      if(!c.isCell()) {
        why = std::string(l.second) + " index " + to_string(c) + " is reserved";
        return false;
      }
      bool twice;
      if(dense) {
        const std::uint64_t k = c.value - low, bit = std::uint64_t(1) << (k % 64);
        twice = (bits[std::size_t(k / 64)] & bit) != 0;
        bits[std::size_t(k / 64)] |= bit;
      } else
        twice = !seen.insert(c).second;
      if(twice) {
        why = "cell index " + to_string(c) + " is given twice";
        return false;
      }
    }
  }
  return true;
}

// The faces' corners in one list: those of face f from faceStart[f] to faceStart[f + 1]. Every
// face has at least three corners, all in range, none repeated.
bool flatFaces(const std::vector<std::vector<unsigned>>& FV, std::size_t nv, std::vector<std::uint32_t>& corner,
               std::vector<std::uint32_t>& faceStart, std::string& why)
{
  const std::size_t nf = FV.size();
  faceStart.assign(nf + 1, 0);
  for(std::size_t f = 0; f < nf; ++f)
    faceStart[f + 1] = faceStart[f] + std::uint32_t(FV[f].size());
  corner.resize(faceStart[nf]);
  std::vector<std::uint32_t> stamp(nv, None);
  for(std::size_t f = 0; f < nf; ++f) {
    const auto& fv = FV[f];
    if(fv.size() < 3) {
      why = "face " + std::to_string(f) + " has " + std::to_string(fv.size()) + " vertices";
      return false;
    }
    std::uint32_t* out = corner.data() + faceStart[f];
    for(unsigned v : fv) {
      if(v >= nv) {
        why = "face " + std::to_string(f) + " names vertex " + std::to_string(v) + " of " + std::to_string(nv);
        return false;
      }
      if(stamp[v] == f) {
        why = "face " + std::to_string(f) + " repeats vertex " + std::to_string(v);
        return false;
      }
      stamp[v] = std::uint32_t(f);
      *out++ = v;
    }
  }
  return true;
}

// The volumes' walls: per face the volumes it bounds with its sign in them (faceVolume[2f],
// [2f + 1]; faceVolumeCount[f] of them), and per volume its edges with the two faces that meet
// there, the face in which the edge runs against the volume first. Refs in range, each face once
// per volume and in at most two, every volume closed and consistently oriented.
class VolumeWalls
{
public:
  using EdgeFlip = std::array<std::uint32_t, 3>; // edge, first face, second face

  std::vector<std::pair<std::uint32_t, RO>> faceVolume;
  std::vector<unsigned char> faceVolumeCount;
  std::vector<std::vector<EdgeFlip>> edgeFlips;

  bool build(const std::vector<std::vector<int>>& volumeFaces, std::size_t nf, const std::vector<std::uint32_t>& faceStart,
             const std::vector<std::uint32_t>& sideFace, const std::vector<std::uint32_t>& sideEdge,
             const std::vector<RO>& sideOri,
             const std::vector<std::uint32_t>& edgeStart, const std::vector<std::uint32_t>& edgeSide,
             const std::vector<std::array<std::uint32_t, 2>>& edgeEnds, const std::vector<CCIndex>& V, std::string& why)
  {
    const std::size_t nw = volumeFaces.size();
    faceVolume.assign(2 * nf, {None, POS});
    faceVolumeCount.assign(nf, 0);
    edgeFlips.assign(nw, {});
    std::vector<std::uint32_t> faceStamp(nf, None);
    // A fault in the references of volume w; one in the walls of an earlier volume comes first.
    const auto refused = [&](std::size_t w, std::string text) {
      why = firstFault(volumeFaces, w, faceStart, sideEdge, sideOri, edgeEnds, V);
      if(why.empty())
        why = std::move(text);
      return false;
    };
    for(std::size_t w = 0; w < nw; ++w)
      for(int r : volumeFaces[w]) {
        if(r == 0)
          return refused(w, "volume " + std::to_string(w) + " has face reference 0");
        const long long f = (r > 0 ? (long long)r : -(long long)r) - 1;
        if(f >= (long long)nf)
          return refused(w, "volume " + std::to_string(w) + " names face " + std::to_string(f) + " of " +
                              std::to_string(nf));
        if(faceStamp[std::size_t(f)] == w)
          return refused(w, "volume " + std::to_string(w) + " names face " + std::to_string(f) + " twice");
        faceStamp[std::size_t(f)] = std::uint32_t(w);
        unsigned char& count = faceVolumeCount[std::size_t(f)];
        if(count == 2)
          return refused(w, "face " + std::to_string(f) + " lies in more than two volumes");
        faceVolume[2 * std::size_t(f) + count++] = {std::uint32_t(w), r > 0 ? POS : NEG};
      }
    // Edge by edge, the sides of each volume on it: two, of opposite orientation in the volume.
    std::vector<std::array<std::uint32_t, 3>> at; // volume, face, orientation in the volume
    bool closed = true;
    for(std::uint32_t e = 0; e + 1 < edgeStart.size() && closed; ++e) {
      at.clear();
      for(std::uint32_t i = edgeStart[e]; i < edgeStart[e + 1]; ++i) {
        const std::uint32_t s = edgeSide[i], f = sideFace[s];
        for(unsigned char k = 0; k < faceVolumeCount[f]; ++k) {
          const auto& fw = faceVolume[2 * std::size_t(f) + k];
          at.push_back({fw.first, f, std::uint32_t(sideOri[s] * fw.second)});
        }
      }
      std::sort(at.begin(), at.end());
      for(std::size_t i = 0; i < at.size(); i += 2) {
        if(i + 1 == at.size() || at[i + 1][0] != at[i][0] || (i + 2 < at.size() && at[i + 2][0] == at[i][0]) ||
           at[i][2] == at[i + 1][2]) {
          closed = false;
          break;
        }
        const bool firstNeg = RO(at[i][2]) == NEG;
        edgeFlips[at[i][0]].push_back({e, firstNeg ? at[i][1] : at[i + 1][1], firstNeg ? at[i + 1][1] : at[i][1]});
      }
    }
    if(!closed) {
      why = firstFault(volumeFaces, nw, faceStart, sideEdge, sideOri, edgeEnds, V);
      if(why.empty())
        why = "the volumes are not closed";
      return false;
    }
    return true;
  }

private:
  // The fault of the first of volumes 0 .. count - 1 that is not closed or not consistently
  // oriented, empty when there is none; their references are valid.
  static std::string firstFault(const std::vector<std::vector<int>>& volumeFaces, std::size_t count,
                                const std::vector<std::uint32_t>& faceStart,
                                const std::vector<std::uint32_t>& sideEdge, const std::vector<RO>& sideOri,
                                const std::vector<std::array<std::uint32_t, 2>>& edgeEnds, const std::vector<CCIndex>& V)
  {
    std::vector<std::array<std::uint32_t, 3>> entries; // edge, face, product
    for(std::size_t w = 0; w < count; ++w) {
      entries.clear();
      for(int r : volumeFaces[w]) {
        const std::uint32_t f = std::uint32_t((r > 0 ? r : -r) - 1);
        const RO s = r > 0 ? POS : NEG;
        for(std::uint32_t k = faceStart[f]; k < faceStart[f + 1]; ++k)
          entries.push_back({sideEdge[k], f, std::uint32_t(sideOri[k] * s)});
      }
      std::sort(entries.begin(), entries.end());
      for(std::size_t i = 0; i < entries.size();) {
        std::size_t j = i;
        while(j < entries.size() && entries[j][0] == entries[i][0])
          ++j;
        if(j - i != 2)
          return "volume " + std::to_string(w) + " is not closed at the edge between vertices " +
                 to_string(V[edgeEnds[entries[i][0]][0]]) + " and " + to_string(V[edgeEnds[entries[i][0]][1]]);
        if(entries[i][2] == entries[i + 1][2])
          return "the faces of volume " + std::to_string(w) + " are not consistently oriented";
        i = j;
      }
    }
    return std::string();
  }
};

// Builds the cells of `in` into an empty flip-table complex `out` of maximum dimension maxDim.
bool buildComplex(const BuildInput& in, CellStructure& out, std::string& why)
{
  const unsigned short maxDim = out.maxDimension();
  const std::vector<CCIndex>& V = *in.vertices;
  const std::vector<CCIndex>& F = *in.faces;
  const std::vector<std::vector<unsigned>>& FV = *in.faceVertices;
  const std::size_t nv = V.size(), nf = F.size();
  const std::size_t nw = in.volumes ? in.volumes->size() : 0;
  const bool explicitEdges = in.edges != nullptr;

  if(FV.size() != nf) {
    why = "there are " + std::to_string(nf) + " faces but " + std::to_string(FV.size()) + " face-vertex lists";
    return false;
  }
  if(explicitEdges && (in.edgePairs->size() != in.edges->size() || in.faceEdges->size() != nf)) {
    why = "the edge lists do not match the edges and faces in length";
    return false;
  }
  if(in.volumes && in.volumeFaces->size() != nw) {
    why = "there are " + std::to_string(nw) + " volumes but " + std::to_string(in.volumeFaces->size()) +
          " volume-face lists";
    return false;
  }
  if(!checkIndices(in, why))
    return false;

  // Face sides, numbered face after face: side faceStart[f] + k joins corners k and k+1 of face f.
  std::vector<std::uint32_t> corner, faceStart;
  if(!flatFaces(FV, nv, corner, faceStart, why))
    return false;
  const std::size_t ns = corner.size();
  const auto next = [&](std::uint32_t s, std::uint32_t f) { return s + 1 < faceStart[f + 1] ? s + 1 : faceStart[f]; };
  std::vector<std::uint32_t> sideFace(ns);
  for(std::uint32_t f = 0; f < nf; ++f)
    std::fill(sideFace.begin() + faceStart[f], sideFace.begin() + faceStart[f + 1], f);
  std::vector<std::uint32_t> sideEdge(ns);
  std::vector<RO> sideOri(ns);

  // Edges: tail, head and index.
  std::vector<std::array<std::uint32_t, 2>> edgeEnds;
  std::vector<CCIndex> edgeIndex;
  if(explicitEdges) {
    const auto& pairs = *in.edgePairs;
    std::unordered_map<std::uint64_t, std::uint32_t> edgeOfPair;
    edgeEnds.reserve(pairs.size());
    edgeOfPair.reserve(pairs.size());
    for(std::size_t e = 0; e < pairs.size(); ++e) {
      const unsigned a = pairs[e].first, b = pairs[e].second;
      if(a >= nv || b >= nv) {
        why = "edge " + std::to_string(e) + " names a vertex past " + std::to_string(nv);
        return false;
      }
      if(a == b) {
        why = "edge " + std::to_string(e) + " joins a vertex to itself";
        return false;
      }
      if(!edgeOfPair.emplace(pairKey(a, b), std::uint32_t(e)).second) {
        why = "edges join the same two vertices twice (edge " + std::to_string(e) + ")";
        return false;
      }
      edgeEnds.push_back({a, b});
    }
    edgeIndex = *in.edges;
    for(std::size_t f = 0; f < nf; ++f) {
      const std::size_t n = faceStart[f + 1] - faceStart[f];
      if((*in.faceEdges)[f].size() != n) {
        why = "face " + std::to_string(f) + " has " + std::to_string(n) + " vertices but " +
              std::to_string((*in.faceEdges)[f].size()) + " edges";
        return false;
      }
      for(std::size_t k = 0; k < n; ++k) {
        const std::uint32_t s = faceStart[f] + std::uint32_t(k);
        const std::uint32_t a = corner[s], b = corner[next(s, std::uint32_t(f))];
        const std::uint32_t e = (*in.faceEdges)[f][k];
        if(e >= edgeEnds.size()) {
          why = "face " + std::to_string(f) + " names edge " + std::to_string(e) + " of " +
                std::to_string(edgeEnds.size());
          return false;
        }
        if(pairKey(edgeEnds[e][0], edgeEnds[e][1]) != pairKey(a, b)) {
          why = "edge " + std::to_string(e) + " does not join corners " + std::to_string(k) + " and " +
                std::to_string((k + 1) % n) + " of face " + std::to_string(f);
          return false;
        }
        sideEdge[s] = e;
        sideOri[s] = edgeEnds[e][0] == a ? POS : NEG;
      }
    }
  } else {
    // One edge per vertex pair: sides sorted by their lower vertex, so that the sides of one pair
    // meet in a short bucket. An edge runs the way its first side does.
    std::vector<std::uint32_t> bucketStart(nv + 1, 0);
    for(std::uint32_t f = 0; f < nf; ++f)
      for(std::uint32_t s = faceStart[f]; s < faceStart[f + 1]; ++s)
        ++bucketStart[std::min(corner[s], corner[next(s, f)]) + 1];
    for(std::size_t v = 0; v < nv; ++v)
      bucketStart[v + 1] += bucketStart[v];
    // Per bucket entry the side and its other vertex.
    std::vector<std::array<std::uint32_t, 2>> bucket(ns);
    {
      std::vector<std::uint32_t> cursor(bucketStart.begin(), bucketStart.end() - 1);
      for(std::uint32_t f = 0; f < nf; ++f)
        for(std::uint32_t s = faceStart[f]; s < faceStart[f + 1]; ++s) {
          const std::uint32_t a = corner[s], b = corner[next(s, f)];
          bucket[cursor[std::min(a, b)]++] = {s, std::max(a, b)};
        }
    }
    edgeEnds.reserve(ns / 2 + 1);
    for(std::size_t v = 0; v < nv; ++v)
      for(std::uint32_t i = bucketStart[v]; i < bucketStart[v + 1]; ++i) {
        const std::uint32_t s = bucket[i][0], other = bucket[i][1];
        std::uint32_t e = None;
        for(std::uint32_t j = bucketStart[v]; j < i && e == None; ++j)
          if(bucket[j][1] == other)
            e = sideEdge[bucket[j][0]];
        const std::array<std::uint32_t, 2> ab{corner[s], corner[next(s, sideFace[s])]};
        if(e == None) {
          e = std::uint32_t(edgeEnds.size());
          edgeEnds.push_back(ab);
        }
        sideEdge[s] = e;
        sideOri[s] = edgeEnds[e][0] == ab[0] ? POS : NEG;
      }
  }
  const std::size_t ne = edgeEnds.size();
  // The sides on each edge, in side order.
  std::vector<std::uint32_t> edgeStart(ne + 1, 0);
  for(std::size_t s = 0; s < ns; ++s)
    ++edgeStart[sideEdge[s] + 1];
  for(std::size_t e = 0; e < ne; ++e)
    edgeStart[e + 1] += edgeStart[e];
  std::vector<std::uint32_t> edgeSide(ns);
  {
    std::vector<std::uint32_t> cursor(edgeStart.begin(), edgeStart.end() - 1);
    for(std::uint32_t s = 0; s < ns; ++s)
      edgeSide[cursor[sideEdge[s]]++] = s;
  }
  if(maxDim == 2)
    for(std::size_t e = 0; e < ne; ++e)
      if(edgeStart[e + 1] - edgeStart[e] > 2) {
        why = "the edge between vertices " + to_string(V[edgeEnds[e][0]]) + " and " + to_string(V[edgeEnds[e][1]]) +
              " has " + std::to_string(edgeStart[e + 1] - edgeStart[e]) + " faces";
        return false;
      }

  VolumeWalls walls;
  if(in.volumes &&
     !walls.build(*in.volumeFaces, nf, faceStart, sideFace, sideEdge, sideOri, edgeStart, edgeSide, edgeEnds, V, why))
    return false;

  // Local numbers: vertices, edges, faces, volumes, then BOTTOM, TOP, INFTY.
  for(std::size_t e = edgeIndex.size(); e < ne; ++e)
    edgeIndex.push_back(CCIndexFactory.getIndex());
  std::vector<CCIndex> cellOfNumber;
  cellOfNumber.reserve(nv + ne + nf + nw + 3);
  cellOfNumber.insert(cellOfNumber.end(), V.begin(), V.end());
  cellOfNumber.insert(cellOfNumber.end(), edgeIndex.begin(), edgeIndex.end());
  cellOfNumber.insert(cellOfNumber.end(), F.begin(), F.end());
  if(in.volumes)
    cellOfNumber.insert(cellOfNumber.end(), in.volumes->begin(), in.volumes->end());
  const std::uint32_t E0 = std::uint32_t(nv), F0 = std::uint32_t(nv + ne), W0 = std::uint32_t(nv + ne + nf);
  const std::uint32_t BOT = std::uint32_t(cellOfNumber.size()), TOP = BOT + 1, INF = BOT + 2;
  cellOfNumber.push_back(CCIndex::BOTTOM);
  cellOfNumber.push_back(CCIndex::TOP);
  cellOfNumber.push_back(CCIndex::INFTY);

  BulkFlips bulk(cellOfNumber);
  // Edge ends and face corners; in a surface also a flip across each edge and at most one border
  // flip per edge.
  std::size_t flipCount = ne + ns + (maxDim == 2 ? 3 * ne : 0);
  if(in.volumes && maxDim == 3) {
    for(const auto& flips : walls.edgeFlips)
      flipCount += flips.size();
    flipCount += nf + ns;
  }
  bulk.reserve(flipCount);
  for(std::uint32_t e = 0; e < ne; ++e)
    bulk.add(BOT, edgeEnds[e][0], edgeEnds[e][1], E0 + e);
  // At each corner the side leaving it comes first.
  for(std::uint32_t f = 0; f < nf; ++f) {
    const std::uint32_t s0 = faceStart[f], n = faceStart[f + 1] - s0;
    for(std::uint32_t k = 0; k < n; ++k)
      bulk.add(corner[s0 + k], E0 + sideEdge[s0 + k], E0 + sideEdge[s0 + (k + n - 1) % n], F0 + f);
  }
  if(maxDim == 2) {
    // Faces are top cells: flips across the edges, and INFTY around the border.
    std::vector<std::array<std::uint32_t, 3>> border; // vertex, edge, sign
    for(std::uint32_t e = 0; e < ne; ++e) {
      const std::uint32_t* es = edgeSide.data() + edgeStart[e];
      const std::size_t count = edgeStart[e + 1] - edgeStart[e];
      if(count == 2) {
        const std::pair<std::uint32_t, RO> ef[2] = {{sideFace[es[0]], sideOri[es[0]]}, {sideFace[es[1]], sideOri[es[1]]}};
        const bool firstPos = ef[0].second == POS || ef[1].second != POS;
        bulk.add(E0 + e, F0 + (firstPos ? ef[0].first : ef[1].first), F0 + (firstPos ? ef[1].first : ef[0].first),
                 TOP);
      } else if(count == 1) {
        const std::uint32_t f = sideFace[es[0]];
        const RO ori = sideOri[es[0]];
        if(ori == POS)
          bulk.add(E0 + e, F0 + f, INF, TOP);
        else
          bulk.add(E0 + e, INF, F0 + f, TOP);
        // sign = ro(v, e) * ro(e, INFTY), with ro(e, INFTY) = -ro(e, face).
        const RO out = -ori;
        border.push_back({edgeEnds[e][0], e, std::uint32_t(NEG * out)});
        border.push_back({edgeEnds[e][1], e, std::uint32_t(POS * out)});
      }
    }
    std::sort(border.begin(), border.end());
    std::vector<std::pair<std::uint32_t, RO>> at;
    for(std::size_t i = 0; i < border.size();) {
      at.clear();
      std::size_t j = i;
      for(; j < border.size() && border[j][0] == border[i][0]; ++j)
        at.emplace_back(E0 + border[j][1], RO(border[j][2]));
      pairBorder(bulk, border[i][0], at, INF);
      i = j;
    }
  } else if(in.volumes && maxDim == 3) {
    for(std::uint32_t w = 0; w < nw; ++w)
      for(const auto& fl : walls.edgeFlips[w])
        bulk.add(E0 + fl[0], F0 + fl[1], F0 + fl[2], W0 + w);
    std::vector<std::array<std::uint32_t, 3>> border; // edge, face, sign
    for(std::uint32_t f = 0; f < nf; ++f) {
      const auto* fw = walls.faceVolume.data() + 2 * std::size_t(f);
      const unsigned char count = walls.faceVolumeCount[f];
      if(count == 2) {
        const bool firstPos = fw[0].second == POS || fw[1].second != POS;
        bulk.add(F0 + f, W0 + (firstPos ? fw[0].first : fw[1].first), W0 + (firstPos ? fw[1].first : fw[0].first),
                 TOP);
      } else if(count == 1) {
        if(fw[0].second == POS)
          bulk.add(F0 + f, W0 + fw[0].first, INF, TOP);
        else
          bulk.add(F0 + f, INF, W0 + fw[0].first, TOP);
        const RO out = -fw[0].second;
        for(std::uint32_t k = faceStart[f]; k < faceStart[f + 1]; ++k)
          border.push_back({sideEdge[k], f, std::uint32_t(sideOri[k] * out)});
      }
    }
    std::sort(border.begin(), border.end());
    std::vector<std::pair<std::uint32_t, RO>> at;
    for(std::size_t i = 0; i < border.size();) {
      at.clear();
      std::size_t j = i;
      for(; j < border.size() && border[j][0] == border[i][0]; ++j)
        at.emplace_back(F0 + border[j][1], RO(border[j][2]));
      pairBorder(bulk, E0 + border[i][0], at, INF);
      i = j;
    }
  }

  // The dimension map is filled while the flip table makes its arrays.
  ccf::DimensionMapG& dm = out.dimensionMap();
  bulk.commit(out.flipTable(), [&] {
    dm.reserveIndex(nv + ne + nf + nw);
    dm.reserve(0, nv);
    dm.reserve(1, ne);
    dm.reserve(2, nf);
    for(CCIndex v : V)
      dm.insert(v, 0);
    for(CCIndex e : edgeIndex)
      dm.insert(e, 1);
    for(CCIndex f : F)
      dm.insert(f, 2);
    if(in.volumes) {
      dm.reserve(3, nw);
      for(CCIndex w : *in.volumes)
        dm.insert(w, 3);
    }
  });
  return true;
}

// The reason of the calling thread's last failed build.
thread_local std::string lastFailure;

bool fail(const char* fn, const std::string& why)
{
  lastFailure = why;
  std::cerr << fn << " " << why << std::endl;
  return false;
}

// One edge per vertex pair of the triangles, numbered in the order of the first side on it and
// running the way that side does. False when a triangle names a vertex past nv or one twice.
bool triangleEdges(const std::vector<TriMeshStructure::Triple>& tris, std::size_t nv,
                   std::vector<std::array<std::uint32_t, 2>>& ends)
{
  const std::size_t ns = 3 * tris.size();
  for(const auto& t : tris)
    if(t[0] >= nv || t[1] >= nv || t[2] >= nv || t[0] == t[1] || t[1] == t[2] || t[0] == t[2])
      return false;
  const auto tail = [&](std::size_t s) { return tris[s / 3][s % 3]; };
  const auto head = [&](std::size_t s) { return tris[s / 3][(s + 1) % 3]; };
  // Sides by their lower vertex, in side order; the first side of each pair leads it.
  std::vector<std::uint32_t> start(nv + 1, 0);
  for(std::size_t s = 0; s < ns; ++s)
    ++start[std::min(tail(s), head(s)) + 1];
  for(std::size_t v = 0; v < nv; ++v)
    start[v + 1] += start[v];
  std::vector<std::array<std::uint32_t, 2>> bucket(ns); // other vertex, side
  {
    std::vector<std::uint32_t> cursor(start.begin(), start.end() - 1);
    for(std::size_t s = 0; s < ns; ++s)
      bucket[cursor[std::min(tail(s), head(s))]++] = {std::max(tail(s), head(s)), std::uint32_t(s)};
  }
  std::vector<std::uint32_t> lead(ns);
#pragma omp parallel for schedule(dynamic, 4096) num_threads(vltOmpNumThreads)
  for(std::ptrdiff_t v = 0; v < std::ptrdiff_t(nv); ++v)
    for(std::uint32_t i = start[std::size_t(v)]; i < start[std::size_t(v) + 1]; ++i) {
      std::uint32_t j = start[std::size_t(v)];
      while(bucket[j][0] != bucket[i][0])
        ++j;
      lead[bucket[i][1]] = bucket[j][1];
    }
  ends.clear();
  ends.reserve(ns / 2 + 1);
  for(std::size_t s = 0; s < ns; ++s)
    if(lead[s] == s)
      ends.push_back({tail(s), head(s)});
  return true;
}

// Puts a built complex into cs: replaces an empty complex, otherwise adds it beside the cells
// there are.
bool install(CCStructure& cs, CellStructure&& built, const char* fn)
{
  if(cs.cellCount() == 0) {
    cs = CCStructure(std::move(built));
    return true;
  }
  CellStructure* c = cs.cellStructure();
  if(!c || c->maxDimension() != built.maxDimension())
    return fail(fn, "The complex holds cells of another kind or dimension");
  if(!c->appendDisjoint(built))
    return fail(fn, "Cells to add are in the complex already");
  return true;
}

// The top dimension a surface build fills: that of an existing flip-table complex, else 2. 0 (with
// a message) when the complex cannot take a surface.
unsigned short surfaceDimension(const CCStructure& cs, const char* fn)
{
  unsigned short maxDim = 2;
  if(cs.cellStructure())
    maxDim = cs.maxDimension();
  else if(cs.cellCount() != 0) {
    fail(fn, "needs a flip-table complex");
    return 0;
  }
  if(maxDim < 2) {
    fail(fn, "the complex has maximum dimension " + std::to_string(maxDim));
    return 0;
  }
  return maxDim;
}

// Builds the checked input into a fresh complex and puts it in place only when all of it was valid.
bool buildAndInstall(CCStructure& cs, const BuildInput& in, unsigned short maxDim, const char* fn)
{
  CellStructure built(maxDim);
  std::string why;
  if(!buildComplex(in, built, why))
    return fail(fn, why);
  return install(cs, std::move(built), fn);
}

} // namespace

bool ccFromFaces(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                 const std::vector<std::vector<unsigned>>& faceVertices)
{
  const char* fn = "ccFromFaces";
  const unsigned short maxDim = surfaceDimension(cs, fn);
  if(maxDim == 0)
    return false;
  BuildInput in;
  in.vertices = &vertices;
  in.faces = &faces;
  in.faceVertices = &faceVertices;
  return buildAndInstall(cs, in, maxDim, fn);
}

bool ccFromFacesAndVolumes(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                           const std::vector<std::vector<unsigned>>& faceVertices,
                           const std::vector<CCIndex>& volumes, const std::vector<std::vector<int>>& volumeFaces)
{
  const char* fn = "ccFromFacesAndVolumes";
  BuildInput in;
  in.vertices = &vertices;
  in.faces = &faces;
  in.faceVertices = &faceVertices;
  in.volumes = &volumes;
  in.volumeFaces = &volumeFaces;
  return buildAndInstall(cs, in, 3, fn);
}

bool ccFromFacesAndVolumes(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& edges,
                           const std::vector<std::pair<unsigned, unsigned>>& edgeVertexPairs,
                           const std::vector<CCIndex>& faces, const std::vector<std::vector<unsigned>>& faceVertices,
                           const std::vector<std::vector<unsigned>>& faceEdges, const std::vector<CCIndex>& volumes,
                           const std::vector<std::vector<int>>& volumeFaces)
{
  const char* fn = "ccFromFacesAndVolumes";
  BuildInput in;
  in.vertices = &vertices;
  in.edges = &edges;
  in.edgePairs = &edgeVertexPairs;
  in.faces = &faces;
  in.faceVertices = &faceVertices;
  in.faceEdges = &faceEdges;
  in.volumes = &volumes;
  in.volumeFaces = &volumeFaces;
  return buildAndInstall(cs, in, 3, fn);
}

bool ccFromFacesAndEdges(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& edges,
                         const std::vector<std::pair<unsigned, unsigned>>& edgeVertexPairs,
                         const std::vector<CCIndex>& faces, const std::vector<std::vector<unsigned>>& faceVertices,
                         const std::vector<std::vector<unsigned>>& faceEdges)
{
  const char* fn = "ccFromFacesAndEdges";
  const unsigned short maxDim = surfaceDimension(cs, fn);
  if(maxDim == 0)
    return false;
  BuildInput in;
  in.vertices = &vertices;
  in.edges = &edges;
  in.edgePairs = &edgeVertexPairs;
  in.faces = &faces;
  in.faceVertices = &faceVertices;
  in.faceEdges = &faceEdges;
  return buildAndInstall(cs, in, maxDim, fn);
}

bool ccFromTriangles(CCStructure& cs, const std::vector<CCIndex>& vertices, const std::vector<CCIndex>& faces,
                     const std::vector<std::vector<unsigned>>& faceVertices)
{
  const char* fn = "ccFromTriangles";
  for(std::size_t f = 0; f < faceVertices.size(); ++f)
    if(faceVertices[f].size() != 3)
      return fail(fn, "face " + std::to_string(f) + " has " + std::to_string(faceVertices[f].size()) + " vertices");
  TriMeshStructure* tm = cs.triMesh();
  if(!tm)
    return ccFromFaces(cs, vertices, faces, faceVertices);
  std::vector<TriMeshStructure::Triple> tris(faceVertices.size());
  for(std::size_t f = 0; f < faceVertices.size(); ++f)
    tris[f] = {faceVertices[f][0], faceVertices[f][1], faceVertices[f][2]};
  std::string why;
  if(tm->cellCount() == 0) {
    // The edges found here, numbered and drawn as the structure's own build would; on a fault
    // that build finds it and tells it.
    std::vector<std::array<std::uint32_t, 2>> ends;
    if(triangleEdges(tris, vertices.size(), ends)) {
      std::vector<CCIndex> edges(ends.size());
      for(CCIndex& e : edges)
        e = CCIndexFactory.getIndex();
      if(tm->assign(vertices, edges, ends, faces, tris, why))
        return true;
    }
    if(!tm->build(vertices, faces, tris, why))
      return fail(fn, why);
    return true;
  }
  // Add beside the cells there are: rebuild from both, keeping the existing edges.
  const std::vector<CCIndex>& oldV = tm->cellsOfDimension(0);
  for(CCIndex c : vertices)
    if(tm->hasCell(c))
      return fail(fn, "cell index " + to_string(c) + " is in the complex already");
  for(CCIndex c : faces)
    if(tm->hasCell(c))
      return fail(fn, "cell index " + to_string(c) + " is in the complex already");
  std::vector<CCIndex> allV = oldV;
  allV.insert(allV.end(), vertices.begin(), vertices.end());
  std::vector<CCIndex> allF = tm->cellsOfDimension(2);
  allF.insert(allF.end(), faces.begin(), faces.end());
  std::vector<TriMeshStructure::Triple> allT = tm->triangleTable();
  const std::uint32_t base = std::uint32_t(oldV.size());
  for(auto t : tris) {
    for(auto& v : t)
      v = v < vertices.size() ? v + base : std::uint32_t(allV.size());
    allT.push_back(t);
  }
  TriMeshStructure::EdgeHints hints;
  const auto& ev = tm->edgeVertexTable();
  for(std::size_t e = 0; e < ev.size(); ++e)
    hints[TriMeshStructure::pairKey(ev[e][0], ev[e][1])] =
      TriMeshStructure::EdgeHint{tm->cellsOfDimension(1)[e], oldV[ev[e][0]]};
  TriMeshStructure next;
  if(!next.build(allV, allF, allT, why, &hints))
    return fail(fn, why);
  if(next.cellCount(1) < tm->cellCount(1))
    return fail(fn, "the complex has edges outside its faces");
  *tm = std::move(next);
  return true;
}

bool ccFromTriangles(CCStructure& cs, const std::vector<CCIndex>& vertices,
                     const std::vector<std::vector<unsigned>>& triangles)
{
  std::vector<CCIndex> faces(triangles.size());
  for(CCIndex& f : faces)
    f = CCIndexFactory.getIndex();
  return ccFromTriangles(cs, vertices, faces, triangles);
}

const std::string& ccBuildFailure() { return lastFailure; }

bool createBorderFlips(ccf::CellStructure& cs) { return cs.createBorderFlips(); }

bool createBorderFlips(CCStructure& cs)
{
  if(ccf::CellStructure* c = cs.cellStructure())
    return c->createBorderFlips();
  return true;
}

} // namespace vlt
