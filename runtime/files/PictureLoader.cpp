#include "PictureLoader.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <turbojpeg.h>

#include <QtMath>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <sys/stat.h>
#include <unistd.h>

namespace {

struct Failure
{
    QString why;
};

// Reads a regular file whole. Opened without blocking so that a FIFO or a
// device that happens to carry a picture's name can never stall the window.
QByteArray readRegularFile(const QString &file)
{
    const QByteArray native = QFile::encodeName(file);
    const int fd = ::open(native.constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0)
        throw Failure{QString::fromLocal8Bit(strerror(errno))};
    struct Closer { int fd; ~Closer() { ::close(fd); } } closer{fd};
    struct stat st{};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        throw Failure{QStringLiteral("not a regular file")};
    if (st.st_size <= 0)
        throw Failure{QStringLiteral("empty file")};
    if (st.st_size > PictureLimits::MaxFileBytes)
        throw Failure{QStringLiteral("file too large")};
    QByteArray bytes(qsizetype(st.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t got = ::read(fd, bytes.data() + done, size_t(bytes.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            throw Failure{QString::fromLocal8Bit(strerror(errno))};
        if (got == 0)
            break; // shrank while we read it; judge what is there
        done += got;
    }
    bytes.truncate(done);
    return bytes;
}

enum class Kind { Jpeg, Gif, Bmp, Other };

Kind sniff(const QByteArray &b)
{
    if (b.size() >= 3 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8 && uchar(b[2]) == 0xFF)
        return Kind::Jpeg;
    if (b.startsWith("GIF87a") || b.startsWith("GIF89a"))
        return Kind::Gif;
    if (b.startsWith("BM"))
        return Kind::Bmp;
    return Kind::Other;
}

void checkDimensions(qint64 width, qint64 height)
{
    if (width <= 0 || height <= 0)
        throw Failure{QStringLiteral("no picture size")};
    if (width > PictureLimits::MaxSide || height > PictureLimits::MaxSide
        || width * height > PictureLimits::MaxPixels)
        throw Failure{QStringLiteral("picture too large")};
}

void checkDecodeBytes(qint64 width, qint64 height, int bytesPerPixel)
{
    if (width * height * bytesPerPixel > PictureLimits::MaxDecodeBytes)
        throw Failure{QStringLiteral("picture too large")};
}

// A cursor over the encoded bytes that reports truncation as a failure.
class Cursor
{
public:
    Cursor(const QByteArray &b, qsizetype at) : m_b(b), m_at(at) {}
    uchar byte() { need(1); return uchar(m_b[m_at++]); }
    quint32 le16() { need(2); const quint32 v = uchar(m_b[m_at]) | uchar(m_b[m_at + 1]) << 8; m_at += 2; return v; }
    quint32 le32() { const quint32 lo = le16(); return lo | le16() << 16; }
    void skip(qint64 n) { need(n); m_at += qsizetype(n); }
    qsizetype at() const { return m_at; }

private:
    void need(qint64 n) const
    {
        if (n < 0 || m_at + n > m_b.size())
            throw Failure{QStringLiteral("truncated file")};
    }
    const QByteArray &m_b;
    qsizetype m_at;
};

// The decoders we hand GIFs and BMPs to show whatever part of a cut-off file
// they got; the structure is walked first so that such a file is refused.
void checkGif(const QByteArray &bytes)
{
    Cursor c(bytes, 6);
    const quint32 width = c.le16();
    const quint32 height = c.le16();
    const uchar packed = c.byte();
    c.skip(2);
    checkDimensions(width, height);
    checkDecodeBytes(width, height, 4);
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
                throw Failure{QStringLiteral("corrupt GIF")};
            skipSubBlocks();
            return;
        } else {
            throw Failure{QStringLiteral("GIF without a picture")};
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
        throw Failure{QStringLiteral("corrupt BMP")};
    }
    height = qAbs(height);
    checkDimensions(width, height);
    checkDecodeBytes(width, height, 4);
    if (offBits >= quint32(bytes.size()))
        throw Failure{QStringLiteral("truncated file")};
    switch (compression) {
    case 0: // uncompressed
    case 3: // bit fields
    case 6: {
        if (bitCount == 0 || bitCount > 32)
            throw Failure{QStringLiteral("corrupt BMP")};
        const qint64 stride = (width * bitCount + 31) / 32 * 4;
        if (offBits + stride * height > bytes.size())
            throw Failure{QStringLiteral("truncated file")};
        return;
    }
    case 1: // run-length, 8 bits
    case 2: { // run-length, 4 bits
        Cursor rle(bytes, offBits);
        for (;;) {
            const uchar count = rle.byte();
            const uchar value = rle.byte();
            if (count != 0)
                continue;
            if (value == 1)
                return; // end of bitmap
            if (value == 0)
                continue; // end of line
            if (value == 2) {
                rle.skip(2);
                continue;
            }
            const qint64 n = compression == 1 ? value : (value + 1) / 2;
            rle.skip(n + (n & 1));
        }
    }
    default:
        throw Failure{QStringLiteral("unsupported BMP compression")};
    }
}

QImage coverDownscaled(const QImage &image, const QSize &cover)
{
    if (image.width() < 2 * cover.width() || image.height() < 2 * cover.height())
        return image;
    const double f = qMax(double(cover.width()) / image.width(), double(cover.height()) / image.height());
    const QSize to(qCeil(image.width() * f), qCeil(image.height() * f));
    return image.scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

QImage decodeWithQt(const QByteArray &bytes, const char *format, QSize *full, const QSize &cover)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, format);
    reader.setAutoTransform(false);
    reader.setAllocationLimit(int(PictureLimits::MaxDecodeBytes >> 20));
    const QImage image = reader.read();
    if (image.isNull())
        throw Failure{reader.errorString()};
    *full = image.size();
    return coverDownscaled(image, cover);
}

// JPEGs go straight to libjpeg-turbo: its scaled decoding gives the screen copy
// at 1/8 of the work, and it tells a cut-off or damaged file from a whole one.
QImage decodeJpeg(const QByteArray &bytes, QSize *full, const QSize &cover)
{
    struct Handle
    {
        tjhandle h = tjInitDecompress();
        ~Handle() { if (h) tjDestroy(h); }
    } handle;
    if (!handle.h)
        throw Failure{QStringLiteral("no JPEG decoder")};
    const auto *data = reinterpret_cast<const unsigned char *>(bytes.constData());
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsamp = 0, colorspace = 0;
    if (tjDecompressHeader3(handle.h, data, size, &width, &height, &subsamp, &colorspace) != 0)
        throw Failure{QString::fromLocal8Bit(tjGetErrorStr2(handle.h))};
    checkDimensions(width, height);

    // The smallest scale whose result still covers the screen size.
    int count = 0;
    const tjscalingfactor *factors = tjGetScalingFactors(&count);
    tjscalingfactor best{1, 1};
    const int wantW = qMin(cover.width(), width);
    const int wantH = qMin(cover.height(), height);
    for (int i = 0; i < count; ++i) {
        const tjscalingfactor f = factors[i];
        if (f.num > f.denom)
            continue;
        if (TJSCALED(width, f) >= wantW && TJSCALED(height, f) >= wantH
            && f.num * best.denom < best.num * f.denom)
            best = f;
    }
    const int w = TJSCALED(width, best);
    const int h = TJSCALED(height, best);

    const bool cmyk = colorspace == TJCS_CMYK || colorspace == TJCS_YCCK;
    const bool gray = colorspace == TJCS_GRAY;
    checkDecodeBytes(w, h, cmyk ? 4 : 3);
    QImage image(w, h, cmyk ? QImage::Format_RGBX8888 : gray ? QImage::Format_Grayscale8 : QImage::Format_RGB888);
    if (image.isNull())
        throw Failure{QStringLiteral("out of memory")};
    const int pixelFormat = cmyk ? TJPF_CMYK : gray ? TJPF_GRAY : TJPF_RGB;
    if (tjDecompress2(handle.h, data, size, image.bits(), w, int(image.bytesPerLine()), h, pixelFormat,
                      TJFLAG_LIMITSCANS) != 0) {
        // Stray bytes before a marker are common in camera files and harmless;
        // every other warning means data is missing or damaged.
        const QString why = QString::fromLocal8Bit(tjGetErrorStr2(handle.h));
        if (tjGetErrorCode(handle.h) != TJERR_WARNING || !why.contains(QLatin1String("extraneous bytes")))
            throw Failure{why};
    }
    if (cmyk) {
        // Adobe's inverted CMYK, as image editors write it.
        for (int y = 0; y < h; ++y) {
            uchar *p = image.scanLine(y);
            for (int x = 0; x < w; ++x, p += 4) {
                const int k = p[3];
                p[0] = uchar(p[0] * k / 255);
                p[1] = uchar(p[1] * k / 255);
                p[2] = uchar(p[2] * k / 255);
                p[3] = 255;
            }
        }
    }
    *full = QSize(width, height);
    return image;
}

} // namespace

Picture LoadPicture(const QString &file, const QSize &screenCover, QString *error)
{
    const QSize cover = screenCover.isValid() && !screenCover.isEmpty() ? screenCover
                                                                        : PictureLimits::DefaultScreenCover;
    try {
        const QByteArray bytes = readRegularFile(file);
        QSize full;
        QImage screen;
        QByteArray format;
        switch (sniff(bytes)) {
        case Kind::Jpeg:
            format = "jpeg";
            screen = decodeJpeg(bytes, &full, cover);
            break;
        case Kind::Gif:
            format = "gif";
            checkGif(bytes);
            screen = decodeWithQt(bytes, "gif", &full, cover);
            break;
        case Kind::Bmp:
            format = "bmp";
            checkBmp(bytes);
            screen = decodeWithQt(bytes, "bmp", &full, cover);
            break;
        case Kind::Other:
            throw Failure{QStringLiteral("not a BMP, GIF or JPEG picture")};
        }
        return Picture::fromEncoded(bytes, format, full, screen);
    } catch (const Failure &f) {
        if (error)
            *error = f.why;
    } catch (const std::bad_alloc &) {
        if (error)
            *error = QStringLiteral("out of memory");
    }
    return Picture();
}

Picture LoadPicture(const QString &file, QString *error)
{
    return LoadPicture(file, PictureLimits::DefaultScreenCover, error);
}
