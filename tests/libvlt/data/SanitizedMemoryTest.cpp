// In the sanitizer build the concurrent containers take their memory from the sanitizer's heap,
// a block each, where it sees overruns, uses after free and leaks.

#include "AddressSanitizer.h"
#include "cc/FlipTable.h"
#include "data/AttrMap.h"
#include "data/CCDrawParms.h"

#include <gtest/gtest.h>

#ifdef VLT_ADDRESS_SANITIZER
#include <sanitizer/asan_interface.h>
#endif

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using namespace vlt;

#ifdef VLT_ADDRESS_SANITIZER
namespace {
// Size of the sanitizer's heap block that holds p; 0 when p lies in no such block.
std::size_t heapBlockOf(const void* p)
{
  char name[64];
  void* start = nullptr;
  std::size_t size = 0;
  const std::string where = __asan_locate_address(const_cast<void*>(p), name, sizeof name, &start, &size);
  return where == "heap" ? size : 0;
}
} // namespace
#endif

TEST(SanitizedMemory, ContainerBlocksAreTheSanitizers)
{
#ifndef VLT_ADDRESS_SANITIZER
  GTEST_SKIP() << "needs the sanitizer build (make sanitize)";
#else
  AttrMap<int, double> attr;
  attr[7] = 1.5;
  EXPECT_NE(heapBlockOf(&attr.find(7)->second), 0u) << "attribute map entry";

  CCDrawParms::CellList list;
  list.push_back(CCIndex(3));
  EXPECT_NE(heapBlockOf(&list[0]), 0u) << "cell list";

  // A bulk build would otherwise cut the arrays out of large chunks of its own.
  const std::vector<CCIndex> cells = {CCIndex(11), CCIndex(12), CCIndex(13), CCIndex(14)};
  ccf::FlipTable table;
  table.appendNumbered(cells, {{0, 1, 2, 3}});
  const ccf::FlipTable::FlipArray* a = table.flipArray(cells[0]);
  ASSERT_NE(a, nullptr);
  const std::size_t block = heapBlockOf(&*a->positions.begin());
  EXPECT_NE(block, 0u) << "flip array";
  EXPECT_LT(block, std::size_t(4096)) << "flip array in a block of its own";
#endif
}
