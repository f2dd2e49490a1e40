#pragma once

#include "PictureCodec.h"

#include <QByteArray>
#include <QImage>
#include <QSharedDataPointer>
#include <QSize>

// A picture as a slot holds it: the file's own encoded bytes (or, for a scan,
// the acquired image) plus a small copy for the screen. Printing and saving ask
// for the resolution they need, which is decoded only then, through the
// picture module: orientation applied, transparent areas on white.
class Picture
{
public:
    Picture();
    Picture(const Picture &);
    Picture &operator=(const Picture &);
    ~Picture();

    static Picture fromEncoded(const QByteArray &bytes, const QByteArray &format,
                               const QSize &fullSize, const QImage &screenCopy);
    static Picture fromImage(const QImage &image);

    bool isNull() const;
    QSize size() const;              // full resolution as shown, in pixels
    QByteArray format() const;       // "jpeg", "png", "gif", "bmp", "tiff", "webp", or empty for pixels
    QByteArray encoded() const;      // empty for an image held as pixels
    QImage screenImage() const;      // the copy shown on screen
    QImage fullImage() const;        // decoded at full resolution; null on failure

    // Exactly `size` pixels, stretched to it: straight from the encoded bytes
    // (a JPEG scaled while it is decoded, so the full-size bitmap is never
    // made), or the held pixels scaled. Null on failure. Printing asks for
    // min(own size, device size).
    QImage imageAt(const QSize &size) const;
    // Whether imageAt can be expected to succeed, without decoding anything.
    bool isDecodable() const;

    // The longest side kept for the screen copy; slots are far smaller.
    static constexpr int ScreenSide = 1024;
    // The largest picture a slot takes; fullImage() can always decode it.
    static constexpr qint64 MaxPixels = PictureCodec::MaxPixels;

private:
    struct Data;
    QSharedDataPointer<Data> d;
};
