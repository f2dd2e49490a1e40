#include "PictureCodec.h"

#include "DeepPictures.h"
#include "JpegDecoder.h"

#include <QBuffer>
#include <QImageReader>
#include <QPainter>
#include <QtMath>

#include <cstring>
#include <new>

namespace PictureCodec {

namespace {

struct Failure
{
    Refusal refusal;
    QString detail;
};

[[noreturn]] void refuse(Refusal refusal, const QString &detail = {})
{
    throw Failure{refusal, detail};
}

bool transposes(int orientation)
{
    return orientation >= 5;
}

void checkDimensions(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        refuse(Refusal::Damaged, QStringLiteral("no picture size"));
    if (width > MaxSide || height > MaxSide)
        refuse(Refusal::TooWide);
    if (width * height > MaxPixels)
        refuse(Refusal::TooManyPixels);
}

// A cursor over the encoded bytes that reports truncation as damage.
class Cursor
{
public:
    Cursor(const QByteArray &b, qsizetype at) : m_b(b), m_at(at) {}
    uchar byte() { need(1); return uchar(m_b[m_at++]); }
    quint32 le16() { need(2); const quint32 v = uchar(m_b[m_at]) | uchar(m_b[m_at + 1]) << 8; m_at += 2; return v; }
    quint32 le32() { const quint32 lo = le16(); return lo | le16() << 16; }
    quint32 be32()
    {
        need(4);
        const auto *p = reinterpret_cast<const uchar *>(m_b.constData()) + m_at;
        m_at += 4;
        return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
    }
    QByteArray take(qint64 n) { need(n); const QByteArray r = m_b.mid(m_at, qsizetype(n)); m_at += qsizetype(n); return r; }
    void skip(qint64 n) { need(n); m_at += qsizetype(n); }

private:
    void need(qint64 n) const
    {
        if (n < 0 || m_at + n > m_b.size())
            refuse(Refusal::Damaged, QStringLiteral("truncated file"));
    }
    const QByteArray &m_b;
    qsizetype m_at;
};

// The decoders we hand GIFs, BMPs and PNGs to show whatever part of a cut-off
// file they got; the structure is walked first so that such a file is refused.
void checkGif(const QByteArray &bytes)
{
    Cursor c(bytes, 6);
    const quint32 width = c.le16();
    const quint32 height = c.le16();
    const uchar packed = c.byte();
    c.skip(2);
    checkDimensions(width, height);
    if (packed & 0x80)
        c.skip(3 * (2 << (packed & 7)));
    const auto skipSubBlocks = [&c] {
        for (uchar len = c.byte(); len != 0; len = c.byte())
            c.skip(len);
    };
    for (;;) {
        const uchar block = c.byte();
        if (block == 0x21) { // extension
            c.byte();
            skipSubBlocks();
        } else if (block == 0x2C) { // the first image: it must be complete
            c.skip(4);
            const quint32 w = c.le16();
            const quint32 h = c.le16();
            const uchar flags = c.byte();
            checkDimensions(w, h);
            if (flags & 0x80)
                c.skip(3 * (2 << (flags & 7)));
            const uchar codeSize = c.byte();
            if (codeSize < 1 || codeSize > 11)
                refuse(Refusal::Damaged, QStringLiteral("corrupt GIF"));
            skipSubBlocks();
            return;
        } else {
            refuse(Refusal::Damaged, QStringLiteral("GIF without a picture"));
        }
    }
}

void checkBmp(const QByteArray &bytes)
{
    Cursor c(bytes, 10);
    const quint32 offBits = c.le32();
    const quint32 headerSize = c.le32();
    qint64 width = 0;
    qint64 height = 0;
    quint32 bitCount = 0;
    quint32 compression = 0;
    if (headerSize == 12) {
        width = c.le16();
        height = c.le16();
        c.le16();
        bitCount = c.le16();
    } else if (headerSize >= 40 && headerSize <= 124) {
        width = qint32(c.le32());
        height = qint32(c.le32());
        c.le16();
        bitCount = c.le16();
        compression = c.le32();
    } else {
        refuse(Refusal::Damaged, QStringLiteral("corrupt BMP"));
    }
    height = qAbs(height);
    checkDimensions(width, height);
    if (offBits >= quint32(bytes.size()))
        refuse(Refusal::Damaged, QStringLiteral("truncated file"));
    switch (compression) {
    case 0: // uncompressed
    case 3: // bit fields
    case 6: {
        if (bitCount == 0 || bitCount > 32)
            refuse(Refusal::Damaged, QStringLiteral("corrupt BMP"));
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        if (offBits + stride * height > bytes.size())
            refuse(Refusal::Damaged, QStringLiteral("truncated file"));
        return;
    }
    case 1: // run-length, 8 bits
    case 2: { // run-length, 4 bits
        Cursor rle(bytes, offBits);
        // The rows the data reaches: a bitmap whose data ends before its
        // last row is cut off (a few bytes that end at once would otherwise
        // cost a whole decode of the size the header claims).
        qint64 row = 0;
        for (;;) {
            const uchar count = rle.byte();
            const uchar value = rle.byte();
            if (count != 0)
                continue;
            if (value == 1) { // end of bitmap
                if (row < height - 1)
                    refuse(Refusal::Damaged, QStringLiteral("run-length data ends before the last row"));
                return;
            }
            if (value == 0) { // end of line
                ++row;
                continue;
            }
            if (value == 2) { // a jump right and down
                rle.byte();
                row += rle.byte();
                continue;
            }
            const qint64 n = compression == 1 ? value : (value + 1) / 2;
            rle.skip(n + (n & 1));
        }
    }
    default:
        refuse(Refusal::NotAPicture, QStringLiteral("unsupported BMP compression"));
    }
}

// Every chunk present and whole, up to the end chunk.
void checkPng(const QByteArray &bytes)
{
    Cursor c(bytes, 8);
    bool header = false;
    for (;;) {
        const quint32 length = c.be32();
        const QByteArray type = c.take(4);
        if (type == "IHDR") {
            Cursor h(bytes, 16);
            checkDimensions(h.be32(), h.be32());
            header = true;
        }
        c.skip(qint64(length) + 4); // data and its check sum
        if (type == "IEND")
            break;
    }
    if (!header)
        refuse(Refusal::Damaged, QStringLiteral("PNG without a header"));
}

// The checks a format's own header allows before Qt's reader is trusted with it.
void checkContainer(const QByteArray &bytes, const QByteArray &format)
{
    if (format == "gif")
        checkGif(bytes);
    else if (format == "bmp")
        checkBmp(bytes);
    else if (format == "png")
        checkPng(bytes);
}

// What Qt reads for the format: all but JPEG, which goes to JpegDecoder.
QImage readWithQt(const QByteArray &bytes, const QByteArray &format, const QSize &scaled, QSize *stored)
{
    if (format == "tiff")
        DeepPictures::quietLibraries();
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false); // orientation is applied here, once, for every format
    reader.setAllocationLimit(int(MaxDecodeBytes >> 20) + 1);
    const QSize size = reader.size();
    if (size.isValid())
        checkDimensions(size.width(), size.height());
    if (scaled.isValid() && size.isValid() && scaled != size)
        reader.setScaledSize(scaled);
    QImage image;
    // PNGs go to libpng here: Qt's reader holds 16 bits a channel at 8 bytes
    // a pixel, past the budget for the largest pictures (reported as damage),
    // and lets libpng print its errors on standard error. A large TIFF of
    // 16 bits a channel goes to libtiff for the same budget.
    const bool deep = format == "png"
                      || (size.isValid() && qint64(size.width()) * size.height() * 8 > MaxDecodeBytes
                          && format == "tiff" && DeepPictures::isDeepTiff(bytes));
    if (deep) {
        QString why;
        image = format == "png" ? DeepPictures::readPng(bytes, &why) : DeepPictures::readTiff(bytes, &why);
        if (image.isNull())
            refuse(why == QLatin1String("out of memory") ? Refusal::TooManyPixels : Refusal::Damaged, why);
    } else {
        image = reader.read();
    }
    if (image.isNull())
        refuse(Refusal::Damaged, reader.errorString());
    checkDimensions(image.width(), image.height());
    // What was decoded is the picture's size: a header Qt reads one way and
    // decodes another (a GIF's screen and its frame) must not give a slot a
    // size its pixels do not have.
    if (stored)
        *stored = scaled.isValid() && size.isValid() ? size : image.size();
    if (scaled.isValid() && image.size() != scaled)
        image = image.scaled(scaled, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    return image;
}

QImage coverDownscaled(const QImage &image, const QSize &cover)
{
    if (image.width() < 2 * cover.width() || image.height() < 2 * cover.height())
        return image;
    const double f = qMax(double(cover.width()) / image.width(), double(cover.height()) / image.height());
    const QSize to(qCeil(image.width() * f), qCeil(image.height() * f));
    return image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

bool readable(const char *format)
{
    return QImageReader::supportedImageFormats().contains(QByteArray(format));
}

} // namespace

QString reasonText(Refusal refusal)
{
    switch (refusal) {
    case Refusal::None: return {};
    case Refusal::NotAPicture: return QStringLiteral("not a picture");
    case Refusal::Damaged: return QStringLiteral("damaged or cut off");
    case Refusal::TooManyPixels: return QStringLiteral("larger than %1 megapixels").arg(MaxPixels / 1'000'000);
    case Refusal::TooWide: return QStringLiteral("wider or taller than %1 pixels").arg(MaxSide);
    case Refusal::FileTooLarge: return QStringLiteral("larger than %1 MB").arg(MaxFileBytes >> 20);
    case Refusal::Unreadable: return QStringLiteral("cannot be read");
    case Refusal::TooManyScans:
        return QStringLiteral("a progressive JPEG of more than %1 scans").arg(JpegDecoder::MaxScans);
    case Refusal::Stopped: return QStringLiteral("stopped before it was read");
    }
    return {};
}

QString refusalText(const QString &fileName, Refusal refusal)
{
    return QStringLiteral("\u201C%1\u201D was not loaded: %2.").arg(fileName, reasonText(refusal));
}

QByteArray formatOf(const QByteArray &b)
{
    if (b.size() >= 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF)
        return "jpeg";
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return "gif";
    if (b.startsWith("BM"))
        return "bmp";
    if (b.startsWith("\x89PNG\r\n\x1a\n"))
        return "png";
    if ((b.startsWith(QByteArray("II*\0", 4)) || b.startsWith(QByteArray("MM\0*", 4))) && readable("tiff"))
        return "tiff";
    if (b.size() >= 12 && b.startsWith("RIFF") && b.mid(8, 4) == "WEBP" && readable("webp"))
        return "webp";
    return {};
}

QImage flattened(const QImage &image)
{
    if (!image.hasAlphaChannel())
        return image;
    QImage opaque(image.size(), QImage::Format_RGB32);
    if (opaque.isNull())
        return {};
    opaque.fill(Qt::white);
    QPainter painter(&opaque);
    painter.drawImage(0, 0, image);
    return opaque;
}

Decoded decodeForScreen(const QByteArray &bytes, const QSize &cover, const std::atomic<bool> *stop)
{
    Decoded out;
    try {
        out.format = formatOf(bytes);
        if (out.format.isEmpty())
            refuse(Refusal::NotAPicture);
        const int orientation = orientationOf(bytes, out.format);
        const QSize storedCover = transposes(orientation) ? cover.transposed() : cover;
        QImage image;
        QSize stored;
        if (out.format == "jpeg") {
            // Cut off or built of too many scans: known from its markers, in
            // a millisecond, where a decode would take seconds to find out.
            if (const Refusal r = JpegDecoder::checkStructure(bytes); r != Refusal::None)
                refuse(r);
            JpegDecoder::Result r = JpegDecoder::decodeCovering(bytes, storedCover, stop);
            if (r.image.isNull())
                refuse(r.refusal, r.detail);
            image = std::move(r.image);
            stored = r.stored;
        } else {
            checkContainer(bytes, out.format);
            image = coverDownscaled(readWithQt(bytes, out.format, QSize(), &stored), storedCover);
        }
        image = oriented(flattened(image), orientation);
        if (image.isNull())
            refuse(Refusal::TooManyPixels, QStringLiteral("out of memory"));
        out.image = image;
        out.size = transposes(orientation) ? stored.transposed() : stored;
    } catch (const Failure &f) {
        out.image = QImage();
        out.refusal = f.refusal;
        out.detail = f.detail;
    } catch (const std::bad_alloc &) {
        out.image = QImage();
        out.refusal = Refusal::TooManyPixels;
        out.detail = QStringLiteral("out of memory");
    }
    return out;
}

Decoded inspect(const QByteArray &bytes)
{
    Decoded out;
    try {
        out.format = formatOf(bytes);
        if (out.format.isEmpty())
            refuse(Refusal::NotAPicture);
        QSize stored;
        if (out.format == "jpeg") {
            if (const Refusal r = JpegDecoder::checkStructure(bytes); r != Refusal::None)
                refuse(r);
            const JpegDecoder::Result header = JpegDecoder::readHeader(bytes);
            if (header.refusal != Refusal::None)
                refuse(header.refusal, header.detail);
            stored = header.stored;
        } else {
            checkContainer(bytes, out.format);
            // Qt's TIFF reader lets libtiff print its warnings; the reason is ours to say.
            DeepPictures::quietLibraries();
            QBuffer buffer;
            buffer.setData(bytes);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer, out.format);
            stored = reader.size();
            if (!stored.isValid())
                refuse(Refusal::Damaged, reader.errorString());
        }
        checkDimensions(stored.width(), stored.height());
        out.size = transposes(orientationOf(bytes, out.format)) ? stored.transposed() : stored;
    } catch (const Failure &f) {
        out.size = QSize();
        out.refusal = f.refusal;
        out.detail = f.detail;
    } catch (const std::bad_alloc &) {
        out.size = QSize();
        out.refusal = Refusal::TooManyPixels;
        out.detail = QStringLiteral("out of memory");
    }
    return out;
}

QImage decodeAt(const QByteArray &bytes, const QByteArray &format, const QSize &size)
{
    if (bytes.isEmpty() || size.isEmpty())
        return {};
    try {
        const int orientation = orientationOf(bytes, format);
        const QSize stored = transposes(orientation) ? size.transposed() : size;
        QImage image;
        if (format == "jpeg") {
            image = JpegDecoder::decodeExactly(bytes, stored).image;
        } else {
            image = readWithQt(bytes, format, stored, nullptr);
        }
        if (image.isNull())
            return {};
        return oriented(flattened(image), orientation);
    } catch (const Failure &) {
    } catch (const std::bad_alloc &) {
    }
    return {};
}

Streamed streamAt(const QByteArray &bytes, const QByteArray &format, const QSize &size, const RowSink &sink)
{
    // A turned picture is turned whole; other formats come whole from Qt's readers.
    if (format != "jpeg" || bytes.isEmpty() || size.isEmpty() || orientationOf(bytes, format) != 1)
        return Streamed::NotStreamable;
    try {
        const JpegDecoder::StreamResult streamed = JpegDecoder::streamExactly(bytes, size, sink);
        if (!streamed.streamable)
            return Streamed::NotStreamable;
        return streamed.refusal == Refusal::None ? Streamed::Done : Streamed::Failed;
    } catch (const std::bad_alloc &) {
    }
    return Streamed::Failed;
}

bool canDecode(const QByteArray &bytes, const QByteArray &format)
{
    if (format.isEmpty() || formatOf(bytes) != format)
        return false;
    // The header, read here: asking Qt would load every image plugin it has,
    // which costs a command-line print more than the check itself.
    if (format == "jpeg")
        return JpegDecoder::readHeader(bytes).refusal == Refusal::None;
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    return reader.canRead();
}

QString filePattern()
{
    QString pattern = QStringLiteral("*.GIF;*.JPG;*.JPEG;*.BMP;*.PNG");
    if (readable("tiff"))
        pattern += QStringLiteral(";*.TIF;*.TIFF");
    if (readable("webp"))
        pattern += QStringLiteral(";*.WEBP");
    return pattern;
}

} // namespace PictureCodec
