#pragma once

// A grey TIFF written with libtiff for a test: the targets that include this link TIFF::TIFF.

#include <QFile>
#include <QString>

#include <gtest/gtest.h>
#include <tiffio.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace vlt::test {

// w x h x pages samples of T in the given format (SAMPLEFORMAT_UINT, SAMPLEFORMAT_IEEEFP, ...),
// one strip per page; in the machine's byte order, or in libtiff's open mode ("wb": big-endian).
template <typename T>
void writeTiff(const QString& file, unsigned w, unsigned h, unsigned pages, const std::vector<T>& v, uint16_t format,
               const char* mode = "w")
{
  const std::unique_ptr<TIFF, void (*)(TIFF*)> owner(TIFFOpen(QFile::encodeName(file).constData(), mode), TIFFClose);
  TIFF* const t = owner.get();
  ASSERT_NE(t, nullptr);
  for(unsigned z = 0; z < pages; ++z) {
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, w);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, h);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, uint16_t(8 * sizeof(T)));
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
    TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, format);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
    TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, h);
    std::vector<T> page(v.begin() + z * w * h, v.begin() + (z + 1) * w * h);
    ASSERT_EQ(TIFFWriteEncodedStrip(t, 0, page.data(), tmsize_t(page.size() * sizeof(T))), tmsize_t(page.size() * sizeof(T)));
    TIFFWriteDirectory(t);
  }
}

}
