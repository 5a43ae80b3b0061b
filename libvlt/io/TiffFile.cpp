#include "io/TiffFile.h"

#include "io/Image3D.h"

#include "base/Environment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>
#include <QStringList>
#include <QTemporaryFile>

#include <omp.h>
#include <tiffio.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace vlt {

namespace {

// libtiff's messages of one file go into its own text instead of the process-wide handlers.
struct TiffMessages {
  QString text;
};

int collectMessage(TIFF*, void* user, const char* module, const char* fmt, va_list ap)
{
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  auto* messages = static_cast<TiffMessages*>(user);
  if(!messages->text.isEmpty())
    messages->text += "; ";
  if(module && *module)
    messages->text += QString::fromUtf8(module) + ": ";
  messages->text += QString::fromUtf8(buffer);
  return 1;
}

// Warnings are kept apart: most are harmless, but the one about byte counts it replaced by a
// guess means the file's strip table is damaged.
struct TiffWarnings {
  bool byteCountsGuessed = false;
};

int noteWarning(TIFF*, void* user, const char*, const char* fmt, va_list ap)
{
  char buffer[1024];
  std::vsnprintf(buffer, sizeof buffer, fmt, ap);
  if(user && std::strstr(buffer, "ByteCounts"))
    static_cast<TiffWarnings*>(user)->byteCountsGuessed = true;
  return 1;
}

struct TiffCloser {
  void operator()(TIFF* tif) const { TIFFClose(tif); }
};
using TiffPtr = std::unique_ptr<TIFF, TiffCloser>;

TiffPtr openTiff(const QString& fileName, const char* mode, TiffMessages& messages, TiffWarnings* warnings = nullptr)
{
  std::unique_ptr<TIFFOpenOptions, void (*)(TIFFOpenOptions*)> options(TIFFOpenOptionsAlloc(),
                                                                        TIFFOpenOptionsFree);
  TIFFOpenOptionsSetErrorHandlerExtR(options.get(), collectMessage, &messages);
  TIFFOpenOptionsSetWarningHandlerExtR(options.get(), noteWarning, warnings);
  return TiffPtr(TIFFOpenExt(QFile::encodeName(fileName).constData(), mode, options.get()));
}

// Micrometres per unit of a length unit named in an image description.
double unitInMicrometres(QString unit)
{
  unit = unit.trimmed().toLower();
  if(unit == "micron" || unit == "microns" || unit == "um" || unit == QString::fromUcs4(U"\u00b5m")
     || unit == QString::fromUcs4(U"\u03bcm") || unit == "\\u00b5m")
    return 1.0;
  if(unit == "nm" || unit == "nanometer" || unit == "nanometre")
    return 1e-3;
  if(unit == "mm" || unit == "millimeter" || unit == "millimetre")
    return 1e3;
  if(unit == "cm" || unit == "centimeter" || unit == "centimetre")
    return 1e4;
  return 0.0;
}

struct PageLayout {
  uint32_t width = 0, height = 0;
  uint16_t bits = 0, samples = 1, format = SAMPLEFORMAT_UINT, photometric = PHOTOMETRIC_MINISBLACK;
  uint16_t planar = PLANARCONFIG_CONTIG, compression = COMPRESSION_NONE;
};

bool readLayout(TIFF* tif, PageLayout& page, QString& error)
{
  if(!TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &page.width) || !TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &page.height)) {
    error = "the image size is missing";
    return false;
  }
  TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &page.bits);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &page.samples);
  TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLEFORMAT, &page.format);
  TIFFGetFieldDefaulted(tif, TIFFTAG_PLANARCONFIG, &page.planar);
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &page.compression);
  if(!TIFFGetField(tif, TIFFTAG_PHOTOMETRIC, &page.photometric))
    page.photometric = PHOTOMETRIC_MINISBLACK;
  if(page.samples != 1 || (page.photometric != PHOTOMETRIC_MINISBLACK && page.photometric != PHOTOMETRIC_MINISWHITE)) {
    error = "only grey images with one sample per pixel are supported";
    return false;
  }
  if(page.format == SAMPLEFORMAT_IEEEFP) {
    if(page.bits != 32 && page.bits != 64) {
      error = QString("%1-bit floating-point samples are not supported (32 or 64 bits only)").arg(page.bits);
      return false;
    }
  } else if(page.format == SAMPLEFORMAT_INT) {
    if(page.bits != 32) {
      error = QString("%1-bit signed samples are not supported (32 bits only)").arg(page.bits);
      return false;
    }
  } else if(page.format != SAMPLEFORMAT_UINT) {
    error = "only integer and floating-point samples are supported";
    return false;
  } else if(page.bits != 8 && page.bits != 16 && page.bits != 32) {
    error = QString("%1-bit samples are not supported (8, 16 or 32 bits only)").arg(page.bits);
    return false;
  }
  if(page.width == 0 || page.height == 0) {
    error = "the image has no pixels";
    return false;
  }
  return true;
}

// Every strip or tile of the current page that is read must start after the file header, end
// inside the file and, uncompressed, hold its pixels: libtiff reads an uncompressed strip by its
// offset alone, so a zeroed offset or count would give other bytes of the file as pixels.
bool checkStriles(TIFF* tif, const PageLayout& page, qint64 fileSize, QString& error)
{
  const bool tiled = TIFFIsTiled(tif);
  const char* what = tiled ? "tile" : "strip";
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::min<uint32_t>(std::max<uint32_t>(rowsPerStrip, 1), page.height);
  const uint32_t count = tiled ? TIFFNumberOfTiles(tif)
                               : std::min<uint32_t>(TIFFNumberOfStrips(tif), (page.height + rowsPerStrip - 1) / rowsPerStrip);
  const uint64_t headerBytes = TIFFIsBigTIFF(tif) ? 16 : 8;
  const uint64_t size = uint64_t(std::max<qint64>(fileSize, 0));
  uint16_t compression = COMPRESSION_NONE;
  TIFFGetFieldDefaulted(tif, TIFFTAG_COMPRESSION, &compression);
  for(uint32_t s = 0; s < count; ++s) {
    const uint64_t offset = TIFFGetStrileOffset(tif, s), bytes = TIFFGetStrileByteCount(tif, s);
    if(offset < headerBytes) {
      error = QString("%1 %2 starts inside the file header (at byte %3)").arg(what).arg(s).arg(offset);
      return false;
    }
    if(bytes == 0 || bytes > size || offset > size - bytes) {
      error = QString("%1 %2 (%3 bytes at byte %4) does not lie inside the file of %5 bytes (truncated?)")
                .arg(what).arg(s).arg(bytes).arg(offset).arg(size);
      return false;
    }
    if(compression == COMPRESSION_NONE) {
      const uint32_t rows = tiled ? 0 : std::min(rowsPerStrip, page.height - s * rowsPerStrip);
      const uint64_t need = uint64_t(tiled ? TIFFTileSize64(tif) : TIFFVStripSize64(tif, rows));
      if(bytes < need) {
        error = QString("%1 %2 holds %3 bytes for %4 bytes of pixels").arg(what).arg(s).arg(bytes).arg(need);
        return false;
      }
    }
  }
  return true;
}

// Reads the current page into `out` (width * height values): 8-bit samples widened to 16 bits,
// other samples as they are (Out of the sample's size).
template <typename Out> bool readPage(TIFF* tif, const PageLayout& page, Out* out, QString& error)
{
  const size_t width = page.width, height = page.height;
  const size_t bytesPer = page.bits / 8;
  // Samples of the output's size are decoded straight into it.
  const bool direct = bytesPer == sizeof(Out);
  auto store = [&](const unsigned char* src, size_t row, size_t col, size_t count) {
    Out* dst = out + row * width + col;
    if(direct)
      std::memcpy(dst, src, count * sizeof(Out));
    else
      std::copy_n(src, count, dst);
  };
  if(TIFFIsTiled(tif)) {
    uint32_t tw = 0, th = 0;
    TIFFGetField(tif, TIFFTAG_TILEWIDTH, &tw);
    TIFFGetField(tif, TIFFTAG_TILELENGTH, &th);
    if(tw == 0 || th == 0) {
      error = "bad tile size";
      return false;
    }
    std::vector<unsigned char> tile(size_t(TIFFTileSize(tif)));
    if(tile.size() < size_t(tw) * th * bytesPer) {
      error = "bad tile size";
      return false;
    }
    for(size_t y = 0; y < height; y += th)
      for(size_t x = 0; x < width; x += tw) {
        if(TIFFReadTile(tif, tile.data(), uint32_t(x), uint32_t(y), 0, 0) != tmsize_t(tile.size())) {
          error = "cannot read a tile";
          return false;
        }
        const size_t rows = std::min<size_t>(th, height - y), cols = std::min<size_t>(tw, width - x);
        for(size_t r = 0; r < rows; ++r)
          store(tile.data() + r * tw * bytesPer, y + r, x, cols);
      }
  } else {
    uint32_t rowsPerStrip = 0;
    TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::min<uint32_t>(std::max<uint32_t>(rowsPerStrip, 1), page.height);
    const size_t rowBytes = width * bytesPer;
    const tstrip_t strips = TIFFNumberOfStrips(tif);
    std::vector<unsigned char> buffer;
    if(!direct)
      buffer.resize(rowBytes * rowsPerStrip);
    for(size_t row = 0, s = 0; row < height; row += rowsPerStrip, ++s) {
      if(s >= strips) {
        error = "missing strips";
        return false;
      }
      const size_t rows = std::min<size_t>(rowsPerStrip, height - row);
      const tmsize_t want = tmsize_t(rows * rowBytes);
      unsigned char* dst = direct ? reinterpret_cast<unsigned char*>(out + row * width) : buffer.data();
      if(TIFFReadEncodedStrip(tif, tstrip_t(s), dst, want) != want) {
        error = "cannot read a strip (the file may be truncated)";
        return false;
      }
      if(!direct)
        for(size_t r = 0; r < rows; ++r)
          store(buffer.data() + r * rowBytes, row + r, 0, width);
    }
  }
  if(page.photometric == PHOTOMETRIC_MINISWHITE) {
    // Floating and 32-bit samples are turned round as well; their mapping then runs from the
    // whitest.
    if constexpr(std::is_integral<Out>::value && sizeof(Out) == 4) {
      for(size_t i = 0; i < width * height; ++i)
        out[i] = Out(~out[i]);
    } else {
      const Out top = std::is_floating_point<Out>::value ? Out(0) : Out(bytesPer == 2 ? 65535 : 255);
      for(size_t i = 0; i < width * height; ++i)
        out[i] = Out(top - out[i]);
    }
  }
  return true;
}

// Where the bytes of one strip (or of a piece of a long one) lie in the file and at which voxel of
// the volume they start.
struct StripCopy {
  uint64_t offset;
  size_t bytes;
  size_t voxel;
  size_t page;
};

// The most bytes a thread reads and scans at a time: threads of a busy machine that wait for a core
// leave less of the volume to the others than a whole page of one strip.
const size_t copyBytes = size_t(256) << 10;

// A page of uncompressed grey strips of 16, 32 or 64 bits in the machine's byte order needs no
// decoding: its strips are copied straight from the file (all pages at once, side by side, once
// every page is known), in pieces of at most copyBytes. False for any other page, which the
// library reads.
bool plainStrips(TIFF* tif, const PageLayout& page, size_t z, std::vector<StripCopy>& strips)
{
  if(TIFFIsTiled(tif) || page.compression != COMPRESSION_NONE || page.bits < 16 || TIFFIsByteSwapped(tif)
     || page.photometric != PHOTOMETRIC_MINISBLACK)
    return false;
  uint32_t rowsPerStrip = 0;
  TIFFGetFieldDefaulted(tif, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
  rowsPerStrip = std::min<uint32_t>(std::max<uint32_t>(rowsPerStrip, 1), page.height);
  const size_t width = page.width, rowBytes = width * (page.bits / 8);
  const size_t count = (size_t(page.height) + rowsPerStrip - 1) / rowsPerStrip;
  if(count > TIFFNumberOfStrips(tif))
    return false;
  const size_t first = strips.size();
  for(size_t row = 0, s = 0; row < page.height; row += rowsPerStrip, ++s) {
    const size_t rows = std::min<size_t>(rowsPerStrip, page.height - row);
    int missing = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif, uint32_t(s), &missing);
    const uint64_t stored = missing ? 0 : TIFFGetStrileByteCountWithErr(tif, uint32_t(s), &missing);
    // A strip shorter than its rows, or unknown, is left to the library and its messages.
    if(missing || offset == 0 || stored < rows * rowBytes) {
      strips.resize(first);
      return false;
    }
    const size_t bytes = rows * rowBytes, voxel = (z * page.height + row) * width;
    for(size_t at = 0; at < bytes; at += copyBytes)
      strips.push_back({offset + at, std::min(copyBytes, bytes - at), voxel + at / (page.bits / 8), z});
  }
  return true;
}

// Step from the resolution tags and the description of the first page.
void readVoxelSize(TIFF* tif, Vector<3, float>& step, bool& labels)
{
  QString description;
  char* text = nullptr;
  if(TIFFGetField(tif, TIFFTAG_IMAGEDESCRIPTION, &text) && text)
    description = QString::fromUtf8(text);
  QHash<QString, QString> keys;
  for(const QString& line : description.split('\n')) {
    const int eq = line.indexOf('=');
    if(eq > 0)
      keys.insert(line.left(eq).trimmed().toLower(), line.mid(eq + 1).trimmed());
  }
  labels = keys.value("labels") == "true";

  uint16_t unit = RESUNIT_INCH;
  TIFFGetFieldDefaulted(tif, TIFFTAG_RESOLUTIONUNIT, &unit);
  double perUnit = 0.0;  // micrometres per resolution unit
  if(unit == RESUNIT_INCH)
    perUnit = 25400.0;
  else if(unit == RESUNIT_CENTIMETER)
    perUnit = 10000.0;
  const double described = unitInMicrometres(keys.value("unit"));
  if(described > 0.0)
    perUnit = described;
  float xres = 0, yres = 0;
  const bool hasX = TIFFGetField(tif, TIFFTAG_XRESOLUTION, &xres) && xres > 0;
  const bool hasY = TIFFGetField(tif, TIFFTAG_YRESOLUTION, &yres) && yres > 0;
  // Without a unit, resolution tags say nothing about size.
  if(perUnit > 0.0) {
    if(hasX)
      step[0] = float(perUnit / xres);
    if(hasY)
      step[1] = float(perUnit / yres);
    bool ok = false;
    const double spacing = keys.value("spacing").toDouble(&ok);
    if(ok && spacing > 0)
      step[2] = float(spacing * (described > 0.0 ? described : 1.0));
  }
}

bool failRead(const QString& fileName, const QString& reason, QString* error)
{
  const QString text = QString("loadTIFFImage: cannot read '%1': %2").arg(fileName, reason);
  std::cout << text.toStdString() << std::endl;
  if(error)
    *error = text;
  return false;
}

// Asks for large pages under a buffer that is filled at once and dropped after the open: the
// faults of small ones cost the threads that fill it more than the copy.
void preferLargePages(void* data, size_t bytes)
{
  const uintptr_t large = uintptr_t(2) << 20;
  const uintptr_t begin = (reinterpret_cast<uintptr_t>(data) + large - 1) & ~(large - 1);
  const uintptr_t end = (reinterpret_cast<uintptr_t>(data) + bytes) & ~(large - 1);
  if(end > begin)
    madvise(reinterpret_cast<void*>(begin), end - begin, MADV_HUGEPAGE);
}

// The floating-point (or 32-bit integer) samples of the pages, mapped onto 16 bits once all are
// read; not zeroed first, as every value is read.
class FloatPages {
public:
  enum Kind { Singles, Doubles, Signed32, Unsigned32 };
  explicit FloatPages(const PageLayout& page)
    : kind(page.format == SAMPLEFORMAT_IEEEFP ? (page.bits == 32 ? Singles : Doubles)
           : page.format == SAMPLEFORMAT_INT  ? Signed32
                                              : Unsigned32)
  {
  }
  const Kind kind;

  size_t bytes() const { return kind == Doubles ? 8 : 4; }

  // A buffer for every sample of the volume.
  char* allocate(size_t total)
  {
    _samples.resizeForOverwrite(total * bytes());
    preferLargePages(_samples.data(), _samples.size());
    return _samples.data();
  }
  char* samples() { return _samples.data(); }

  // Calls call with the samples at `at` as what they are.
  template <typename Call> auto typed(char* at, const Call& call) const
  {
    switch(kind) {
    case Singles:
      return call(reinterpret_cast<float*>(at));
    case Doubles:
      return call(reinterpret_cast<double*>(at));
    case Signed32:
      return call(reinterpret_cast<int32_t*>(at));
    default:
      return call(reinterpret_cast<uint32_t*>(at));
    }
  }

  // Scans the `count` samples at `at`, whose voxels go to `out`.
  void scan(char* at, size_t count, ushort* out, FloatScan& into, FloatNumbers& numbers) const
  {
    typed(at, [&](const auto* values) { scanFloatVoxels(values, count, out, into, &numbers); });
  }
  void rank(const FloatNumbers& numbers, char* at, size_t count, ushort from, ushort* out) const
  {
    typed(at, [&](const auto* values) { rankFloatVoxels(numbers, values, count, from, out); });
  }

  // Every voxel mapped from the buffer, with the scan of all strips when given.
  FloatMapping map(size_t total, ushort* voxels, const FloatScan* scan)
  {
    FloatMapping mapping = typed(_samples.data(), [&](const auto* values) {
      return scan ? mapFloatVoxels(values, total, voxels, *scan) : mapFloatVoxels(values, total, voxels);
    });
    name(mapping);
    return mapping;
  }
  void name(FloatMapping& mapping) const
  {
    if(kind == Signed32)
      mapping.voxels = "signed 32-bit";
    else if(kind == Unsigned32)
      mapping.voxels = "unsigned 32-bit";
  }

private:
  HostVector<char> _samples;
};

// Reads `bytes` at `offset` of the file; false when the file ends before.
bool readFully(int fd, char* to, size_t bytes, uint64_t offset)
{
  size_t done = 0;
  while(done < bytes) {
    const ssize_t n = ::pread(fd, to + done, bytes - done, off_t(offset + done));
    if(n <= 0)
      return false;
    done += size_t(n);
  }
  return true;
}

bool readTiff(const QString& fileName, Image3D& image, bool allPages, QString* errorOut)
{
  const auto fail = [errorOut](const QString& name, const QString& reason) { return failRead(name, reason, errorOut); };
  if(!image.data)
    return fail(fileName, "no buffer to read into");
  TiffMessages messages;
  TiffWarnings warnings;
  TiffPtr tif = openTiff(fileName, "rm", messages, &warnings);
  if(!tif)
    return fail(fileName, messages.text.isEmpty() ? "cannot open the file" : messages.text);

  PageLayout first;
  QString error;
  if(!readLayout(tif.get(), first, error))
    return fail(fileName, error);

  Vector<3, float> step = image.step;
  for(size_t k = 0; k < 3; ++k)
    step[k] = 1.0f;
  bool labels = false;
  readVoxelSize(tif.get(), step, labels);

  // Every page must have the first page's layout.
  const size_t pages = allPages ? size_t(TIFFNumberOfDirectories(tif.get())) : 1;
  if(pages == 0)
    return fail(fileName, "the file holds no image");
  // A chain of pages that breaks off (a cut file) would otherwise lose its last pages silently.
  if(!messages.text.isEmpty())
    return fail(fileName, messages.text);
  size_t pageVoxels = 0, total = 0;
  if(__builtin_mul_overflow(size_t(first.width), size_t(first.height), &pageVoxels)
     || __builtin_mul_overflow(pageVoxels, pages, &total) || total > HostVector<ushort>::max_size() / 2)
    return fail(fileName, "the image is too large");
  // Uncompressed pages cannot hold more data than the file does.
  const qint64 fileSize = QFileInfo(fileName).size();
  if(first.compression == COMPRESSION_NONE && double(total) * (first.bits / 8) > double(fileSize))
    return fail(fileName, "the file is shorter than its image size (truncated)");

  // Every page's layout and strips are checked before any buffer is filled; the plain strips of
  // all pages are noted on the way.
  const bool floating = first.format == SAMPLEFORMAT_IEEEFP;
  const bool wide = floating || first.bits == 32;
  std::vector<StripCopy> strips;
  std::vector<bool> plain(pages, false);
  PageLayout page = first;
  for(size_t z = 0; z < pages; ++z) {
    if(z > 0) {
      // The next page in the chain (setting the directory by number walks from the first).
      if(!TIFFReadDirectory(tif.get()))
        return fail(fileName, QString("cannot read page %1").arg(z + 1));
      if(!readLayout(tif.get(), page, error))
        return fail(fileName, QString("page %1: %2").arg(z + 1).arg(error));
      if(page.width != first.width || page.height != first.height || page.bits != first.bits
         || page.format != first.format)
        return fail(fileName, QString("page %1 differs in size or depth from the first page").arg(z + 1));
    }
    if(warnings.byteCountsGuessed)
      return fail(fileName, QString("page %1: the strip byte counts are damaged").arg(z + 1));
    if(!checkStriles(tif.get(), first, fileSize, error))
      return fail(fileName, QString("page %1: %2").arg(z + 1).arg(error));
    plain[z] = plainStrips(tif.get(), page, z, strips);
  }

  HostVector<ushort> voxels;
  voxels.resizeForOverwrite(total);
  FloatPages floats(first);
  const bool allPlain = std::find(plain.begin(), plain.end(), false) == plain.end();
  // Samples that the library decodes go into a buffer of the whole volume.
  if(wide && !allPlain)
    floats.allocate(total);

  // The pages the library decodes, in a second walk from the first page.
  if(!allPlain) {
    if(pages > 1 && !TIFFSetDirectory(tif.get(), 0))
      return fail(fileName, "cannot read page 1");
    for(size_t z = 0; z < pages; ++z) {
      if(z > 0 && !TIFFReadDirectory(tif.get()))
        return fail(fileName, QString("cannot read page %1").arg(z + 1));
      if(plain[z])
        continue;
      const bool read =
        wide ? floats.typed(floats.samples(), [&](auto* values) { return readPage(tif.get(), first, values + z * pageVoxels, error); })
             : readPage(tif.get(), first, voxels.data() + z * pageVoxels, error);
      if(!read)
        return fail(fileName, QString("page %1: %2%3").arg(z + 1).arg(error).arg(messages.text.isEmpty() ? QString() : " (" + messages.text + ")"));
    }
  }

  // Reads the plain strips side by side, each to where(strip), then calls use(index, strip, where).
  // Small strips are taken several at a time. Returns the first page with a strip cut short
  // (`pages` for none).
  const int fd = TIFFFileno(tif.get());
  const size_t sampleBytes = wide ? floats.bytes() : sizeof(ushort);
  const std::int64_t grain = strips.empty() ? 1 : std::int64_t(std::max<size_t>(1, copyBytes / strips.front().bytes));
  const auto readStrips = [&](const auto& where, const auto& use) {
    std::atomic<size_t> shortPage{pages};
#pragma omp parallel for num_threads(std::max(1, vltOmpNumThreads)) schedule(dynamic, grain) if(strips.size() > 1)
    for(std::int64_t i = 0; i < std::int64_t(strips.size()); ++i) {
      const StripCopy& c = strips[size_t(i)];
      char* const to = where(c);
      if(readFully(fd, to, c.bytes, c.offset))
        use(size_t(i), c, to);
      else {
        size_t seen = shortPage.load();
        while(c.page < seen && !shortPage.compare_exchange_weak(seen, c.page)) {
        }
      }
    }
    return shortPage.load();
  };
  const auto nothing = [](size_t, const StripCopy&, char*) {};
  const auto inBuffer = [&](char* base) { return [base, sampleBytes](const StripCopy& c) { return base + c.voxel * sampleBytes; }; };

  FloatMapping mapping;
  size_t shortPage = pages;
  if(!wide)
    shortPage = readStrips(inBuffer(reinterpret_cast<char*>(voxels.data())), nothing);
  else if(!allPlain) {
    shortPage = readStrips(inBuffer(floats.samples()), nothing);
    if(shortPage == pages)
      mapping = floats.map(total, voxels.data(), nullptr);
  } else {
    // Each strip is read into a buffer of its thread's and scanned there, its whole numbers
    // gathered: whole numbers kept as they are need nothing more, numbers that take a level each
    // are ranked strip by strip from a second read, without a buffer of the volume's samples;
    // other volumes are read again into one and mapped with the scan.
    HostVector<char> own;
    own.resizeForOverwrite(size_t(std::max(1, vltOmpNumThreads)) * copyBytes);
    const auto ownBuffer = [&](const StripCopy&) { return own.data() + size_t(omp_get_thread_num()) * copyBytes; };
    std::vector<FloatScan> scans(strips.size());
    FloatNumbers numbers;
    shortPage = readStrips(ownBuffer, [&](size_t i, const StripCopy& c, char* at) {
      floats.scan(at, c.bytes / sampleBytes, voxels.data() + c.voxel, scans[i], numbers);
    });
    FloatScan scan;
    for(const FloatScan& piece : scans)
      scan.merge(piece);
    if(shortPage == pages) {
      if(mapScannedVoxels(scan, numbers, floats.kind == FloatPages::Singles, mapping)) {
        floats.name(mapping);
        if(mapping.ranked)
          shortPage = readStrips(ownBuffer, [&](size_t, const StripCopy& c, char* at) {
            floats.rank(numbers, at, c.bytes / sampleBytes, mapping.lowLevel, voxels.data() + c.voxel);
          });
      } else {
        shortPage = readStrips(inBuffer(floats.allocate(total)), nothing);
        if(shortPage == pages)
          mapping = floats.map(total, voxels.data(), &scan);
      }
    }
  }
  if(shortPage < pages)
    return fail(fileName, QString("page %1: cannot read a strip (the file may be truncated)").arg(shortPage + 1));

  image.data->swap(voxels);
  image.floats = mapping;
  image.size[0] = first.width;
  image.size[1] = first.height;
  image.size[2] = unsigned(pages);
  image.step = step;
  for(size_t k = 0; k < 3; ++k)
    image.origin[k] = 0.0f;
  image.labels = labels;
  return true;
}

}

bool loadTIFFImage(const QString& fileName, Image3D& image, bool allPages, QString* error)
{
  // Out of memory anywhere in the read is a refusal; the image is only changed at its end.
  try {
    return readTiff(fileName, image, allPages, error);
  } catch(const std::bad_alloc&) {
    return failRead(fileName, "not enough memory for the image", error);
  }
}

namespace {

// The samples a page is written with: the 16-bit levels, or the numbers they stand for in the
// kind of the file they were read from (integers of up to 32 bits as 32-bit ones of their sign,
// wider ones as doubles, which hold far more of them than floats).
struct WrittenSamples {
  uint16_t format = SAMPLEFORMAT_UINT;
  uint16_t bits = 16;
  // The number each level stands for (NaN and the infinities on their levels); empty for the
  // levels themselves.
  std::vector<double> values;

  explicit WrittenSamples(const FloatMapping& floats)
  {
    if(!floats.mapped && !floats.wholeNumbers)
      return;
    static const QRegularExpression integers("^(un)?signed (\\d+)-bit$");
    const QRegularExpressionMatch kind = integers.match(floats.voxels);
    if(floats.singles) {
      format = SAMPLEFORMAT_IEEEFP;
      bits = 32;
    } else if(kind.hasMatch() && kind.captured(2).toInt() <= 32) {
      format = kind.captured(1).isEmpty() ? SAMPLEFORMAT_INT : SAMPLEFORMAT_UINT;
      bits = 32;
    } else {
      format = SAMPLEFORMAT_IEEEFP;
      bits = 64;
    }
    values.resize(65536);
    for(size_t level = 0; level < values.size(); ++level)
      values[level] = floats.fileValue(int(level));
  }

  size_t bytes() const { return bits / 8; }

  // The voxels of one strip as samples.
  void convert(const ushort* voxels, size_t count, unsigned char* out) const
  {
    for(size_t i = 0; i < count; ++i) {
      const double v = values[voxels[i]];
      if(format == SAMPLEFORMAT_IEEEFP && bits == 32) {
        const float f = float(v);
        std::memcpy(out + 4 * i, &f, 4);
      } else if(format == SAMPLEFORMAT_IEEEFP)
        std::memcpy(out + 8 * i, &v, 8);
      else if(format == SAMPLEFORMAT_INT) {
        const int32_t n = int32_t(std::llround(std::min(std::max(v, -2147483648.0), 2147483647.0)));
        std::memcpy(out + 4 * i, &n, 4);
      } else {
        const uint32_t n = uint32_t(std::llround(std::min(std::max(v, 0.0), 4294967295.0)));
        std::memcpy(out + 4 * i, &n, 4);
      }
    }
  }
};

}

bool saveTIFFImage(const QString& fileName, const Image3D& image, QString* errorOut)
{
  auto failSave = [&](const QString& reason) {
    const QString text = QString("saveTIFFImage: cannot write '%1': %2").arg(fileName, reason);
    std::cout << text.toStdString() << std::endl;
    if(errorOut)
      *errorOut = text;
    return false;
  };
  const size_t width = image.size[0], height = image.size[1], depth = image.size[2];
  const size_t count = width * height * depth;
  if(!image.data || image.data->size() != count || (depth > 0 && count / depth / std::max<size_t>(height, 1) != width))
    return failSave("the buffer does not match the image size");
  if(count == 0)
    return failSave("an image without voxels cannot be stored as TIFF");
  if(width > 0xffffffffu || height > 0xffffffffu)
    return failSave("the image is too large");

  // Written beside the target under a temporary name, which replaces the target only at the end.
  const QFileInfo info(fileName);
  QTemporaryFile temp(info.absoluteDir().filePath(".XXXXXX.tif"));
  if(!temp.open())
    return failSave("cannot create a file in " + info.absolutePath());
  temp.close();

  TiffMessages messages;
  const WrittenSamples samples(image.floats);
  // Past 4 GB classic TIFF offsets overflow.
  const bool big = double(count) * double(samples.bytes()) > 3.9e9;
  {
    TiffPtr tif = openTiff(temp.fileName(), big ? "w8" : "w", messages);
    if(!tif)
      return failSave(messages.text);
    const QByteArray description = QString("ImageJ=1.11a\nimages=%1\nslices=%1\nunit=micron\nspacing=%2\nloop=false\n%3")
                                     .arg(depth)
                                     .arg(double(image.step[2]), 0, 'g', 9)
                                     .arg(image.labels ? "labels=true\n" : "")
                                     .toUtf8();
    const size_t rowBytes = width * samples.bytes();
    std::vector<unsigned char> strip;
    const uint32_t rowsPerStrip = uint32_t(std::max<size_t>(1, std::min<size_t>(height, (8u << 20) / rowBytes)));
    for(size_t z = 0; z < depth; ++z) {
      TIFF* t = tif.get();
      TIFFSetField(t, TIFFTAG_IMAGEWIDTH, uint32_t(width));
      TIFFSetField(t, TIFFTAG_IMAGELENGTH, uint32_t(height));
      TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, samples.bits);
      TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, uint16_t(1));
      TIFFSetField(t, TIFFTAG_SAMPLEFORMAT, samples.format);
      TIFFSetField(t, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_MINISBLACK));
      TIFFSetField(t, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG));
      TIFFSetField(t, TIFFTAG_COMPRESSION, uint16_t(COMPRESSION_NONE));
      TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, rowsPerStrip);
      if(image.step[0] > 0 && image.step[1] > 0) {
        TIFFSetField(t, TIFFTAG_XRESOLUTION, 1.0f / image.step[0]);
        TIFFSetField(t, TIFFTAG_YRESOLUTION, 1.0f / image.step[1]);
        TIFFSetField(t, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_NONE));
      }
      if(z == 0)
        TIFFSetField(t, TIFFTAG_IMAGEDESCRIPTION, description.constData());
      // The page's directory goes before its pixels, so no reader takes the pages for one
      // contiguous block of data (ImageJ-style readers do when the next directory follows it).
      if(!TIFFCheckpointDirectory(t))
        return failSave(messages.text.isEmpty() ? "write error" : messages.text);
      const ushort* page = image.data->data() + z * width * height;
      tstrip_t s = 0;
      for(size_t row = 0; row < height; row += rowsPerStrip, ++s) {
        const size_t rows = std::min<size_t>(rowsPerStrip, height - row);
        const tmsize_t bytes = tmsize_t(rows * rowBytes);
        void* data = const_cast<ushort*>(page + row * width);
        if(!samples.values.empty()) {
          strip.resize(size_t(bytes));
          samples.convert(page + row * width, rows * width, strip.data());
          data = strip.data();
        }
        if(TIFFWriteEncodedStrip(t, s, data, bytes) != bytes)
          return failSave(messages.text.isEmpty() ? "write error" : messages.text);
      }
      if(!TIFFWriteDirectory(t))
        return failSave(messages.text.isEmpty() ? "write error" : messages.text);
    }
    TIFF* t = tif.release();
    const bool flushed = TIFFFlush(t) == 1;
    TIFFClose(t);
    if(!flushed || !messages.text.isEmpty())
      return failSave(messages.text.isEmpty() ? "write error" : messages.text);
  }
  if(std::rename(QFile::encodeName(temp.fileName()).constData(), QFile::encodeName(fileName).constData()) != 0)
    return failSave("cannot replace the file");
  temp.setAutoRemove(false);
  // The temporary file was made private; the result gets the usual permissions.
  QFile::setPermissions(fileName, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
  return true;
}

}
