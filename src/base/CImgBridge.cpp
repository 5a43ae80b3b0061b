#include "CImgBridge.hpp"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>

#ifndef cimg_display
#define cimg_display 0
#endif
#define cimg_use_png
#define cimg_use_jpeg
#define cimg_use_tiff
#define cimg_use_zlib
#include <CImg.h>

namespace vlt {

using cimg_library::CImg;

namespace {

// The first channel of an image as a volume.
CImgVolume firstChannel(const CImg<ushort>& image, const float voxelSize[3])
{
  CImgVolume volume;
  volume.size[0] = image.width();
  volume.size[1] = image.height();
  volume.size[2] = image.depth();
  for(size_t k = 0; k < 3; ++k)
    volume.voxelSize[k] = voxelSize[k];
  const size_t count = size_t(image.width()) * image.height() * image.depth();
  volume.voxels.assign(image.data(), image.data() + count);
  return volume;
}

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

// CImg reads a short file without complaint and leaves the missing voxels undefined; compare the
// data the header announces with what the file holds first.
void checkInrSize(const QByteArray& name)
{
  std::unique_ptr<std::FILE, FileCloser> file(cimg_library::cimg::fopen(name.constData(), "rb"));
  int fields[8];
  float voxelSize[3];
  CImg<ushort>::_load_inr_header(file.get(), fields, voxelSize);
  const long dataStart = std::ftell(file.get());
  std::fseek(file.get(), 0, SEEK_END);
  const long end = std::ftell(file.get());
  unsigned long long need = 1;
  bool overflow = false;
  for(int k = 0; k < 4; ++k)
    overflow |= __builtin_mul_overflow(need, (unsigned long long)fields[k], &need);
  overflow |= __builtin_mul_overflow(need, (unsigned long long)std::max(fields[6] / 8, 1), &need);
  if(overflow || dataStart < 0 || end < dataStart || need > (unsigned long long)(end - dataStart))
    throw cimg_library::CImgIOException("load_inr(): File '%s' holds less voxel data than its header announces "
                                        "(%dx%dx%dx%d voxels of %d bits).",
                                        name.constData(), fields[0], fields[1], fields[2], fields[3], fields[6]);
}

}

CImgVolume cimgLoadInr(const QString& fileName)
{
  const QByteArray name = fileName.toLocal8Bit();
  checkInrSize(name);
  float voxelSize[3] = {1.0f, 1.0f, 1.0f};
  CImg<ushort> image;
  image.load_inr(name.constData(), voxelSize);
  return firstChannel(image, voxelSize);
}

void cimgSaveInr(const QString& fileName, const ushort* voxels, const Vector<3, unsigned>& size,
                 const Vector<3, float>& voxelSize)
{
  const float vs[3] = {voxelSize[0], voxelSize[1], voxelSize[2]};
  // The image shares the caller's buffer; CImg only reads it.
  const CImg<ushort> image(const_cast<ushort*>(voxels), size[0], size[1], size[2], 1, true);
  image.save_inr(fileName.toUtf8().constData(), vs);
}

Vector<2, unsigned> cimgImageSize(const QString& fileName)
{
  // Only formats CImg decodes itself: for others it would run outside programs.
  const QByteArray name = fileName.toLocal8Bit();
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  CImg<ushort> image;
  if(suffix == "png")
    image.load_png(name.constData());
  else if(suffix == "jpg" || suffix == "jpeg")
    image.load_jpeg(name.constData());
  else if(suffix == "tif" || suffix == "tiff")
    image.load_tiff(name.constData(), 0, 0);
  else if(suffix == "bmp")
    image.load_bmp(name.constData());
  else if(suffix == "pgm" || suffix == "ppm" || suffix == "pnm" || suffix == "pbm")
    image.load_pnm(name.constData());
  else if(suffix == "cimg")
    image.load_cimg(name.constData());
  else
    throw cimg_library::CImgIOException("load(): Unsupported image format of file '%s'.", name.constData());
  Vector<2, unsigned> size;
  size[0] = image.width();
  size[1] = image.height();
  return size;
}

CImgVolume cimgLoadCImg(const QString& fileName)
{
  CImg<ushort> image;
  image.load_cimg(fileName.toLocal8Bit().constData());
  const float voxelSize[3] = {1.0f, 1.0f, 1.0f};
  return firstChannel(image, voxelSize);
}

}
