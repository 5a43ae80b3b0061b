#pragma once

#include <QStringList>

// Every launch the recording processes saw, as "<menu path>|<gui|nogui>|<value>|<value>...", in
// order. Their initialize records and refuses, so nothing runs.
QStringList& launches();
