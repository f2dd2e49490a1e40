// The picture decoder on any bytes: when it accepts a file, the size it
// reports is the size the file's own header gives (read here, independently),
// the screen copy is no larger than that and still covers the screen size,
// and the full decode has that size too. The print side's decode gives
// exactly the size it was asked for, or nothing, and row by row the same.
//
// Input: the file's bytes.

#include "FuzzSupport.h"
#include "PictureEntry.h"

#include <QGuiApplication>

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
    if (header && header->width() > 0 && header->height() > 0
        && qint64(header->width()) * header->height() <= 4'000'000) {
        const QSize target((header->width() + 2) / 3, (header->height() + 1) / 2);
        const QImage scaled = decodeScaled(bytes, target);
        fuzz::check(scaled.isNull() || scaled.size() == target, "the scaler gives the size asked for");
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
