#include "ImageWriter.h"

#include "GifWriter.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QImageWriter>
#include <QSaveFile>

#include <cerrno>

namespace {

// zlib's default effort makes a 24-megapixel PNG take seconds on the user's
// thread; level 3 is two to three times faster for files within a few per
// cent of the size. Qt's PNG writer takes the level as a quality, 60 to 69
// meaning level 3.
constexpr int PngQuality = 65;

QByteArray qtFormat(ImageWriter::Format format)
{
    switch (format) {
    case ImageWriter::Format::Bmp: return "bmp";
    case ImageWriter::Format::Jpeg: return "jpeg";
    case ImageWriter::Format::Tiff: return "tiff";
    case ImageWriter::Format::Png: return "png";
    case ImageWriter::Format::Gif: break;
    }
    return {};
}

} // namespace

namespace ImageWriter {

bool available(Format format)
{
    if (format == Format::Gif)
        return true; // giflib is linked in
    return QImageWriter::supportedImageFormats().contains(qtFormat(format));
}

bool encode(const QImage &image, Format format, int quality, QIODevice *out)
{
    if (image.isNull())
        return false;
    if (format == Format::Gif)
        return GifWriter::write(image, out);
    QImageWriter writer(out, qtFormat(format));
    if (format == Format::Jpeg && quality >= 0)
        writer.setQuality(quality);
    if (format == Format::Png)
        writer.setQuality(PngQuality);
    return writer.write(image);
}

Result resultForErrno(int error)
{
    switch (error) {
    case ENOENT:
    case ENOTDIR:
        return Result::FolderMissing;
    case EACCES:
    case EPERM:
    case EROFS:
        return Result::PermissionDenied;
    case ENOSPC:
    case EDQUOT:
    case EFBIG:
        return Result::DiskFull;
    default:
        return Result::Failed;
    }
}

Result write(const QImage &image, const QString &path, Format format, int quality)
{
    if (image.isNull())
        return Result::EmptyPicture;
    if (!available(format))
        return Result::NoEncoder;
    const QFileInfo target(path);
    if (!target.absoluteDir().exists())
        return Result::FolderMissing;

    // Encoded in memory first: an encoder that gives up half-way leaves no file.
    QByteArray bytes;
    {
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        if (!encode(image, format, quality, &buffer))
            return Result::Failed;
    }

    // errno is read straight after each failing call; Qt keeps it from the system call.
    QSaveFile file(path);
    errno = 0;
    if (!file.open(QIODevice::WriteOnly)) {
        const Result why = resultForErrno(errno);
        if (why == Result::Failed && !QFileInfo(target.absolutePath()).isWritable())
            return Result::PermissionDenied;
        return why;
    }
    errno = 0;
    if (file.write(bytes) != bytes.size()) {
        const int error = errno;
        file.cancelWriting();
        return resultForErrno(error);
    }
    errno = 0;
    if (!file.commit())
        return resultForErrno(errno);
    return Result::Written;
}

} // namespace ImageWriter
