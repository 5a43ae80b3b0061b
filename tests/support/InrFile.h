#pragma once

// Small INRIMAGE-4 volumes written for a test: of 32-bit floats, or of integers of any width.

#include "TextFile.h"

#include <QByteArray>
#include <QString>
#include <QtEndian>

#include <cstring>
#include <type_traits>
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

// w x h x d integers of T (signed or not by T), little-endian.
template <typename T>
void writeIntegerInr(const QString& file, unsigned w, unsigned h, unsigned d, const std::vector<T>& v)
{
  QByteArray header = QString("#INRIMAGE-4#{\nXDIM=%1\nYDIM=%2\nZDIM=%3\nVDIM=1\nTYPE=%4 fixed\nPIXSIZE=%5 bits\n"
                              "CPU=decm\n")
                        .arg(w)
                        .arg(h)
                        .arg(d)
                        .arg(std::is_signed<T>::value ? "signed" : "unsigned")
                        .arg(8 * sizeof(T))
                        .toLatin1();
  header += QByteArray(252 - header.size(), '\n') + "##}\n";
  for(const T value : v) {
    char le[sizeof(T)];
    qToLittleEndian(value, le);
    header.append(le, int(sizeof(T)));
  }
  writeFile(file, header);
}

}
