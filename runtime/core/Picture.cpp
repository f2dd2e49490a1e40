#include "Picture.h"

#include <QBuffer>
#include <QImageReader>

struct Picture::Data : QSharedData
{
    QByteArray bytes;
    QByteArray format;
    QSize fullSize;
    QImage screen;
    QImage pixels;
};

Picture::Picture() = default;
Picture::Picture(const Picture &) = default;
Picture &Picture::operator=(const Picture &) = default;
Picture::~Picture() = default;

Picture Picture::fromEncoded(const QByteArray &bytes, const QByteArray &format,
                             const QSize &fullSize, const QImage &screenCopy)
{
    Picture p;
    p.d = new Data;
    p.d->bytes = bytes;
    p.d->format = format;
    p.d->fullSize = fullSize;
    p.d->screen = screenCopy;
    return p;
}

Picture Picture::fromImage(const QImage &image)
{
    Picture p;
    if (image.isNull())
        return p;
    p.d = new Data;
    p.d->pixels = image;
    p.d->fullSize = image.size();
    if (image.width() > ScreenSide || image.height() > ScreenSide)
        p.d->screen = image.scaled(ScreenSide, ScreenSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    else
        p.d->screen = image;
    return p;
}

bool Picture::isNull() const
{
    return !d || d->fullSize.isEmpty();
}

QSize Picture::size() const
{
    return d ? d->fullSize : QSize();
}

QByteArray Picture::format() const
{
    return d ? d->format : QByteArray();
}

QByteArray Picture::encoded() const
{
    return d ? d->bytes : QByteArray();
}

QImage Picture::screenImage() const
{
    return d ? d->screen : QImage();
}

QImage Picture::fullImage() const
{
    if (!d)
        return {};
    if (!d->pixels.isNull())
        return d->pixels;
    QBuffer buffer;
    buffer.setData(d->bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, d->format);
    reader.setAutoTransform(false);
    // The loader refused anything larger, so the full size always fits.
    reader.setAllocationLimit(int((MaxPixels * 4 >> 20) + 1));
    return reader.read();
}
