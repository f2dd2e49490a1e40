#include "Picture.h"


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
    return imageAt(d->fullSize);
}

QImage Picture::imageAt(const QSize &size) const
{
    if (!d || size.isEmpty())
        return {};
    if (d->bytes.isEmpty()) {
        if (d->pixels.isNull() || d->pixels.size() == size)
            return d->pixels;
        return d->pixels.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    return PictureCodec::decodeAt(d->bytes, d->format, size);
}

bool Picture::isDecodable() const
{
    if (!d)
        return false;
    if (d->bytes.isEmpty())
        return !d->pixels.isNull();
    return PictureCodec::canDecode(d->bytes, d->format);
}
