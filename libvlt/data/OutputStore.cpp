/*
 * Lists the stack's stores before the lookup, so that only a store the lookup added is set for
 * deletion.
 */
#include "data/OutputStore.h"

#include "data/Stack.h"
#include "data/Store.h"

namespace vlt {

OutputStore::OutputStore(Stack& stack, const QString& name, int flags)
{
  const QMap<QString, Store*> before = stack.stores();
  _store = stack.getStore(name, flags | Stack::CreateStore);
  if(_store && !before.contains(_store->name()))
    _made.made([&stack, made = _store->name()] { stack.deleteStore(made); });
}

}
