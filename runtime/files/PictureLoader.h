#pragma once

#include "Picture.h"

#include <QSize>
#include <QString>

// Loads a BMP, GIF or JPEG file, the format decided by content; anything else,
// and any file that is truncated, corrupt or larger than the limits below,
// fails with a null picture. The picture keeps the file's encoded bytes and a
// screen copy decoded at reduced scale that still covers `screenCover` pixels
// (JPEGs through libjpeg's scaled decoding, so a large photo is never decoded
// at full size here).
Picture LoadPicture(const QString &file, const QSize &screenCover, QString *error = nullptr);
Picture LoadPicture(const QString &file, QString *error = nullptr);

namespace PictureLimits {

// Fixed limits checked against the file's size and its header before anything
// is decoded, so a header claiming 60000 x 60000 pixels costs nothing.
inline constexpr qint64 MaxFileBytes = qint64(256) << 20;
inline constexpr qint64 MaxPixels = Picture::MaxPixels;
inline constexpr int MaxSide = 65500;                     // the JPEG format's own limit
// The buffer one decode may take: any picture within MaxPixels, as 32-bit pixels.
inline constexpr qint64 MaxDecodeBytes = MaxPixels * 4;

// Used when the caller names no screen size.
inline constexpr QSize DefaultScreenCover{512, 512};

} // namespace PictureLimits
