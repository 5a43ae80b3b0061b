/*
 * Keeps the program's list of process factories and of the live Registration objects that brought
 * them. Construction adds to both lists and destruction removes from both, each time raising a
 * counter, so a caller can compare generation() values to notice a change.
 */
#include "core/Registration.h"

#include <algorithm>
#include <mutex>

namespace vlt {

std::vector<std::shared_ptr<ProcessFactory>> Registration::factories;

namespace {
std::mutex registryMutex;
std::vector<const Registration*>& liveRegistrations()
{
  // Built on first use, so a static Registration can be added however early it is constructed.
  static std::vector<const Registration*> list;
  return list;
}
unsigned registryGeneration = 0;
}

Registration::Registration(std::shared_ptr<ProcessFactory> factory, const char* typeName, unsigned version)
  : _factory(std::move(factory)), _version(version)
{
  // "*3Foo" is stored as "3Foo", and a null name as empty text.
  if(typeName && *typeName == '*')
    ++typeName;
  _typeName = QString::fromLatin1(typeName ? typeName : "");
  std::lock_guard<std::mutex> lock(registryMutex);
  factories.push_back(_factory);
  liveRegistrations().push_back(this);
  ++registryGeneration;
}

Registration::~Registration()
{
  std::lock_guard<std::mutex> lock(registryMutex);
  const auto f = std::find(factories.begin(), factories.end(), _factory);
  if(f != factories.end())
    factories.erase(f);
  auto& live = liveRegistrations();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  ++registryGeneration;
}

std::vector<const Registration*> Registration::registrations()
{
  std::lock_guard<std::mutex> lock(registryMutex);
  return liveRegistrations();
}

unsigned Registration::generation()
{
  std::lock_guard<std::mutex> lock(registryMutex);
  return registryGeneration;
}

}
