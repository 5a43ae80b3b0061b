/*
 * Moves voxels between Image3D buffers and image files, sending TIFF names to the TIFF routines
 * and other names to Qt's picture classes. A whole-file read replaces the buffer, while a
 * single-slice read fills one plane of a buffer the caller has already sized, so a series is
 * loaded by repeated calls that share minc and maxc. Both paths decode into local storage or hand
 * over to the TIFF loader before the image changes. Saving goes the other way, one numbered file
 * per slice. Failures end in one helper that prints the reason and yields false.
 */
#include "io/ImageFile.h"

#include "io/Image3D.h"
#include "io/TiffFile.h"

#include <QFileInfo>
#include <QImage>
#include <QImageReader>
#include <QImageWriter>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace vlt {

namespace {

// The result is false in every case, so a caller can print, fill error and fail in one return
// statement.
bool report(const QString& text, QString* error = nullptr)
{
  std::cout << text.toStdString() << std::endl;
  if(error)
    *error = text;
  return false;
}

// Only the last suffix counts, in any letter case: "a.b.TIFF" is a TIFF by name, and the content
// is not looked at.
bool isTiff(const QString& fileName)
{
  const QString suffix = QFileInfo(fileName).suffix().toLower();
  return suffix == "tif" || suffix == "tiff";
}

// Grey values of a decoded picture: 16-bit pictures keep 16 bits, 8-bit and colour pictures give
// their 8-bit grey level.
void greyValues(const QImage& picture, ushort* out)
{
  // The caller provides room for w * h values in out. Rows are copied one at a time because QImage
  // may pad its scan lines, while out is packed.
  const int w = picture.width(), h = picture.height();
  switch(picture.format()) {
  case QImage::Format_Grayscale16:
    for(int y = 0; y < h; ++y)
      std::copy_n(reinterpret_cast<const ushort*>(picture.constScanLine(y)), w, out + size_t(y) * w);
    return;
  // Values are widened, not rescaled: grey 200 stays 200 and does not become 51400.
  case QImage::Format_Grayscale8:
    for(int y = 0; y < h; ++y)
      std::copy_n(picture.constScanLine(y), w, out + size_t(y) * w);
    return;
  case QImage::Format_RGBX64:
  case QImage::Format_RGBA64:
  case QImage::Format_RGBA64_Premultiplied: {
    // One target format removes premultiplied alpha and leaves a single pixel layout to read. The
    // weights 11, 16 and 5 add up to 32, so white (65535 in each channel) gives 65535 again.
    const QImage rgb = picture.convertToFormat(QImage::Format_RGBA64);
    for(int y = 0; y < h; ++y) {
      const QRgba64* line = reinterpret_cast<const QRgba64*>(rgb.constScanLine(y));
      for(int x = 0; x < w; ++x)
        out[size_t(y) * w + x] = ushort((line[x].red() * 11u + line[x].green() * 16u + line[x].blue() * 5u) / 32u);
    }
    return;
  }
  // Palette and 8-bit colour pictures, among others, end here, with results from 0 to 255.
  default: {
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    for(int y = 0; y < h; ++y) {
      const QRgb* line = reinterpret_cast<const QRgb*>(rgb.constScanLine(y));
      for(int x = 0; x < w; ++x)
        out[size_t(y) * w + x] = ushort(qGray(line[x]));
    }
  }
  }
}

// Every frame of a picture file, as slices of one size.
bool readPictures(const QString& fileName, HostVector<ushort>& voxels, Vector<3, unsigned>& size, bool firstOnly,
                  QString* error)
{
  QImageReader reader(fileName);
  // Pixels stay in stored order; an orientation recorded in the file does not turn the picture,
  // which could swap width and height.
  reader.setAutoTransform(false);
  std::vector<QImage> frames;
  do {
    QImage frame = reader.read();
    // A failed read is an error only for the first frame. Later it ends the loop and the frames
    // decoded so far are kept, so frames.front() below has an element.
    if(frame.isNull()) {
      if(frames.empty())
        return report(QString("loadImage: cannot read '%1': %2").arg(fileName, reader.errorString()), error);
      break;
    }
    // Slices are packed at a fixed stride of w * h, which a frame of another size would break.
    if(!frames.empty() && frame.size() != frames.front().size())
      return report(QString("loadImage: cannot read '%1': its frames differ in size").arg(fileName), error);
    frames.push_back(std::move(frame));
  } while(!firstOnly && reader.jumpToNextImage());

  const size_t w = size_t(frames.front().width()), h = size_t(frames.front().height());
  voxels.resize(w * h * frames.size());
  for(size_t z = 0; z < frames.size(); ++z)
    greyValues(frames[z], voxels.data() + z * w * h);
  size[0] = unsigned(w);
  size[1] = unsigned(h);
  size[2] = unsigned(frames.size());
  return true;
}

// One 2-D file into a buffer of its own; the step is replaced when the file records one.
bool readSlice(const QString& fileName, HostVector<ushort>& pixels, Vector<3, unsigned>& size, Vector<3, float>& step,
               QString* error)
{
  // Size and step go through a temporary view, so the caller's values change only after success.
  // The z step is left alone, since a single slice does not set it.
  if(isTiff(fileName)) {
    Image3D slice(pixels, size, step);
    if(!loadTIFFImage(fileName, slice, false, error))
      return false;
    // Each slice would take its own range: the slices of a series would no longer compare.
    if(slice.floats.mapped)
      return report(QString("loadImage: cannot read '%1' as a slice: its voxels are floating-point numbers")
                      .arg(fileName),
                    error);
    size = slice.size;
    step[0] = slice.step[0];
    step[1] = slice.step[1];
    return true;
  }
  return readPictures(fileName, pixels, size, true, error);
}

}

bool loadImage(const QString& fileName, Image3D& image, bool allSlices, QString* error)
{
  if(allSlices) {
    if(!image.data)
      return report(QString("loadImage: cannot read '%1': no buffer to read into").arg(fileName), error);
    if(isTiff(fileName))
      return loadTIFFImage(fileName, image, true, error);
    // Decoding into a local buffer and swapping at the end keeps the old voxels and geometry when
    // a frame fails.
    HostVector<ushort> voxels;
    Vector<3, unsigned> size;
    if(!readPictures(fileName, voxels, size, false, error))
      return false;
    image.data->swap(voxels);
    image.size = size;
    // readPictures delivers no step or origin, so values left from an earlier image are reset.
    for(size_t k = 0; k < 3; ++k) {
      image.step[k] = 1.0f;
      image.origin[k] = 0.0f;
    }
    image.labels = false;
    return true;
  }

  HostVector<ushort> pixels;
  Vector<3, unsigned> size;
  // Starts from the image's own step, which survives if the file records none. Once a buffer
  // exists, the file's step is not taken over.
  Vector<3, float> step = image.step;
  if(!readSlice(fileName, pixels, size, step, error))
    return false;
  if(!image.data) {
    // Probing: only the geometry is wanted.
    image.size[0] = size[0];
    image.size[1] = size[1];
    image.step = step;
    return true;
  }
  // The stack's dimensions must be set before the call; this path checks against them and never
  // resizes the buffer.
  const size_t w = image.size[0], h = image.size[1];
  if(size[0] != w || size[1] != h)
    return report(QString("loadImage: '%1' is %2 x %3 pixels, the stack's slices are %4 x %5")
                    .arg(fileName).arg(size[0]).arg(size[1]).arg(w).arg(h),
                  error);
  const size_t offset = size_t(image.plane) * w * h;
  if(image.plane >= image.size[2] || image.data->size() < offset + w * h)
    return report(QString("loadImage: slice %1 of '%2' lies outside the stack").arg(image.plane).arg(fileName),
                  error);

  ushort* out = image.data->data() + offset;
  const double factor = image.brightness;
  // The range continues from earlier calls, so it spans the series until the caller resets it.
  unsigned lo = image.minc, hi = image.maxc;
  for(size_t i = 0; i < w * h; ++i) {
    double v = pixels[i];
    if(factor != 1.0)
      v = std::max(0.0, std::round(v * factor));
    // Capped before the cast because converting an out-of-range double to unsigned is undefined.
    // With brightness 2, a voxel of 40000 raises maxc to 80000 but is stored as 65535.
    const unsigned value = v >= 4294967295.0 ? 4294967295u : unsigned(v);
    lo = std::min(lo, value);
    hi = std::max(hi, value);
    out[i] = ushort(std::min(value, 65535u));
  }
  image.minc = lo;
  image.maxc = hi;
  return true;
}

QStringList supportedImageWriteFormats() { return {"CImg Auto", "TIF", "PNG", "JPG", "BMP"}; }

bool saveImage(const QString& fileName, const Image3D& image, const QString& type, unsigned numDigits, QString* error)
{
  const QFileInfo info(fileName);
  QString format;  // lower-case extension of the slice files
  QString extension;
  if(type == "CImg Auto") {
    // The file name's own spelling is kept for the output, so "scan.TIFF" gives "scan0.TIFF",
    // while format is normalised for the comparisons below.
    extension = info.suffix();
    format = extension.toLower();
    if(format == "tiff")
      format = "tif";
    else if(format == "jpeg")
      format = "jpg";
  } else {
    format = type.toLower();
    extension = format;
  }
  if(format != "tif" && format != "png" && format != "jpg" && format != "bmp")
    return report(QString("saveImage: cannot write '%1': unsupported image type '%2'")
                    .arg(fileName, type == "CImg Auto" ? info.suffix() : type),
                  error);

  const size_t w = image.size[0], h = image.size[1], depth = image.size[2];
  if(!image.data || image.data->size() != w * h * depth)
    return report(QString("saveImage: cannot write '%1': the buffer does not match the image size").arg(fileName), error);
  // An empty image can pass the size check above with 0 == 0; stopping here also keeps depth - 1
  // from wrapping around.
  if(w == 0 || h == 0 || depth == 0)
    return report(QString("saveImage: cannot write '%1': the image has no voxels").arg(fileName), error);
  if(w > 32767 || h > 32767)
    return report(QString("saveImage: cannot write '%1': slices are too large").arg(fileName), error);

  unsigned digits = numDigits;
  // Slices count from 0, so 10 slices need one digit (highest 9) and 11 need two. A numDigits that
  // is too small only drops the padding.
  if(digits == 0)
    digits = unsigned(QString::number(qulonglong(depth - 1)).size());
  // Only the last suffix is removed: "a.b.tif" saved as PNG gives "a.b0.png".
  const QString stem = info.path() + "/" + info.completeBaseName();

  for(size_t z = 0; z < depth; ++z) {
    const QString name = QString("%1%2.%3").arg(stem).arg(qulonglong(z), int(digits), 10, QChar('0')).arg(extension);
    const ushort* slice = image.data->data() + z * w * h;
    if(format == "tif") {
      // Image3D takes a mutable buffer while the source is const, so each slice is copied and
      // wrapped as an image of depth 1.
      HostVector<ushort> copy;
      copy.assign(slice, slice + w * h);
      Vector<3, unsigned> size = image.size;
      size[2] = 1;
      Image3D one(copy, size, image.step, image.labels);
      if(!saveTIFFImage(name, one, error))
        return false;
      continue;
    }
    const bool wide = format == "png";
    QImage picture(int(w), int(h), wide ? QImage::Format_Grayscale16 : QImage::Format_Grayscale8);
    for(size_t y = 0; y < h; ++y) {
      const ushort* row = slice + y * w;
      if(wide)
        std::copy_n(row, w, reinterpret_cast<ushort*>(picture.scanLine(int(y))));
      else {
        uchar* line = picture.scanLine(int(y));
        // Keeps the high byte: 65535 becomes 255, 300 becomes 1, and anything below 256 becomes 0.
        for(size_t x = 0; x < w; ++x)
          line[x] = uchar(row[x] >> 8);
      }
    }
    QImageWriter writer(name, format == "jpg" ? QByteArray("jpeg") : format.toLatin1());
    if(format == "jpg")
      writer.setQuality(95);
    if(!writer.write(picture))
      return report(QString("saveImage: cannot write '%1': %2").arg(name, writer.errorString()), error);
  }
  return true;
}

}
