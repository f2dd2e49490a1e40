#pragma once

#include <QByteArray>
#include <QImage>
#include <QSharedDataPointer>
#include <QSize>

// A picture as a slot holds it: the file's own encoded bytes (or, for a scan,
// the acquired image) plus a small copy for the screen. Printing and saving ask
// for the full resolution, which is decoded only then.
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
    QSize size() const;              // full resolution, in pixels
    QByteArray format() const;       // "jpeg", "gif", "bmp", or empty for an image held as pixels
    QByteArray encoded() const;      // empty for an image held as pixels
    QImage screenImage() const;      // the copy shown on screen
    QImage fullImage() const;        // decoded at full resolution; null on failure

    // The longest side kept for the screen copy; slots are far smaller.
    static constexpr int ScreenSide = 1024;
    // The largest picture a slot takes; fullImage() can always decode it.
    static constexpr qint64 MaxPixels = 120'000'000;

private:
    struct Data;
    QSharedDataPointer<Data> d;
};
