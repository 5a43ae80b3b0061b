#pragma once

#include <QString>

namespace vlt {

struct Image3D;

// Reads an 8- or 16-bit grey TIFF, every page a slice (only the first page unless allPages), into
// the image's buffer, and sets its size, step (from the resolution tags and an ImageJ-style
// description) and label flag. A 32- or 64-bit floating-point TIFF is mapped from its own finite
// range onto 0..65535 (image.floats tells the range). On failure the reason goes to standard
// output and into error (when given), false is returned and the image and its buffer are left
// as they were.
bool loadTIFFImage(const QString& fileName, Image3D& image, bool allPages = true, QString* error = nullptr);

// Writes the image as 16-bit grey pages with its voxel size. The file is replaced only when the
// whole image was written; false (with the reason on standard output and in `error` when given)
// on failure.
bool saveTIFFImage(const QString& fileName, const Image3D& image, QString* error = nullptr);

}
