#pragma once

// A small INRIMAGE-4 volume of 32-bit floats written for a test.

#include "TextFile.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <vector>

namespace vlt::test {

// w x h x d floats, little-endian, with the voxel size when one is given.
inline void writeFloatInr(const QString& file, unsigned w, unsigned h, unsigned d, const std::vector<float>& v,
                          double voxel = 0)
{
  QByteArray header = QString("#INRIMAGE-4#{\nXDIM=%1\nYDIM=%2\nZDIM=%3\nVDIM=1\nTYPE=float\nPIXSIZE=32 bits\nCPU=decm\n")
                        .arg(w)
                        .arg(h)
                        .arg(d)
                        .toLatin1();
  if(voxel > 0)
    header += QString("VX=%1\nVY=%1\nVZ=%1\n").arg(voxel).toLatin1();
  header += QByteArray(252 - header.size(), '\n') + "##}\n";
  for(float f : v) {
    quint32 bits;
    std::memcpy(&bits, &f, 4);
    char le[4];
    qToLittleEndian(bits, le);
    header.append(le, 4);
  }
  writeFile(file, header);
}

}
