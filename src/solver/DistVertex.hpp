#pragma once

// One value per row of a distributed neighbourhood (vector entries or diagonal blocks), kept in a
// device vector. A plain DistVertex is a work vector of the solvers; DistVertexAttr mirrors one
// field of the records of an attribute map and copies it to the device (write) and back (read).

#include "algo/DeviceVector.h"
#include "algo/VectorOps.h"
#include "base/HostVector.h"
#include "cc/CCIndex.h"
#include "data/AttrMap.h"
#include "solver/DistNhbd.hpp"

#include <QString>

#include <memory>

namespace vlt {

template <typename Nhbd, typename T> class DistVertex {
public:
  using value_type = T;

  explicit DistVertex(Nhbd* neighbourhood) : nhbd(neighbourhood) {}
  DistVertex(const DistVertex&) = delete;
  DistVertex& operator=(const DistVertex&) = delete;
  virtual ~DistVertex() { allocGPU(deviceData, 0); }

  // The host value of a vertex; none for a work vector.
  virtual T* vData(const CCIndex&) { return nullptr; }

  // Sizes the device vector to the rows of the neighbourhood; costs nothing when it fits already.
  void alloc()
  {
    detail::distGuard("Unable to allocate distributed vertex object of sizes", nhbd->numVertices, sizeof(T),
                      [&] { allocGPU(deviceData, nhbd->numVertices); });
  }

  // Host records to the device, in row order.
  void write()
  {
    if(!hostStorage)
      throw QString("Error: Distributed vector has no host storage");
    const std::uint32_t n = nhbd->numVertices;
    if(n == 0)
      return;
    HostVector<T> host(n);
    for(const CCIndex& v : nhbd->cs->cellsOfDimension((unsigned short)nhbd->dimension))
      host[nhbd->vertexIndex.at(v)] = *vData(v);
    alloc();
    detail::distGuard("DistVertex::write Unable to write object of sizes", n, sizeof(T),
                      [&] { copyGPU(&host, deviceData.get()); });
  }

  // The device values back to the host records.
  void read()
  {
    if(!hostStorage)
      throw QString("Error: Distributed vector has no host storage");
    const std::uint32_t n = nhbd->numVertices;
    if(n == 0)
      return;
    const std::size_t actual = deviceData ? deviceData->size() : 0;
    if(actual != n)
      throw QString("Error: Distributed vector size mismatch on device buffer, actual %1, expected %2")
          .arg(actual)
          .arg(n);
    HostVector<T> host(n);
    detail::distGuard("DistVertex::read Unable to read object of sizes", n, sizeof(T),
                      [&] { copyGPU(deviceData.get(), &host); });
    for(const CCIndex& v : nhbd->cs->cellsOfDimension((unsigned short)nhbd->dimension))
      *vData(v) = host[nhbd->vertexIndex.at(v)];
  }

  Nhbd* nhbd;
  std::unique_ptr<DeviceVector<T>> deviceData;
  bool hostStorage = false;
};

// Mirrors the field `member` of the records of an attribute map keyed by vertex. A vertex without
// a record gets a zero record when it is first written or read.
template <typename Nhbd, typename Data, typename T> class DistVertexAttr : public DistVertex<Nhbd, T> {
public:
  DistVertexAttr(Nhbd* neighbourhood, AttrMap<CCIndex, Data>* map, T Data::*field)
    : DistVertex<Nhbd, T>(neighbourhood), boundMap(map), member(field)
  {
    this->hostStorage = true;
  }

  T* vData(const CCIndex& v) override { return &((*boundMap)[v].*member); }

  AttrMap<CCIndex, Data>* boundMap;
  T Data::*member;
};

}
