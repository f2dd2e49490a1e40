#include "PictureFiles.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QImageWriter>
#include <QPainter>
#include <QtEndian>

#include <turbojpeg.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>

namespace {

void le16(QByteArray &b, quint32 v)
{
    b.append(char(v & 0xFF));
    b.append(char(v >> 8 & 0xFF));
}

void le32(QByteArray &b, quint32 v)
{
    le16(b, v & 0xFFFF);
    le16(b, v >> 16);
}

QByteArray encode(const QImage &image, const char *format, int quality = -1, bool progressive = false)
{
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, format);
    if (quality >= 0)
        writer.setQuality(quality);
    writer.setProgressiveScanWrite(progressive);
    if (!writer.write(image))
        qFatal("cannot write test picture: %s", qPrintable(writer.errorString()));
    return out;
}

} // namespace

namespace PictureFiles {

QImage pattern(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        auto *line = reinterpret_cast<QRgb *>(image.scanLine(y));
        for (int x = 0; x < width; ++x)
            line[x] = qRgb(x * 255 / width, y * 255 / height, ((x / 7) ^ (y / 5)) & 0xFF);
    }
    return image;
}

QByteArray jpeg(int width, int height, int quality, bool progressive)
{
    return encode(pattern(width, height), "jpeg", quality, progressive);
}

QByteArray grayJpeg(int width, int height)
{
    return encode(pattern(width, height).convertToFormat(QImage::Format_Grayscale8), "jpeg", 85);
}

QByteArray cmykJpeg(int width, int height)
{
    // Inverted CMYK as image editors write it: cyan-ish left half, yellow-ish right half.
    QByteArray pixels(width * height * 4, '\0');
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            uchar *p = reinterpret_cast<uchar *>(pixels.data()) + (y * width + x) * 4;
            const bool left = x < width / 2;
            p[0] = left ? 0 : 255;   // C (inverted: 0 = full ink)
            p[1] = 255;              // M none
            p[2] = left ? 255 : 0;   // Y
            p[3] = 255;              // K none
        }
    tjhandle h = tjInitCompress();
    unsigned char *jpegBuf = nullptr;
    unsigned long size = 0;
    if (tjCompress2(h, reinterpret_cast<const unsigned char *>(pixels.constData()), width, width * 4, height,
                    TJPF_CMYK, &jpegBuf, &size, TJSAMP_444, 90, 0) != 0)
        qFatal("cannot write CMYK JPEG: %s", tjGetErrorStr2(h));
    QByteArray out(reinterpret_cast<const char *>(jpegBuf), qsizetype(size));
    tjFree(jpegBuf);
    tjDestroy(h);
    return out;
}

QByteArray manyScanJpeg(int width, int height, int scans)
{
    std::vector<jpeg_scan_info> script;
    const auto add = [&script](std::initializer_list<int> components, int ss, int se, int ah, int al) {
        jpeg_scan_info s{};
        s.comps_in_scan = int(components.size());
        int i = 0;
        for (int c : components)
            s.component_index[i++] = c;
        s.Ss = ss;
        s.Se = se;
        s.Ah = ah;
        s.Al = al;
        script.push_back(s);
    };
    add({0, 1, 2}, 0, 0, 0, 2);
    add({0, 1, 2}, 0, 0, 2, 1);
    add({0, 1, 2}, 0, 0, 1, 0);
    for (const auto [ah, al] : {std::pair{0, 2}, std::pair{2, 1}, std::pair{1, 0}})
        for (int c = 0; c < 3; ++c)
            for (int k = 1; k < 64; ++k)
                add({c}, k, k, ah, al);
    script.resize(size_t(std::clamp(scans, 1, int(script.size()))));

    const QImage image = pattern(width, height).convertToFormat(QImage::Format_RGB888);
    jpeg_compress_struct info{};
    jpeg_error_mgr errors{};
    info.err = jpeg_std_error(&errors);
    jpeg_create_compress(&info);
    unsigned char *buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &buffer, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = 3;
    info.in_color_space = JCS_RGB;
    jpeg_set_defaults(&info);
    jpeg_set_quality(&info, 85, TRUE);
    info.scan_info = script.data();
    info.num_scans = int(script.size());
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(int(info.next_scanline)));
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray out(reinterpret_cast<const char *>(buffer), qsizetype(size));
    free(buffer);
    return out;
}

QByteArray png(int width, int height)
{
    return encode(pattern(width, height), "png");
}

QByteArray bmp(int width, int height)
{
    return encode(pattern(width, height), "bmp");
}

QByteArray rleBmp(int width, int height)
{
    return rleBmp(width, height, height);
}

QByteArray rleBmp(int width, int height, int codedRows)
{
    QByteArray data;
    for (int y = 0; y < codedRows; ++y) {
        int x = 0;
        while (x < width) {
            const int run = qMin(255, width - x);
            data.append(char(run));
            data.append(char((y * 3 + x) & 0xFF));
            x += run;
        }
        data.append('\0');
        data.append('\0'); // end of line
    }
    data.append('\0');
    data.append('\1'); // end of bitmap
    QByteArray b("BM");
    const quint32 palette = 256 * 4;
    const quint32 offBits = 14 + 40 + palette;
    le32(b, offBits + quint32(data.size()));
    le32(b, 0);
    le32(b, offBits);
    le32(b, 40);
    le32(b, quint32(width));
    le32(b, quint32(height));
    le16(b, 1);
    le16(b, 8);
    le32(b, 1); // run-length, 8 bits
    le32(b, quint32(data.size()));
    le32(b, 2835);
    le32(b, 2835);
    le32(b, 256);
    le32(b, 0);
    for (int i = 0; i < 256; ++i) {
        b.append(char(i));
        b.append(char(255 - i));
        b.append(char(i / 2));
        b.append('\0');
    }
    return b + data;
}

QByteArray gif(int width, int height)
{
    QByteArray b("GIF89a");
    le16(b, quint32(width));
    le16(b, quint32(height));
    b.append(char(0x80)); // global colour table of two entries
    b.append('\0');
    b.append('\0');
    b.append("\x00\x00\x00\xff\xff\xff", 6);
    b.append(',');
    le16(b, 0);
    le16(b, 0);
    le16(b, quint32(width));
    le16(b, quint32(height));
    b.append('\0');
    b.append(char(2)); // minimum code size

    // Three-bit codes, a clear code before every two pixels so the code size never grows.
    QByteArray stream;
    quint32 acc = 0;
    int bits = 0;
    const auto put = [&](int code) {
        acc |= quint32(code) << bits;
        bits += 3;
        while (bits >= 8) {
            stream.append(char(acc & 0xFF));
            acc >>= 8;
            bits -= 8;
        }
    };
    const int clear = 4, end = 5;
    const int total = width * height;
    for (int i = 0; i < total; ++i) {
        if (i % 2 == 0)
            put(clear);
        const int x = i % width, y = i / width;
        put(((x / 4) + (y / 4)) & 1);
    }
    put(end);
    if (bits > 0)
        stream.append(char(acc & 0xFF));
    for (qsizetype at = 0; at < stream.size(); at += 255) {
        const QByteArray part = stream.mid(at, 255);
        b.append(char(part.size()));
        b.append(part);
    }
    b.append('\0');
    b.append(';');
    return b;
}

QByteArray hugeJpegHeader(int width, int height)
{
    // A whole small JPEG whose frame header is patched to claim the size.
    QByteArray b = jpeg(16, 16);
    for (qsizetype i = 2; i + 9 < b.size(); ++i) {
        if (uchar(b[i]) == 0xFF && (uchar(b[i + 1]) == 0xC0 || uchar(b[i + 1]) == 0xC2)) {
            b[i + 5] = char(height >> 8);
            b[i + 6] = char(height & 0xFF);
            b[i + 7] = char(width >> 8);
            b[i + 8] = char(width & 0xFF);
            return b;
        }
    }
    qFatal("no frame header");
}

QByteArray hugeBmpHeader(int width, int height)
{
    QByteArray b("BM");
    le32(b, 14 + 40 + 16);
    le32(b, 0);
    le32(b, 14 + 40);
    le32(b, 40);
    le32(b, quint32(width));
    le32(b, quint32(height));
    le16(b, 1);
    le16(b, 24);
    le32(b, 0);
    le32(b, 0);
    le32(b, 2835);
    le32(b, 2835);
    le32(b, 0);
    le32(b, 0);
    return b + QByteArray(16, '\x7f');
}

QByteArray hugeGifHeader(int width, int height)
{
    QByteArray b = gif(8, 8);
    b[6] = char(width & 0xFF);
    b[7] = char(width >> 8);
    b[8] = char(height & 0xFF);
    b[9] = char(height >> 8);
    return b;
}

void write(const QString &path, const QByteArray &bytes)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace PictureFiles
