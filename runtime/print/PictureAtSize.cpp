#include "PictureAtSize.h"

#include "JpegScaler.h"
#include "Picture.h"

#include <QBuffer>
#include <QImageReader>

QImage pictureAtSize(const Picture &picture, const QSize &size)
{
    const QByteArray bytes = picture.encoded();
    if (bytes.isEmpty()) {
        const QImage full = picture.fullImage();
        if (full.isNull() || full.size() == size)
            return full;
        return full.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (picture.format() == "jpeg" && size != picture.size()) {
        QImage scaled = decodeJpegScaled(bytes, size);
        if (!scaled.isNull())
            return scaled;
    }
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format());
    reader.setAutoTransform(false); // as on screen
    reader.setAllocationLimit(1024);
    if (size != picture.size())
        reader.setScaledSize(size);
    QImage image = reader.read();
    if (!image.isNull() && image.size() != size)
        image = image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

bool pictureLooksDecodable(const Picture &picture)
{
    const QByteArray bytes = picture.encoded();
    if (bytes.isEmpty())
        return true; // held as pixels
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, picture.format());
    return reader.canRead();
}
