#pragma once

#include <QString>
#include <QStringList>

namespace vlt {

struct Image3D;

// Reads an image file into the image's buffer. With allSlices, every slice of the file (a TIFF's
// pages) replaces the buffer and sets size, step and origin. Otherwise the file is one 2-D slice
// written into slice `plane` of the image (whose width and height it must have), each intensity
// times `brightness`, values above 65535 stored as 65535, and minc/maxc updated; on an image
// without buffer only its width and height (and a step the file records) are set. False, with the
// reason on standard output (and in error when given) when the file cannot be read; the buffer
// is then untouched.
bool loadImage(const QString& fileName, Image3D& image, bool allSlices, QString* error = nullptr);

// Writes one 2-D file per slice, named after fileName with the slice number (numDigits digits,
// 0: as many as the highest number needs) before the extension. `type` is one of
// supportedImageWriteFormats(); "CImg Auto" takes the format from the file name's extension.
// PNG and TIFF keep 16 bits; JPEG and BMP get the upper 8 bits. False, with the reason on
// standard output (and in `error` when given), when a type or a file cannot be written.
bool saveImage(const QString& fileName, const Image3D& image, const QString& type, unsigned numDigits,
               QString* error = nullptr);

// "CImg Auto", "TIF", "PNG", "JPG", "BMP".
QStringList supportedImageWriteFormats();

}
