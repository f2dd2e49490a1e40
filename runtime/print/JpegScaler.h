#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>

// Decodes a JPEG straight to a smaller (or equal) size, a few scanlines at a
// time, averaging the source pixels that fall on each target pixel, so that
// only the result is ever held: a 24-megapixel photograph scaled by 5% costs
// one bitmap, not two. Null when the file is not a plain RGB or grey JPEG or
// the size is larger than the picture; the caller then decodes another way.
QImage decodeJpegScaled(const QByteArray &bytes, const QSize &target);
