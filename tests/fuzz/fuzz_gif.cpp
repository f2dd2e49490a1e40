// The GIF writer on pictures of any size, format and content: what it writes
// decodes, as a GIF, to a picture of the same size whose colours, averaged
// over blocks, are the input's within what palette and dithering cost.
//
// Input: width, height (bytes), a format byte, then the pixels.

#include "FuzzSupport.h"
#include "GifWriter.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>

namespace {

const QImage::Format Formats[] = {
    QImage::Format_RGB32,     QImage::Format_ARGB32,   QImage::Format_ARGB32_Premultiplied,
    QImage::Format_RGB888,    QImage::Format_Grayscale8, QImage::Format_Indexed8,
    QImage::Format_Mono,      QImage::Format_RGB16,    QImage::Format_RGBA64,
    QImage::Format_BGR888,    QImage::Format_Alpha8,   QImage::Format_RGBX8888,
};

// Each pixel as a GIF can hold it, on white: a mostly transparent one is
// transparent, any other opaque in its own colour.
QImage onWhite(const QImage &image)
{
    QImage rgba = image.convertToFormat(QImage::Format_ARGB32);
    QImage out(rgba.size(), QImage::Format_RGB32);
    for (int y = 0; y < rgba.height(); ++y) {
        const auto *in = reinterpret_cast<const QRgb *>(rgba.constScanLine(y));
        auto *o = reinterpret_cast<QRgb *>(out.scanLine(y));
        for (int x = 0; x < rgba.width(); ++x)
            o[x] = qAlpha(in[x]) < 128 ? qRgb(255, 255, 255) : (in[x] | 0xff000000u);
    }
    return out;
}

// The largest difference of a channel's mean over a grid of blocks.
int worstBlock(const QImage &a, const QImage &b, int grid)
{
    int worst = 0;
    for (int by = 0; by < grid; ++by)
        for (int bx = 0; bx < grid; ++bx) {
            const int x0 = bx * a.width() / grid, x1 = (bx + 1) * a.width() / grid;
            const int y0 = by * a.height() / grid, y1 = (by + 1) * a.height() / grid;
            qint64 sa[3] = {}, sb[3] = {};
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
                    sa[0] += qRed(p); sa[1] += qGreen(p); sa[2] += qBlue(p);
                    sb[0] += qRed(q); sb[1] += qGreen(q); sb[2] += qBlue(q);
                }
            const qint64 n = qint64(x1 - x0) * (y1 - y0);
            for (int c = 0; c < 3 && n > 0; ++c)
                worst = qMax(worst, int(qAbs(sa[c] - sb[c]) / n));
        }
    return worst;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    fuzz::Input in(data, size);
    const int width = 1 + in.u8() % 200;
    const int height = 1 + in.u8() % 200;
    const QImage::Format format = Formats[in.u8() % std::size(Formats)];
    QImage image(width, height, format);
    fuzz::check(!image.isNull(), "test picture made");
    if (format == QImage::Format_Indexed8 || format == QImage::Format_Mono) {
        const int colours = format == QImage::Format_Mono ? 2 : 1 + in.u8();
        QList<QRgb> table;
        for (int i = 0; i < colours; ++i)
            table.append(in.u32());
        image.setColorTable(table);
    }
    // The pixels: the input repeated over the whole picture, so that a short
    // input still makes gradients and edges.
    const QByteArray pixels = in.rest();
    const qsizetype total = image.sizeInBytes();
    uchar *bits = image.bits();
    if (pixels.isEmpty())
        std::memset(bits, 0, size_t(total));
    else
        for (qsizetype i = 0; i < total; ++i)
            bits[i] = uchar(pixels[i % pixels.size()]);
    if (format == QImage::Format_Indexed8)
        for (qsizetype i = 0; i < total; ++i)
            bits[i] = uchar(bits[i] % image.colorCount());

    QBuffer out;
    out.open(QIODevice::WriteOnly);
    fuzz::check(GifWriter::write(image, &out), "a picture is written as GIF");
    QBuffer back(&out.buffer());
    back.open(QIODevice::ReadOnly);
    QImageReader reader(&back, "gif");
    const QImage decoded = reader.read();
    fuzz::check(!decoded.isNull(), "the GIF decodes", reader.errorString().toUtf8());
    fuzz::check(decoded.size() == image.size(), "the GIF has the picture's size");
    // Dithering spreads each pixel's error over its neighbours: over blocks
    // of 8 x 8 pixels and more the means stay close to the input's.
    const int grid = qMin(width, height) / 8;
    if (grid >= 1) {
        const int worst = worstBlock(onWhite(image), onWhite(decoded), qMin(grid, 4));
        fuzz::check(worst <= 48, "the GIF shows the picture's colours", QByteArray::number(worst));
    }
    return 0;
}
