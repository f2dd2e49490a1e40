// The picture decoder on any bytes: when it accepts a file, the size it
// reports is the size the file's own header gives (read here, independently),
// the screen copy is no larger than that and still covers the screen size,
// shows what Qt's own reader shows (block means, the EXIF turn made), and the
// full decode has that size too. For an accepted file the print side's decode
// gives exactly the size it was asked for (sizes that need folding), or
// nothing, and row by row the same.
//
// Input: the file's bytes.

#include "FuzzSupport.h"
#include "PictureEntry.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QImageReader>
#include <QPainter>

#include <optional>

namespace {

quint32 le16(const QByteArray &b, qsizetype at) { return uchar(b[at]) | uchar(b[at + 1]) << 8; }
quint32 be16(const QByteArray &b, qsizetype at) { return uchar(b[at]) << 8 | uchar(b[at + 1]); }
qint64 be32(const QByteArray &b, qsizetype at) { return qint64(be16(b, at)) << 16 | be16(b, at + 2); }
qint32 le32(const QByteArray &b, qsizetype at) { return qint32(le16(b, at) | le16(b, at + 2) << 16); }

// The picture's size as its header states it.
std::optional<QSize> headerSize(const QByteArray &b)
{
    if (b.size() >= 24 && b.startsWith("\x89PNG\r\n\x1a\n") && b.mid(12, 4) == "IHDR") {
        const qint64 w = be32(b, 16), h = be32(b, 20);
        return w <= INT_MAX && h <= INT_MAX ? std::optional<QSize>(QSize(int(w), int(h))) : std::nullopt;
    }
    if (b.size() >= 10 && (b.startsWith("GIF87a") || b.startsWith("GIF89a")))
        return QSize(int(le16(b, 6)), int(le16(b, 8)));
    if (b.size() >= 26 && b.startsWith("BM")) {
        const qint32 header = le32(b, 14);
        if (header == 12)
            return QSize(int(le16(b, 18)), int(le16(b, 20)));
        const qint32 h = le32(b, 22);
        return QSize(le32(b, 18), h == INT32_MIN ? h : std::abs(h));
    }
    if (b.size() >= 4 && uchar(b[0]) == 0xFF && uchar(b[1]) == 0xD8) {
        // Walk the markers to the first start of frame.
        qsizetype at = 2;
        while (at + 4 <= b.size()) {
            // Stray bytes before a marker are skipped, as libjpeg skips them.
            if (uchar(b[at]) != 0xFF) {
                ++at;
                continue;
            }
            const uchar marker = uchar(b[at + 1]);
            if (marker == 0xFF) {
                ++at;
                continue;
            }
            // A stuffed zero is no marker: libjpeg skips it with the stray bytes.
            if (marker == 0x00 || marker == 0xD8 || (marker >= 0xD0 && marker <= 0xD7) || marker == 0x01) {
                at += 2;
                continue;
            }
            const bool sof = marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
            if (sof)
                return at + 9 <= b.size() ? std::optional<QSize>(QSize(int(be16(b, at + 7)), int(be16(b, at + 5))))
                                          : std::nullopt;
            at += 2 + be16(b, at + 2);
        }
    }
    return std::nullopt;
}

// The picture as Qt's own reader makes it: whole, turned as its EXIF says,
// on white. Null when Qt does not read it whole.
QImage independentDecode(const QByteArray &bytes, const QSize &scaledTo = {})
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    reader.setAutoTransform(true);
    reader.setAllocationLimit(64);
    // The scaled size is the stored picture's, before it is turned.
    if (scaledTo.isValid())
        reader.setScaledSize(reader.transformation() & QImageIOHandler::TransformationRotate90 ? scaledTo.transposed()
                                                                                               : scaledTo);
    const QImage image = reader.read();
    if (image.isNull() || reader.error() != QImageReader::UnknownError)
        return {};
    QImage white(image.size(), QImage::Format_RGB32);
    white.fill(Qt::white);
    QPainter painter(&white);
    painter.drawImage(0, 0, image);
    return white;
}

int worstDifference(const QList<int> &a, const QList<int> &b)
{
    int worst = 0;
    for (qsizetype i = 0; i < a.size() && i < b.size(); ++i)
        worst = qMax(worst, qAbs(a[i] - b[i]));
    return worst;
}

// Per-channel means over a grid of blocks.
QList<int> blockMeans(const QImage &image, int grid)
{
    QList<int> means;
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int by = 0; by < grid; ++by)
        for (int bx = 0; bx < grid; ++bx) {
            const int x0 = bx * rgb.width() / grid, x1 = (bx + 1) * rgb.width() / grid;
            const int y0 = by * rgb.height() / grid, y1 = (by + 1) * rgb.height() / grid;
            qint64 sum[3] = {};
            const qint64 n = qint64(x1 - x0) * (y1 - y0);
            for (int y = y0; y < y1; ++y)
                for (int x = x0; x < x1; ++x) {
                    const QRgb c = rgb.pixel(x, y);
                    sum[0] += qRed(c);
                    sum[1] += qGreen(c);
                    sum[2] += qBlue(c);
                }
            for (qint64 v : sum)
                means.append(n ? int(v / n) : 0);
        }
    return means;
}

// A print size that needs a fold or a reduction past the decoder's own
// halvings, picked by the input so that the corpus runs them all.
QSize printTarget(QSize header, const QByteArray &bytes)
{
    const int pick = bytes.isEmpty() ? 0 : uchar(bytes.back()) % 5;
    const int w = header.width(), h = header.height();
    switch (pick) {
    case 0: return QSize((w + 2) / 3, (h + 1) / 2);
    case 1: return QSize((w * 3 + 4) / 5, (h * 2 + 4) / 5);
    case 2: return QSize((w + 1) / 2, (h * 3 + 6) / 7);
    case 3: return QSize(qMax(1, w / 5), qMax(1, h * 5 / 9));
    default: return QSize((w * 7 + 9) / 10, (h * 9 + 10) / 11);
    }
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
    const QByteArray bytes(reinterpret_cast<const char *>(data), qsizetype(size));
    const QSize cover(64, 48);
    const DecodedPicture p = decodePicture(bytes, cover);
    const std::optional<QSize> header = headerSize(bytes);
    // Formats the checker reads itself; TIFF and WebP are only checked for
    // what follows from the decoder's own size.
    const bool known = bytes.startsWith("GIF8") || bytes.startsWith("BM") || bytes.startsWith("\x89PNG")
                       || bytes.startsWith("\xFF\xD8");
    if (p.ok && known) {
        fuzz::check(header.has_value(), "an accepted file has a header the checker can read");
        // The camera's orientation may turn the picture a quarter.
        fuzz::check(p.size == *header || p.size == header->transposed(),
                    "the decoded size is the header's",
                    QByteArray::number(p.size.width()) + "x" + QByteArray::number(p.size.height()) + " against "
                        + QByteArray::number(header->width()) + "x" + QByteArray::number(header->height()));
    }
    if (p.ok) {
        fuzz::check(!p.screen.isNull(), "an accepted file has a screen copy");
        fuzz::check(p.screen.width() <= p.size.width() && p.screen.height() <= p.size.height(),
                    "the screen copy is no larger than the picture");
        fuzz::check(p.screen.width() >= qMin(cover.width(), p.size.width())
                        && p.screen.height() >= qMin(cover.height(), p.size.height()),
                    "the screen copy covers the screen size");
        // The full decode of pictures small enough to decode many times a second.
        if (qint64(p.size.width()) * p.size.height() <= 4'000'000) {
            const QImage full = decodeFull(bytes);
            fuzz::check(full.isNull() || full.size() == p.size, "the full decode has the picture's size");
        }
    }
    if (p.ok && known && qint64(p.size.width()) * p.size.height() <= 4'000'000) {
        // The screen copy against Qt's own decode, scaled to the same size:
        // a darkened fold, a black copy or a turn not made shows in the means.
        const QImage theirs = independentDecode(bytes);
        if (!theirs.isNull() && theirs.size() == p.size && p.screen.width() >= 8 && p.screen.height() >= 8) {
            const QList<int> b =
                blockMeans(theirs.scaled(p.screen.size(), Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 4);
            // A JPEG whose data libjpeg patches up looks different at every
            // scale of the decode: judged only when Qt's own scaled decode
            // agrees with its whole one.
            const bool jpeg = bytes.startsWith("\xFF\xD8");
            const bool consistent = !jpeg || [&] {
                const QImage small = independentDecode(bytes, p.screen.size());
                return !small.isNull() && worstDifference(blockMeans(small.scaled(p.screen.size()), 4), b) <= 20;
            }();
            const int worst = worstDifference(blockMeans(p.screen, 4), b);
            fuzz::check(!consistent || worst <= 40, "the screen copy shows what Qt's reader shows",
                        QByteArray::number(worst));
        } else if (!theirs.isNull()) {
            // Qt turns the picture as its EXIF orientation says: so must the loader.
            fuzz::check(theirs.size() != p.size.transposed() || p.size.width() == p.size.height(),
                        "the picture is turned as its orientation says");
        }
    }
    // Only what the loader accepts reaches the print side's decodes.
    if (p.ok && header && header->width() > 0 && header->height() > 0
        && qint64(header->width()) * header->height() <= 4'000'000) {
        const QSize target = printTarget(*header, bytes);
        const QImage scaled = decodeScaled(bytes, target);
        fuzz::check(scaled.isNull() || scaled.size() == target, "the scaler gives the size asked for");
        // The print's pixels against Qt's decode scaled to the same size.
        if (!scaled.isNull() && known && p.size == *header && target.width() >= 8 && target.height() >= 8) {
            const QImage theirs = independentDecode(bytes);
            if (!theirs.isNull() && theirs.size() == p.size) {
                const QList<int> b =
                    blockMeans(theirs.scaled(target, Qt::IgnoreAspectRatio, Qt::SmoothTransformation), 4);
                const bool jpeg = bytes.startsWith("\xFF\xD8");
                const bool consistent = !jpeg || [&] {
                    const QImage small = independentDecode(bytes, target);
                    return !small.isNull() && worstDifference(blockMeans(small.scaled(target), 4), b) <= 20;
                }();
                const int worst = worstDifference(blockMeans(scaled, 4), b);
                fuzz::check(!consistent || worst <= 40, "the print decode shows what Qt's reader shows",
                            QByteArray::number(worst));
            }
        }
        // Row by row, the same picture: what it hands over when it finishes
        // is what the whole decode gives, and it finishes when that one does.
        bool streamable = false;
        const QImage streamed = decodeStreamed(bytes, target, &streamable);
        if (streamable) {
            fuzz::check(streamed.isNull() == scaled.isNull(), "the streamed decode fails when the whole one does");
            fuzz::check(streamed.isNull() || streamed == scaled.convertToFormat(QImage::Format_RGB32),
                        "the streamed decode gives the whole one's rows");
        }
    }
    return 0;
}
