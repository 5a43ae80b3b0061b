#pragma once

#include <QList>

class QIODevice;

namespace vlt {

// Reads a version text such as "1.3 " from the device: the bytes up to and including the next
// blank, split at '.', each part a decimal integer. The device is left after the blank. Throws a
// QString when the data end before a blank or a part is not an integer.
QList<int> extractVersion(QIODevice& device);

}
