#pragma once

// Small pictures the picture and printing tests make for themselves: known
// colours in known places, encoded in memory, with a camera's orientation
// patched in where a test needs one.

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QImageWriter>
#include <QLinearGradient>
#include <QPainter>
#include <QRect>

namespace TestPictures {

inline const QRgb Red = qRgb(230, 20, 20), Green = qRgb(20, 200, 40), Blue = qRgb(30, 40, 220),
                  Yellow = qRgb(240, 230, 30);

// Stored pixels: a quadrant of its own colour in each corner.
inline QImage quadrants(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 2, QColor(Red));
    p.fillRect(width / 2, 0, width - width / 2, height / 2, QColor(Green));
    p.fillRect(0, height / 2, width / 2, height - height / 2, QColor(Blue));
    p.fillRect(width / 2, height / 2, width - width / 2, height - height / 2, QColor(Yellow));
    return image;
}

// A smooth gradient with a black third in the top-left corner.
inline QImage gradientPicture(const QSize &size)
{
    QImage image(size, QImage::Format_RGB32);
    QPainter p(&image);
    QLinearGradient g(0, 0, size.width(), size.height());
    g.setColorAt(0, Qt::red);
    g.setColorAt(0.5, Qt::yellow);
    g.setColorAt(1, Qt::blue);
    p.fillRect(image.rect(), g);
    p.fillRect(QRect(0, 0, size.width() / 3, size.height() / 3), Qt::black);
    return image;
}

inline QByteArray encode(const QImage &image, const char *format, int quality = 95)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    writer.setQuality(quality);
    if (!writer.write(image))
        qFatal("cannot write a %s test picture: %s", format, qPrintable(writer.errorString()));
    return out;
}

inline void put16(QByteArray &b, quint16 v, bool big)
{
    if (big)
        b.append(char(v >> 8)).append(char(v & 0xFF));
    else
        b.append(char(v & 0xFF)).append(char(v >> 8));
}

inline void put32(QByteArray &b, quint32 v, bool big)
{
    if (big) {
        put16(b, quint16(v >> 16), true);
        put16(b, quint16(v & 0xFFFF), true);
    } else {
        put16(b, quint16(v & 0xFFFF), false);
        put16(b, quint16(v >> 16), false);
    }
}

// A TIFF structure holding one directory: an unrelated tag, then Orientation.
inline QByteArray exifBlock(int orientation, bool big)
{
    QByteArray t(big ? "MM" : "II");
    put16(t, 42, big);
    put32(t, 8, big);
    put16(t, 2, big);                            // two entries
    put16(t, 0x010F, big); put16(t, 2, big); put32(t, 4, big); t.append("Cam", 4); // Make, ASCII
    put16(t, 0x0112, big); put16(t, 3, big); put32(t, 1, big);
    put16(t, quint16(orientation), big); put16(t, 0, big);
    put32(t, 0, big);                            // no next directory
    return t;
}

// A JPEG as a camera writes it: an APP1 EXIF segment after its start marker.
inline QByteArray jpegWithOrientation(const QImage &image, int orientation, bool big = false)
{
    QByteArray jpeg = encode(image, "jpeg");
    const QByteArray payload = QByteArray("Exif\0\0", 6) + exifBlock(orientation, big);
    QByteArray segment("\xFF\xE1");
    put16(segment, quint16(payload.size() + 2), true);
    jpeg.insert(2, segment + payload);
    return jpeg;
}

// The mean colour of an area (black for an empty one).
inline QRgb mean(const QImage &image, const QRect &area)
{
    qint64 r = 0, g = 0, b = 0, n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x, ++n) {
            const QRgb p = image.pixel(x, y);
            r += qRed(p);
            g += qGreen(p);
            b += qBlue(p);
        }
    return n ? qRgb(int(r / n), int(g / n), int(b / n)) : 0;
}

} // namespace TestPictures
