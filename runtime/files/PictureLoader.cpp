#include "PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

Picture LoadPicture(const QString &file, QString *error)
{
    auto fail = [error](const QString &why) {
        if (error)
            *error = why;
        return Picture();
    };
    QFile in(file);
    if (!in.open(QIODevice::ReadOnly))
        return fail(in.errorString());
    const QByteArray bytes = in.readAll();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format();
    if (format != "jpeg" && format != "gif" && format != "bmp")
        return fail(QStringLiteral("not a BMP, GIF or JPEG picture"));
    const QSize full = reader.size();
    if (full.isEmpty())
        return fail(reader.errorString());
    QSize screen = full;
    if (full.width() > Picture::ScreenSide || full.height() > Picture::ScreenSide)
        screen = full.scaled(Picture::ScreenSide, Picture::ScreenSide, Qt::KeepAspectRatio);
    if (screen != full)
        reader.setScaledSize(screen);
    const QImage image = reader.read();
    if (image.isNull())
        return fail(reader.errorString());
    return Picture::fromEncoded(bytes, format, full, image);
}
