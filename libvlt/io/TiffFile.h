#pragma once

#include <QString>

namespace vlt {

struct Image3D;

// Reads an 8- or 16-bit grey TIFF, every page a slice (only the first page unless allPages), into
// the image's buffer, and sets its size, step (from the resolution tags and an ImageJ-style
// description) and label flag. A 32- or 64-bit floating-point TIFF, or one of 32-bit integers, is
// mapped from its own finite range onto 0..65535 as mapFloatVoxels does (image.floats tells how). Every page's strips
// are checked before any buffer is filled. On failure, also when memory runs out, the reason goes
// to standard output and into error (when given), false is returned and the image and its buffer
// are left as they were.
bool loadTIFFImage(const QString& fileName, Image3D& image, bool allPages = true, QString* error = nullptr);

// Writes the image as 16-bit grey pages with its voxel size; an image whose voxels stand for a
// file's numbers (image.floats mapped, or whole numbers kept) as those numbers, in the samples of
// that file's kind: 32-bit floats for singles, 32-bit integers of their sign for integers of up to
// 32 bits, else 64-bit floats. The file is replaced only when the
// whole image was written; false (with the reason on standard output and in `error` when given)
// on failure.
bool saveTIFFImage(const QString& fileName, const Image3D& image, QString* error = nullptr);

}
