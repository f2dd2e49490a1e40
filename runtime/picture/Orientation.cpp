#include "PictureCodec.h"

#include <QTransform>

#include <cstring>

namespace {

quint32 read16(const uchar *p, bool big)
{
    return big ? quint32(p[0]) << 8 | p[1] : quint32(p[1]) << 8 | p[0];
}

quint32 read32(const uchar *p, bool big)
{
    return big ? read16(p, true) << 16 | read16(p + 2, true) : read16(p + 2, false) << 16 | read16(p, false);
}

// The Orientation tag of the first directory of a TIFF structure: a TIFF
// file itself, or the EXIF block a JPEG, PNG or WebP file carries.
int tiffOrientation(const uchar *data, qsizetype size)
{
    if (size < 8)
        return 1;
    bool big = false;
    if (data[0] == 'M' && data[1] == 'M')
        big = true;
    else if (data[0] != 'I' || data[1] != 'I')
        return 1;
    if (read16(data + 2, big) != 42)
        return 1;
    const quint32 ifd = read32(data + 4, big);
    if (ifd < 8 || qsizetype(ifd) + 2 > size)
        return 1;
    const quint32 count = read16(data + ifd, big);
    for (quint32 i = 0; i < count; ++i) {
        const qsizetype at = qsizetype(ifd) + 2 + qsizetype(i) * 12;
        if (at + 12 > size)
            return 1;
        const uchar *entry = data + at;
        if (read16(entry, big) != 0x0112)
            continue;
        if (read16(entry + 2, big) != 3 || read32(entry + 4, big) != 1) // one SHORT
            return 1;
        const int value = int(read16(entry + 8, big));
        return value >= 1 && value <= 8 ? value : 1;
    }
    return 1;
}

int exifOrientation(const uchar *data, qsizetype size)
{
    // Some writers keep the "Exif\0\0" preamble in PNG and WebP too.
    if (size >= 6 && memcmp(data, "Exif\0\0", 6) == 0) {
        data += 6;
        size -= 6;
    }
    return tiffOrientation(data, size);
}

int jpegOrientation(const uchar *b, qsizetype size)
{
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (b[at] != 0xFF)
            return 1;
        const uchar marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) // the picture data begins: no more headers
            return 1;
        const qsizetype length = qsizetype(b[at + 2]) << 8 | b[at + 3];
        if (length < 2 || at + 2 + length > size)
            return 1;
        if (marker == 0xE1 && length >= 8 && memcmp(b + at + 4, "Exif\0\0", 6) == 0)
            return tiffOrientation(b + at + 10, length - 8);
        at += 2 + length;
    }
    return 1;
}

int pngOrientation(const uchar *b, qsizetype size)
{
    qsizetype at = 8;
    while (at + 12 <= size) {
        const qsizetype length = qsizetype(read32(b + at, true));
        if (length < 0 || at + 12 + length > size)
            return 1;
        if (memcmp(b + at + 4, "eXIf", 4) == 0)
            return exifOrientation(b + at + 8, length);
        if (memcmp(b + at + 4, "IEND", 4) == 0)
            return 1;
        at += 12 + length;
    }
    return 1;
}

int webpOrientation(const uchar *b, qsizetype size)
{
    qsizetype at = 12;
    while (at + 8 <= size) {
        const qsizetype length = qsizetype(read32(b + at + 4, false));
        if (length < 0 || at + 8 + length > size)
            return 1;
        if (memcmp(b + at, "EXIF", 4) == 0)
            return exifOrientation(b + at + 8, length);
        at += 8 + length + (length & 1);
    }
    return 1;
}

} // namespace

namespace PictureCodec {

int orientationOf(const QByteArray &bytes, const QByteArray &format)
{
    const auto *b = reinterpret_cast<const uchar *>(bytes.constData());
    const qsizetype size = bytes.size();
    if (format == "jpeg")
        return jpegOrientation(b, size);
    if (format == "png")
        return pngOrientation(b, size);
    if (format == "webp")
        return webpOrientation(b, size);
    if (format == "tiff")
        return tiffOrientation(b, size);
    return 1;
}

QImage oriented(const QImage &image, int orientation)
{
    switch (orientation) {
    case 2: return image.mirrored(true, false);
    case 3: return image.mirrored(true, true);
    case 4: return image.mirrored(false, true);
    case 5: return image.mirrored(false, true).transformed(QTransform().rotate(90));
    case 6: return image.transformed(QTransform().rotate(90));
    case 7: return image.mirrored(true, false).transformed(QTransform().rotate(90));
    case 8: return image.transformed(QTransform().rotate(270));
    default: return image;
    }
}

} // namespace PictureCodec
