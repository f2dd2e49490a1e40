#pragma once

#include <QString>

class QImage;
class QIODevice;

// Writes a picture to a file in one of the formats the exporter offers. The
// file appears complete or not at all: it is encoded in memory first and
// replaced atomically, so a failure never leaves half a picture behind.
namespace ImageWriter {

enum class Format { Bmp, Jpeg, Gif, Tiff, Png };

enum class Result {
    Written,
    NoEncoder,        // this build or machine cannot write the format
    EmptyPicture,
    FolderMissing,
    PermissionDenied, // the folder or the file may not be written (read-only included)
    DiskFull,
    Failed,           // encoding or writing failed for another reason
};

// Whether the format can be written here (TIFF needs Qt's image format plugins).
bool available(Format format);

// quality is used by JPEG only: 0..100, or -1 for the writer's default.
Result write(const QImage &image, const QString &path, Format format, int quality = -1);

// Encodes into a device; false when the encoder refuses the picture.
bool encode(const QImage &image, Format format, int quality, QIODevice *out);

// How a failed file operation's errno reads as a result.
Result resultForErrno(int error);

} // namespace ImageWriter
