#pragma once

#include "cc/SplitStructG.h"

namespace vlt {
namespace ccf {

struct UIntTIndexManager
{
  // Gives every UNDEF field of the record, in the order parent, membrane, childP, childN, a new
  // index from the global counter.
  static void fillSplitStruct(SplitStructG<CCIndex>& ss)
  {
    for(CCIndex* c : {&ss.parent, &ss.membrane, &ss.childP, &ss.childN})
      if(*c == CCIndex::UNDEF)
        *c = CCIndexFactory.getIndex();
  }
};

} // namespace ccf
} // namespace vlt
