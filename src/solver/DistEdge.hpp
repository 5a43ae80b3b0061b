#pragma once

// One block per edge entry of a distributed neighbourhood (the off-diagonal blocks), kept in a
// device vector: entry 2j carries the block of the j-th edge taken positively, 2j + 1 the block of
// the edge taken negatively. DistEdgeAttr mirrors one field of records keyed by oriented edge;
// DistEdgeSymmetricAttr one field of records keyed by the edge itself, which serves both entries.

#include "algo/DeviceVector.h"
#include "algo/VectorOps.h"
#include "base/HostVector.h"
#include "cc/CCIndex.h"
#include "cc/OrientedObject.h"
#include "data/AttrMap.h"
#include "solver/DistNhbd.hpp"

#include <QString>

#include <memory>

namespace vlt {

template <typename Nhbd, typename T> class DistEdge {
public:
  using value_type = T;
  using OrientedEdge = ccf::OrientedObject<CCIndex>;

  explicit DistEdge(Nhbd* neighbourhood) : nhbd(neighbourhood) {}
  DistEdge(const DistEdge&) = delete;
  DistEdge& operator=(const DistEdge&) = delete;
  virtual ~DistEdge() { allocGPU(deviceData, 0); }

  // The host value of an oriented edge; none for a work object.
  virtual T* eData(const OrientedEdge&) { return nullptr; }

  // Host records to the device.
  virtual void write()
  {
    if(!hostStorage)
      throw QString("Error: Distributed edge has no host storage");
    if(nhbd->numEdgeEntries == 0 || nhbd->dimension != 0)
      return;
    HostVector<T> host(nhbd->numEdgeEntries);
    for(const CCIndex& e : nhbd->cs->cellsOfDimension(1)) {
      const std::uint32_t k = nhbd->edgeIndex.at(e);
      host[k] = *eData(OrientedEdge(e, ccf::POS));
      host[k + 1] = *eData(OrientedEdge(e, ccf::NEG));
    }
    copyToDevice(host, "DistEdge::write Unable to write object of sizes");
  }

  // The device values back to the host records.
  virtual void read()
  {
    if(!hostStorage)
      throw QString("Error: Distributed edge has no host storage");
    if(nhbd->numEdgeEntries == 0)
      return;
    checkDeviceSize();
    if(nhbd->dimension != 0)
      return;
    const HostVector<T> host = copyFromDevice("DistEdge::read Unable to read object of sizes");
    for(const CCIndex& e : nhbd->cs->cellsOfDimension(1)) {
      const std::uint32_t k = nhbd->edgeIndex.at(e);
      *eData(OrientedEdge(e, ccf::POS)) = host[k];
      *eData(OrientedEdge(e, ccf::NEG)) = host[k + 1];
    }
  }

  // Sizes the device vector to the edge entries; costs nothing when it fits already.
  void alloc()
  {
    detail::distGuard("DistEdge::alloc Unable to allocate object of sizes", nhbd->numEdgeEntries, sizeof(T),
                      [&] { allocGPU(deviceData, nhbd->numEdgeEntries); });
  }

  Nhbd* nhbd;
  bool hostStorage = false;
  std::unique_ptr<DeviceVector<T>> deviceData;

protected:
  void copyToDevice(const HostVector<T>& host, const char* failure)
  {
    alloc();
    detail::distGuard(failure, nhbd->numEdgeEntries, sizeof(T), [&] { copyGPU(&host, deviceData.get()); });
  }
  void checkDeviceSize() const
  {
    const std::size_t actual = deviceData ? deviceData->size() : 0;
    if(actual != nhbd->numEdgeEntries)
      throw QString("Error: Distributed edge size mismatch on device buffer, actual %1, expected %2")
          .arg(actual)
          .arg(nhbd->numEdgeEntries);
  }
  HostVector<T> copyFromDevice(const char* failure) const
  {
    HostVector<T> host(nhbd->numEdgeEntries);
    detail::distGuard(failure, nhbd->numEdgeEntries, sizeof(T), [&] { copyGPU(deviceData.get(), &host); });
    return host;
  }
};

// Mirrors the field `member` of records keyed by oriented edge (+e and -e are separate records,
// made zero when first reached).
template <typename Nhbd, typename Data, typename T> class DistEdgeAttr : public DistEdge<Nhbd, T> {
public:
  using OrientedEdge = ccf::OrientedObject<CCIndex>;

  DistEdgeAttr(Nhbd* neighbourhood, AttrMap<OrientedEdge, Data>* map, T Data::*field)
    : DistEdge<Nhbd, T>(neighbourhood), boundMap(map), member(field)
  {
    this->hostStorage = true;
  }

  T* eData(const OrientedEdge& oe) override { return &((*boundMap)[oe].*member); }

  AttrMap<OrientedEdge, Data>* boundMap;
  T Data::*member;
};

// Mirrors the field `member` of records keyed by the unoriented edge: one value for both entries
// of an edge (a symmetric off-diagonal). Reading stores the positive entry.
template <typename Nhbd, typename Data, typename T> class DistEdgeSymmetricAttr : public DistEdge<Nhbd, T> {
public:
  DistEdgeSymmetricAttr(Nhbd* neighbourhood, AttrMap<CCIndex, Data>* map, T Data::*field)
    : DistEdge<Nhbd, T>(neighbourhood), boundMap(map), member(field)
  {
    this->hostStorage = true;
  }

  void write() override
  {
    const Nhbd& nb = *this->nhbd;
    if(nb.numEdgeEntries == 0 || nb.dimension != 0)
      return;
    HostVector<T> host(nb.numEdgeEntries);
    for(const CCIndex& e : nb.cs->cellsOfDimension(1)) {
      const std::uint32_t k = nb.edgeIndex.at(e);
      host[k] = host[k + 1] = (*boundMap)[e].*member;
    }
    this->copyToDevice(host, "DistEdgeSymmetricAttr::write Unable to write object of sizes");
  }

  void read() override
  {
    const Nhbd& nb = *this->nhbd;
    if(nb.numEdgeEntries == 0)
      return;
    this->alloc();
    this->checkDeviceSize();
    if(nb.dimension != 0)
      return;
    const HostVector<T> host = this->copyFromDevice("DistEdgeSymmetricAttr::read Unable to read object of sizes");
    for(const CCIndex& e : nb.cs->cellsOfDimension(1))
      (*boundMap)[e].*member = host[nb.edgeIndex.at(e)];
  }

  AttrMap<CCIndex, Data>* boundMap;
  T Data::*member;
};

}
