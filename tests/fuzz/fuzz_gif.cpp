// The GIF writer on pictures of any size, format and content: what it writes
// decodes, as a GIF, to a picture of the same size.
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
    return 0;
}
