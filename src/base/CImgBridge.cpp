#include "CImgBridge.hpp"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <limits>
#include <memory>
#include <new>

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

// The header's own lines, checked before CImg reads it: CImg skips anything but digits before a
// number, so "XDIM=-1" would read 1, and it keeps the default of a field it cannot read. A
// dimension must be a whole number from 1 on, a voxel size a finite number above 0.
void checkInrFields(std::FILE* file, const QByteArray& name)
{
  QByteArray header;
  char chunk[256];
  while(!header.contains("##}") && header.size() < (1 << 16)) {
    const std::size_t n = std::fread(chunk, 1, sizeof chunk, file);
    if(n == 0)
      break;
    header.append(chunk, int(n));
  }
  std::rewind(file);
  const int end = header.indexOf("##}");
  for(const QByteArray& raw : header.left(end < 0 ? header.size() : end).split('\n')) {
    const QByteArray line = raw.trimmed();
    int keyEnd = 0;
    while(keyEnd < line.size() && std::isalpha(static_cast<unsigned char>(line[keyEnd])))
      ++keyEnd;
    const QByteArray key = line.left(keyEnd);
    QByteArray value = line.mid(keyEnd).trimmed();
    if(value.startsWith('='))
      value = value.mid(1).trimmed();
    bool ok = false;
    if(key == "XDIM" || key == "YDIM" || key == "ZDIM" || key == "VDIM") {
      const qlonglong n = value.toLongLong(&ok);
      if(!ok || n < 1 || n > std::numeric_limits<int>::max())
        throw cimg_library::CImgIOException("load_inr(): File '%s' gives %s as '%s', not a whole number from 1 on.",
                                            name.constData(), key.constData(), value.constData());
    } else if(key == "VX" || key == "VY" || key == "VZ") {
      const double v = value.toDouble(&ok);
      if(!ok || !std::isfinite(v) || v <= 0)
        throw cimg_library::CImgIOException("load_inr(): File '%s' gives %s as '%s', not a voxel size above 0.",
                                            name.constData(), key.constData(), value.constData());
    }
  }
}

// CImg reads a short file without complaint and leaves the missing voxels undefined; compare the
// data the header announces with what the file holds first. The fields are those CImg reads.
void checkInrSize(std::FILE* file, const QByteArray& name, int fields[8])
{
  // A header without VX, VY or VZ leaves them as they were: the reader's default of 1.
  float voxelSize[3] = {1.0f, 1.0f, 1.0f};
  CImg<ushort>::_load_inr_header(file, fields, voxelSize);
  const long dataStart = std::ftell(file);
  std::fseek(file, 0, SEEK_END);
  const long end = std::ftell(file);
  unsigned long long need = 1;
  bool overflow = false;
  for(int k = 0; k < 4; ++k) {
    if(fields[k] < 1)
      throw cimg_library::CImgIOException("load_inr(): File '%s' has no voxels (%dx%dx%dx%d).", name.constData(),
                                          fields[0], fields[1], fields[2], fields[3]);
    overflow |= __builtin_mul_overflow(need, (unsigned long long)fields[k], &need);
  }
  overflow |= __builtin_mul_overflow(need, (unsigned long long)std::max(fields[6] / 8, 1), &need);
  if(overflow || dataStart < 0 || end < dataStart || need > (unsigned long long)(end - dataStart))
    throw cimg_library::CImgIOException("load_inr(): File '%s' holds less voxel data than its header announces "
                                        "(%dx%dx%dx%d voxels of %d bits).",
                                        name.constData(), fields[0], fields[1], fields[2], fields[3], fields[6]);
  for(int k = 0; k < 3; ++k)
    if(!std::isfinite(voxelSize[k]) || voxelSize[k] <= 0)
      throw cimg_library::CImgIOException("load_inr(): File '%s' has a voxel size that is not above 0.",
                                          name.constData());
}

// Floating voxels, and integers that 16 unsigned bits do not hold (signed, 32-bit), are mapped
// onto 0..65535 as float files are: a cast would cut 0.4 and 5.4 to 0 and 5, 65537 to 1 and -100
// to 65436, and a clamp would flatten everything above 65535. Doubles hold every 32-bit integer.
template <typename F> CImgVolume mappedFloats(const char* name, float voxelSize[3], const char* kind = nullptr)
{
  CImg<F> image;
  image.load_inr(name, voxelSize);
  CImg<ushort> voxels(image.width(), image.height(), image.depth(), 1);
  const std::size_t count = std::size_t(image.width()) * image.height() * image.depth();
  FloatMapping mapping = mapFloatVoxels(image.data(), count, voxels.data());
  if(kind)
    mapping.voxels = kind;
  CImgVolume volume = firstChannel(voxels, voxelSize);
  volume.floats = mapping;
  return volume;
}

// Bytes per value of the pixel types a ".cimg" file may name (0 for bool, packed 8 to a byte), -1
// for a type CImg does not read either.
int cimgTypeBytes(const char* type)
{
  static const struct {
    const char* name;
    int bytes;
  } types[] = {{"bool", 0},         {"uint8", 1},        {"unsigned_char", 1},  {"uchar", 1},  {"int8", 1},
               {"char", 1},         {"uint16", 2},       {"unsigned_short", 2}, {"ushort", 2}, {"int16", 2},
               {"short", 2},        {"uint32", 4},       {"unsigned_int", 4},   {"uint", 4},   {"int32", 4},
               {"int", 4},          {"unsigned_long", 8}, {"ulong", 8},         {"long", 8},   {"uint64", 8},
               {"unsigned_int64", 8}, {"int64", 8},      {"float32", 4},        {"float", 4},  {"float64", 8},
               {"double", 8}};
  for(const auto& t : types)
    if(!cimg_library::cimg::strcasecmp(t.name, type))
      return t.bytes;
  return -1;
}

// One header line as CImg reads it: up to the line end, at most 255 characters.
bool readCImgLine(std::FILE* file, char (&line)[256])
{
  int c = 0;
  size_t n = 0;
  while((c = std::fgetc(file)) != '\n' && c >= 0 && n < 255)
    line[n++] = char(c);
  line[n] = 0;
  return c >= 0 || n > 0;
}

// CImg trusts the sizes of a ".cimg" header: it allocates them before it reads, and reads on past
// the end of a short file. Walk the headers and data sizes first. Malformed headers are left to
// CImg, which refuses them itself.
void checkCImgSize(const QByteArray& name)
{
  std::unique_ptr<std::FILE, FileCloser> file(cimg_library::cimg::fopen(name.constData(), "rb"));
  std::fseek(file.get(), 0, SEEK_END);
  const long end = std::ftell(file.get());
  std::rewind(file.get());
  const auto left = [&] {
    const long pos = std::ftell(file.get());
    return (unsigned long long)(pos < 0 || pos > end ? 0 : end - pos);
  };
  const auto refuse = [&](unsigned l, const char* what) {
    throw cimg_library::CImgIOException("load_cimg(): File '%s' holds less data than its header announces (%s, "
                                        "image %u).",
                                        name.constData(), what, l);
  };

  char line[256];
  do
    if(!readCImgLine(file.get(), line))
      return;
  while(line[0] == '#');
  unsigned count = 0;
  char type[256] = {0}, endian[256] = {0};
  if(std::sscanf(line, "%u%*c%255[A-Za-z123468_]%*c%255[sA-Za-z_ ]", &count, type, endian) < 2)
    return;
  const int bytes = cimgTypeBytes(type);
  if(bytes < 0)
    return;
  // Every image takes a header line of at least 8 bytes ("0 0 0 0" and its end).
  if((unsigned long long)count > left() / 8)
    refuse(0, "image count");
  for(unsigned l = 0; l < count; ++l) {
    if(!readCImgLine(file.get(), line))
      refuse(l, "header missing");
    unsigned w = 0, h = 0, d = 0, c = 0;
    unsigned long long packed = 0;
    const int fields = std::sscanf(line, "%u %u %u %u #%llu", &w, &h, &d, &c, &packed);
    if(fields < 4)
      return;
    unsigned long long values = w, size = 0;
    // CImg multiplies the four sizes in 32 bits: a larger count would desynchronise its read.
    if(__builtin_mul_overflow(values, (unsigned long long)h, &values)
       || __builtin_mul_overflow(values, (unsigned long long)d, &values)
       || __builtin_mul_overflow(values, (unsigned long long)c, &values) || values > 0xffffffffull)
      refuse(l, "voxel count");
    if(values == 0)
      continue;
    size = bytes == 0 ? (values + 7) / 8 : values * (unsigned long long)bytes;
    // zlib unpacks at most 1032 bytes per stored byte.
    const unsigned long long stored = fields == 5 ? packed : size;
    if(stored > left() || (fields == 5 && size / 1032 > packed + 1))
      refuse(l, "voxel data");
    std::fseek(file.get(), long(stored), SEEK_CUR);
  }
}

}

namespace {

CImgVolume loadInr(const QByteArray& name)
{
  int fields[8];
  {
    std::unique_ptr<std::FILE, FileCloser> file(cimg_library::cimg::fopen(name.constData(), "rb"));
    checkInrFields(file.get(), name);
    checkInrSize(file.get(), name, fields);
  }
  float voxelSize[3] = {1.0f, 1.0f, 1.0f};
  // fields[4] is 1 for floating types, 0 for integers, fields[5] 1 for signed ones, fields[6] the
  // bits per value.
  if(fields[4] == 1 && fields[6] == 64)
    return mappedFloats<double>(name.constData(), voxelSize);
  if(fields[4] == 1)
    return mappedFloats<float>(name.constData(), voxelSize);
  if(fields[4] == 0 && (fields[5] == 1 || fields[6] > 16)) {
    const QByteArray kind = QString("%1 %2-bit").arg(fields[5] == 1 ? "signed" : "unsigned").arg(fields[6]).toLatin1();
    return mappedFloats<double>(name.constData(), voxelSize, kind.constData());
  }
  CImg<ushort> image;
  image.load_inr(name.constData(), voxelSize);
  return firstChannel(image, voxelSize);
}

}

CImgVolume cimgLoadInr(const QString& fileName)
{
  const QByteArray name = fileName.toLocal8Bit();
  // Out of memory is refused as CImg refuses an image it cannot allocate.
  try {
    return loadInr(name);
  } catch(const std::bad_alloc&) {
    throw cimg_library::CImgInstanceException("load_inr(): Not enough memory to read file '%s'.", name.constData());
  }
}

bool cimgSaveInr(const QString& fileName, const ushort* voxels, const Vector<3, unsigned>& size,
                 const Vector<3, float>& voxelSize, QString* error)
{
  const float vs[3] = {voxelSize[0], voxelSize[1], voxelSize[2]};
  // The image shares the caller's buffer; CImg only reads it.
  const CImg<ushort> image(const_cast<ushort*>(voxels), size[0], size[1], size[2], 1, true);
  const auto failed = [&] {
    if(error)
      *error = QString::fromLocal8Bit(std::strerror(errno));
    return false;
  };
  // CImg only warns of a short write: the stream's error and its close tell.
  std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(QFile::encodeName(fileName).constData(), "wb"),
                                                      std::fclose);
  if(!file)
    return failed();
  errno = 0;
  image.save_inr(file.get(), vs);
  if(std::ferror(file.get()))
    return failed();
  if(std::fclose(file.release()) != 0)
    return failed();
  return true;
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
  const QByteArray name = fileName.toLocal8Bit();
  checkCImgSize(name);
  CImg<ushort> image;
  image.load_cimg(name.constData());
  const float voxelSize[3] = {1.0f, 1.0f, 1.0f};
  return firstChannel(image, voxelSize);
}

void cimgShift(ushort* voxels, const Vector<3, unsigned>& size, const Vector<3, int>& shift)
{
  CImg<ushort> image(voxels, size[0], size[1], size[2], 1, true);
  image.shift(shift[0], shift[1], shift[2], 0, 0);
}

HostVector<ushort> cimgResize(const ushort* voxels, const Vector<3, unsigned>& size, const Vector<3, unsigned>& newSize,
                              bool cubic)
{
  for(size_t k = 0; k < 3; ++k)
    if(newSize[k] == 0 || newSize[k] > unsigned(INT_MAX))
      throw cimg_library::CImgArgumentException("resize(): Invalid size %u x %u x %u.", newSize[0], newSize[1],
                                                newSize[2]);
  // The image shares the caller's buffer; get_resize only reads it.
  const CImg<ushort> image(const_cast<ushort*>(voxels), size[0], size[1], size[2], 1, true);
  const CImg<ushort> resized =
    image.get_resize(int(newSize[0]), int(newSize[1]), int(newSize[2]), 1, cubic ? 5 : 1, 0, 0, 0, 0, 0);
  HostVector<ushort> result;
  result.assign(resized.data(), resized.data() + resized.size());
  return result;
}

namespace {

size_t voxelCount(const Vector<3, unsigned>& size) { return size_t(size[0]) * size[1] * size[2]; }

}

void cimgBlur(ushort* voxels, const Vector<3, unsigned>& size, float sigma)
{
  if(voxelCount(size) == 0)
    return;
  // CImg blurs an integer image through a float copy per axis and converts back by a plain cast,
  // which is undefined for values outside the 16-bit range; store each axis back here instead.
  CImg<ushort> image(voxels, size[0], size[1], size[2], 1, true);
  const char axes[3] = {'x', 'y', 'z'};
  for(size_t k = 0; k < 3; ++k) {
    if(size[k] < 2)
      continue;
    CImg<float> pass(image);
    pass.vanvliet(sigma, 0, axes[k], 1);
    const float* from = pass.data();
    for(ushort& v : image) {
      const float f = *from++;
      v = !(f > 0.0f) ? ushort(0) : f >= 65535.0f ? ushort(65535) : ushort(f);
    }
  }
}

void cimgMedian(ushort* voxels, const Vector<3, unsigned>& size, unsigned n)
{
  if(voxelCount(size) == 0)
    return;
  CImg<ushort> image(voxels, size[0], size[1], size[2], 1, true);
  image.blur_median(n);
}

void cimgLaplace(ushort* voxels, const Vector<3, unsigned>& size)
{
  if(voxelCount(size) == 0)
    return;
  CImg<ushort> image(voxels, size[0], size[1], size[2], 1, true);
  const CImg<float> laplacian = image.get_laplacian();
  const float* from = laplacian.data();
  // |value| <= 6 x 65535, so the 64-bit truncation is exact and the unsigned wrap well defined.
  for(ushort& v : image)
    v = ushort(static_cast<long long>(*from++));
}

void cimgWatershed(ushort* labels, const ushort* priority, const Vector<3, unsigned>& size)
{
  if(voxelCount(size) == 0)
    return;
  CImg<ushort> image(labels, size[0], size[1], size[2], 1, true);
  const CImg<ushort> order(const_cast<ushort*>(priority), size[0], size[1], size[2], 1, true);
  image.watershed(order, false);
}

}
