#pragma once

#include <QMap>
#include <QString>

namespace vlt {

// The data files a view names for one stack: each store's, by store name (an empty name: the store
// has none), and the mesh's (empty: none named). The objects take these names only once they were
// read from them.
struct ViewFiles {
  QMap<QString, QString> stores;
  QString mesh;
  // Names an older view holds that were found only in the process's working folder, where such
  // views took them from: each name as the view holds it, with the file taken for it.
  QMap<QString, QString> taken;
};

}
