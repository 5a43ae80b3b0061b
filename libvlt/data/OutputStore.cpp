#include "data/OutputStore.h"

#include "data/Stack.h"
#include "data/Store.h"

namespace vlt {

OutputStore::OutputStore(Stack& stack, const QString& name, int flags) : _stack(stack)
{
  const QMap<QString, Store*> before = stack.stores();
  _store = stack.getStore(name, flags | Stack::CreateStore);
  if(_store && !before.contains(_store->name()))
    _made = _store->name();
}

OutputStore::~OutputStore()
{
  if(!_kept && !_made.isEmpty())
    _stack.deleteStore(_made);
}

}
